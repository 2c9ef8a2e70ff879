/*
 * Builds the uniform and attribute tables a program reports from declarations made by a test. A
 * Reflection collects values, textures and attributes through chained calls; uniforms() then works
 * out the block layout, and TestShaderModule copies the result when it is made, so later
 * declarations do not reach it. TestProgram gets its modules through ShaderCache and answers
 * queries from their tables.
 */
#pragma once

// Shader modules and programs without a compiler: each source's reflection
// is what the test declares for it, laid out as the GPU backend lays out a
// stage's uniform block (scalars 4 bytes, vec2 8-aligned, vec3, vec4, mat3
// and mat4 16-aligned with vec3 16 bytes wide; the block rounded up to its
// largest alignment).

#include "renderer/backend/Program.h"
#include "renderer/backend/ShaderCache.h"
#include "renderer/backend/ShaderModule.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kite::test {

// Each kind needs a case in shapeOf, which gives its width, alignment and conversion flags.
enum class UniformKind { FLOAT, VEC2, VEC3, VEC4, MAT3, MAT4, INT, IVEC3, BVEC3 };

// The uniforms and attributes of one shader source, in declaration order.
class Reflection {
public:
    Reflection& value(const std::string& name, UniformKind kind, int32_t count = 1)
    {
        // Kept as a list because the order decides the offsets. A name declared twice takes space
        // twice, and uniforms() reports the later one.
        _values.push_back({name, kind, count});
        return *this;
    }
    Reflection& texture(const std::string& name, int32_t binding)
    {
        backend::UniformInfo info;
        info.count = 1;
        // For a texture the location is its binding, not a byte offset into the block.
        info.location = binding;
        info.isArray = true;
        _textures[name] = info;
        return *this;
    }
    Reflection& attribute(const std::string& name, int32_t location)
    {
        _attributes[name] = backend::AttributeBindInfo{name, location, 0, 0};
        return *this;
    }

    // The uniform infos with their offsets and sizes.
    backend::UniformInfoMap uniforms() const
    {
        // Textures go in first, so a value of the same name replaces the texture.
        backend::UniformInfoMap infos = _textures;
        std::vector<std::pair<std::string, backend::UniformInfo>> laidOut;
        uint32_t offset = 0;
        uint32_t blockAlignment = 4;
        for (const Declared& declared : _values) {
            Shape shape = shapeOf(declared.kind);
            // Rounds up to the alignment. For FLOAT, VEC3, FLOAT the first sits at 0 and ends at
            // 4, VEC3 moves to (4 + 15) / 16 * 16 = 16, and the last lands at 32.
            offset = (offset + shape.alignment - 1) / shape.alignment * shape.alignment;
            blockAlignment = std::max(blockAlignment, shape.alignment);
            backend::UniformInfo info;
            info.count = declared.count;
            info.location = static_cast<int32_t>(offset);
            info.type = shape.type;
            info.isArray = true;
            info.isMatrix = shape.matrix;
            info.needConvert = shape.needConvert;
            laidOut.emplace_back(declared.name, info);
            offset += shape.width * static_cast<uint32_t>(declared.count);
        }
        // In the same example the values end at 36 and the largest alignment is 16, so the block
        // ends at 48.
        uint32_t end = (offset + blockAlignment - 1) / blockAlignment * blockAlignment;
        for (std::size_t i = 0; i < laidOut.size(); ++i) {
            // A size runs to the next value's start and so includes padding: 16 - 0, 32 - 16 and
            // 48 - 32 give 16 for each of the three, though a FLOAT is only 4 wide.
            uint32_t next = i + 1 < laidOut.size() ? static_cast<uint32_t>(laidOut[i + 1].second.location) : end;
            laidOut[i].second.size = next - static_cast<uint32_t>(laidOut[i].second.location);
            infos[laidOut[i].first] = laidOut[i].second;
        }
        return infos;
    }
    const backend::AttributeBindInfoMap& attributes() const { return _attributes; }

private:
    struct Declared {
        std::string name;
        UniformKind kind;
        int32_t count;
    };
    struct Shape {
        uint32_t width;     // in the block, also the array stride
        uint32_t alignment; // in the block
        uint32_t type;
        bool matrix;
        bool needConvert;
    };
    static Shape shapeOf(UniformKind kind)
    {
        switch (kind) {
        case UniformKind::FLOAT:
            return {4, 4, 0, false, false};
        case UniformKind::VEC2:
            return {8, 8, 0, false, false};
        case UniformKind::VEC3:
            return {16, 16, 0, false, true};
        case UniformKind::VEC4:
            return {16, 16, 0, false, false};
        case UniformKind::MAT3:
            return {48, 16, 0, true, true};
        case UniformKind::MAT4:
            return {64, 16, 0, true, false};
        case UniformKind::INT:
            return {4, 4, 1, false, false};
        case UniformKind::IVEC3:
            return {16, 16, 1, false, true};
        case UniformKind::BVEC3:
            // Takes 4 bytes, not the 16 of VEC3 and IVEC3, but is marked for conversion as they
            // are.
            return {4, 4, 2, false, true};
        }
        return {};
    }

    std::vector<Declared> _values;
    backend::UniformInfoMap _textures;
    backend::AttributeBindInfoMap _attributes;
};

class TestShaderModule : public backend::ShaderModule {
public:
    TestShaderModule(backend::ShaderStage stage, std::string source, const Reflection& reflection)
        : ShaderModule(stage), source(std::move(source)), uniforms(reflection.uniforms()),
          attributes(reflection.attributes())
    {
        // maxLocation ends one past the highest byte offset at which a sized uniform starts, not
        // past that uniform's end: starts at 0, 16 and 32 give 33. It stays -1 when there is none.
        for (const auto& [name, info] : uniforms) {
            if (info.size != 0) {
                maxLocation = std::max(maxLocation, info.location + 1);
            }
        }
    }

    const std::string source;
    const backend::UniformInfoMap uniforms;
    const backend::AttributeBindInfoMap attributes;
    int32_t maxLocation = -1;
};

// Takes its two modules from the shader cache, as a GPU program does.
class TestProgram : public backend::Program {
public:
    TestProgram(const std::string& vertexShader, const std::string& fragmentShader)
        : Program(vertexShader, fragmentShader),
          _vertex(static_cast<TestShaderModule*>(backend::ShaderCache::newVertexShaderModule(vertexShader))),
          _fragment(static_cast<TestShaderModule*>(backend::ShaderCache::newFragmentShaderModule(fragmentShader)))
    {
        // The program holds its own reference to each module, returned in the destructor, so the
        // modules last as long as it does. The casts above are unchecked: the modules have to be
        // ones a TestDevice made.
        _vertex->retain();
        _fragment->retain();
    }
    ~TestProgram() override
    {
        _vertex->release();
        _fragment->release();
    }

    const backend::UniformInfoMap& getVertexUniformInfos() const override { return _vertex->uniforms; }
    const backend::UniformInfoMap& getFragmentUniformInfos() const override { return _fragment->uniforms; }
    int32_t getMaxVertexLocation() const override { return _vertex->maxLocation; }
    int32_t getMaxFragmentLocation() const override { return _fragment->maxLocation; }
    // Attributes come from the vertex source alone; those declared for a fragment source are not
    // reported.
    backend::AttributeBindInfoMap getActiveAttributes() const override { return _vertex->attributes; }

    TestShaderModule* vertexModule() const { return _vertex; }
    TestShaderModule* fragmentModule() const { return _fragment; }

private:
    TestShaderModule* _vertex;
    TestShaderModule* _fragment;
};

} // namespace kite::test
