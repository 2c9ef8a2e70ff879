/*
 * Turns attenuation values into display text, and the external offset into picker rows and back,
 * with no state kept between calls. The split and the rebuild must agree on the row order and on
 * sign row 0 meaning minus.
 */
#include "ui/menus/AttenuationTitles.h"

#include "records/Format.h"
#include "records/HardwareInfo.h"
#include "ui/dialogs/PickerDigits.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int externalRowCounts[externalAttenuationColumns] = {2, 100, 100, 1};

} // namespace

int attenuationStepCount(const HardwareInfo& hardware)
{
    // Held to the array's size, so an index below this count stays inside the table.
    return static_cast<int>(std::min<size_t>(hardware.attenuationStepCount, hardware.attenuationSteps.size()));
}

std::string attenuationTitle(const HardwareInfo& hardware, int index)
{
    if (index < 0 || index >= attenuationStepCount(hardware))
        return "UNKNOWN";
    const float step = hardware.attenuationSteps[static_cast<size_t>(index)];
    return formatFixed(std::round(step) == step ? 0 : 2, step) + " dBm";
}

std::string externalAttenuationTitle(float db) { return formatFixed(2, db) + " dBm"; }

std::vector<int> externalAttenuationRows(float db)
{
    const int sign = db < 0 ? 0 : 1;
    // Half a hundredth is added so that the casts below round: -3.5 gives 3.505, hence rows {0, 3,
    // 50, 0}.
    const double a = std::fabs(static_cast<double>(db)) + 0.005;
    // Without this cap an offset of 100 would ask for whole row 100, past the column's last row,
    // 99.
    if (a > 99.99)
        return {sign, 99, 99, 0};
    if (a < 0.01)
        return {sign, 0, 0, 0};
    const int whole = static_cast<int>(a);
    return {sign, whole, static_cast<int>((a - whole) * 100), 0};
}

float externalAttenuationFromRows(const std::vector<int>& rows)
{
    double v = 0;
    if (rows.size() > 1)
        v += rows[1];
    if (rows.size() > 2)
        v += 0.01 * rows[2];
    const bool positive = !rows.empty() && rows[0] != 0;
    return static_cast<float>(positive ? v : -v);
}

int externalAttenuationRowCount(int column)
{
    return column >= 0 && column < externalAttenuationColumns ? externalRowCounts[column] : 0;
}

std::string externalAttenuationRowTitle(int column, int row)
{
    switch (column) {
    case 0:
        return row == 0 ? "-" : "+";
    case 1:
    case 2:
        return twoDigitRowTitle(row, false);
    default:
        return "dBm";
    }
}
