#pragma once

#include "2d/Layer.h"
#include "ui/LayoutParameter.h"
#include "ui/dialogs/MenuLayer.h"

namespace kite {
class Sprite;
}
namespace kite::ui {
class Button;
class Layout;
class Widget;
} // namespace kite::ui

// The overlay of the history range selection: save, cancel and waveform
// buttons at the top-left corner and two bubble markers at the right edge,
// placed every frame from the overlay's size. The buttons have no actions.
class SelectHistoryMenuOverlay : public kite::Layer {
public:
    static SelectHistoryMenuOverlay* create();

    bool init() override;
    void update(float dt) override;

    kite::ui::Button* getSaveButton() const { return saveButton_; }
    kite::ui::Button* getCancelButton() const { return cancelButton_; }
    kite::ui::Button* getWaveformButton() const { return waveformButton_; }
    kite::Sprite* getLowerBubble() const { return lowerBubble_; }
    kite::Sprite* getUpperBubble() const { return upperBubble_; }

protected:
    friend class kite::Node;
    SelectHistoryMenuOverlay() = default;
    ~SelectHistoryMenuOverlay() override;

private:
    kite::ui::Button* saveButton_ = nullptr;
    kite::ui::Button* cancelButton_ = nullptr;
    kite::ui::Button* waveformButton_ = nullptr;
    kite::Sprite* lowerBubble_ = nullptr;
    kite::Sprite* upperBubble_ = nullptr;
    kite::ui::Margin overlayMargin_{10.0f, 10.0f, 10.0f, 10.0f};
    float buttonSpacing_ = 10.0f;
};

// A menu over nearly the whole visible area holding the range-selection
// overlay: the frame of a history range selection that nothing opens yet.
// The two pointers handed to init are kept and not read.
class SelectHistoryMenu : public MenuLayer {
public:
    static SelectHistoryMenu* create(void* first, void* second);

    using MenuLayer::init;
    bool init(void* first, void* second);
    float getMenuWidth() const override;
    void applyItemSpacing(kite::ui::Layout* row) override;

    SelectHistoryMenuOverlay* getOverlay() const { return overlay_; }

protected:
    friend class kite::Node;
    SelectHistoryMenu() = default;
    ~SelectHistoryMenu() override;

private:
    void* first_ = nullptr;
    void* second_ = nullptr;
    kite::ui::Layout* selectionRow_ = nullptr;
    kite::ui::Widget* selectionCanvas_ = nullptr;
    SelectHistoryMenuOverlay* overlay_ = nullptr;
};
