#pragma once

#include <cstdint>

namespace kite {

// Base of every engine object: an intrusive, non-atomic reference count.
// A new object holds one reference owned by its creator; release() deletes
// the object when the count reaches zero. Engine objects live on the main
// thread only.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    void release();
    // Hands one reference to the current autorelease pool; returns this.
    Ref* autorelease();

    uint32_t getReferenceCount() const { return _referenceCount; }
    // Process-wide construction order, starting at 1 and wrapping at 2^32.
    uint32_t getObjectId() const { return _objectId; }

    // Seams for a script binding; no script engine is installed by default.
    int32_t getScriptId() const { return _scriptId; }
    void setScriptId(int32_t id) { _scriptId = id; }
    void* getScriptObject() const { return _scriptObject; }
    void setScriptObject(void* object) { _scriptObject = object; }
    bool isRooted() const { return _rooted; }
    void setRooted(bool rooted) { _rooted = rooted; }

protected:
    Ref();

public:
    virtual ~Ref();

private:
    uint32_t _referenceCount = 1;
    uint32_t _objectId;
    int32_t _scriptId = 0;
    void* _scriptObject = nullptr;
    bool _rooted = false;
};

} // namespace kite
