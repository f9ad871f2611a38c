#pragma once
// Numbers as text with a fixed count of decimals, for labels a player reads.
//
// Rules:
//  - The value is taken as its shortest decimal form (0.35f is "0.35", not 0.3499999...),
//    then rounded to `decimals` digits with halves away from zero: 0.25 -> "0.3",
//    2.5 -> "3" with no decimals, -0.25 -> "-0.3".
//  - No decimal separator when `decimals` is 0; a result of zero has no minus sign.
//  - Infinities and NaN read "inf", "-inf" and "nan".
//  - The decimal separator is the one given; labels that follow the device's number
//    formatting pass LocaleDecimalSeparator().
#include <string>

namespace engine {

std::string FixedDecimals(float value, int decimals, char decimalSeparator = '.');
std::string FixedDecimals(double value, int decimals, char decimalSeparator = '.');

// The decimal separator of the program's global locale, which a host that follows the
// device's number formatting installs.
char LocaleDecimalSeparator();

}  // namespace engine
