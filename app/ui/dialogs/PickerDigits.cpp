/*
 * Formats a row number as padded wheel text, with a dash for rows out of range.
 */
#include "ui/dialogs/PickerDigits.h"

#include "records/Format.h"

std::string twoDigitRowTitle(int row, bool point)
{
    // The padding is only a minimum width: 100 would print three digits.
    if (row < 0 || row > 99)
        return "-";
    return formatString(point ? "%02d." : "%02d", row);
}
