#pragma once

#include "base/Ref.h"
#include "renderer/backend/Types.h"

#include <cstdint>
#include <string>
#include <utility>

namespace kite::backend {

// A vertex and a fragment shader compiled together, made by the device for
// the program cache; it answers for the uniforms and attributes of both.
class Program : public Ref {
public:
    const std::string& getVertexShader() const { return _vertexShader; }
    const std::string& getFragmentShader() const { return _fragmentShader; }

    virtual const UniformInfoMap& getVertexUniformInfos() const = 0;
    virtual const UniformInfoMap& getFragmentUniformInfos() const = 0;
    // The uniform (value or texture) of that name, from the two stages'
    // reflections: a name in one stage gives that stage and its location;
    // in both, VERTEX_AND_FRAGMENT with each stage's location; in neither,
    // location -1.
    virtual UniformLocation getUniformLocation(const std::string& name) const;
    // One more than the stage's largest uniform location; -1 without value
    // uniforms.
    virtual int32_t getMaxVertexLocation() const = 0;
    virtual int32_t getMaxFragmentLocation() const = 0;
    virtual AttributeBindInfoMap getActiveAttributes() const = 0;

protected:
    Program(std::string vertexShader, std::string fragmentShader)
        : _vertexShader(std::move(vertexShader)), _fragmentShader(std::move(fragmentShader))
    {}
    ~Program() override = default;

private:
    std::string _vertexShader;
    std::string _fragmentShader;
};

} // namespace kite::backend
