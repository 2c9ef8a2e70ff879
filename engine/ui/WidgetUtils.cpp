/*
 * Searches widget trees, cuts UTF-8 text by code point, and computes inset and on-screen
 * rectangles. The three searches differ only in the predicate they pass to one recursive template.
 * Apart from the layout switch, nothing here is kept between calls.
 */
#include "ui/WidgetUtils.h"

#include "base/Director.h"
#include "base/StringUtils.h"
#include "platform/GLView.h"
#include "ui/Widget.h"

namespace kite::ui {

bool WidgetUtils::layoutSystemActive = true;

namespace {

template <typename Matches>
Widget* seek(Widget* root, const Matches& matches)
{
    if (!root) {
        return nullptr;
    }
    if (matches(root)) {
        return root;
    }
    for (Node* child : root->getChildren()) {
        // A child that is not a widget casts to null, which the recursive call answers with null,
        // so the loop moves on to the next sibling.
        if (Widget* found = seek(dynamic_cast<Widget*>(child), matches)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

Widget* WidgetUtils::seekWidgetByTag(Widget* root, int tag)
{
    return seek(root, [tag](Widget* w) { return w->getTag() == tag; });
}

Widget* WidgetUtils::seekWidgetByName(Widget* root, const std::string& name)
{
    return seek(root, [&name](Widget* w) { return w->getName() == name; });
}

Widget* WidgetUtils::seekWidgetByActionTag(Widget* root, int tag)
{
    return seek(root, [tag](Widget* w) { return w->getActionTag() == tag; });
}

std::string WidgetUtils::getSubStringOfUTF8String(const std::string& text, std::string::size_type start,
                                                  std::string::size_type length)
{
    std::u32string codePoints;
    // The start is tested here because substr throws when it lies beyond the end. A start equal to
    // the size passes and gives an empty string, and substr clips a length that runs too far.
    if (!StringUtils::UTF8ToUTF32(text, codePoints) || codePoints.size() < start) {
        return {};
    }
    std::string out;
    if (!StringUtils::UTF32ToUTF8(codePoints.substr(start, length), out)) {
        return {};
    }
    return out;
}

Rect WidgetUtils::restrictCapInsetRect(const Rect& capInsets, const Size& textureSize)
{
    float x = capInsets.origin.x;
    float y = capInsets.origin.y;
    float width = capInsets.size.width;
    float height = capInsets.size.height;
    // Each axis is judged alone: for a 40 by 10 texture and insets 50 wide and 6 high, x becomes
    // 20 and width 1, while y and height stay.
    if (textureSize.width < width) {
        x = textureSize.width * 0.5f;
        width = textureSize.width > 0 ? 1.0f : 0.0f;
    }
    if (textureSize.height < height) {
        y = textureSize.height * 0.5f;
        height = textureSize.height > 0 ? 1.0f : 0.0f;
    }
    return Rect(x, y, width, height);
}

Rect WidgetUtils::convertBoundingBoxToScreen(Node* node)
{
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!node || !view) {
        return Rect::ZERO;
    }
    const Size frame = view->getFrameSize();
    const Size visible = director->getVisibleSize();
    const float sx = view->getScaleX();
    const float sy = view->getScaleY();
    const Vec2 lower = node->convertToWorldSpace(Vec2());
    const Size& size = node->getContentSize();
    const Vec2 upper = node->convertToWorldSpace(Vec2(size.width, size.height));
    // World y grows upward and frame y downward, hence the upper corner and the minus sign for
    // top. Scaling is about the centre: frame width 800, visible width 400, scale 2 and lower.x
    // 100 give 400 + (100 - 200) * 2 = 200.
    const float left = frame.width * 0.5f + (lower.x - visible.width * 0.5f) * sx;
    const float top = frame.height * 0.5f - (upper.y - visible.height * 0.5f) * sy;
    return Rect(left, top, (upper.x - lower.x) * sx, (upper.y - lower.y) * sy);
}

} // namespace kite::ui
