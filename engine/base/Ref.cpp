#include "base/Ref.h"

#include "base/AutoreleasePool.h"
#include "base/ScriptSupport.h"

namespace kite {

namespace {
uint32_t lastObjectId = 0;
}

Ref::Ref() : _objectId(++lastObjectId) {}

// A hosted script engine keeps a proxy for objects it has seen (a non-zero
// script id); an engine of the second kind tracks every object.
Ref::~Ref()
{
    if (ScriptEngine* engine = ScriptEngineManager::installedEngine()) {
        if (_scriptId != 0 || engine->getScriptKind() == 2) {
            engine->removeObjectProxy(this);
        }
    }
}

void Ref::retain()
{
    ++_referenceCount;
}

void Ref::release()
{
    if (--_referenceCount == 0) {
        if (ScriptEngine* engine = ScriptEngineManager::installedEngine(); engine && engine->getScriptKind() == 2) {
            engine->onObjectReleased(this);
        }
        delete this;
    }
}

Ref* Ref::autorelease()
{
    AutoreleasePoolStack::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace kite
