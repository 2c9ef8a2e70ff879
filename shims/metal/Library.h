#pragma once

#include "metal/Object.h"

#include <string>

namespace mtl {

class Device;

enum class FunctionType { Vertex = 1, Fragment = 2 };

class Library;

// One compiled stage of a library, which it keeps alive.
class Function : public Object {
public:
    FunctionType functionType() const { return _type; }
    const std::string& name() const { return _name; }
    unsigned glShader() const;

private:
    friend class Library;
    Function(FunctionType type, std::string name, Library* library);
    ~Function() override;

    FunctionType _type;
    std::string _name;
    Library* _library;
};

// Compiled shading-language source. Our shading language is GLSL 4.50 as
// shims/glslopt writes it: one stage per source, its entry point named
// xlatMtlMain1 (vertex) or xlatMtlMain2 (fragment).
class Library : public Object {
public:
    // Null with the compiler's log in error when the source does not compile.
    static Library* make(Device* device, const std::string& source, std::string& error);

    // The entry point with one reference for the caller; null when the
    // library has no function of that name.
    Function* newFunctionWithName(const std::string& name);
    unsigned glShader() const { return _shader; }

private:
    Library(FunctionType type, std::string entry, unsigned shader);
    ~Library() override;

    FunctionType _type;
    std::string _entry;
    unsigned _shader;
};

namespace testing {
// While set, every library compilation fails, as a driver refusing the
// source would.
void setFailLibraryCompilation(bool fail);
} // namespace testing

} // namespace mtl
