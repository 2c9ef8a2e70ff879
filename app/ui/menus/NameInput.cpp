/*
 * Creates a text input, hands it to the menu controller, and only once it is accepted places and
 * fills it.
 */
#include "ui/menus/NameInput.h"

#include "base/Director.h"
#include "services/Localization.h"
#include "ui/dialogs/LabelInputMenu.h"
#include "ui/dialogs/MenuController.h"

LabelInputMenu* pushNameInput(LabelInputMenuDelegate* delegate, const std::string& text, const std::string& captionKey,
                              const std::string& placeholderKey)
{
    LabelInputMenu* input = LabelInputMenu::create();
    if (!input) {
        return nullptr;
    }
    input->setDelegate(delegate);
    if (!MenuController::getInstance()->addMenu(input, kite::Rect::ZERO)) {
        return nullptr;
    }
    // The anchor is the top centre, so in a visible size of 800 by 600 the position below is (400,
    // 600).
    input->setAnchorPoint(kite::Vec2(0.5f, 1.0f));
    input->setIgnoreAnchorPointForPosition(false);
    const kite::Size visible = kite::Director::getInstance()->getVisibleSize();
    input->setPosition(kite::Vec2(visible.width / 2, visible.height));
    // The text is shown as given; only the caption and placeholder are localisation keys.
    input->setText(text);
    input->setLabelText(localize(captionKey));
    input->setPlaceholder(localize(placeholderKey));
    return input;
}
