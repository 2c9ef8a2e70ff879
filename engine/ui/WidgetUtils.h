#pragma once

#include "base/Rect.h"
#include "base/Size.h"

#include <string>

namespace kite {

class Node;

namespace ui {

class Widget;

// Helpers the whole widget library shares.
class WidgetUtils {
public:
    // The root when it matches, else the first match among the widget
    // children, depth first in child order; non-widget subtrees are skipped.
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekWidgetByActionTag(Widget* root, int tag);

    // Up to length code points from start; empty for invalid UTF-8 or a
    // start beyond the end.
    static std::string getSubStringOfUTF8String(const std::string& text, std::string::size_type start,
                                                std::string::size_type length);

    // The process-wide switch of the layout-component refresh pass.
    static void setLayoutSystemActive(bool active) { layoutSystemActive = active; }
    static bool isLayoutSystemActive() { return layoutSystemActive; }

    // Insets no larger than the texture: an axis that does not fit collapses
    // to a one-point centre in the middle (none for a texture without size).
    static Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);

    // The node's bounding box in frame pixels, origin at the window's top
    // left.
    static Rect convertBoundingBoxToScreen(Node* node);

private:
    static bool layoutSystemActive;
};

} // namespace ui
} // namespace kite
