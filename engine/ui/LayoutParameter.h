#pragma once

#include "base/Ref.h"

namespace kite::ui {

// Space a layout keeps free around one child, in points.
struct Margin {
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

    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// What a child widget tells the layout that places it: its margin, and in
// the subclasses its alignment. The kind is fixed by the creating class and
// is the key under which a widget stores the parameter.
class LayoutParameter : public Ref {
public:
    enum class Type : int32_t { NONE = 0, LINEAR = 1, RELATIVE = 2 };

    static LayoutParameter* create();

    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutParameterType; }

    // A fresh parameter of the same class with this one's contents.
    LayoutParameter* clone();
    // A new, autoreleased parameter of the same class with default contents.
    virtual LayoutParameter* createCloneInstance();
    // Subclasses copy their own fields too when the source is of their class.
    virtual void copyProperties(const LayoutParameter* source);

protected:
    explicit LayoutParameter(Type type = Type::NONE) : _layoutParameterType(type) {}
    ~LayoutParameter() override = default;

    Margin _margin;
    Type _layoutParameterType;
};

// Lets a layout manager read a child's current parameter.
class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

} // namespace kite::ui
