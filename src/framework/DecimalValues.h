#pragma once
// Calibration values typed by the user, taken as the decimals they are.
//
// "4.020 mA x 1000" must give 4020 and "295.03 ohm x 100" 29503; through a double they give
// 4019 and 29502. These helpers multiply the decimal text itself.
#include <QString>
#include <cstdint>

// The integer part (truncated toward zero) of the decimal text times factor. The text is an
// optional sign, digits with at most one point, and an optional exponent ("1e3"), surrounded by
// blanks at most. False for any other text and for a result beyond 64 bits.
bool TruncatedProduct(const QString& text, std::int64_t factor, std::int64_t* out);

// The same with a result that must fit [minimum, maximum]; false outside it.
bool TruncatedProductIn(const QString& text, std::int64_t factor, std::int64_t minimum,
                        std::int64_t maximum, std::int64_t* out);
