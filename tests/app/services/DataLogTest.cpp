/*
 * Compares the data log's text with fixed strings, from frequency rows and headers to stamps and
 * values, and then checks the files that carry it. The text builders are called directly with
 * chosen states and times, while most file tests write into a temporary folder and look at what is
 * left there. The last test joins header, stamps and values in the order of a whole log and lets
 * Python's parser read them. The fixture pins the time zone, on which file names and calendar
 * stamps depend.
 */
#include "services/DataLogFile.h"
#include "services/DataLogText.h"
#include "state/AppState.h"

#include "../../support/FileModes.h"
#include "../../support/RunCommand.h"
#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// 14:25:01 on 5 January 2024, UTC.
constexpr std::time_t sampleTime = 1704464701;

// Local time is UTC in these tests, so the stamps are known.
class DataLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        // The C library may keep using the earlier zone until tzset reads TZ again.
        tzset();
    }
};

// Counting commas gives the number of frequencies only because a row does not end in one: "Freq
// (MHz):,2400.0,2400.4\n" has two commas and two frequencies.
size_t countCells(const std::string& row)
{
    size_t commas = 0;
    for (char c : row)
        commas += c == ',';
    return commas; // "Freq (MHz):," then one more comma per further cell
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

bool endsWith(const std::string& s, const std::string& suffix)
{
    // The size check must come first, or the unsigned subtraction would wrap for a short text and
    // compare would throw.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST_F(DataLogTest, FrequencyRowsMatchTheFixedTexts)
{
    struct Case {
        uint8_t family;
        SpectrumBand band;
        SubGhzRegion region;
        const char* begin;
        const char* end;
        size_t cells;
    };
    // The uneven spaces and decimals belong to the expected format, since the texts are compared
    // exactly. The values are evenly spread between both ends: 512 cells from 5145 to 5865 are 720
    // / 511 = 1.409002 apart, which gives 5146.409002 as the second.
    const Case cases[] = {
        {6, SpectrumBand::Ghz2p4, SubGhzRegion::Usa, "Freq (MHz):,2400.0,2400.4,2400.8,2401.2,", ",2495.3,2495.7\n",
         245},
        {12, SpectrumBand::Ghz2p4, SubGhzRegion::Usa, "Freq (MHz):,2400.0,2400.4,", ",2495.3,2495.7\n", 245},
        {2, SpectrumBand::Ghz2p4, SubGhzRegion::Usa, "Freq (MHz):, 2400,2401,2402,", ",2494,2495\n", 96},
        {11, SpectrumBand::Ghz2p4, SubGhzRegion::Usa, "Freq (MHz):,\n", "Freq (MHz):,\n", 0},
        {7, SpectrumBand::Ghz5, SubGhzRegion::Usa, "Freq (MHz):, 5145.0,5146.409002, 5147.818004, 5149.227006,",
         ", 5863.590998, 5865\n", 512},
        {7, SpectrumBand::Ghz6, SubGhzRegion::Usa, "Freq (MHz):, 5925,5926.785714,5928.571429,", ",7123.214286,7125\n",
         673},
        {7, SpectrumBand::SubGhz, SubGhzRegion::Usa, "Freq (MHz):,902.00,902.10,902.20,902.31,", ",928.00\n", 256},
        {7, SpectrumBand::SubGhz, SubGhzRegion::Band433MHz, "Freq (MHz):,387.00,", ",464.00\n", 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.begin));
        const std::string row = dataLogFrequencyRow(c.family, c.band, c.region);
        EXPECT_TRUE(startsWith(row, c.begin)) << row.substr(0, 80);
        // The size test keeps the start of the 40-character tail from wrapping below zero for a
        // short row, such as the 13 characters of a bare label.
        EXPECT_TRUE(endsWith(row, c.end)) << row.substr(row.size() > 40 ? row.size() - 40 : 0);
        // A case with 0 cells is a row with the label alone, which still has the label's comma.
        EXPECT_EQ(countCells(row), c.cells ? c.cells : 1) << "cells";
        // The first line break must be the last character, so the row is a single line.
        EXPECT_EQ(row.find('\n'), row.size() - 1);
    }
    // Families outside the known ones and regions above 7 have no row.
    EXPECT_EQ(dataLogFrequencyRow(3, SpectrumBand::Ghz2p4, SubGhzRegion::Usa), "");
    EXPECT_EQ(dataLogFrequencyRow(7, SpectrumBand::SubGhz, static_cast<SubGhzRegion>(8)), "");
}

TEST_F(DataLogTest, InfoLinesAndHeaderBlocks)
{
    AppState state;
    state.hardware.product = 7;
    EXPECT_EQ(buildDataLogInfoLine(state), "Spectrum Mode :: Frequency: MHz :: Amplitude: dBm\n");

    state.commonSettings.displayMode = DisplayMode::power;
    state.hardware.powerTimeScales = {0.001f, 0.01f};
    state.powerSettings.timeScaleIndex = 1;
    state.hardware.powerRange = {-40.0f, 0.0f};
    // Index 1 picks 0.01 s, written as "10 m", and the range of 40 dB comes out as 5.00 per
    // division, an eighth of it. The comma inside "m,s/div" is part of the expected text.
    EXPECT_EQ(buildDataLogInfoLine(state), "time:,10 m,s/div, Power:,5.00 ,dBm/div,\n");
    EXPECT_EQ(buildDataLogHeader(state, true, false, SpectrumBand::Ghz2p4, SubGhzRegion::Usa),
              "Power\ntime:,10 m,s/div, Power:,5.00 ,dBm/div,\n");

    // A band change while logging: "Spectrum" and the new row, no info line.
    EXPECT_EQ(buildDataLogHeader(state, false, true, SpectrumBand::Ghz5, SubGhzRegion::Usa),
              "Spectrum\n" + dataLogFrequencyRow(7, SpectrumBand::Ghz5, SubGhzRegion::Usa));
    // Product 3 has no frequency row, so the title stands alone.
    state.hardware.product = 3;
    EXPECT_EQ(buildDataLogHeader(state, false, true, SpectrumBand::Ghz2p4, SubGhzRegion::Usa), "Spectrum\n");
}

TEST_F(DataLogTest, BlockKinds)
{
    // With the first argument true the band does not count: the same band gives 3 below, where it
    // is false.
    EXPECT_EQ(dataBlockKind(true, SpectrumBand::Ghz5, SubGhzRegion::Usa), 1);
    EXPECT_EQ(dataBlockKind(false, SpectrumBand::Ghz2p4, SubGhzRegion::Usa), 2);
    EXPECT_EQ(dataBlockKind(false, SpectrumBand::Ghz5, SubGhzRegion::Usa), 3);
    EXPECT_EQ(dataBlockKind(false, SpectrumBand::SubGhz, SubGhzRegion::Band433MHz), 11);
    // Region 8 and, below, band 9 are outside the known values and give 0, which no known
    // combination here does.
    EXPECT_EQ(dataBlockKind(false, SpectrumBand::SubGhz, static_cast<SubGhzRegion>(8)), 0);
    EXPECT_EQ(dataBlockKind(false, SpectrumBand::Ghz6, SubGhzRegion::Usa), 12);
    EXPECT_EQ(dataBlockKind(false, static_cast<SpectrumBand>(9), SubGhzRegion::Usa), 0);
    AppState state;
    state.spectrumSettings.band = SpectrumBand::SubGhz;
    state.spectrumSettings.subGhzRegion = SubGhzRegion::Europe;
    EXPECT_EQ(dataBlockKind(state), 6);
}

TEST_F(DataLogTest, TimeStampsAndValues)
{
    // The first attempt has no number in its name; the second adds "_2".
    EXPECT_EQ(dataLogFileName(sampleTime, 1), "Tobrelin_20240105_142501.csv");
    EXPECT_EQ(dataLogFileName(sampleTime, 2), "Tobrelin_20240105_142501_2.csv");
    EXPECT_EQ(formatAbsoluteDataLogTimestamp(sampleTime), "2024-01-05 14:25:01.000,");
    EXPECT_EQ(formatRelativeDataLogTimestamp(105), "0.105,");
    EXPECT_EQ(formatRelativeDataLogTimestamp(1210), "1.210,");
    EXPECT_EQ(formatRelativeDataLogTimestamp(0), "0.000,");
    // Three days and one millisecond: a float would have lost the last digit.
    EXPECT_EQ(formatRelativeDataLogTimestamp(259200001), "259200.001,");

    const float levels[] = {-87.25f, 0.0f, -100.123456f};
    // Values are rounded to four decimals, so -100.123456 becomes -100.1235. The last value has no
    // comma after it, while a stamp ends in one to join it to the first value.
    EXPECT_EQ(formatDataLogValues(levels, 3, 4), "-87.2500,0.0000,-100.1235\n");
    EXPECT_EQ(formatDataLogValues(levels, 1, 4), "-87.2500\n");
    // Without values the row still ends, so the next stamp starts on a line of its own.
    EXPECT_EQ(formatDataLogValues(nullptr, 3, 4), "\n");
    EXPECT_EQ(formatDataLogValues(levels, 0, 4), "\n");
}

// Below 16384 s (about 4.5 hours) a float still resolves every millisecond,
// so the double stamp is the same text as one computed in float.
TEST_F(DataLogTest, RelativeStampsMatchSinglePrecisionForShortLogs)
{
    // 997 shares no factor with 1000, so the roughly 16,400 steps pass through every possible
    // millisecond ending.
    for (int64_t ms = 0; ms < 16384000; ms += 997) {
        char single[32];
        std::snprintf(single, sizeof single, "%0.3f,", static_cast<double>(static_cast<float>(ms) / 1000.0f));
        ASSERT_EQ(formatRelativeDataLogTimestamp(ms), single) << ms;
    }
}

TEST_F(DataLogTest, RelativeStampStartsTheClockWhenUnset)
{
    std::atomic<int64_t> start{0};
    EXPECT_EQ(formatDataLogTimestamp(false, 0, start), "0.000,");
    EXPECT_NE(start.load(), 0);
    // Moving the start back 1500 ms stands in for waiting. With the 250 ms passed below the stamp
    // is 1.750, or 1.751 if the clock ticks between the calls.
    start = start.load() - 1500;
    const std::string later = formatDataLogTimestamp(false, 250, start);
    EXPECT_TRUE(later == "1.750," || later == "1.751,") << later;
}

TEST_F(DataLogTest, FileOpensWritesAndCloses)
{
    kite::test::TempFolder folder;
    DataLogFile log;
    EXPECT_FALSE(log.write("x"));
    EXPECT_FALSE(log.open("", "w"));
    EXPECT_FALSE(log.open(folder / "missing/dir/log.csv", "w"));
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(log.path(), "");

    const std::string path = folder / "a.csv";
    ASSERT_TRUE(log.open(path, "w"));
    // Opening again reports success but keeps the first file, so a caller that needs to know which
    // file is open must ask path().
    EXPECT_TRUE(log.open(folder / "b.csv", "w")); // the open file stays
    EXPECT_EQ(log.path(), path);
    EXPECT_TRUE(log.write(""));
    EXPECT_TRUE(log.write("Power\n"));
    // An empty text counts as written, but a null pointer with a length is refused. Neither adds a
    // byte, as the text read back shows.
    EXPECT_FALSE(log.write(nullptr, 3));
    log.close();
    log.close();
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(log.path(), "");
    EXPECT_EQ(kite::test::TempFolder::read(path), "Power\n");
}

TEST_F(DataLogTest, FullDiskClosesTheLog)
{
    DataLogFile log;
    ASSERT_TRUE(log.open("/dev/full", "w"));
    // /dev/full can be opened but reports a full disk on every write. The failure must show in
    // this very call, so the text cannot just wait in a buffer.
    EXPECT_FALSE(log.write("Spectrum\n"));
    EXPECT_FALSE(log.isOpen());
    EXPECT_FALSE(log.write("more\n"));
}

// A log holds the site's networks and levels: the owner's only, whatever
// the umask.
TEST_F(DataLogTest, ANewLogIsReadableByItsOwnerOnly)
{
    kite::test::TempFolder folder;
    // A umask of 0 removes no permission bits, so 0600 can only come from the way the log is
    // created.
    const kite::test::ScopedUmask permissive(0);
    DataLogFile log;
    ASSERT_TRUE(openNewDataLog(log, folder.path() + "/", sampleTime));
    EXPECT_EQ(kite::test::permissionBits(log.path()), kite::test::FileMode(0600)) << log.path();
}

TEST_F(DataLogTest, TwoLogsInOneSecondKeepBothFiles)
{
    kite::test::TempFolder folder;
    // The file name is appended to the folder as it is, so the folder needs its closing slash.
    const std::string dir = folder.path() + "/";
    DataLogFile first;
    DataLogFile second;
    ASSERT_TRUE(openNewDataLog(first, dir, sampleTime));
    ASSERT_TRUE(first.write("first\n"));
    first.close();
    // The first log is closed by now, so it is the file on disk, not an open handle, that makes
    // the second take another name.
    ASSERT_TRUE(openNewDataLog(second, dir, sampleTime));
    EXPECT_EQ(second.path(), dir + "Tobrelin_20240105_142501_2.csv");
    second.close();
    EXPECT_EQ(kite::test::TempFolder::read(dir + "Tobrelin_20240105_142501.csv"), "first\n");
    DataLogFile third;
    EXPECT_FALSE(openNewDataLog(third, folder / "absent/", sampleTime));
}

// A whole log as the data handler writes it reads back with Python's csv
// module: one header block, a frequency row, rows with stamps and values.
TEST_F(DataLogTest, PythonReadsTheLogBack)
{
    kite::test::TempFolder folder;
    AppState state;
    // This product's row has 245 frequencies, the size of the sweep, so each value stands under
    // its frequency: 246 cells per row with the label or stamp.
    state.hardware.product = 10;
    DataLogFile log;
    ASSERT_TRUE(openNewDataLog(log, folder.path() + "/", sampleTime));
    const std::string path = log.path();
    std::vector<float> sweep(245);
    // The levels rise by 0.25 from -90, so the last is -90 + 244 * 0.25 = -29, the final cell
    // Python prints.
    for (size_t i = 0; i < sweep.size(); ++i)
        sweep[i] = -90.0f + static_cast<float>(i) * 0.25f;
    ASSERT_TRUE(log.write(buildDataLogHeader(state, true, true, SpectrumBand::Ghz2p4, SubGhzRegion::Usa)));
    ASSERT_TRUE(log.write(formatAbsoluteDataLogTimestamp(sampleTime) + formatDataLogValues(sweep.data(), 245, 4)));
    ASSERT_TRUE(log.write(formatRelativeDataLogTimestamp(105) + formatDataLogValues(sweep.data(), 245, 4)));
    log.close();

    const std::string script =
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
        "print(len(rows), rows[0], rows[1][0], len(rows[2]), rows[2][1], rows[3][0], len(rows[3]),"
        " rows[3][1], rows[4][0], rows[4][-1])\n";
    const std::string scriptPath = folder.write("read.py", script);
    bool ok = false;
    const std::string out =
        kite::test::runCommand(std::string(kite::test::python()) + " " + scriptPath + " " + path, &ok);
    ASSERT_TRUE(ok) << out;
    // Five rows: the title, the info line, the frequencies and two rows of values.
    EXPECT_EQ(out, "5 ['Spectrum'] Spectrum Mode :: Frequency: MHz :: Amplitude: dBm 246 2400.0 "
                   "2024-01-05 14:25:01.000 246 -90.0000 0.105 -29.0000\n");
}

} // namespace
