#pragma once

#include <string>

// The digit wheels of the menus' number pickers: a row number 0 to 99 as two
// digits ("07"), followed by a point for a whole-number column ("07."); "-"
// for any row outside.
std::string twoDigitRowTitle(int row, bool point);
