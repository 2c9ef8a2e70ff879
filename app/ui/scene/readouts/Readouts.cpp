/*
 * Computes the texts and colours of the read-out labels for one frame from the application state.
 * computeReadouts() builds a ReadoutWriter, whose run() writes the power scales and the trigger
 * first and then, if a cursor label is on screen, the cursor values for the view and the selected
 * cursor direction. Results gather in one ReadoutChanges, where an empty field keeps what the
 * label had and a later write replaces an earlier one. Cursor positions are fractions of the plot,
 * which the methods turn into frequencies, times, levels or ratios; NaN stands for a missing
 * value.
 */
#include "ui/scene/readouts/Readouts.h"

#include "records/Decibels.h"
#include "records/Format.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/views/cursors/CursorDrag.h"
#include "ui/views/cursors/TraceCursors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
const kite::Color4B cursorYellow{255, 255, 130, 255};
const kite::Color4B waterfallCyan{0, 255, 255, 255};
const kite::Color4B transparentBlack{0, 0, 0, 0};

// The cursor positions of CursorSettings, one pair each.
enum CursorPair : size_t {
    // The enumerators are indices of a pair's first cursor; position() adds 0 or 1 to reach either
    // one.
    verticalPair = CursorPairs::vertical,
    horizontalPair = CursorPairs::horizontal,
    waterfallPair = CursorPairs::waterfallTime,
    horizontalReference = CursorPairs::horizontalReference,
    verticalReference = CursorPairs::verticalReference,
};

// Vertical and horizontal unit types.
enum UnitType : uint8_t { baseUnits = 0, phaseUnits = 1, ratioUnits = 2 };

// Trace types of the slots (1 raw ... 5 min hold) and the trace each reads.
constexpr TraceKind traceKindOfType[] = {TraceKind::Raw, TraceKind::Decay, TraceKind::Average, TraceKind::MaxHold,
                                         TraceKind::MinHold};

// Float arithmetic can leave a position that lies on a step a hair short
// of it; a quotient this close to a whole number counts as that number.
constexpr float snapTolerance = 1e-5f;

// Cuts a position to a multiple of the step, towards zero on both sides: with step 2, 7.9 becomes
// 6 and -7.9 becomes -6. A quotient within the tolerance of a whole number is rounded to it
// instead. The tolerance grows with the quotient, to 0.005 of a step at 500 steps.
float snap(float position, float step)
{
    const float steps = position / step;
    const float whole = std::round(steps);
    if (std::fabs(steps - whole) <= snapTolerance * std::max(1.0f, std::fabs(whole)))
        return whole * step;
    return std::trunc(steps) * step;
}

std::string autoText(float value) { return formatWithSIPrefixAuto(false, value); }

// Where the read-outs say "--" for a value that is not a number.
std::string orDash(float value, const std::string& text) { return std::isnan(value) ? "--" : text; }

// Levels are kept in dBm; in watts a level v reads dbToLinear(v) mW.
float watts(float dbm) { return dbToLinear(dbm) * 0.001f; }

// One frame's read-out computation over the state.
class ReadoutWriter {
public:
    // Reads the settings once for the frame. The grid is a thousandth of the width by an
    // eight-hundredth of the height, and a non-zero activeCursor makes the second cursor of a pair
    // the selected one.
    ReadoutWriter(const AppState& state, const ReadoutsShown& shown, ReadoutPlot plot)
        : state_(state), shown_(shown), width_(plot.width), height_(plot.height), stepX_(plot.width / 1000),
          stepY_(plot.height / 800), selected_(state.cursors.activeCursor ? 1 : 0), other_(1 - selected_),
          inWatts_(state.commonSettings.units == PowerUnits::watts),
          powerView_(state.commonSettings.displayMode == DisplayMode::power)
    {}

    // Runs once per writer, because the returns move changes_ out and leave nothing usable behind.
    ReadoutChanges run()
    {
        if (powerView_)
            scales();
        trigger();
        if (!anyCursorReadoutShown())
            return std::move(changes_);
        const ViewMode viewMode = state_.spectrumSettings.viewMode;
        const bool spectrum = state_.commonSettings.displayMode == DisplayMode::spectrum;
        // Goes first because it puts the cursor times into the Level1 pair. In the combined view
        // the level methods below replace them; if slot 0 has no line wave they stay, but the
        // layout hides that pair then.
        if (spectrum && (viewMode == ViewMode::waterfall || viewMode == ViewMode::both)) {
            waterfallCursors(viewMode == ViewMode::both);
            if (viewMode == ViewMode::waterfall)
                return std::move(changes_);
        }
        if (state_.cursors.verticalSelected) {
            if (spectrum) {
                spectrumTraceLevels();
                frequencies();
            } else if (powerView_) {
                powerTraceLevels();
                powerTimes();
            }
        } else {
            horizontalCursorLevels();
        }
        return std::move(changes_);
    }

private:
    void set(Readout r, std::string text) { changes_[r].text = std::move(text); }
    void colour(Readout r, kite::Color4B c) { changes_[r].colour = c; }
    bool shown(Readout r) const { return shown_[static_cast<size_t>(r)]; }
    float position(size_t pair, int cursor) const { return state_.cursors.positions[pair + cursor]; }

    bool anyCursorReadoutShown() const
    {
        return shown(Readout::CursorX) || shown(Readout::Level1) || shown(Readout::Level2) || shown(Readout::Level3) ||
               shown(Readout::WaterfallTime) || shown(Readout::WaterfallTimeDelta);
    }

    // The clamped entry of the power time-scale list; NaN when it is empty.
    float timeScaleEntry() const
    {
        const std::vector<float>& scales = state_.hardware.powerTimeScales;
        if (scales.empty())
            return notANumber;
        // The empty list has returned already, so last is at least 0, as the clamp needs. With 12
        // entries, an index of 20 reads entry 11.
        const int32_t last = static_cast<int32_t>(scales.size()) - 1;
        return scales[static_cast<size_t>(std::clamp(state_.powerSettings.timeScaleIndex, 0, last))];
    }

    void scales()
    {
        if (shown(Readout::AmplitudeScale)) {
            const AmplitudeRange& range = state_.hardware.powerRange;
            // An eighth of the range: from -60 to 20 dBm, a division is 10.
            const float perDivision = (range.maximum - range.minimum) * 0.125f;
            set(Readout::AmplitudeScale,
                inWatts_ ? "A:" + orDash(perDivision, formatWithSIPrefix(2, watts(perDivision))) + "W/div"
                         : "A:" + orDash(perDivision, formatFixed(2, perDivision)) + "dBm/div");
        }
        if (shown(Readout::TimeScale)) {
            const float entry = timeScaleEntry();
            set(Readout::TimeScale, "T:" + orDash(entry, formatWithSIPrefix(0, entry)) + "sec/div");
        }
    }

    void trigger()
    {
        if (!shown(Readout::Trigger))
            return;
        // An unset field would leave the previous status on the label, so rolling mode writes over
        // it.
        if (state_.isRollingPowerMode()) {
            set(Readout::Trigger, "");
            return;
        }
        // Status 1 depends on the trigger setting as well. Values other than 0 to 2 change
        // nothing, so the label keeps its last text.
        switch (state_.triggerStatus.load()) {
        case 0:
            set(Readout::Trigger, localize("MAIN_SCENE_LABEL_TRIGGERED"));
            break;
        case 1:
            set(Readout::Trigger, localize(state_.powerSettings.triggerAuto == TriggerMode::automatic
                                               ? "MAIN_SCENE_LABEL_AUTO_TRIGGER"
                                               : "MAIN_SCENE_LABEL_UNCERTAIN_TRIGGER"));
            break;
        case 2:
            set(Readout::Trigger, localize("MAIN_SCENE_LABEL_UNCERTAIN_TRIGGER"));
            break;
        default:
            break;
        }
    }

    // The frequency read-outs of the spectrum views.
    void frequencies()
    {
        const BandEdges edges = readoutBandEdges(static_cast<int>(state_.spectrumSettings.band),
                                                 static_cast<int>(state_.spectrumSettings.subGhzRegion));
        const float span = static_cast<float>((edges.stopMHz - edges.startMHz) * 1e6);
        const float xs = position(verticalPair, selected_) * width_;
        const float xo = position(verticalPair, other_) * width_;
        // With 2400 to 2500 MHz over 1000 points, a cursor at 0.25 stands at 250 points and reads
        // 2.4e9 + 250 * 1e8 / 1000 = 2.425e9 Hz. The band start enters as a double and the sum is
        // narrowed last.
        const float f = static_cast<float>(edges.startMHz * 1e6 + snap(xs, stepX_) * span / width_);
        // Snaps the distance itself, not its two ends: cursors at 11.1 and 10.9 steps are 0 apart,
        // although they snap to 11 and 10.
        const float delta = std::fabs(snap(xs - xo, stepX_)) * span / width_;
        set(Readout::CursorX, "@Hz: " + orDash(f, autoText(f)) + "Hz");
        set(Readout::CursorXDelta, "ΔHz: " + (delta < 0 ? std::string("∞") : autoText(delta)) + "Hz");
        colour(Readout::CursorX, cursorYellow);
        colour(Readout::CursorXDelta, cursorYellow);
    }

    void waterfallCursors(bool alsoWaterfallLabels)
    {
        frequencies();
        // The span is held between one minute and three hours, and position 1 reads 0 s. With a
        // span of ten minutes, a cursor at 0.75 reads 600000 * 0.25 / 1000 = 150 s.
        const int64_t window = std::clamp<int64_t>(state_.displaySpanMs.load(), 60'000, 10'800'000);
        const float ts = static_cast<float>(window) * (1 - position(waterfallPair, selected_));
        const float to = static_cast<float>(window) * (1 - position(waterfallPair, other_));
        const std::string at = "@t: " + autoText(ts / 1000) + "s";
        const std::string delta = "Δt: " + autoText(std::fabs(to - ts) / 1000) + "s";
        set(Readout::Level1, at);
        set(Readout::LevelDelta1, delta);
        colour(Readout::Level1, waterfallCyan);
        colour(Readout::LevelDelta1, waterfallCyan);
        if (alsoWaterfallLabels) {
            set(Readout::WaterfallTime, at);
            set(Readout::WaterfallTimeDelta, delta);
            colour(Readout::WaterfallTime, waterfallCyan);
            colour(Readout::WaterfallTimeDelta, waterfallCyan);
        }
    }

    // A level pair as text, to the decimals given; watts with an SI prefix.
    void levelTexts(Readout at, Readout delta, float selected, float other, unsigned decimals)
    {
        if (inWatts_) {
            const float ws = watts(selected);
            set(at, "@W:" + orDash(ws, formatWithSIPrefix(2, ws)) + "W");
            // The difference of the two powers, not the dB distance converted: -10 and -20 dBm are
            // 0.1 and 0.01 mW, so 0.09 mW apart. If just the other cursor lacks a value, the
            // distance alone turns to "--".
            const float dw = std::fabs(watts(other) - ws);
            set(delta, "ΔW:" + orDash(dw, formatWithSIPrefix(2, dw)) + "W");
        } else {
            set(at, "@dBm:" + orDash(selected, formatFixed(decimals, selected)) + "dBm");
            const float d = std::fabs(other - selected);
            set(delta, "ΔdBm:" + orDash(d, formatFixed(decimals, d)) + "dB");
        }
    }

    void spectrumTraceLevels()
    {
        static constexpr Readout levels[] = {Readout::Level1, Readout::Level2, Readout::Level3};
        static constexpr Readout deltas[] = {Readout::LevelDelta1, Readout::LevelDelta2, Readout::LevelDelta3};
        for (size_t slot = 0; slot < 3; ++slot) {
            const TraceWave wave = state_.spectrumSettings.traceWave[slot];
            if (!isLineWave(wave))
                continue;
            // The wave chosen for the slot picks both the colour and the trace, so the labels
            // follow when another trace is assigned to the slot.
            const std::array<uint8_t, 3>& rgb = state_.spectrumSettings.traceColors[lineWaveIndex(wave)];
            const kite::Color4B traceColour{rgb[0], rgb[1], rgb[2], 255};
            colour(levels[slot], traceColour);
            colour(deltas[slot], traceColour);
            const std::array<float, 2>& pair =
                state_.cursorValues[CursorReadout::levelPair(traceKindOfType[lineWaveIndex(wave)])];
            levelTexts(levels[slot], deltas[slot], pair[selected_], pair[other_], 1);
        }
    }

    // The selected power channel, null when the index names neither.
    const PowerChannel* selectedChannel() const
    {
        switch (state_.powerSettings.selectedChannel) {
        case 0:
            return &state_.liveChannel;
        case 1:
            return &state_.referenceChannel;
        default:
            return nullptr;
        }
    }

    static kite::Color4B channelColour(const PowerChannel& channel)
    {
        const std::array<uint8_t, 3>& rgb = channel.settings.color;
        return {rgb[0], rgb[1], rgb[2], 255};
    }

    void powerTraceLevels()
    {
        const PowerChannel* channel = selectedChannel();
        // With no channel selected the four labels get a colour of zero alpha, while levelTexts()
        // below still writes the level texts.
        const kite::Color4B c = channel ? channelColour(*channel) : transparentBlack;
        for (Readout r : {Readout::Level1, Readout::LevelDelta1, Readout::CursorX, Readout::CursorXDelta})
            colour(r, c);
        const std::array<float, 2>& levels = state_.powerCursors.level;
        levelTexts(Readout::Level1, Readout::LevelDelta1, levels[selected_], levels[other_], 2);
    }

    void horizontalCursorLevels()
    {
        // Stays 0 in the spectrum view, without a channel, and for a range whose ends are equal,
        // where the conversion to points would divide by zero.
        float offset = 0.0f;
        float bottom = state_.amplitudeBottom;
        float top = state_.amplitudeTop;
        if (powerView_) {
            const PowerChannel* channel = selectedChannel();
            const std::array<uint8_t, 3>& raw = state_.spectrumSettings.traceColors[0];
            colour(Readout::Level1, channel ? channelColour(*channel) : kite::Color4B{raw[0], raw[1], raw[2], 255});
            bottom = state_.hardware.powerRange.minimum;
            top = state_.hardware.powerRange.maximum;
            // The channel's offset is kept in dB; the cursor compares points.
            if (channel && top != bottom)
                offset = channel->settings.offset * height_ / (top - bottom);
            // The unit type counts in the power view alone. Ratios take their own path, and a type
            // that is neither ratio nor base leaves the texts as they were, though the colour is
            // already set.
            const uint8_t type = state_.cursors.unitType2;
            if (type == ratioUnits) {
                amplitudeRatios();
                return;
            }
            if (type != baseUnits)
                return;
        } else {
            colour(Readout::Level1, cursorYellow);
        }
        const float perPoint = (top - bottom) / height_;
        // Added to both cursors, so it cancels in the dB distance but not in the distance in
        // watts.
        const float attenuation = state_.attenuationOffset();
        // A range of -60 to 20 over 800 points gives 0.1 dB a point. A channel offset of 5 dB is
        // then 50 points, so a cursor at half height, 400 points, reads -60 + 350 * 0.1 = -25 dBm
        // before the attenuation is added.
        const auto levelAt = [&](int cursor) {
            return bottom + perPoint * snap(position(horizontalPair, cursor) * height_ - offset, stepY_) + attenuation;
        };
        const float ls = levelAt(selected_);
        const float lo = levelAt(other_);
        if (inWatts_) {
            const float ws = watts(ls);
            set(Readout::Level1, "@W:" + orDash(ls, autoText(ws)) + "W");
            const float dw = std::fabs(watts(lo) - ws);
            set(Readout::LevelDelta1, "ΔW:" + orDash(dw, autoText(dw)) + "W");
        } else {
            const unsigned decimals = powerView_ ? 2 : 1;
            set(Readout::Level1, "@dBm:" + orDash(ls, formatFixed(decimals, ls)) + "dBm");
            const float d = std::fabs(lo - ls);
            set(Readout::LevelDelta1, "ΔdBm:" + orDash(d, formatFixed(decimals, d)) + "dB");
        }
    }

    // A position and a distance of a cursor pair against a scale: the whole
    // plot (option 0) or the reference pair (option 1). A reference pair on
    // one line, after snapping, measures nothing.
    struct Ratio {
        float value;
        float delta;
    };
    Ratio ratio(size_t pair, size_t referencePair, uint8_t option, float extent, float step, float scale,
                bool centred) const
    {
        const float s = position(pair, selected_) * extent;
        const float span = (position(pair, 1) - position(pair, 0)) * extent;
        if (option == 0) {
            // Centred, the plot runs from -scale to +scale: at scale 100, a cursor at 0.75 reads
            // 0.75 * 200 - 100 = 50, and distances are doubled to match. Uncentred, the same
            // cursor reads 75.
            const float value = centred ? snap(s, step) * 2 * scale / extent - scale : snap(s, step) * scale / extent;
            return {value, std::fabs(snap(span, step)) * (centred ? 2 * scale : scale) / extent};
        }
        if (option == 1) {
            const float r0 = position(referencePair, 0) * extent;
            const float r1 = position(referencePair, 1) * extent;
            // Signed, so a reference pair standing the other way round turns the sign of the
            // value. With lines at 200 and 600 points and a scale of 360, a cursor at 300 reads
            // 100 / 400 * 360 = 90.
            const float base = snap(r1 - r0, step);
            // Lines less than a step apart can snap to a base of 0, which must not become a
            // divisor; they end in NaN, like an unknown option.
            if (r0 != r1 && base != 0)
                return {snap(s - r0, step) / base * scale, std::fabs(snap(span, step) / base * scale)};
        }
        return {notANumber, notANumber};
    }

    // The ratios measure the cursor's height on the plot and not its power, so watts and dBm
    // differ just in label and number format.
    void amplitudeRatios()
    {
        const Ratio r =
            ratio(horizontalPair, horizontalReference, state_.cursors.unitOption2, height_, stepY_, 100, false);
        if (inWatts_) {
            set(Readout::Level1, "@W:" + orDash(r.value, autoText(r.value)) + "%");
            set(Readout::LevelDelta1, "ΔW:" + autoText(r.delta) + "%");
        } else {
            set(Readout::Level1, "@dBm:" + orDash(r.value, formatFixed(2, r.value)) + "%");
            set(Readout::LevelDelta1, "ΔdBm:" + formatFixed(2, r.delta) + "%");
        }
    }

    void powerTimes()
    {
        const uint8_t type = state_.cursors.unitType;
        const uint8_t option = state_.cursors.unitOption;
        if (type == baseUnits) {
            const float entry = timeScaleEntry();
            // The plot spans ten divisions. Without a scale entry one second stands in, so that
            // the arithmetic below does not turn to NaN.
            const float viewSeconds = std::isnan(entry) ? 1.0f : 10 * entry;
            const float perSecond = width_ / viewSeconds;
            // Where time 0 lies, at most at the right edge. With 0.001 s a division on 1000
            // points, a trigger position of 0.002 s puts it at 500 - 200 = 300 points, and a
            // cursor at 500 points reads 0.002 s.
            const float origin = std::min(width_, width_ / 2 - state_.powerSettings.triggerPosition * perSecond);
            const auto timeAt = [&](int cursor) {
                return snap(position(verticalPair, cursor) * width_ - origin, stepX_) * viewSeconds / width_;
            };
            const float ts = timeAt(selected_);
            const float to = timeAt(other_);
            if (option == 0) {
                set(Readout::CursorX, "@t: " + orDash(ts, autoText(ts)) + "s");
                set(Readout::CursorXDelta, "Δt: " + orDash(to - ts, autoText(std::fabs(to - ts))) + "s");
            } else if (option == 1) {
                // Option 1 shows reciprocals: 0.002 s reads 500 Hz. Time 0 reads 0 Hz, whereas two
                // cursors at the same time read ∞ for their distance.
                const float frequency = ts == 0 ? 0.0f : 1 / std::fabs(ts);
                set(Readout::CursorX, "@t: " + orDash(frequency, autoText(frequency)) + "Hz");
                set(Readout::CursorXDelta,
                    "Δt: " + (to == ts ? std::string("∞") : orDash(to - ts, autoText(1 / std::fabs(to - ts)))) + "Hz");
            }
        } else if (type == ratioUnits || type == phaseUnits) {
            const bool isRatio = type == ratioUnits;
            const Ratio r =
                ratio(verticalPair, verticalReference, option, width_, stepX_, isRatio ? 100.0f : 360.0f, true);
            const std::string unit = isRatio ? "%" : "°";
            set(Readout::CursorX, "@t:" + orDash(r.value, autoText(r.value)) + unit);
            set(Readout::CursorXDelta, "Δt:" + autoText(r.delta) + unit);
        }
    }

    const AppState& state_;
    const ReadoutsShown& shown_;
    const float width_;
    const float height_;
    const float stepX_;
    const float stepY_;
    // Must be declared before other_, which is computed from it, as members are initialised in the
    // order of declaration.
    const int selected_;
    const int other_;
    const bool inWatts_;
    const bool powerView_;
    ReadoutChanges changes_;
};

} // namespace

ReadoutChanges computeReadouts(const AppState& state, const ReadoutsShown& shown, ReadoutPlot plot)
{
    return ReadoutWriter(state, shown, plot).run();
}

BandEdges readoutBandEdges(int band, int subGhzRegion)
{
    static constexpr BandEdges subGhz[] = {{902, 928}, {755, 787}, {862, 869}, {916, 928},
                                           {917, 924}, {866, 928}, {299, 345}, {387, 464}};
    switch (band) {
    case 1:
        return {5145, 5865};
    case 3:
        return {5925, 7125};
    case 2:
        // The stored region is the index into the table, so its order must not change. Region 0
        // and values outside 1 to 7 read the first entry, 902 to 928 MHz.
        return subGhzRegion >= 1 && subGhzRegion <= 7 ? subGhz[subGhzRegion] : subGhz[0];
    default:
        return {2400, 2500};
    }
}
