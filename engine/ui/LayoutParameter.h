#pragma once

#include "base/Ref.h"

#include <string>

namespace kite::ui {

// Space kept around a child by the layout managers, in points.
struct Margin {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

    void setMargin(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    bool equals(const Margin& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
};

// What a child widget tells its container's layout manager: its margins
// and, in the subclasses, how it aligns. A widget stores one parameter per
// kind and hands out the one of its current kind.
class LayoutParameter : public Ref {
public:
    enum class Type : int32_t {
        NONE = 0,
        LINEAR = 1,
        RELATIVE = 2,
    };

    static LayoutParameter* create();

    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutType; }

    // A new parameter of the same class with the same contents.
    LayoutParameter* clone() const;
    virtual LayoutParameter* createCloneInstance() const;
    virtual void copyProperties(const LayoutParameter* source);

protected:
    explicit LayoutParameter(Type type = Type::NONE) : _layoutType(type) {}

private:
    Margin _margin;
    Type _layoutType;
};

// A parameter for the vertical and horizontal layouts.
class LinearLayoutParameter : public LayoutParameter {
public:
    // A gravity of the other direction's layout places the child like NONE.
    enum class LinearGravity : int32_t {
        NONE = 0,
        LEFT = 1,
        TOP = 2,
        RIGHT = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
        CENTER_HORIZONTAL = 6,
    };

    static LinearLayoutParameter* create();

    void setGravity(LinearGravity gravity) { _gravity = gravity; }
    LinearGravity getGravity() const { return _gravity; }

    LayoutParameter* createCloneInstance() const override;
    void copyProperties(const LayoutParameter* source) override;

protected:
    LinearLayoutParameter() : LayoutParameter(Type::LINEAR) {}

private:
    LinearGravity _gravity = LinearGravity::NONE;
};

// A parameter for the relative layout: aligned to the parent or to the
// sibling whose relative name equals this one's relative-to name.
class RelativeLayoutParameter : public LayoutParameter {
public:
    enum class RelativeAlign : int32_t {
        NONE = 0,
        PARENT_TOP_LEFT = 1,
        PARENT_TOP_CENTER = 2,
        PARENT_TOP_RIGHT = 3,
        PARENT_LEFT_CENTER = 4,
        PARENT_CENTER = 5,
        PARENT_RIGHT_CENTER = 6,
        PARENT_BOTTOM_LEFT = 7,
        PARENT_BOTTOM_CENTER = 8,
        PARENT_BOTTOM_RIGHT = 9,
        ABOVE_LEFT = 10,
        ABOVE_CENTER = 11,
        ABOVE_RIGHT = 12,
        LEFT_OF_TOP = 13,
        LEFT_OF_CENTER = 14,
        LEFT_OF_BOTTOM = 15,
        RIGHT_OF_TOP = 16,
        RIGHT_OF_CENTER = 17,
        RIGHT_OF_BOTTOM = 18,
        BELOW_LEFT = 19,
        BELOW_CENTER = 20,
        BELOW_RIGHT = 21,
    };

    static RelativeLayoutParameter* create();

    void setAlign(RelativeAlign align) { _relativeAlign = align; }
    RelativeAlign getAlign() const { return _relativeAlign; }
    void setRelativeToWidgetName(const std::string& name) { _relativeWidgetName = name; }
    const std::string& getRelativeToWidgetName() const { return _relativeWidgetName; }
    void setRelativeName(const std::string& name) { _relativeLayoutName = name; }
    const std::string& getRelativeName() const { return _relativeLayoutName; }

    // Set by the relative manager once the widget is placed in a pass.
    bool isPlaced() const { return _put; }
    void setPlaced(bool placed) { _put = placed; }

    LayoutParameter* createCloneInstance() const override;
    // The placed flag is not copied: a copy waits for its own pass.
    void copyProperties(const LayoutParameter* source) override;

protected:
    RelativeLayoutParameter() : LayoutParameter(Type::RELATIVE) {}

private:
    RelativeAlign _relativeAlign = RelativeAlign::NONE;
    std::string _relativeWidgetName;
    std::string _relativeLayoutName;
    bool _put = false;
};

// What the layout managers ask of a child: its current layout parameter.
class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

} // namespace kite::ui
