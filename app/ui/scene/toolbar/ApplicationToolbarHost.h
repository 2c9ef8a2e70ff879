#pragma once

#include "ui/scene/toolbar/MenuBar.h"

class AccessoryCommunicationDelegate;

// The toolbar's host in the running application: menus through the menu
// controller, alerts as alert layers on the running scene, and the
// instrument link that start-up hands in (none in tests: those calls are
// dropped).
class ApplicationToolbarHost : public ToolbarHost {
public:
    static ApplicationToolbarHost& instance();

    void setConnection(AccessoryCommunicationDelegate* connection) { connection_ = connection; }

    void showMenu(int menuType, const kite::Rect& anchor) override;
    void showAlert(const std::string& title, const std::string& message, const std::string& button) override;
    void pauseStreaming() override;
    void resumeStreaming(bool restart, bool clearTraces, bool keepAccessPoints) override;
    void requestSettingsChange(bool withSsidScan, bool resend, bool clearTraces, bool keepAccessPoints) override;
    std::string deviceDescription() const override;

private:
    AccessoryCommunicationDelegate* connection_ = nullptr;
};
