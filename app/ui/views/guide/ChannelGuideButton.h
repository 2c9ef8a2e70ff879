#pragma once

#include "2d/Sprite.h"

#include <functional>
#include <string>

namespace kite {
class Label;
}

// A channel button of the channel guide: the stretched button image with
// the channel number as its title. A touch that begins and ends on it
// reports its tag (the channel) to the callback; touches it catches are
// kept from the layers below.
class ChannelGuideButton : public kite::Sprite {
public:
    using Callback = std::function<void(ChannelGuideButton*)>;

    // Autoreleased; null when the image or the font is missing.
    static ChannelGuideButton* create(Callback callback);

    void setTitle(const std::string& title, float fontSize);
    kite::Label* title() const { return title_; }
    void setContentSize(const kite::Size& size) override;

protected:
    ChannelGuideButton() = default;
    ~ChannelGuideButton() override;

private:
    bool initWithCallback(Callback callback);

    Callback callback_;
    kite::Label* title_ = nullptr;
};
