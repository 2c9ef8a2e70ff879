#pragma once

#include "2d/Layer.h"
#include "base/Vector.h"
#include "ui/LayoutParameter.h"
#include "ui/dialogs/ModalInput.h"

#include <memory>
#include <string>

namespace kite::ui {
class Button;
class EditBox;
class ImageView;
class Layout;
class ScrollView;
class Slider;
class Text;
class Widget;
} // namespace kite::ui

// The base of every pop-up menu: a nine-slice background under a clipped
// vertical scroll view holding one column of content items (rows of
// widgets). The menu controller sets the four metrics and the size; the
// next visit refreshes the content (updateContent) and lays it out
// (layoutContent), so any number of changes in a frame cost one of each.
// The static factories build the widgets in the menus' common style.
class MenuLayer : public kite::Layer {
public:
    // Device-class values the factories and the controller share.
    static float menuWidthForClass(int deviceClass);
    static float buttonExtraHeightForClass(int deviceClass);

    bool init() override;
    void setContentSize(const kite::Size& size) override;
    void visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags) override;

    virtual float getMenuWidth() const;
    virtual void applyItemSpacing(kite::ui::Layout* row);
    virtual void layoutContent();
    virtual void updateContent() {}
    // Return or Escape pressed while this menu is the top-most; the
    // controller asks. A menu has no default button, and Escape closes it.
    virtual void onDialogKey(DialogKey key);

    // Each is done in the next frame's visit, which they mark to be drawn.
    void setNeedsLayout();
    bool isLayoutDirty() const { return layoutDirty_; }
    void setNeedsContentUpdate();
    bool isContentDirty() const { return contentDirty_; }
    // True while visit runs updateContent. Setting a slider's position
    // raises its change event; a slider handler stores a value only when
    // this is false, so that opening or refreshing a menu writes no setting.
    bool isRefreshingContent() const { return refreshingContent_; }

    // What the dialogs a menu delegates hold of it (see DialogDelegate.h).
    // It says the menu is closing once the controller has begun to take it
    // away, and it is gone once the menu has left the controller's stack, so
    // a dialog still on screen then reports to no one.
    struct Presence {
        bool closing = false;
    };
    std::weak_ptr<const Presence> presence() const { return presence_; }
    // True from the start of the menu's fade-out until it is pushed again.
    bool isClosing() const { return !presence_ || presence_->closing; }
    // Called once as the controller begins to take the menu away, before
    // its fade-out: a dialog reports what was asked for here, so that the
    // work starts when the person asks, not when an animation ends (a
    // minimised window runs none).
    virtual void willClose() {}
    // True for a dialog (a picker, a label input) that would report to a
    // menu on its way out: the controller does not push it.
    virtual bool delegateIsLeaving() const { return false; }

    float getFontSize() const { return fontSize_; }
    void setFontSize(float size);
    const kite::ui::Margin& getMargin() const { return margin_; }
    void setMargin(const kite::ui::Margin& margin);
    float getItemSpacing() const { return itemSpacing_; }
    void setItemSpacing(float spacing);
    float getSectionSpacing() const { return sectionSpacing_; }
    void setSectionSpacing(float spacing);

    void addContent(kite::Node* item);
    void removeAllContent();
    kite::Vector<kite::Node*> getContentItems() const;
    void setScrollFeedbackEnabled(bool enabled);
    // Lays the menu out first when that is pending.
    float getContentHeight();
    static kite::Size measureLayout(kite::ui::Layout* layout);
    void applyFontSize(kite::Node* node, bool padded);
    static void setWidgetDisabled(kite::ui::Widget* widget, bool disabled);

    kite::ui::ImageView* getBackground() const { return background_; }
    kite::ui::ScrollView* getScrollView() const { return scrollView_; }
    kite::ui::Layout* getContentLayout() const { return contentLayout_; }

    // Factories and looks, usable without a menu.
    static kite::ui::Layout* createHorizontalLayout();
    static kite::ui::Button* createButton(const std::string& title, float fontSize);
    // position: 0 start, 1 middle, 2 end, 3 single.
    static kite::ui::Button* createSegmentButton(const std::string& title, int position, float fontSize);
    static void setSegmentPosition(kite::ui::Button* button, int position);
    static kite::ui::Text* createLabel(const std::string& text, float fontSize);
    static kite::ui::EditBox* createEditBox(const std::string& text, const std::string& placeholder, float fontSize);
    static kite::ui::Slider* createSlider();
    // Sizes the button to its title at the font size, the size its title
    // then keeps and shrinks from when the button is narrower.
    static void fitButtonToTitle(kite::ui::Button* button, bool padded, float fontSize);
    static void setButtonSelected(kite::ui::Button* button, bool selected);
    static void setSegmentSelected(kite::ui::Button* button, bool selected);
    static void disableButton(kite::ui::Button* button);
    static void setWidgetWidth(kite::ui::Widget* widget, float width);
    // Sets the button's title to the font size, or smaller when it would be
    // wider than width; the button keeps its size.
    static void fitTitleInside(kite::ui::Button* button, float width, float fontSize);

    static const kite::Color3B kTitleNormal;
    static const kite::Color3B kTitleSelected;
    static const kite::Color3B kTitleDisabled;

protected:
    MenuLayer() = default;
    ~MenuLayer() override;

private:
    // Every row's button titles fit their buttons, after a refresh or a
    // layout has set their texts and widths: each shrinks from the size its
    // button was made or last fitted with (createButton, fitButtonToTitle).
    void fitButtonTitles();

    friend class MenuController;
    // The controller's steps: the menu is pushed, begins to close, has left.
    void enterMenus();
    void beginClosing();
    void leaveMenus() { presence_.reset(); }
    // Stands on the toolbar button it opened from (or its parent's), so it
    // follows that button when the window changes size.
    bool standsOnAnchor_ = false;

    std::shared_ptr<Presence> presence_ = std::make_shared<Presence>();
    float fontSize_ = 10.0f;
    kite::ui::Margin margin_;
    float itemSpacing_ = 5.0f;
    float sectionSpacing_ = 5.0f;
    kite::ui::ImageView* background_ = nullptr;
    kite::ui::ScrollView* scrollView_ = nullptr;
    kite::ui::Layout* contentLayout_ = nullptr;
    bool layoutDirty_ = true;
    bool contentDirty_ = true;
    bool refreshingContent_ = false;
};
