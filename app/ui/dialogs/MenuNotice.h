#pragma once

#include <string>

// An alert that needs no answer, over the menus: the localised title, the
// message as given, the one button "ALERTVIEW_OK" and no delegate.
void showMenuNotice(const std::string& titleKey, const std::string& message);
