#pragma once

#include <string>

class LabelInputMenu;
class LabelInputMenuDelegate;

// Pushes a label input menu over the menus, its top centred on the top of
// the window, with the text, the localised caption and placeholder, and the
// delegate told when it closes; null when it cannot be made or the
// controller refuses it.
LabelInputMenu* pushNameInput(LabelInputMenuDelegate* delegate, const std::string& text, const std::string& captionKey,
                              const std::string& placeholderKey);
