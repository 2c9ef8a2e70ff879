#pragma once

namespace kite::utils {

// atof of at most the first 255 characters of text, with at most 7 digits
// after the first decimal point taking part (3.14159265358 parses as
// 3.1415926). A null text gives 0.
double parseDouble(const char* text);

} // namespace kite::utils
