#pragma once

#include "ui/views/common/FrameTimedLayer.h"
#include "ui/views/common/PlotClip.h"
#include "ui/views/common/ViewTouches.h"
#include "ui/views/power/PowerGesture.h"

#include <array>
#include <string>
#include <vector>

class AppState;
struct LayerFactory;
class ViewHost;
namespace kite {
class DrawNode;
class Label;
class LayerColor;
class Sprite;
class Touch;
} // namespace kite

// Lies over the power traces: the ground markers of the live and reference
// channels at the left edge, the trigger-level bubble at the right edge,
// the trigger-position marker at the top, and the measurement read-out
// box in the top right corner; it turns gestures into changes of the power
// settings (see PowerGesture).
class PowerUIAndTouchLayer : public FrameTimedLayer {
public:
    static constexpr int channelCount = 2;

    // Autoreleased; null when initialisation fails (an image or the font
    // is missing). Without a host the running scene serves when it is one.
    static PowerUIAndTouchLayer* create();
    static PowerUIAndTouchLayer* create(AppState& state, ViewHost* host);

    bool init() override;
    void onExit() override;
    void draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags) override;
    void visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags) override;

    bool onTouchBegan(kite::Touch* touch, kite::Event* event) override;
    void onTouchMoved(kite::Touch* touch, kite::Event* event) override;
    void onTouchEnded(kite::Touch* touch, kite::Event* event) override;
    void onTouchCancelled(kite::Touch* touch, kite::Event* event) override;

    bool isChannelVisible(int channel) const;
    // In points over the layer's height.
    float channelOffset(int channel) const;
    void setChannelOffset(int channel, float points);
    kite::Color3B channelColor(int channel) const;
    static std::string groundLabelText(int channel);

    void placeTriggerLevelMarker(const kite::Color3B& colour, int marker, float level, float alpha);
    void placeTriggerPositionMarker(const kite::Color3B& colour, int marker, float position);

    // The read-out rows of the filled measurement slots.
    std::vector<std::string> measurementNames() const;
    std::vector<std::string> measurementValues() const;

    const PowerGesture& gesture() const { return gesture_; }
    size_t activeTouchCount() const { return activeTouches_.size(); }
    kite::Sprite* groundMarker(int channel) const { return groundMarkers_[static_cast<size_t>(channel)]; }
    kite::Label* groundLabel(int channel) const { return groundLabels_[static_cast<size_t>(channel)]; }
    kite::Sprite* triggerBubble() const { return triggerBubble_; }
    kite::Sprite* dragBubble() const { return dragBubble_; }
    kite::Label* dragLevelLabel() const { return dragLevelLabel_; }
    kite::DrawNode* levelDrawNode() const { return levelDrawNode_; }
    kite::Sprite* positionTopIcon() const { return positionTopIcon_; }
    kite::Sprite* triggerPositionIcon() const { return triggerPositionIcon_; }
    kite::Sprite* dragPositionIcon() const { return dragPositionIcon_; }
    kite::Label* positionLabel() const { return positionLabel_; }
    kite::LayerColor* measurementBox() const { return measurementBox_; }
    const std::vector<kite::Label*>& measurementNameLabels() const { return nameLabels_; }
    const std::vector<kite::Label*>& measurementValueLabels() const { return valueLabels_; }

protected:
    friend struct LayerFactory;
    PowerUIAndTouchLayer(AppState& state, ViewHost* host);
    ~PowerUIAndTouchLayer() override;

private:
    ViewHost* host() const;
    kite::Sprite* addSprite(const char* file, const kite::Color3B& colour);
    kite::Label* addLabel(const std::string& text, float size);
    kite::Sprite* createGroundMarker();
    PowerTouchTargets targetsAt(kite::Vec2 p) const;

    void drawTriggerLevel(bool connected, bool rolling);
    void drawTriggerPosition(bool connected, bool rolling, bool held);
    void drawPositionLabel();
    void drawMeasurements();
    void drawGroundMarkers();
    float levelY(float level) const;

    AppState* state_;
    ViewHost* host_;
    PowerGesture gesture_;
    float fontSize_ = 16.0f;
    HeldTouches activeTouches_;
    float levelMarkerFade_ = 0.0f;
    float positionMarkerFade_ = 0.0f;
    float positionLabelFade_ = 0.0f;
    kite::Size wideTemplateSize_;
    kite::Size narrowTemplateSize_;
    // Cap insets of the ground marker, in points.
    float markerLeftInset_ = 0.0f;
    float markerRightInset_ = 0.0f;

    std::array<kite::Sprite*, channelCount> groundMarkers_{};
    std::array<kite::Label*, channelCount> groundLabels_{};
    kite::Sprite* triggerBubble_ = nullptr;
    kite::Sprite* dragBubble_ = nullptr;
    kite::Label* dragLevelLabel_ = nullptr;
    kite::DrawNode* levelDrawNode_ = nullptr;
    kite::Sprite* positionTopIcon_ = nullptr;
    kite::Sprite* triggerPositionIcon_ = nullptr;
    kite::Sprite* dragPositionIcon_ = nullptr;
    kite::Label* positionLabel_ = nullptr;
    kite::LayerColor* measurementBox_ = nullptr;
    std::vector<kite::Label*> nameLabels_;
    std::vector<kite::Label*> valueLabels_;
    PlotClip clip_;
};
