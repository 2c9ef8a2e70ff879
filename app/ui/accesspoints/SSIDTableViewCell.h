#pragma once

#include "base/Types.h"
#include "extension/TableViewCell.h"

#include <string>
#include <vector>

namespace kite {
class Label;
class LayerColor;
} // namespace kite
namespace kite::ui {
class ImageView;
class LoadingBar;
} // namespace kite::ui

// One row of the two access-point tables. It owns its ten elements, their
// font, the thin separator lines and the row background; the tables decide
// per row which elements show and where they stand. It never reads the
// application state.
class SSIDTableViewCell : public kite::extension::TableViewCell {
public:
    static constexpr float defaultFontSize = 10.0f;

    // Autoreleased; null when initialisation fails.
    static SSIDTableViewCell* create();

    bool init() override;
    // Makes the ten elements anew with the current font file and size.
    void rebuildElements();
    // Each rebuilds the elements only when the value changes.
    void setFontSize(float size);
    void setFontFile(const std::string& file);
    // One vertical line at the left edge of each column; none for an empty list.
    void setColumnSeparators(const std::vector<float>& columnWidths);
    void setCellSize(const kite::Size& size);
    void setBackgroundColor(const kite::Color4B& colour);

    float getFontSize() const { return fontSize_; }
    const std::string& getFontFile() const { return fontFile_; }
    kite::ui::ImageView* getLockIcon() const { return lockIcon_; }
    kite::Label* getSecurityLabel() const { return securityLabel_; }
    kite::Label* getModeLabel() const { return modeLabel_; }
    kite::Label* getSsidLabel() const { return ssidLabel_; }
    kite::ui::LoadingBar* getSignalBar() const { return signalBar_; }
    kite::Label* getRssiLabel() const { return rssiLabel_; }
    kite::Label* getBssidLabel() const { return bssidLabel_; }
    kite::Label* getChannelLabel() const { return channelLabel_; }
    kite::Label* getFrequencyLabel() const { return frequencyLabel_; }
    kite::Label* getCountLabel() const { return countLabel_; }
    // The ten elements in their order above.
    std::vector<kite::Node*> elements() const;
    const std::vector<kite::ui::ImageView*>& getColumnSeparators() const { return separators_; }
    kite::LayerColor* getBackground() const { return background_; }

    // Points per hairline: the visible height over the window's height in pixels.
    static float displayScale();

protected:
    friend class kite::Node;
    SSIDTableViewCell() = default;
    ~SSIDTableViewCell() override;

private:
    void releaseElements();
    void releaseSeparators();

    kite::ui::ImageView* bottomLine_ = nullptr;
    float fontSize_ = defaultFontSize;
    std::string fontFile_;
    kite::ui::ImageView* lockIcon_ = nullptr;
    kite::Label* securityLabel_ = nullptr;
    kite::Label* modeLabel_ = nullptr;
    kite::Label* ssidLabel_ = nullptr;
    kite::ui::LoadingBar* signalBar_ = nullptr;
    kite::Label* rssiLabel_ = nullptr;
    kite::Label* bssidLabel_ = nullptr;
    kite::Label* channelLabel_ = nullptr;
    kite::Label* frequencyLabel_ = nullptr;
    kite::Label* countLabel_ = nullptr;
    std::vector<kite::ui::ImageView*> separators_;
    kite::LayerColor* background_ = nullptr;
};
