/*
 * Compiles one shader stage from source and wraps the GL shader in counted objects.
 * Library::make() tells the stage from the entry point's name, compiles, and gives the shader to a
 * new Library, which deletes it in its destructor. Each Function holds a reference to its Library,
 * so the shader outlives the caller's own reference to the Library.
 */
#include "metal/Library.h"

#include "metal/GL.h"
#include "metal/GLContext.h"
#include "metal/GLInfoLog.h"

#include <atomic>
#include <new>

namespace mtl {

namespace {

std::atomic<bool> failCompilation{false};

struct Entry {
    const char* name;
    FunctionType type;
    GLenum glStage;
};

constexpr Entry kEntries[] = {
    {"xlatMtlMain1", FunctionType::Vertex, GL_VERTEX_SHADER},
    {"xlatMtlMain2", FunctionType::Fragment, GL_FRAGMENT_SHADER},
};

const Entry* entryOf(const std::string& source)
{
    for (const Entry& entry : kEntries) {
        // A plain text search that needs exactly one space and no gap before the bracket; a source
        // with both names counts as vertex, the first row.
        if (source.find(std::string("void ") + entry.name + "(") != std::string::npos) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

namespace testing {
void setFailLibraryCompilation(bool fail)
{
    failCompilation = fail;
}
} // namespace testing

Function::Function(FunctionType type, std::string name, Library* library)
    : _type(type), _name(std::move(name)), _library(library)
{
    _library->retain();
}

Function::~Function()
{
    _library->release();
}

unsigned Function::glShader() const
{
    return _library->glShader();
}

Library* Library::make(Device* /*device*/, const std::string& source, std::string& error)
{
    const Entry* entry = entryOf(source);
    // Tested before the context is asked for, so a forced failure makes no GL call.
    if (failCompilation) {
        error = "compilation refused";
        return nullptr;
    }
    if (!entry || !GLContext::shared()) {
        error = "no entry point xlatMtlMain1 or xlatMtlMain2";
        return nullptr;
    }
    const GLuint shader = glCreateShader(entry->glStage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        error = shaderInfoLog(shader);
        glDeleteShader(shader);
        return nullptr;
    }
    auto* library = new (std::nothrow) Library(entry->type, entry->name, shader);
    if (!library) {
        // No Library took the shader over, so it is deleted here.
        glDeleteShader(shader);
    }
    return library;
}

Library::Library(FunctionType type, std::string entry, unsigned shader)
    : _type(type), _entry(std::move(entry)), _shader(shader)
{}

Library::~Library()
{
    // A shader still attached to a program is only marked for deletion, and goes once it is
    // detached.
    glDeleteShader(_shader);
}

Function* Library::newFunctionWithName(const std::string& name)
{
    return name == _entry ? new (std::nothrow) Function(_type, name, this) : nullptr;
}

} // namespace mtl
