#include "ui/LayoutParameter.h"

#include <new>

namespace kite::ui {

LayoutParameter* LayoutParameter::create()
{
    auto* parameter = new (std::nothrow) LayoutParameter;
    if (parameter) {
        parameter->autorelease();
    }
    return parameter;
}

LayoutParameter* LayoutParameter::clone()
{
    LayoutParameter* copy = createCloneInstance();
    if (copy) {
        copy->copyProperties(this);
    }
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance()
{
    return create();
}

void LayoutParameter::copyProperties(const LayoutParameter* source)
{
    if (source) {
        _margin = source->_margin;
    }
}

} // namespace kite::ui
