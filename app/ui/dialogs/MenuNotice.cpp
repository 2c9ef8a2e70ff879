/*
 * Localises the title and the button text, passes the message through unchanged, and shows nothing
 * when the alert cannot be created.
 */
#include "ui/dialogs/MenuNotice.h"

#include "services/Localization.h"
#include "ui/dialogs/AlertViewLayer.h"

void showMenuNotice(const std::string& titleKey, const std::string& message)
{
    if (AlertViewLayer* alert = AlertViewLayer::create(localize(titleKey), message, "", {localize("ALERTVIEW_OK")})) {
        alert->show();
    }
}
