#pragma once
// The ANSI code page of file contents, serial text and datagrams (default GBK, code page 936).
#include <QString>
#include <string>
#include <string_view>

// Characters without a mapping become "?".
std::string ToAnsi(const QString& text);
// Bytes that are not valid in the code page become U+FFFD.
QString FromAnsi(std::string_view bytes);
// An iconv encoding name; false (and unchanged) when iconv does not know it.
bool SetAnsiCodePage(const char* iconvName);
