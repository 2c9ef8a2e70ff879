/*
 * Creates and copies the per-child layout settings that the layout managers read. clone() asks the
 * virtual createCloneInstance() for an empty object of the right class, then lets the virtual
 * copyProperties() fill it, so a subclass that adds fields must override both. The create()
 * functions return autoreleased objects, so a caller that keeps one must retain it.
 */
#include "ui/LayoutParameter.h"

#include "base/RefHolding.h"

#include <new>

namespace kite::ui {

LayoutParameter* LayoutParameter::create()
{
    return autoreleased(new (std::nothrow) LayoutParameter);
}

LayoutParameter* LayoutParameter::clone() const
{
    LayoutParameter* copy = createCloneInstance();
    if (copy) {
        copy->copyProperties(this);
    }
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance() const
{
    return create();
}

void LayoutParameter::copyProperties(const LayoutParameter* source)
{
    if (source) {
        _margin = source->_margin;
    }
}

LinearLayoutParameter* LinearLayoutParameter::create()
{
    return autoreleased(new (std::nothrow) LinearLayoutParameter);
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() const
{
    return create();
}

void LinearLayoutParameter::copyProperties(const LayoutParameter* source)
{
    LayoutParameter::copyProperties(source);
    // A null source or one of another kind fails the cast: the gravity stays, though another kind
    // still passes on its margin.
    if (const auto* linear = dynamic_cast<const LinearLayoutParameter*>(source)) {
        _gravity = linear->_gravity;
    }
}

RelativeLayoutParameter* RelativeLayoutParameter::create()
{
    return autoreleased(new (std::nothrow) RelativeLayoutParameter);
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance() const
{
    return create();
}

void RelativeLayoutParameter::copyProperties(const LayoutParameter* source)
{
    LayoutParameter::copyProperties(source);
    if (const auto* relative = dynamic_cast<const RelativeLayoutParameter*>(source)) {
        _relativeAlign = relative->_relativeAlign;
        _relativeWidgetName = relative->_relativeWidgetName;
        _relativeLayoutName = relative->_relativeLayoutName;
    }
}

} // namespace kite::ui
