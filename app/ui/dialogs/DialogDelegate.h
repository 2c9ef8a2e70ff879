#pragma once

#include "ui/dialogs/MenuLayer.h"

#include <memory>

// How a dialog (an alert, a picker, a label input) holds the object it
// reports to. A menu is held through its presence: once the menu has left
// the controller's stack the dialog reports to no one, however long it
// stays on screen, and while the menu is closing it lends itself to no new
// dialog. Any other delegate (the scene, a table layer) is held as given:
// those let go of the dialogs they opened themselves.
template <typename Delegate>
class DialogDelegate {
public:
    void set(Delegate* delegate)
    {
        delegate_ = delegate;
        const auto* menu = dynamic_cast<const MenuLayer*>(delegate);
        heldByMenu_ = menu != nullptr;
        presence_ = menu ? menu->presence() : std::weak_ptr<const MenuLayer::Presence>();
    }

    // The delegate to tell; null once its menu has gone.
    Delegate* get() const { return heldByMenu_ && presence_.expired() ? nullptr : delegate_; }

    // The delegate is a menu that is closing or has gone: the dialog must
    // not open.
    bool isLeaving() const
    {
        if (!heldByMenu_) {
            return false;
        }
        const std::shared_ptr<const MenuLayer::Presence> presence = presence_.lock();
        return !presence || presence->closing;
    }

private:
    Delegate* delegate_ = nullptr;
    bool heldByMenu_ = false;
    std::weak_ptr<const MenuLayer::Presence> presence_;
};
