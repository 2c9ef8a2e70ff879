#include "ui/dialogs/ModalInput.h"

#include "2d/Node.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerMouse.h"

#include <utility>

using Key = kite::EventKeyboard::KeyCode;

DialogKey dialogKeyFor(Key code)
{
    switch (code) {
    case Key::KEY_ENTER:
    case Key::KEY_KP_ENTER:
        return DialogKey::confirm;
    case Key::KEY_ESCAPE:
        return DialogKey::cancel;
    default:
        return DialogKey::none;
    }
}

// Keyboard and mouse listeners do not swallow: the node, asked before all
// it covers, ends the event there.
void holdKeys(kite::Node* node, std::function<void(DialogKey)> onKey)
{
    if (!node)
        return;
    auto* keys = kite::EventListenerKeyboard::create();
    keys->onKeyPressed = [onKey = std::move(onKey)](Key code, kite::Event* event) {
        event->stopPropagation();
        // A held Return or Escape answers once: its repeats would answer
        // whatever comes up next.
        const auto* keyEvent = static_cast<const kite::EventKeyboard*>(event);
        const DialogKey key = keyEvent->isRepeat() ? DialogKey::none : dialogKeyFor(code);
        if (key != DialogKey::none && onKey)
            onKey(key);
    };
    keys->onKeyReleased = [](Key, kite::Event* event) { event->stopPropagation(); };
    node->getEventDispatcher()->addEventListenerForNode(keys, node);
}

void holdKeysAndWheel(kite::Node* node, std::function<void(DialogKey)> onKey)
{
    if (!node)
        return;
    holdKeys(node, std::move(onKey));
    auto* wheel = kite::EventListenerMouse::create();
    wheel->onMouseScroll = [](kite::EventMouse* event) { event->stopPropagation(); };
    node->getEventDispatcher()->addEventListenerForNode(wheel, node);
}
