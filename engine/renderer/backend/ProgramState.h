#pragma once

#include "base/Ref.h"
#include "renderer/backend/Types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kite::backend {

class Program;
class TextureBackend;

// The uniform values and textures one drawable draws with, over a program
// shared through the program cache. The command buffer reads the tables and
// maps when each draw is made; a value set once stays until overwritten.
class ProgramState : public Ref {
public:
    // One uniform of one stage's table, indexed by its location; entries
    // between real uniforms keep the default info (location -1).
    struct UniformEntry {
        UniformInfo uniformInfo;
        std::vector<uint8_t> data; // the bytes last set
    };

    // The textures bound at one location, each held by one reference.
    class TextureBinding {
    public:
        TextureBinding() = default;
        TextureBinding(std::vector<int> slots, std::vector<TextureBackend*> textures);
        TextureBinding(const TextureBinding& other);
        TextureBinding(TextureBinding&& other) noexcept;
        TextureBinding& operator=(const TextureBinding& other);
        TextureBinding& operator=(TextureBinding&& other) noexcept;
        ~TextureBinding();

        // The slots as given; the GPU backend binds the first texture at the
        // binding's location.
        std::vector<int> slots;
        std::vector<TextureBackend*> textures;
    };

    using UniformCallback = std::function<void(ProgramState*, const UniformLocation&)>;
    using UniformCallbackMap = std::unordered_map<UniformLocation, UniformCallback>;
    using TextureMap = std::unordered_map<int, TextureBinding>;

    // Handles automatic uniform values by name; registers itself for every
    // program state while it exists.
    class AutoBindingResolver {
    public:
        AutoBindingResolver();
        virtual ~AutoBindingResolver();
        AutoBindingResolver(const AutoBindingResolver&) = delete;
        AutoBindingResolver& operator=(const AutoBindingResolver&) = delete;
        // True when this resolver has handled the uniform.
        virtual bool tryResolve(ProgramState* programState, const std::string& uniformName,
                                const std::string& sourceName) = 0;
    };

    // Takes the program of the pair from the program cache (creating the
    // cache, with its built-in programs, on first use) and sizes one table
    // per stage by the program's maximum location. Without a GPU device
    // there is no program and the tables stay empty.
    ProgramState(const std::string& vertexShader, const std::string& fragmentShader);

    // A new state with one reference for the caller: the same program, the
    // uniform tables and textures copied; callbacks and auto-bindings are
    // not.
    ProgramState* clone() const;

    Program* getProgram() const { return _program; }
    UniformLocation getUniformLocation(const std::string& name) const;

    // Stores the value of the uniform in each stage it lives in, at most
    // the uniform's size. Three-component data is widened to the GPU's
    // four-component layout; a partial trailing element is left zero.
    // Location -1, or one outside the stage's table, does nothing.
    void setUniform(const UniformLocation& uniform, const void* data, std::size_t size);
    // Called with this state and the location before each draw packs the
    // uniforms; replaces an earlier callback of the location.
    void setUniformCallback(const UniformLocation& uniform, UniformCallback callback);
    // Binds texture at the uniform's location in each stage it lives in,
    // releasing what was bound there.
    void setTexture(const UniformLocation& uniform, int slot, TextureBackend* texture);
    void setTextures(const UniformLocation& uniform, const std::vector<int>& slots,
                     const std::vector<TextureBackend*>& textures);

    // Records the uniform's value source (an earlier record stays) and
    // offers the pair to the resolvers.
    void setAutoBinding(const std::string& uniformName, const std::string& sourceName);
    // Offers the pair to the resolvers, in registration order, until one
    // handles it.
    void offerAutoBinding(const std::string& uniformName, const std::string& sourceName);

    const std::vector<UniformEntry>& getVertexUniforms() const { return _vertexUniforms; }
    const std::vector<UniformEntry>& getFragmentUniforms() const { return _fragmentUniforms; }
    const UniformCallbackMap& getCallbackUniforms() const { return _callbackUniforms; }
    const TextureMap& getVertexTextures() const { return _vertexTextures; }
    const TextureMap& getFragmentTextures() const { return _fragmentTextures; }
    const std::unordered_map<std::string, std::string>& getAutoBindings() const { return _autoBindings; }

protected:
    ~ProgramState() override;

private:
    ProgramState() = default;

    Program* _program = nullptr;
    std::vector<UniformEntry> _vertexUniforms;
    std::vector<UniformEntry> _fragmentUniforms;
    UniformCallbackMap _callbackUniforms;
    TextureMap _vertexTextures;
    TextureMap _fragmentTextures;
    std::unordered_map<std::string, std::string> _autoBindings;
};

} // namespace kite::backend
