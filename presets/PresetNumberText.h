#pragma once

#include <string>

// Number texts of preset files. Numbers are written in the general notation at 10
// significant digits (what "%.10g" gives in the C locale) and read back strictly: a value
// text is one complete number or it is refused. Both directions ignore the process locale: a host that
// switched LC_NUMERIC to a comma-decimal locale must still write "0.5", and must still be
// able to read the files it wrote before.
namespace preset_text {

// 0.5 -> "0.5", 1.0 -> "1", 2.5e-6 -> "2.5e-06", 1e12 -> "1e+12".
std::string formatNumber(double value);

// Vector and colour components, narrowed to single precision first and joined by ","
// without blanks: (0.1, 0.25) -> "0.1000000015,0.25".
std::string formatComponents(const float* components, int count);

// A complete finite decimal number ("0.5", "-3", "1e+12"), white space around it allowed and
// nothing else: no text after the number, no hexadecimal, no "nan" or "inf", nothing beyond
// double's range. False leaves `value` unchanged.
bool parseFiniteNumber(const std::string& text, double& value);

// A complete whole decimal number within int's range ("7", "-2"), white space around it
// allowed and nothing else ("12.7", "1e5" and "0x10" are refused).
bool parseWholeNumber(const std::string& text, int& value);

}  // namespace preset_text
