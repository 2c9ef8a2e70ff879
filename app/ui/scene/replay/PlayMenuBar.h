#pragma once

#include "2d/Layer.h"
#include "base/Types.h"
#include "ui/scene/replay/ReplayTrack.h"

#include <array>
#include <cstdint>
#include <optional>

namespace kite {
class DrawNode;
class Sprite;
class Touch;
class Event;
namespace ui {
class Button;
class Text;
} // namespace ui
} // namespace kite

// The replay time bar inside the toolbar: the history window as a track
// with markers for the display range and the play position, a play/pause
// button and five small time labels. Dragging a marker rewrites the replay
// clock and asks the running scene for a history reload; a frame whose
// clock, window, range or drag moved a marker or label by a device pixel
// redraws the bar from them, and one where none did leaves it as it
// stands.
class PlayMenuBar : public kite::Layer {
public:
    enum class Drag : uint8_t { None = 0, RangeStart = 1, Play = 2, RangeEnd = 3, WholeRange = 4 };

    static PlayMenuBar* create();
    bool init() override;

    // Run the layout on the next update (after the toolbar resized the bar).
    void setNeedsLayout() { needsLayout_ = true; }
    void update(float dt) override;

    // The listener's handlers, working in the bar's node space; public so
    // that the toolbar's tests can drive a drag without a window.
    bool beginDrag(const kite::Vec2& local);
    void moveDrag(float dx, float localX);
    void endDrag();
    void cancelDrag();
    // The play button: toggles the pause of the replay clock.
    void togglePause();

    Drag drag() const { return drag_; }
    float rangeStartX() const;
    float rangeEndX() const;
    float playX() const;
    const ReplayTrack& track() const { return track_; }

private:
    // What the labels were last written from: their times in whole
    // seconds, and where the range's labels stand while the range is
    // edited (they are clear otherwise, so their texts and places wait).
    struct LabelsShown {
        bool captureOpen = false;
        int64_t windowSeconds = 0;
        int64_t captureEnd = 0;
        bool editing = false;
        int64_t toRangeStart = 0;
        int64_t toRangeEnd = 0;
        int64_t rangeLength = 0;
        float rangeStartX = 0.0f;
        float rangeEndX = 0.0f;
        float playX = 0.0f;
        bool operator==(const LabelsShown&) const = default;
    };
    // What the range strip was last drawn from.
    struct RangeShown {
        bool editing = false;
        bool paused = false;
        float trackX = 0.0f;
        float trackWidth = 0.0f;
        float height = 0.0f;
        float rangeStartX = 0.0f;
        float rangeEndX = 0.0f;
        bool operator==(const RangeShown&) const = default;
    };

    void layout();
    void placeMarkers();
    void showMarkers();
    void updateLabels(bool captureOpen, bool editing);
    void placeStartLabel(bool above);
    void tint(bool paused);
    void drawRange(bool editing, bool paused);
    void updatePlayButton(bool paused);
    ReplayTrack trackFor(int64_t windowStart, int64_t windowEnd) const;
    float clampToTrack(float x) const;

    float trackX_ = 10.0f;
    float markerHeight_ = 8.0f;
    float rightMargin_ = 0.0f;
    kite::Size labelGap_;
    // Where the track's start label stands: below the track (the window's
    // length), or above it (a replay's line, clear of the range's markers
    // hanging below).
    float labelBelowY_ = 0.0f;
    float labelAboveY_ = 0.0f;
    float rangeWidth_ = 0.0f;
    // Where the clock or a drag puts the markers, in points; each marker is
    // drawn at the nearest device pixel to its place.
    float rangeStartX_ = 0.0f;
    float rangeEndX_ = 0.0f;
    float playX_ = 0.0f;
    int64_t snapshotStart_ = -1;
    int64_t snapshotEnd_ = -1;
    bool needsLayout_ = true;
    ReplayTrack track_;

    kite::ui::Button* background_ = nullptr;
    kite::DrawNode* trackNode_ = nullptr;
    kite::DrawNode* rangeNode_ = nullptr;
    kite::Sprite* startMarker_ = nullptr;
    kite::Sprite* endMarker_ = nullptr;
    kite::Sprite* playMarker_ = nullptr;
    std::array<kite::Sprite*, 2> displayMarkers_{};
    kite::ui::Button* playButton_ = nullptr;
    // Window length, track end, then the three range labels: to the range
    // start, the range length, and to the play position.
    std::array<kite::ui::Text*, 5> labels_{};
    bool shownPaused_ = false;
    std::optional<LabelsShown> labelsShown_;
    std::optional<bool> tintShown_;
    std::optional<RangeShown> rangeShown_;
    int touchId_ = -1;
    Drag drag_ = Drag::None;
};
