/*
 * Builds the text of the CSV data log: file names, the header with its frequency row, timestamps
 * and rows of values. A timestamp ends with a comma and a value row with a newline, so one
 * followed by the other makes a complete line. Nothing is kept between calls except the log's
 * start time, which lives in an atomic that the caller passes in.
 */
#include "services/DataLogText.h"

#include "records/Format.h"
#include "records/Time.h"
#include "state/AppState.h"

#include <algorithm>
#include <cstdio>

namespace {

// Start and end in MHz of the sub-GHz regions, by SubGhzRegion.
struct MegahertzSpan {
    double start;
    double end;
};
// Indexed by the numeric value of SubGhzRegion, so the order must follow that enum.
constexpr MegahertzSpan subGhzSpans[] = {
    {902, 928}, {755, 787}, {862, 869}, {916, 928}, {917, 924}, {866, 927}, {299, 345}, {387, 464},
};
constexpr size_t subGhzRegionCount = sizeof(subGhzSpans) / sizeof(subGhzSpans[0]);

constexpr const char* frequencyRowStart = "Freq (MHz):,";

void appendFormatted(std::string& out, const char* format, double value)
{
    char cell[64];
    // snprintf returns the length the full text would have had, so the append below is limited to
    // the 63 characters that fit.
    const int n = std::snprintf(cell, sizeof cell, format, value);
    if (n > 0)
        out.append(cell, static_cast<size_t>(n) < sizeof cell ? static_cast<size_t>(n) : sizeof cell - 1);
}

// The columns depend on the family code. Codes 6, 7, 10 and 12 get 245 points 100/255 MHz apart,
// from 2400.0 to 2495.7; code 2 gets whole megahertz from 2400 to 2495.
std::string row24GHz(uint8_t familyCode)
{
    std::string row = frequencyRowStart;
    switch (familyCode) {
    case 6:
    case 7:
    case 10:
    case 12:
        for (int i = 0; i < 245; ++i) {
            if (i > 0)
                row += ',';
            appendFormatted(row, "%.1f", 2400.0 + i * 100.0 / 255.0);
        }
        break;
    case 2:
        for (int mhz = 2400; mhz <= 2495; ++mhz) {
            row += mhz == 2400 ? ' ' : ',';
            row += std::to_string(mhz);
        }
        break;
    // Leaves the row with its label only, whereas an unlisted code gives no row at all.
    case 11:
        break;
    default:
        return {};
    }
    return row + '\n';
}

std::string row5GHz()
{
    std::string row = frequencyRowStart;
    // Written as text because "%.10g" drops trailing zeros and would print 5145.
    row += " 5145.0";
    // Dividing by 511 puts the last of the 512 points exactly on 5865 MHz. Point 1 is 5145 +
    // 720/511, printed as 5146.409002.
    for (int i = 1; i < 512; ++i) {
        row += i == 1 ? "," : ", ";
        appendFormatted(row, "%.10g", 5145.0 + i * 720.0 / 511.0);
    }
    return row + '\n';
}

// 673 points from 5925 to 7125 MHz inclusive, 1200/672 MHz apart, so the second reads 5926.785714.
std::string row6GHz()
{
    std::string row = frequencyRowStart;
    for (int i = 0; i < 673; ++i) {
        row += i == 0 ? " " : ",";
        appendFormatted(row, "%.10g", 5925.0 + i * 1200.0 / 672.0);
    }
    return row + '\n';
}

// Spreads 256 points over the region with both ends included: region 0 runs 902.00, 902.10 and so
// on up to 928.00. A region outside the table gives empty text.
std::string rowSubGhz(SubGhzRegion region)
{
    const auto index = static_cast<size_t>(region);
    if (index >= subGhzRegionCount)
        return {};
    const MegahertzSpan span = subGhzSpans[index];
    std::string row = frequencyRowStart;
    for (int i = 0; i < 256; ++i) {
        if (i > 0)
            row += ',';
        appendFormatted(row, "%.2f", span.start + i * (span.end - span.start) / 255.0);
    }
    return row + '\n';
}

} // namespace

// Power mode wins over the band. Sub-GHz regions 0 to 7 map to 4 to 11, just below the 12 of the 6
// GHz band; 0 means no kind fits.
int dataBlockKind(bool power, SpectrumBand band, SubGhzRegion region)
{
    if (power)
        return 1;
    switch (band) {
    case SpectrumBand::Ghz2p4:
        return 2;
    case SpectrumBand::Ghz5:
        return 3;
    case SpectrumBand::Ghz6:
        return 12;
    case SpectrumBand::SubGhz: {
        const int r = static_cast<int>(region);
        return r <= 7 ? 4 + r : 0;
    }
    }
    return 0;
}

int dataBlockKind(const AppState& state)
{
    return dataBlockKind(state.commonSettings.displayMode == DisplayMode::power, state.spectrumSettings.band,
                         state.spectrumSettings.subGhzRegion);
}

// The first attempt has no suffix, and attempt 2 adds "_2" before the extension. If the local time
// cannot be obtained, the stamp is left empty.
std::string dataLogFileName(std::time_t now, int attempt)
{
    std::tm local{};
    char stamp[31] = "";
    if (localtime_r(&now, &local)) {
        const int n = std::snprintf(stamp, sizeof stamp, "%d%.2d%.2d_%.2d%.2d%.2d", local.tm_year + 1900,
                                    local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        if (n < 0 || n >= static_cast<int>(sizeof stamp))
            stamp[0] = '\0';
    }
    std::string name = "Tobrelin_";
    name += stamp;
    if (attempt > 1) {
        name += '_';
        name += std::to_string(attempt);
    }
    name += ".csv";
    return name;
}

std::string buildDataLogInfoLine(const AppState& state)
{
    if (state.commonSettings.displayMode != DisplayMode::power)
        return "Spectrum Mode :: Frequency: MHz :: Amplitude: dBm\n";
    // The power range is shown as eight divisions: -80 to 0 gives 10 per division.
    const AmplitudeRange range = state.hardware.powerRange;
    return "time:," + formatWithSIPrefix(0, state.powerTimeScale()) + ",s/div," + " Power:," +
           formatWithSIPrefix(2, (range.maximum - range.minimum) / 8.0f) + ",dBm/div,\n";
}

std::string dataLogFrequencyRow(uint8_t familyCode, SpectrumBand band, SubGhzRegion region)
{
    switch (band) {
    case SpectrumBand::Ghz2p4:
        return row24GHz(familyCode);
    case SpectrumBand::Ghz5:
        return row5GHz();
    case SpectrumBand::Ghz6:
        return row6GHz();
    case SpectrumBand::SubGhz:
        return rowSubGhz(region);
    }
    return {};
}

// The first line and the frequency row follow the spectrum argument, but the info line follows the
// display mode in state. The family code also comes from state, while band and region are the
// caller's.
std::string buildDataLogHeader(const AppState& state, bool withInfoLine, bool spectrum, SpectrumBand band,
                               SubGhzRegion region)
{
    std::string header = spectrum ? "Spectrum\n" : "Power\n";
    if (withInfoLine)
        header += buildDataLogInfoLine(state);
    if (spectrum)
        header += dataLogFrequencyRow(state.hardware.product, band, region);
    return header;
}

// A time_t holds whole seconds, so the milliseconds are a fixed .000.
std::string formatAbsoluteDataLogTimestamp(std::time_t now)
{
    std::tm local{};
    if (!localtime_r(&now, &local))
        return {};
    char cell[41];
    const int n = std::snprintf(cell, sizeof cell, "%d-%.2d-%.2d %.2d:%.2d:%.2d.000,", local.tm_year + 1900,
                                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    if (n < 0 || n >= static_cast<int>(sizeof cell))
        return {};
    return cell;
}

std::string formatRelativeDataLogTimestamp(int64_t elapsedMs)
{
    return formatString("%0.3f,", static_cast<double>(elapsedMs) / 1000.0);
}

std::string formatDataLogTimestamp(bool absolute, int64_t offsetMs, std::atomic<int64_t>& logStartMs)
{
    if (absolute)
        return formatAbsoluteDataLogTimestamp(std::time(nullptr));
    const int64_t now = monotonicMillis();
    // Zero in logStartMs means that no row has been stamped yet. The first caller swaps in its own
    // time; for later ones the exchange fails and loads the stored start into this variable. With
    // a start of 10000, a now of 12500 and no offset, the result is "2.500,".
    int64_t start = 0;
    if (logStartMs.compare_exchange_strong(start, now))
        start = now;
    return formatRelativeDataLogTimestamp(offsetMs + now - start);
}

// Null values give just a newline. The reserve is an estimate, and longer cells simply make the
// string grow.
std::string formatDataLogValues(const float* values, size_t count, unsigned decimals)
{
    std::string row;
    if (values) {
        row.reserve(count * 10 + 1);
        for (size_t i = 0; i < count; ++i) {
            if (i > 0)
                row += ',';
            // A large float can have 39 digits before the point, so many decimals may exceed the
            // buffer; the append then takes the 63 characters written.
            char cell[64];
            const int n =
                std::snprintf(cell, sizeof cell, "%.*f", static_cast<int>(decimals), static_cast<double>(values[i]));
            if (n > 0)
                row.append(cell, std::min(static_cast<size_t>(n), sizeof cell - 1));
        }
    }
    return row + '\n';
}
