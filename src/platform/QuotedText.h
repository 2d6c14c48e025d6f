#pragma once
// How a message quotes a text it did not write itself (a value from a file, a datagram or a
// device): one short line, so a hostile or broken value can neither flood nor reshape the box.
#include <QString>

inline constexpr int kQuotedLength = 80;  // code points

// At most kQuotedLength code points of text (a surrogate pair is never split), line breaks,
// control characters and bidirectional controls shown as spaces, then "…" when it was cut.
QString QuotedText(const QString& text);
// The whole text on one line: line breaks, control characters and bidirectional controls
// shown as spaces, as QuotedText does, but nothing cut.
QString OneLineText(const QString& text);
