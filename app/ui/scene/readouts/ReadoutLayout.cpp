/*
 * Decides for the thirteen labels of the read-out strip whether they are hidden or where they
 * stand, from the view, the cursor settings and the sample text widths. layoutReadoutStrip() hands
 * a Strip to the spectrum or the power layout, which get column centres from columns() and write
 * into the shared result through hide() and place(). The last write decides whether a label shows,
 * so blanket hides must come before the places that override them. Nothing is kept between calls.
 */
#include "ui/scene/readouts/ReadoutLayout.h"

#include <algorithm>
#include <initializer_list>

namespace {

using Kind = ReadoutPlacement::Kind;

constexpr std::array<Readout, 3> levelLabels{Readout::Level1, Readout::Level2, Readout::Level3};
constexpr std::array<Readout, 3> levelDeltaLabels{Readout::LevelDelta1, Readout::LevelDelta2, Readout::LevelDelta3};

class Strip {
public:
    // Keeps references to the inputs and the result, so both must outlive the Strip. The handle's
    // width comes off the right end, as x counts from originX on the left.
    Strip(const ReadoutInputs& in, ReadoutPlacements& out)
        : in_(in), out_(out), usable_(in.visibleWidth - in.handleWidth)
    {}

    void hide(std::initializer_list<Readout> labels)
    {
        for (Readout r : labels)
            out_[static_cast<size_t>(r)].kind = Kind::Hidden;
    }

    void hideSlot(size_t slot) { hide({levelLabels[slot], levelDeltaLabels[slot]}); }

    void place(Readout r, float x, float rowFraction)
    {
        ReadoutPlacement& p = out_[static_cast<size_t>(r)];
        p.kind = Kind::Placed;
        p.x = in_.originX + x;
        p.y = in_.originY + rowFraction * in_.stripHeight;
    }

    // Slot centres for columns of the given widths spread over the usable
    // width with equal gaps before, between and after them.
    template <size_t N>
    std::array<float, N> columns(const std::array<float, N>& widths) const
    {
        float total = 0.0f;
        for (float w : widths)
            total += w;
        // Widths of 100 and 60 in 400 usable points leave 240, so there are three gaps of 80 and
        // the centres lie at 130 and 290. Texts wider than the strip make the gap negative, and
        // the columns then overlap by equal amounts.
        const float gap = (usable_ - total) / static_cast<float>(N + 1);
        std::array<float, N> centres{};
        float left = 0.0f;
        for (size_t k = 0; k < N; ++k) {
            left += gap;
            centres[k] = left + widths[k] / 2.0f;
            left += widths[k];
        }
        return centres;
    }

    float usable() const { return usable_; }

private:
    const ReadoutInputs& in_;
    ReadoutPlacements& out_;
    float usable_;
};

void layoutSpectrum(const ReadoutInputs& in, const ReadoutWidths& w, Strip& s)
{
    if (!in.cursorsShown) {
        for (size_t r = 0; r < readoutCount; ++r)
            s.hide({static_cast<Readout>(r)});
        return;
    }
    s.hide({Readout::AmplitudeScale, Readout::TimeScale, Readout::Trigger});
    const float colX = std::max(w.at, w.deltaAt);
    const float colY = std::max(w.level, w.deltaLevel);
    if (in.viewMode == ViewMode::waterfall) {
        s.hideSlot(1);
        s.hideSlot(2);
        s.hide({Readout::WaterfallTime, Readout::WaterfallTimeDelta});
        const auto c = s.columns<4>({colY, colX, colY, colX});
        // The level pair carries the cursor times in this view; computeReadouts() writes them into
        // Level1 and LevelDelta1.
        s.place(Readout::Level1, c[0], 0.5f);
        s.place(Readout::CursorX, c[1], 0.5f);
        s.place(Readout::LevelDelta1, c[2], 0.5f);
        s.place(Readout::CursorXDelta, c[3], 0.5f);
        return;
    }
    const bool both = in.viewMode == ViewMode::both;
    if (!both)
        s.hide({Readout::WaterfallTime, Readout::WaterfallTimeDelta});
    if (in.horizontalCursors) {
        s.hide({Readout::CursorX, Readout::CursorXDelta});
        s.hideSlot(1);
        s.hideSlot(2);
        if (both) {
            const auto c = s.columns<4>({w.level, w.at, w.deltaLevel, w.deltaAt});
            s.place(Readout::Level1, c[0], 0.5f);
            s.place(Readout::WaterfallTime, c[1], 0.5f);
            s.place(Readout::LevelDelta1, c[2], 0.5f);
            s.place(Readout::WaterfallTimeDelta, c[3], 0.5f);
        } else {
            const auto c = s.columns<2>({w.level, w.deltaLevel});
            s.place(Readout::Level1, c[0], 0.5f);
            s.place(Readout::LevelDelta1, c[1], 0.5f);
        }
        return;
    }
    // Hidden first, so that a slot without a line wave stays hidden when the last loop places the
    // active ones.
    for (size_t slot = 0; slot < 3; ++slot)
        s.hideSlot(slot);
    // The active slots are packed: line waves in slots 0 and 2 give {0, 2} and n = 2, so Level1
    // and Level3 share the rows for two.
    std::array<size_t, 3> active{};
    size_t n = 0;
    for (size_t slot = 0; slot < 3; ++slot)
        if (isLineWave(in.traceWaves[slot]))
            active[n++] = slot;
    if (n == 0) {
        if (both) {
            const auto c = s.columns<4>({w.at, w.at, w.deltaAt, w.deltaAt});
            s.place(Readout::CursorX, c[0], 0.5f);
            s.place(Readout::WaterfallTime, c[1], 0.5f);
            s.place(Readout::CursorXDelta, c[2], 0.5f);
            s.place(Readout::WaterfallTimeDelta, c[3], 0.5f);
        } else {
            const auto c = s.columns<2>({w.at, w.deltaAt});
            s.place(Readout::CursorX, c[0], 0.5f);
            s.place(Readout::CursorXDelta, c[1], 0.5f);
        }
        return;
    }
    const auto c = s.columns<4>({w.at, w.level, w.deltaAt, w.deltaLevel});
    // In the combined view the waterfall times stand in the same columns as the frequencies, which
    // move up to 0.75 and leave 0.25 to them.
    const float upper = both ? 0.75f : 0.5f;
    s.place(Readout::CursorX, c[0], upper);
    s.place(Readout::CursorXDelta, c[2], upper);
    if (both) {
        s.place(Readout::WaterfallTime, c[0], 0.25f);
        s.place(Readout::WaterfallTimeDelta, c[2], 0.25f);
    }
    // First row and step between rows, by the number of active slots.
    constexpr std::array<std::array<float, 2>, 3> rows{{{0.5f, 0.0f}, {0.75f, -0.5f}, {0.75f, -0.25f}}};
    for (size_t k = 0; k < n; ++k) {
        // n is at least 1 after the return above. One slot lands at 0.5, two at 0.75 and 0.25,
        // three at 0.75, 0.5 and 0.25.
        const float row = rows[n - 1][0] + static_cast<float>(k) * rows[n - 1][1];
        s.place(levelLabels[active[k]], c[1], row);
        s.place(levelDeltaLabels[active[k]], c[3], row);
    }
}

void layoutPower(const ReadoutInputs& in, const ReadoutWidths& w, Strip& s)
{
    if (!in.cursorsShown) {
        // The scale texts keep 5 points from the ends of the usable width, while the trigger is
        // centred on the whole visible width, handle included.
        s.place(Readout::AmplitudeScale, w.amplitude / 2.0f + 5.0f, 0.5f);
        s.place(Readout::TimeScale, s.usable() - 5.0f - w.time / 2.0f, 0.5f);
        s.place(Readout::Trigger, in.visibleWidth / 2.0f, 0.5f);
        s.hide({Readout::CursorX, Readout::CursorXDelta, Readout::WaterfallTime, Readout::WaterfallTimeDelta});
        for (size_t slot = 0; slot < 3; ++slot)
            s.hideSlot(slot);
        return;
    }
    s.hideSlot(1);
    s.hideSlot(2);
    s.hide({Readout::WaterfallTime, Readout::WaterfallTimeDelta});
    // Both cursor columns get the width of the widest cursor text, because a column holds either a
    // level alone or a time with a level below it.
    const float colMax = std::max({w.at, w.deltaAt, w.level, w.deltaLevel});
    const auto c = s.columns<5>({w.amplitude, colMax, w.trigger, colMax, w.time});
    s.place(Readout::AmplitudeScale, c[0], 0.5f);
    s.place(Readout::Trigger, c[2], 0.5f);
    s.place(Readout::TimeScale, c[4], 0.5f);
    if (in.horizontalCursors) {
        s.hide({Readout::CursorX, Readout::CursorXDelta});
        s.place(Readout::Level1, c[1], 0.5f);
        s.place(Readout::LevelDelta1, c[3], 0.5f);
    } else {
        s.place(Readout::CursorX, c[1], 0.75f);
        s.place(Readout::Level1, c[1], 0.25f);
        s.place(Readout::CursorXDelta, c[3], 0.75f);
        s.place(Readout::LevelDelta1, c[3], 0.25f);
    }
}

} // namespace

ReadoutPlacements layoutReadoutStrip(const ReadoutInputs& in, const ReadoutWidths& w)
{
    // Starts with all labels Untouched. Every path through the two layouts hides or places each of
    // them, so none is returned in that state.
    ReadoutPlacements out{};
    Strip strip(in, out);
    if (in.spectrumView)
        layoutSpectrum(in, w, strip);
    else
        layoutPower(in, w, strip);
    return out;
}

uint8_t readoutOpacity(float alpha)
{
    return static_cast<uint8_t>(static_cast<int>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
}
