#pragma once
// Number text in the "C" locale, whatever the user's locale: "%.3f" writes a point and
// "1.5" reads as 1.5 under any locale.
#include <QString>

// Like the C runtime's conversions: leading white space, sign, digits up to the first other
// character. *end (when given) receives the number of characters used (0: nothing parsed).
long long CParseInteger(const QString& text, int* end = nullptr);
double CParseDouble(const QString& text, int* end = nullptr);
// True only when the whole text (white space around allowed) is one number.
bool CParseDoubleComplete(const QString& text, double* value);

// printf-style formatting in the "C" locale.
QString CFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
