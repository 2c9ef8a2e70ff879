#include "base/Ref.h"

#include "base/AutoreleasePool.h"

namespace kite {

namespace {
uint32_t lastObjectId = 0;
}

Ref::Ref() : _objectId(++lastObjectId) {}

Ref::~Ref() = default;

void Ref::retain() { ++_referenceCount; }

void Ref::release()
{
    if (--_referenceCount == 0) {
        delete this;
    }
}

Ref* Ref::autorelease()
{
    AutoreleasePoolStack::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace kite
