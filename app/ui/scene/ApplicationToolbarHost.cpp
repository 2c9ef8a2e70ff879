/*
 * Forwards toolbar requests: menus to MenuController, alerts to a new AlertViewLayer, and
 * streaming and settings requests to _connection. While no connection is set, those last requests
 * do nothing and the device description is empty.
 */
#include "ui/scene/ApplicationToolbarHost.h"

#include "controller/AccessoryCommunicationDelegate.h"
#include "ui/menus/AlertViewLayer.h"
#include "ui/menus/MenuController.h"

ApplicationToolbarHost& ApplicationToolbarHost::instance()
{
    // Built on the first call; the language guarantees a single construction even when threads
    // race to it.
    static ApplicationToolbarHost host;
    return host;
}

void ApplicationToolbarHost::showMenu(int menuType, const kite::Rect& anchor)
{
    MenuController::getInstance()->showMenu(menuType, anchor);
}

void ApplicationToolbarHost::showAlert(const std::string& title, const std::string& message, const std::string& button)
{
    if (AlertViewLayer* alert = AlertViewLayer::create(title, message, "", {button}))
        alert->show();
}

void ApplicationToolbarHost::pauseStreaming()
{
    if (_connection)
        _connection->pauseStreaming();
}

void ApplicationToolbarHost::resumeStreaming(bool restart, bool clearTraces, bool keepAccessPoints)
{
    if (_connection)
        _connection->resumeStreaming(restart, clearTraces, keepAccessPoints);
}

// withSsidScan just picks which of the two requests is sent; the other flags pass through
// unchanged.
void ApplicationToolbarHost::requestSettingsChange(bool withSsidScan, bool resend, bool clearTraces,
                                                   bool keepAccessPoints)
{
    if (!_connection)
        return;
    if (withSsidScan)
        _connection->requestSettingsChangeWithSsidScan(resend, clearTraces, keepAccessPoints);
    else
        _connection->requestSettingsChange(resend, clearTraces, keepAccessPoints);
}

std::string ApplicationToolbarHost::deviceDescription() const
{
    return _connection ? _connection->getDeviceDescription() : std::string();
}
