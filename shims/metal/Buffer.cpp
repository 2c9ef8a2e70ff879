/*
 * Creates a GL buffer with fixed storage and maps it once, so the CPU pointer stays usable while
 * the GPU reads.
 */
#include "metal/Buffer.h"

#include "metal/GLContext.h"

#include "metal/GL.h"

#include <new>

namespace mtl {

Buffer* Buffer::make(Device* /*device*/, size_t length)
{
    if (length == 0 || !GLContext::shared()) {
        return nullptr;
    }
    GLuint name = 0;
    glCreateBuffers(1, &name);
    // Storage and mapping must agree on these flags. Coherent mapping lets CPU writes reach later
    // GPU commands without an explicit flush.
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_READ_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glNamedBufferStorage(name, static_cast<GLsizeiptr>(length), nullptr, flags);
    void* contents = glMapNamedBufferRange(name, 0, static_cast<GLsizeiptr>(length), flags);
    auto* buffer = contents ? new (std::nothrow) Buffer(length, name, contents) : nullptr;
    // Covers a failed mapping and a failed allocation; deleting the name also ends any mapping.
    if (!buffer) {
        glDeleteBuffers(1, &name);
    }
    return buffer;
}

Buffer::Buffer(size_t length, unsigned name, void* contents) : _length(length), _name(name), _contents(contents) {}

Buffer::~Buffer()
{
    glUnmapNamedBuffer(_name);
    glDeleteBuffers(1, &_name);
}

} // namespace mtl
