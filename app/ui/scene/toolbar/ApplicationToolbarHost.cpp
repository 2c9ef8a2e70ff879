/*
 * Carries the toolbar's requests to the menu controller, the alert layer and the device
 * connection. Menus and alerts work without a connection, while the streaming and settings calls
 * do nothing until one is set. A single shared host serves all callers.
 */
#include "ui/scene/toolbar/ApplicationToolbarHost.h"

#include "controller/AccessoryCommunicationDelegate.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/MenuController.h"

ApplicationToolbarHost& ApplicationToolbarHost::instance()
{
    // Built on the first call, and initialised once even if threads race to it.
    static ApplicationToolbarHost host;
    return host;
}

void ApplicationToolbarHost::showMenu(int menuType, const kite::Rect& anchor)
{
    MenuController::getInstance()->showMenu(menuType, anchor);
}

void ApplicationToolbarHost::showAlert(const std::string& title, const std::string& message, const std::string& button)
{
    // If no layer could be created, the alert is dropped silently.
    if (AlertViewLayer* alert = AlertViewLayer::create(title, message, "", {button}))
        alert->show();
}

void ApplicationToolbarHost::pauseStreaming()
{
    if (connection_)
        connection_->pauseStreaming();
}

void ApplicationToolbarHost::resumeStreaming(bool restart, bool clearTraces, bool keepAccessPoints)
{
    if (connection_)
        connection_->resumeStreaming(restart, clearTraces, keepAccessPoints);
}

void ApplicationToolbarHost::requestSettingsChange(bool withSsidScan, bool resend, bool clearTraces,
                                                   bool keepAccessPoints)
{
    if (!connection_)
        return;
    // The scan flag only chooses the call; the other three flags pass through unchanged.
    if (withSsidScan)
        connection_->requestSettingsChangeWithSsidScan(resend, clearTraces, keepAccessPoints);
    else
        connection_->requestSettingsChange(resend, clearTraces, keepAccessPoints);
}

std::string ApplicationToolbarHost::deviceDescription() const
{
    // An empty string stands for no connection.
    return connection_ ? connection_->getDeviceDescription() : std::string();
}
