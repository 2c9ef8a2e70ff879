#pragma once

namespace mtl {

// Base of the shim's objects: a non-atomic reference count that starts at 1
// with the creator; release() deletes the object at zero. Like the engine's
// own objects they live on the main thread.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void retain() { ++_referenceCount; }
    void release()
    {
        if (--_referenceCount == 0) {
            delete this;
        }
    }
    unsigned referenceCount() const { return _referenceCount; }

protected:
    Object() = default;
    virtual ~Object() = default;

private:
    unsigned _referenceCount = 1;
};

} // namespace mtl
