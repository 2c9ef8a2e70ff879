#pragma once

#include "2d/Layer.h"
#include "renderer/CallbackCommand.h"

struct LayerFactory;
namespace kite {
class Label;
class LayerColor;
} // namespace kite
namespace kite::ui {
class ImageView;
}

// The modal notice shown while the application connects to an instrument:
// a dimmed layer over the window and, in the middle of the visible area, a
// panel around one message. While it is in the scene it takes every touch
// and key, also while it fades; the main scene fades it in and out, and its
// opacity carries to all it shows. After its own drawing the scissor test
// is off, whatever a clipped node drawn before left on.
class ConnectionPopoverLayer : public kite::Layer {
public:
    // Autoreleased; null when initialisation fails.
    static ConnectionPopoverLayer* create();

    bool init() override;
    // The dim layer takes the same size.
    void setContentSize(const kite::Size& size) override;
    void onEnter() override;
    void onExit() override;
    void visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags) override;

    float getFontSize() const { return fontSize_; }
    kite::Label* getMessageLabel() const { return messageLabel_; }
    kite::ui::ImageView* getPanel() const { return panel_; }
    kite::LayerColor* getDimLayer() const { return dimLayer_; }

    // The message's text size by device class.
    static float fontSizeForClass(int deviceClass);

protected:
    friend struct LayerFactory;
    ConnectionPopoverLayer() = default;
    ~ConnectionPopoverLayer() override;

private:
    // The message and the panel around it, centred in the visible area.
    void placeMessage();

    kite::Label* messageLabel_ = nullptr;
    kite::ui::ImageView* panel_ = nullptr;
    kite::LayerColor* dimLayer_ = nullptr;
    float fontSize_ = 10.0f;
    kite::CallbackCommand beforeChildrenCommand_;
    kite::CallbackCommand afterChildrenCommand_;
};
