/*
 * Exercises computeReadouts, which takes the application state, a mask of shown labels and the
 * plot size, and returns an optional text and colour per label. The tests write cursor positions,
 * units, view modes and hardware data straight into the state singleton, then compute and compare.
 * An absent text means the label is to be left alone, which differs from an empty or dashed text.
 * Because the singleton outlives a test, the fixture's destructor puts back the fields the tests
 * change.
 */
#include "ui/scene/readouts/Readouts.h"

#include "../../records/PowerLevelTexts.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/views/cursors/TraceCursors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Stands for a level or range end that has no value; the texts then show "--" in place of the
// number.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The read-outs over the state singleton, every label shown, in a plot of
// 1000 x 800 points (so one snapping step is one point both ways); each
// test starts from the stored defaults.
class ReadoutsTest : public ::testing::Test {
protected:
    // The mask is indexed by the Readout value. It starts all false from its initialiser, so this
    // fill is what lets the tests see texts at all.
    ReadoutsTest() { shown.fill(true); }
    ~ReadoutsTest() override
    {
        // The state is shared by the whole process, so a field a new test changes must be reset
        // here too, or its value carries over into whichever test runs next.
        state.commonSettings = CommonSettings{};
        state.spectrumSettings = SpectrumSettings{};
        state.cursors = CursorSettings{};
        state.powerSettings = PowerSettings{};
        state.hardware = HardwareInfo{};
        state.cursorValues = {};
        state.powerCursors = PowerCursorResults{};
        state.liveChannel.settings = PowerChannelSettings::liveDefaults();
        state.referenceChannel.settings = PowerChannelSettings::referenceDefaults();
        state.triggerStatus = 2;
        state.displaySpanMs = 60'000;
        state.amplitudeBottom = AppState::defaultAmplitudeBottom;
        state.amplitudeTop = -10.0f;
    }

    // Works from the state alone: asking twice without a change in between gives the text both
    // times, so "changes" are not measured against an earlier call.
    ReadoutChanges run() const { return computeReadouts(state, shown, {1000, 800}); }
    // Recomputes everything for one label. The placeholder keeps a label left alone apart from one
    // that is deliberately set to an empty text, as the rolling trigger is.
    std::string text(Readout r) const
    {
        const ReadoutChanges changes = run();
        return changes[r].text.value_or("(unchanged)");
    }

    void spectrumView(ViewMode viewMode)
    {
        state.commonSettings.displayMode = DisplayMode::spectrum;
        state.spectrumSettings.viewMode = viewMode;
    }
    void powerView()
    {
        state.commonSettings.displayMode = DisplayMode::power;
        // Index 1 picks 0.01 s, so a division is 10 ms. The index is set together with the list
        // because tests go on to clear the list or move past its end.
        state.hardware.powerTimeScales = {0.001f, 0.01f, 0.1f};
        state.powerSettings.timeScaleIndex = 1;
    }
    // Fills in the levels found at the two vertical cursors for one trace, the selected cursor's
    // first. levelPair gives the slot, so the tests don't depend on the order in which the traces
    // are stored.
    void levelsAt(TraceKind kind, float selected, float other)
    {
        state.cursorValues[CursorReadout::levelPair(kind)] = {selected, other};
    }

    AppState& state = *AppState::getInstance();
    ReadoutsShown shown{};
};

TEST_F(ReadoutsTest, PowerScalesTriggerAndTheirHiddenLabels)
{
    powerView();
    // A range of 80 dB reads as 10.00 per division, that is, eight divisions over the height.
    state.hardware.powerRange = {-80.0f, 0.0f};
    EXPECT_EQ(text(Readout::AmplitudeScale), "A:10.00dBm/div");
    EXPECT_EQ(text(Readout::TimeScale), "T:10 msec/div");
    state.powerSettings.timeScaleIndex = 99; // past the end: the last entry
    EXPECT_EQ(text(Readout::TimeScale), "T:100 msec/div");
    // An empty list has no last entry to fall back on, so the text shows dashes.
    state.hardware.powerTimeScales.clear();
    EXPECT_EQ(text(Readout::TimeScale), "T:--sec/div");
    // One unknown end is enough to make the whole scale unknown.
    state.hardware.powerRange = {nan, 0.0f};
    EXPECT_EQ(text(Readout::AmplitudeScale), "A:--dBm/div");

    // A hidden scale or trigger label keeps its text.
    shown[static_cast<size_t>(Readout::AmplitudeScale)] = false;
    shown[static_cast<size_t>(Readout::Trigger)] = false;
    EXPECT_EQ(text(Readout::AmplitudeScale), "(unchanged)");
    EXPECT_EQ(text(Readout::Trigger), "(unchanged)");

    // The spectrum views leave the scales alone.
    spectrumView(ViewMode::traces);
    // Shows the labels again first; otherwise "(unchanged)" could come from the mask and not from
    // the spectrum view.
    shown.fill(true);
    EXPECT_EQ(text(Readout::TimeScale), "(unchanged)");
}

TEST_F(ReadoutsTest, TriggerTextByStatusModeAndRolling)
{
    // The mode is kept as a number and cast in the loop, so that a failure can print it.
    struct Case {
        int status;
        uint8_t automatic;
        std::string expected;
    };
    powerView();
    // Only status 1 depends on the mode here: automatic gives the auto text, otherwise the
    // uncertain one. Status 2 stays uncertain even in automatic mode, and the unknown status 7
    // leaves the label as it was.
    for (const Case& c :
         {Case{0, 0, localize("MAIN_SCENE_LABEL_TRIGGERED")}, Case{1, 1, localize("MAIN_SCENE_LABEL_AUTO_TRIGGER")},
          Case{1, 0, localize("MAIN_SCENE_LABEL_UNCERTAIN_TRIGGER")},
          Case{2, 1, localize("MAIN_SCENE_LABEL_UNCERTAIN_TRIGGER")}, Case{7, 1, "(unchanged)"}}) {
        state.triggerStatus = c.status;
        state.powerSettings.triggerAuto = static_cast<TriggerMode>(c.automatic);
        EXPECT_EQ(text(Readout::Trigger), c.expected) << c.status << " auto " << int(c.automatic);
    }
    // The selected time scale, index 1, lies below the threshold of 2. The status is still 7 from
    // the last case, which on its own would leave the label alone, so the empty text shows that
    // rolling is decided first.
    state.hardware.rollThresholdIndex = 2; // index 1 rolls
    EXPECT_EQ(text(Readout::Trigger), "");
}

TEST_F(ReadoutsTest, FrequenciesAtTheVerticalCursorsPerBand)
{
    // The positions are fractions of the plot width, 0 at the left edge and 1 at the right.
    struct Case {
        SpectrumBand band;
        uint8_t region;
        float selected, other;
        std::string at, delta;
    };
    spectrumView(ViewMode::traces);
    state.spectrumSettings.traceWave = {TraceWave::none, TraceWave::none, TraceWave::none};
    // The frequency is the band's start plus the fraction of its span. At 2.4 GHz, 0.37 of 100 MHz
    // above 2400 gives 2437. The 5 GHz case has 5505 in the middle and 360 for half the width, so
    // the axis runs from 5145 to 5865. Region 8 reads the same as region 0, 902 to 928, while
    // region 7 spans 387 to 464. The difference carries no sign, whichever cursor is further
    // right.
    for (const Case& c : {
             Case{SpectrumBand::Ghz2p4, 0, 0.37f, 0.37f, "@Hz: 2437 MHz", "ΔHz: 0 Hz"},
             Case{SpectrumBand::Ghz2p4, 0, 0.25f, 0.75f, "@Hz: 2425 MHz", "ΔHz: 50.0 MHz"},
             Case{SpectrumBand::Ghz5, 0, 0.5f, 0.0f, "@Hz: 5505 MHz", "ΔHz: 360 MHz"},
             Case{SpectrumBand::Ghz6, 0, 1.0f, 0.0f, "@Hz: 7125 MHz", "ΔHz: 1200 MHz"},
             Case{SpectrumBand::SubGhz, 0, 0.0f, 1.0f, "@Hz: 902 MHz", "ΔHz: 26.0 MHz"},
             Case{SpectrumBand::SubGhz, 8, 0.0f, 1.0f, "@Hz: 902 MHz", "ΔHz: 26.0 MHz"},
             Case{SpectrumBand::SubGhz, 7, 0.0f, 1.0f, "@Hz: 387 MHz", "ΔHz: 77.0 MHz"},
             Case{SpectrumBand::SubGhz, 6, 0.5f, 1.0f, "@Hz: 322 MHz", "ΔHz: 23.0 MHz"},
         }) {
        state.spectrumSettings.band = c.band;
        state.spectrumSettings.subGhzRegion = static_cast<SubGhzRegion>(c.region);
        state.cursors.positions[0] = c.selected;
        state.cursors.positions[1] = c.other;
        // One result serves the checks below, so text and colour come from the same computation.
        const ReadoutChanges changes = run();
        EXPECT_EQ(changes[Readout::CursorX].text, c.at);
        EXPECT_EQ(changes[Readout::CursorXDelta].text, c.delta);
        EXPECT_EQ(changes[Readout::CursorX].colour, kite::Color4B(255, 255, 130, 255));
        // With every slot none or heat map only the frequencies change.
        for (Readout r : {Readout::Level1, Readout::LevelDelta1, Readout::Level2, Readout::Level3}) {
            EXPECT_FALSE(changes[r].text);
            EXPECT_FALSE(changes[r].colour);
        }
    }
    // The second cursor selected measures from it.
    state.spectrumSettings.band = SpectrumBand::Ghz2p4;
    state.cursors.positions[0] = 0.25f;
    state.cursors.positions[1] = 0.75f;
    // The read-out follows the active cursor: position 1 at 0.75 gives 2475, where position 0
    // would give 2425.
    state.cursors.activeCursor = 1;
    EXPECT_EQ(text(Readout::CursorX), "@Hz: 2475 MHz");
}

TEST_F(ReadoutsTest, TraceLevelsAtTheVerticalCursorsInTheirTraceColours)
{
    spectrumView(ViewMode::traces);
    // The slot decides the label and the wave decides the values: the third slot's average goes to
    // Level3, and the heat map in the second leaves Level2 without a text, with no moving up of
    // later slots.
    state.spectrumSettings.traceWave = {TraceWave::raw, TraceWave::heatMap,
                                        TraceWave::average}; // raw, heat map, average
    // The difference is taken before rounding: 9.96 dB shows as 10.0. The level itself rounds to
    // -50.0.
    levelsAt(TraceKind::Raw, -50.04f, -60.0f);
    levelsAt(TraceKind::Average, -70.0f, -70.0f);
    ReadoutChanges changes = run();
    EXPECT_EQ(changes[Readout::Level1].text, "@dBm:-50.0dBm");
    EXPECT_EQ(changes[Readout::LevelDelta1].text, "ΔdBm:10.0dB");
    EXPECT_EQ(changes[Readout::Level1].colour, kite::Color4B(63, 63, 213, 255));
    EXPECT_FALSE(changes[Readout::Level2].text);
    EXPECT_EQ(changes[Readout::Level3].text, "@dBm:-70.0dBm");
    EXPECT_EQ(changes[Readout::LevelDelta3].text, "ΔdBm:0.0dB");
    EXPECT_EQ(changes[Readout::LevelDelta3].colour, kite::Color4B(0, 255, 255, 255));

    // In watts: 0 dBm is a milliwatt, and the difference is "ΔW:".
    state.commonSettings.units = PowerUnits::watts;
    // The difference is taken in watts, not in decibels: 1 mW against 10 mW is 9 mW, and its sign
    // is dropped.
    levelsAt(TraceKind::Raw, 0.0f, 10.0f);
    changes = run();
    EXPECT_EQ(changes[Readout::Level1].text, "@W:1.00 mW");
    EXPECT_EQ(changes[Readout::LevelDelta1].text, "ΔW:9.00 mW");
    // Without the selected level there is no difference either, even though the other cursor has
    // one.
    levelsAt(TraceKind::Raw, nan, 10.0f);
    changes = run();
    EXPECT_EQ(changes[Readout::Level1].text, "@W:--W");
    EXPECT_EQ(changes[Readout::LevelDelta1].text, "ΔW:--W");
    // Every level down to -140 dBm with its prefix; the other cursor at
    // -200 dBm (10 yW) leaves the difference all but the level itself.
    for (const kite::test::PowerLevelTexts& level : kite::test::powerLevelTexts) {
        levelsAt(TraceKind::Raw, level.dbm, -200.0f);
        changes = run();
        EXPECT_EQ(changes[Readout::Level1].text, std::string("@W:") + level.twoDecimals + "W") << level.dbm;
        EXPECT_EQ(changes[Readout::LevelDelta1].text, std::string("ΔW:") + level.twoDecimals + "W") << level.dbm;
    }
    // The same unknown level in the other unit: the level keeps "dBm" behind the dashes, while a
    // difference of two levels is in "dB".
    levelsAt(TraceKind::Raw, nan, 10.0f);
    state.commonSettings.units = PowerUnits::dBm;
    changes = run();
    EXPECT_EQ(changes[Readout::Level1].text, "@dBm:--dBm");
    EXPECT_EQ(changes[Readout::LevelDelta1].text, "ΔdBm:--dB");
}

TEST_F(ReadoutsTest, WaterfallTimesOverTheClampedWindow)
{
    struct Case {
        ViewMode viewMode;
        int64_t windowMs;
        float selected, other;
        std::string at, delta;
    };
    // The time is an age, zero at position 1 and the full window at position 0. The 30 s window is
    // raised to 60 s, so position 0 reads 60.0 s; the 20,000 s window is cut to 10,800 s, so the
    // middle reads 5.40 ks. In the last case 0.005 of 100 s is 500 ms, which picks its own prefix
    // apart from the time beside it.
    for (const Case& c : {
             Case{ViewMode::waterfall, 60'000, 0.5f, 0.5f, "@t: 30.0 s", "Δt: 0 s"},
             Case{ViewMode::waterfall, 60'000, 1.0f, 0.0f, "@t: 0 s", "Δt: 60.0 s"},
             Case{ViewMode::waterfall, 30'000, 0.0f, 1.0f, "@t: 60.0 s", "Δt: 60.0 s"},
             Case{ViewMode::both, 20'000'000, 0.5f, 0.5f, "@t: 5.40 ks", "Δt: 0 s"},
             Case{ViewMode::both, 100'000, 0.5f, 0.495f, "@t: 50.0 s", "Δt: 500 ms"},
         }) {
        spectrumView(c.viewMode);
        state.displaySpanMs = c.windowMs;
        // Positions 4 and 5 belong to the waterfall's own time cursors, apart from the pair at 0
        // and 1 that gives the frequencies.
        state.cursors.positions[4] = c.selected;
        state.cursors.positions[5] = c.other;
        const ReadoutChanges changes = run();
        EXPECT_EQ(changes[Readout::Level1].text, c.at) << c.windowMs;
        EXPECT_EQ(changes[Readout::LevelDelta1].text, c.delta) << c.windowMs;
        EXPECT_EQ(changes[Readout::Level1].colour, kite::Color4B(0, 255, 255, 255));
        // The combined view writes the time to the waterfall labels as well as to Level1; the
        // plain waterfall view leaves those labels alone.
        EXPECT_EQ(changes[Readout::WaterfallTime].text.has_value(), c.viewMode == ViewMode::both);
        if (c.viewMode == ViewMode::both) {
            EXPECT_EQ(changes[Readout::WaterfallTime].text, c.at);
            EXPECT_EQ(changes[Readout::WaterfallTimeDelta].text, c.delta);
        }
        // The frequency read-out is still written next to the times.
        EXPECT_TRUE(changes[Readout::CursorX].text);
    }
}

TEST_F(ReadoutsTest, CursorReadoutsWaitWhileAllSixAreHidden)
{
    spectrumView(ViewMode::waterfall);
    shown.fill(false);
    // Neither difference label counts among the six, so showing these two does not start the
    // computation.
    shown[static_cast<size_t>(Readout::CursorXDelta)] = true;
    shown[static_cast<size_t>(Readout::LevelDelta1)] = true;
    EXPECT_FALSE(run()[Readout::CursorXDelta].text);
    // One of the six shown: hidden ones are written too.
    shown[static_cast<size_t>(Readout::Level3)] = true;
    // CursorX is still hidden here: the mask decides whether the group is computed, not which of
    // its labels get a text.
    EXPECT_TRUE(run()[Readout::CursorX].text);
}

TEST_F(ReadoutsTest, HorizontalCursorLevels)
{
    // Zero switches the read-outs from the vertical cursors to the horizontal pair, held in
    // positions 2 and 3 as fractions of the height from the bottom.
    state.cursors.verticalSelected = 0;
    state.cursors.positions[2] = 0.5f;
    state.cursors.positions[3] = 0.25f;
    // Spectrum: the amplitude axis -100..-20 over 800 points.
    spectrumView(ViewMode::traces);
    // Half of the 80 dB axis above -100 is -60, and a quarter is -80, hence the difference of 20.0
    // dB.
    state.amplitudeBottom = -100.0f;
    state.amplitudeTop = -20.0f;
    ReadoutChanges changes = run();
    EXPECT_EQ(changes[Readout::Level1].text, "@dBm:-60.0dBm");
    EXPECT_EQ(changes[Readout::LevelDelta1].text, "ΔdBm:20.0dB");
    EXPECT_EQ(changes[Readout::Level1].colour, kite::Color4B(255, 255, 130, 255));
    // -60 dBm is a millionth of a milliwatt, 1 nW.
    state.commonSettings.units = PowerUnits::watts;
    EXPECT_EQ(text(Readout::Level1), "@W:1.00 nW");

    // Power view: the power range and the channel's colour, two decimals.
    state.commonSettings.units = PowerUnits::dBm;
    powerView();
    // The same cursors now read against the hardware's power range: the middle of -40 to 0 is -20,
    // the quarter -30. The spectrum's amplitude axis, still set from above, plays no part.
    state.hardware.powerRange = {-40.0f, 0.0f};
    changes = run();
    EXPECT_EQ(changes[Readout::Level1].text, "@dBm:-20.00dBm");
    EXPECT_EQ(changes[Readout::LevelDelta1].text, "ΔdBm:10.00dB");
    EXPECT_EQ(changes[Readout::Level1].colour, kite::Color4B(0, 255, 0, 255));
    state.powerSettings.selectedChannel = 5; // neither: the raw trace's colour
    EXPECT_EQ(run()[Readout::Level1].colour, kite::Color4B(63, 63, 213, 255));
    // The label is then left without a text, not filled with dashes.
    state.cursors.unitType2 = 1; // no amplitude read-out in phase units
    EXPECT_FALSE(run()[Readout::Level1].text);
}

// In ratio units a horizontal cursor reads as a percentage, first of the whole height, then of the
// distance between the two reference cursors. The "@dBm:" prefix stays.
TEST_F(ReadoutsTest, HorizontalRatios)
{
    powerView();
    state.cursors.verticalSelected = 0;
    state.cursors.unitType2 = 2;
    state.cursors.positions[2] = 0.5f;
    state.cursors.positions[3] = 0.75f;
    EXPECT_EQ(text(Readout::Level1), "@dBm:50.00%");
    EXPECT_EQ(text(Readout::LevelDelta1), "ΔdBm:25.00%");
    // Positions 6 and 7 now serve as 0 and 100 %. With them at 0.25 and 0.75, the cursor at 0.5 is
    // (0.5 - 0.25) / 0.5 = 50 %, and the distance of 0.25 is half of the 0.5 between them.
    state.cursors.unitOption2 = 1;
    state.cursors.positions[6] = 0.25f;
    state.cursors.positions[7] = 0.75f;
    EXPECT_EQ(text(Readout::Level1), "@dBm:50.00%");
    EXPECT_EQ(text(Readout::LevelDelta1), "ΔdBm:50.00%");
    // Both reference cursors on one line measure nothing.
    state.cursors.positions[7] = 0.25f;
    // The distance to divide by is zero, so dashes stand in for the quotient.
    EXPECT_EQ(text(Readout::Level1), "@dBm:--%");
}

TEST_F(ReadoutsTest, PowerTimesAndTheirUnits)
{
    struct Case {
        uint8_t type, option;
        float selected, other;
        std::string at, delta;
    };
    powerView(); // 10 ms per division: a 100 ms wide view
    // Time runs from the middle of the view: 0.75 is 25 ms after it and 0.25 is 25 ms before.
    // Option 1 gives the reciprocal, 1 / 25 ms = 40 Hz; at no distance the cursor itself reads 0
    // Hz but the difference reads ∞. Type 2 runs from -100 to 100 % over the width, and type 1
    // gives 180 ° for a quarter of it.
    for (const Case& c : {
             Case{0, 0, 0.5f, 0.75f, "@t: 0 s", "Δt: 25.0 ms"},
             Case{0, 0, 0.25f, 0.5f, "@t: -25.0 ms", "Δt: 25.0 ms"},
             Case{0, 1, 0.75f, 0.5f, "@t: 40.0 Hz", "Δt: 40.0 Hz"},
             Case{0, 1, 0.5f, 0.5f, "@t: 0 Hz", "Δt: ∞Hz"},
             Case{2, 0, 0.0f, 1.0f, "@t:-100 %", "Δt:200 %"},
             Case{1, 0, 0.75f, 0.5f, "@t:180 °", "Δt:180 °"},
         }) {
        state.cursors.unitType = c.type;
        state.cursors.unitOption = c.option;
        state.cursors.positions[0] = c.selected;
        state.cursors.positions[1] = c.other;
        const ReadoutChanges changes = run();
        EXPECT_EQ(changes[Readout::CursorX].text, c.at) << int(c.type) << "/" << int(c.option);
        EXPECT_EQ(changes[Readout::CursorXDelta].text, c.delta) << int(c.type) << "/" << int(c.option);
    }
    // The trigger moved 25 ms right moves the time origin with it.
    state.cursors.unitType = 0;
    state.cursors.unitOption = 0;
    // The origin moves from the middle to 0.75 of the 100 ms view, exactly where the cursor
    // stands.
    state.powerSettings.triggerPosition = -0.025f;
    state.cursors.positions[0] = 0.75f;
    EXPECT_EQ(text(Readout::CursorX), "@t: 0 s");
    // No time scales: a one-second view.
    state.powerSettings.triggerPosition = 0;
    // The cursor is still at 0.75, a quarter of a second past the middle now that the width counts
    // as one second.
    state.hardware.powerTimeScales.clear();
    EXPECT_EQ(text(Readout::CursorX), "@t: 250 ms");
}

// The default cursors sit on -250 ms and +250 ms of a one-second view at
// every plot width, also where float arithmetic leaves the quotient of a
// position and its snapping step a hair below a whole step.
TEST_F(ReadoutsTest, TheDefaultPowerCursorsReadWholeStepsAtEveryPlotWidth)
{
    powerView();
    state.hardware.powerTimeScales.clear();
    int wrong = 0;
    // Counts in half points so that widths from 200 to 4000 are covered in steps of 0.5, which a
    // float holds exactly; a fault of rounding can show at single widths only.
    for (int halfPoints = 400; halfPoints <= 8000; ++halfPoints) {
        const float width = static_cast<float>(halfPoints) / 2;
        const ReadoutChanges changes = computeReadouts(state, shown, {width, 800});
        const bool right =
            changes[Readout::CursorX].text == "@t: -250 ms" && changes[Readout::CursorXDelta].text == "Δt: 500 ms";
        // The count goes up for each wrong width, but only the first five are printed; the check
        // after the loop still reports the total.
        if (!right && ++wrong <= 5) {
            ADD_FAILURE() << "width " << width << ": " << changes[Readout::CursorX].text.value_or("-") << " "
                          << changes[Readout::CursorXDelta].text.value_or("-");
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ReadoutsTest, PowerLevelsInTheChannelColour)
{
    powerView();
    // In the power view the levels at the vertical cursors come from powerCursors, the selected
    // cursor's first, and not from cursorValues, which the spectrum traces use.
    state.powerCursors.level = {-10.0f, -13.5f};
    ReadoutChanges changes = run();
    EXPECT_EQ(changes[Readout::Level1].text, "@dBm:-10.00dBm");
    EXPECT_EQ(changes[Readout::LevelDelta1].text, "ΔdBm:3.50dB");
    for (Readout r : {Readout::Level1, Readout::LevelDelta1, Readout::CursorX, Readout::CursorXDelta})
        EXPECT_EQ(changes[r].colour, kite::Color4B(0, 255, 0, 255));
    // The colour follows the selected channel: green for the default one, white for 1. Number 2
    // gives fully transparent black, unlike the horizontal cursors' level, which falls back to the
    // raw trace's colour for an unknown channel.
    state.powerSettings.selectedChannel = 1;
    EXPECT_EQ(run()[Readout::CursorX].colour, kite::Color4B(255, 255, 255, 255));
    state.powerSettings.selectedChannel = 2;
    EXPECT_EQ(run()[Readout::CursorX].colour, kite::Color4B(0, 0, 0, 0));
    state.commonSettings.units = PowerUnits::watts;
    // 30 dBm is 1 W and 20 dBm is 0.1 W, so 0.9 W lies between them. Each text picks its own
    // prefix, which is why W and mW stand side by side.
    state.powerCursors.level = {30.0f, 20.0f};
    changes = run();
    EXPECT_EQ(changes[Readout::Level1].text, "@W:1.00 W");
    EXPECT_EQ(changes[Readout::LevelDelta1].text, "ΔW:900.00 mW");
}

} // namespace
