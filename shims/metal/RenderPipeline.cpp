/*
 * Links a vertex and a fragment function into one OpenGL program and pairs it with a vertex array
 * that knows attribute formats but no buffers. make checks its input, links, builds the vertex
 * array and hands both names to the constructor, which also retains the two functions. From then
 * on the state owns the names, and its destructor gives everything back.
 */
#include "metal/RenderPipeline.h"

#include "metal/GLContext.h"
#include "metal/GLEnums.h"
#include "metal/GLInfoLog.h"
#include "metal/Library.h"

#include <new>

namespace mtl {

namespace {

// Every attribute with a format reads its buffer's binding with that
// buffer's layout; the buffer itself is bound per draw.
GLuint makeVertexArray(const VertexDescriptor& vertex)
{
    GLuint array = 0;
    glCreateVertexArrays(1, &array);
    for (GLuint i = 0; i < VertexDescriptor::kMaximumAttributes; ++i) {
        const VertexAttributeDescriptor& attribute = vertex.attributes[i];
        if (attribute.format == VertexFormat::Invalid) {
            continue;
        }
        const GLVertexFormat format = glVertexFormat(attribute.format);
        glEnableVertexArrayAttrib(array, i);
        glVertexArrayAttribFormat(array, i, format.components, format.type, format.normalized, attribute.offset);
        glVertexArrayAttribBinding(array, i, attribute.bufferIndex);
        // bufferIndex also indexes layouts, so it must stay below kMaximumAttributes.
        const VertexBufferLayoutDescriptor& layout = vertex.layouts[attribute.bufferIndex];
        // The divisor belongs to the binding, not the attribute, so attributes that share a buffer
        // set the same value again. 1 steps once per instance, 0 once per vertex. The stride is
        // left out because OpenGL takes it together with the buffer.
        glVertexArrayBindingDivisor(array, attribute.bufferIndex,
                                    layout.stepFunction == VertexStepFunction::PerInstance ? 1 : 0);
    }
    return array;
}

} // namespace

RenderPipelineState* RenderPipelineState::make(Device* /*device*/, const RenderPipelineDescriptor& descriptor,
                                               std::string& error)
{
    // Both checks come before any OpenGL object exists, so these returns have nothing to free.
    if (!descriptor.vertexFunction || !descriptor.fragmentFunction) {
        error = "a render pipeline needs a vertex and a fragment function";
        return nullptr;
    }
    if (!GLContext::shared()) {
        error = "no GPU";
        return nullptr;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, descriptor.vertexFunction->glShader());
    glAttachShader(program, descriptor.fragmentFunction->glShader());
    glLinkProgram(program);
    // A linked program no longer needs its shaders. Detaching them leaves their lifetime to the
    // Function objects, which can then serve other pipelines too.
    glDetachShader(program, descriptor.vertexFunction->glShader());
    glDetachShader(program, descriptor.fragmentFunction->glShader());
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        // The log is part of the program, so it is read before the program is deleted.
        error = programInfoLog(program);
        glDeleteProgram(program);
        return nullptr;
    }
    const GLuint vertexArray = makeVertexArray(descriptor.vertexDescriptor);
    auto* state = new (std::nothrow) RenderPipelineState(descriptor, program, vertexArray);
    if (!state) {
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteProgram(program);
    }
    return state;
}

// The program must already be linked, since the uniform's location is looked up here; it is -1
// when the program has no such active uniform. The descriptor copy holds bare function pointers,
// so the retains keep them valid for as long as descriptor() can be asked for them.
RenderPipelineState::RenderPipelineState(const RenderPipelineDescriptor& descriptor, unsigned program,
                                         unsigned vertexArray)
    : _descriptor(descriptor), _program(program), _vertexArray(vertexArray),
      _depthRangeLocation(glGetUniformLocation(program, "xlatMtlDepthRange"))
{
    _descriptor.vertexFunction->retain();
    _descriptor.fragmentFunction->retain();
}

RenderPipelineState::~RenderPipelineState()
{
    glDeleteVertexArrays(1, &_vertexArray);
    glDeleteProgram(_program);
    _descriptor.vertexFunction->release();
    _descriptor.fragmentFunction->release();
}

} // namespace mtl
