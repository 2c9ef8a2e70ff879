#pragma once

#include "2d/Layer.h"
#include "ui/views/overlay/ScalingPopoverLayout.h"

#include <string>
#include <vector>

class AppState;
struct LayerFactory;
namespace kite {
class Label;
class Sprite;
} // namespace kite

// The indicator in the middle of the window that shows where a scale stands
// while a gesture changes it: a magnifier with the time text above its
// right edge and the amplitude text above its left edge, a row of time
// steps below it and a column of amplitude steps to its left, each as
// step boxes or as one bar. Callers set the fields and show or hide it; it
// lays itself out in its next visit after a change and fades by itself.
class ScalingPopoverLayer : public kite::Layer {
public:
    // Autoreleased; null when initialisation fails (an image is missing).
    static ScalingPopoverLayer* create();
    static ScalingPopoverLayer* create(AppState& state);

    bool init() override;
    void visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags) override;
    // A new size lays the popover out again about its new middle.
    void setContentSize(const kite::Size& size) override;

    void setTimeSteps(bool steps);
    bool timeSteps() const { return timeSteps_; }
    void setAmplitudeSteps(bool steps);
    bool amplitudeSteps() const { return amplitudeSteps_; }
    void setTimeCount(unsigned count);
    unsigned timeCount() const { return timeCount_; }
    void setTimeIndex(unsigned index);
    unsigned timeIndex() const { return timeIndex_; }
    void setTimeStartIndex(unsigned index);
    unsigned timeStartIndex() const { return timeStartIndex_; }
    void setAmplitudeCount(unsigned count);
    unsigned amplitudeCount() const { return amplitudeCount_; }
    void setAmplitudeIndex(unsigned index);
    unsigned amplitudeIndex() const { return amplitudeIndex_; }
    void setAmplitudeStartIndex(unsigned index);
    unsigned amplitudeStartIndex() const { return amplitudeStartIndex_; }
    // Marks the popover dirty only when the text changes.
    void setTimeText(const std::string& text);
    const std::string& timeText() const { return timeText_; }
    void setAmplitudeText(const std::string& text);
    const std::string& amplitudeText() const { return amplitudeText_; }

    void show() { shown_ = true; }
    void hide() { shown_ = false; }
    bool isShown() const { return shown_; }
    // Its opacity is above 0: a gesture that begins while it is not sets
    // the start indices.
    bool isOnScreen() const { return getOpacity() > 0; }
    bool isDirty() const { return dirty_; }

    // The step boxes in use, time boxes first.
    std::vector<kite::Sprite*> stepBoxes() const;
    kite::Sprite* timeTrack() const { return timeTrack_; }
    kite::Sprite* timeFill() const { return timeFill_; }
    kite::Sprite* amplitudeTrack() const { return amplitudeTrack_; }
    kite::Sprite* amplitudeFill() const { return amplitudeFill_; }
    kite::Sprite* background() const { return background_; }
    kite::Sprite* magnifier() const { return magnifier_; }
    kite::Label* timeLabel() const { return timeLabel_; }
    kite::Label* amplitudeLabel() const { return amplitudeLabel_; }
    // The texture rectangle of a look, in points of the box image.
    kite::Rect lookRect(ScalingBoxLook look) const;

protected:
    friend struct LayerFactory;
    explicit ScalingPopoverLayer(AppState& state) : state_(&state) {}
    ~ScalingPopoverLayer() override;

private:
    void markDirty() { dirty_ = true; }
    void layOut();
    void placeAroundMagnifier();
    kite::Sprite* addImage(const char* file, int z);
    kite::Sprite* boxFromPool(size_t i);
    void trimPool(size_t used);
    float layOutTimeRow(const kite::Rect& glass, size_t& boxes);
    float layOutAmplitudeColumn(const kite::Rect& glass, size_t& boxes);

    AppState* state_;
    bool dirty_ = true;
    bool shown_ = false;
    bool timeSteps_ = true;
    bool amplitudeSteps_ = true;
    unsigned amplitudeCount_ = 6;
    unsigned amplitudeIndex_ = 2;
    unsigned amplitudeStartIndex_ = 0;
    unsigned timeCount_ = 16;
    unsigned timeIndex_ = 10;
    unsigned timeStartIndex_ = 9;
    std::string timeText_;
    std::string amplitudeText_;
    kite::Size boxSize_;
    float boxGap_ = 2.0f;
    kite::Size margin_{10.0f, 10.0f};
    float fontSize_ = 17.0f;

    kite::Sprite* magnifier_ = nullptr;
    kite::Sprite* background_ = nullptr;
    kite::Label* amplitudeLabel_ = nullptr;
    kite::Label* timeLabel_ = nullptr;
    kite::Sprite* amplitudeTrack_ = nullptr;
    kite::Sprite* timeTrack_ = nullptr;
    kite::Sprite* amplitudeFill_ = nullptr;
    kite::Sprite* timeFill_ = nullptr;
    std::vector<kite::Sprite*> boxPool_;
    size_t boxesInUse_ = 0;
};
