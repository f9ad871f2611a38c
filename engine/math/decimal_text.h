#pragma once
// Numbers as text with a fixed count of decimals, for labels a player reads.
//
// Rules:
//  - The value is taken as its shortest decimal form (0.35f is "0.35", not 0.3499999...),
//    then rounded to `decimals` digits with halves away from zero: 0.25 -> "0.3",
//    2.5 -> "3" with no decimals, -0.25 -> "-0.3".
//  - No decimal separator when `decimals` is 0; a result of zero has no minus sign.
//  - Infinities and NaN read "inf", "-inf" and "nan".
#include <string>

namespace engine {

std::string FixedDecimals(float value, int decimals);
std::string FixedDecimals(double value, int decimals);

}  // namespace engine
