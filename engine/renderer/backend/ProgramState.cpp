/*
 * Holds per-drawable uniform bytes and texture bindings for a program taken from the shared cache.
 * The constructor sizes a byte table for each stage from the program's reflection; setters then
 * split a UniformLocation into its stage locations and write to each stage's table or texture map.
 * Texture references are counted by TextureBinding, so copying or dropping a map keeps the counts
 * right. Automatic uniforms go through a process-wide list of resolvers, which add and remove
 * themselves.
 */
#include "renderer/backend/ProgramState.h"

#include "base/RefHolding.h"
#include "renderer/backend/Program.h"
#include "renderer/backend/ProgramCache.h"
#include "renderer/backend/Texture.h"
#include "renderer/backend/UniformWidening.h"

#include <algorithm>
#include <new>

namespace kite::backend {

namespace {

std::vector<ProgramState::AutoBindingResolver*>& resolvers()
{
    // Built on first use, so a resolver with static storage in another file can register during
    // start-up. The list is then complete before that resolver is, and so is destroyed after it.
    static std::vector<ProgramState::AutoBindingResolver*> list;
    return list;
}

void retainEach(const std::vector<TextureBackend*>& textures)
{
    for (TextureBackend* texture : textures) {
        if (texture) {
            texture->retain();
        }
    }
}

void releaseEach(const std::vector<TextureBackend*>& textures)
{
    for (TextureBackend* texture : textures) {
        if (texture) {
            texture->release();
        }
    }
}

// One entry per location up to the stage's maximum, real uniforms in place
// with room for their bytes; textures (size 0) keep default entries.
std::vector<ProgramState::UniformEntry> makeTable(int32_t maxLocation, const UniformInfoMap& infos)
{
    std::vector<ProgramState::UniformEntry> table;
    // A stage without value uniforms reports -1, which the cast below would turn into a huge size.
    if (maxLocation <= 0) {
        return table;
    }
    // Locations are byte offsets, so the table is sparse: uniforms at 0 and 64 give a maximum of
    // 65 and a table of 65 entries, 63 of them default ones in between.
    table.resize(static_cast<std::size_t>(maxLocation));
    for (const auto& [name, info] : infos) {
        if (info.size != 0 && info.location >= 0 && info.location < maxLocation) {
            table[static_cast<std::size_t>(info.location)] = {info, std::vector<uint8_t>(info.size, 0)};
        }
    }
    return table;
}

// The stages that own a table. VERTEX_AND_FRAGMENT is left out because locationIn resolves it to
// each of these in turn.
constexpr ShaderStage tableStages[] = {ShaderStage::VERTEX, ShaderStage::FRAGMENT};

} // namespace

ProgramState::TextureBinding::TextureBinding(std::vector<int> slots_, std::vector<TextureBackend*> textures_)
    : slots(std::move(slots_)), textures(std::move(textures_))
{
    retainEach(textures);
}

ProgramState::TextureBinding::TextureBinding(const TextureBinding& other) : slots(other.slots), textures(other.textures)
{
    retainEach(textures);
}

ProgramState::TextureBinding::TextureBinding(TextureBinding&& other) noexcept
    : slots(std::move(other.slots)), textures(std::move(other.textures))
{
    // The references now belong to this binding. Any pointer left in other would be released a
    // second time by its destructor.
    other.textures.clear();
}

ProgramState::TextureBinding& ProgramState::TextureBinding::operator=(const TextureBinding& other)
{
    // Retaining the new textures before releasing the old keeps a texture
    // that is in both alive, and makes self-assignment safe.
    retainEach(other.textures);
    releaseEach(textures);
    slots = other.slots;
    textures = other.textures;
    return *this;
}

ProgramState::TextureBinding& ProgramState::TextureBinding::operator=(TextureBinding&& other) noexcept
{
    // Without this check a self-move would shift the textures into previous and release them,
    // leaving the binding empty.
    if (this != &other) {
        std::vector<TextureBackend*> previous = std::move(textures);
        slots = std::move(other.slots);
        textures = std::move(other.textures);
        other.textures.clear();
        // Released last, when both members already hold their new values, since a release may
        // destroy a texture.
        releaseEach(previous);
    }
    return *this;
}

ProgramState::TextureBinding::~TextureBinding()
{
    releaseEach(textures);
}

ProgramState::AutoBindingResolver::AutoBindingResolver()
{
    resolvers().push_back(this);
}

ProgramState::AutoBindingResolver::~AutoBindingResolver()
{
    auto& list = resolvers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

ProgramState::ProgramState(const std::string& vertexShader, const std::string& fragmentShader)
{
    // newProgram is static and needs no instance; this call is for its side effect of registering
    // the built-in programs, and it gives destroyInstance an object whose destructor empties the
    // cache.
    ProgramCache::getInstance();
    // The state takes its own reference, because the cache adds none for the caller and may drop
    // its own while this state still draws.
    assignRetained(_program, ProgramCache::newProgram(vertexShader, fragmentShader));
    if (_program) {
        _vertexUniforms = makeTable(_program->getMaxVertexLocation(), _program->getVertexUniformInfos());
        _fragmentUniforms = makeTable(_program->getMaxFragmentLocation(), _program->getFragmentUniformInfos());
    }
}

ProgramState::~ProgramState()
{
    releaseAndClear(_program);
}

ProgramState* ProgramState::clone() const
{
    auto* copy = new (std::nothrow) ProgramState;
    if (!copy) {
        return nullptr;
    }
    // The private default constructor leaves the copy without a program, so the pointer is shared
    // here with a reference of its own and no cache lookup is needed.
    assignRetained(copy->_program, _program);
    copy->_vertexUniforms = _vertexUniforms;
    copy->_fragmentUniforms = _fragmentUniforms;
    // Copying the map copies each TextureBinding, which retains its textures for the new state.
    copy->_vertexTextures = _vertexTextures;
    copy->_fragmentTextures = _fragmentTextures;
    return copy;
}

UniformLocation ProgramState::getUniformLocation(const std::string& name) const
{
    return _program ? _program->getUniformLocation(name) : UniformLocation{};
}

void ProgramState::setUniform(const UniformLocation& uniform, const void* data, std::size_t size)
{
    for (ShaderStage stage : tableStages) {
        auto& table = stage == ShaderStage::VERTEX ? _vertexUniforms : _fragmentUniforms;
        int32_t location = uniform.locationIn(stage);
        // Tables cover value uniforms only, so a texture's binding index past the end is skipped
        // here, as is any location when there is no program.
        if (location < 0 || static_cast<std::size_t>(location) >= table.size()) {
            continue;
        }
        UniformEntry& entry = table[static_cast<std::size_t>(location)];
        if (entry.uniformInfo.needConvert) {
            entry.data = widenThreeComponentData(entry.uniformInfo, data, size);
        } else {
            // Built apart before it replaces the entry, so the bytes may come
            // from the entry itself.
            const auto* bytes = static_cast<const uint8_t*>(data);
            // The copy is cut to the uniform's size: 64 bytes offered to a 16-byte uniform store
            // 16, while 8 bytes leave the entry 8 long. A default entry between real uniforms has
            // size 0 and stays empty.
            entry.data = std::vector<uint8_t>(bytes, bytes + std::min<std::size_t>(size, entry.uniformInfo.size));
        }
    }
}

void ProgramState::setUniformCallback(const UniformLocation& uniform, UniformCallback callback)
{
    // The key compares location and stage but not vertexLocation, so two locations differing only
    // in that share one callback.
    _callbackUniforms[uniform] = std::move(callback);
}

void ProgramState::setTexture(const UniformLocation& uniform, int slot, TextureBackend* texture)
{
    setTextures(uniform, {slot}, {texture});
}

void ProgramState::setTextures(const UniformLocation& uniform, const std::vector<int>& slots,
                               const std::vector<TextureBackend*>& textures)
{
    for (ShaderStage stage : tableStages) {
        int32_t location = uniform.locationIn(stage);
        if (location < 0) {
            continue;
        }
        TextureMap& map = stage == ShaderStage::VERTEX ? _vertexTextures : _fragmentTextures;
        // The temporary retains the new textures before the move assignment releases the old ones,
        // so binding the same texture again cannot destroy it. A uniform in both stages gets two
        // bindings, each with its own references.
        map[location] = TextureBinding(slots, textures);
    }
}

void ProgramState::setAutoBinding(const std::string& uniformName, const std::string& sourceName)
{
    _autoBindings.emplace(uniformName, sourceName);
    offerAutoBinding(uniformName, sourceName);
}

void ProgramState::offerAutoBinding(const std::string& uniformName, const std::string& sourceName)
{
    // The loop walks the live list, so tryResolve must not create or destroy a resolver: either
    // would change the vector during the iteration.
    for (AutoBindingResolver* resolver : resolvers()) {
        if (resolver->tryResolve(this, uniformName, sourceName)) {
            return;
        }
    }
}

} // namespace kite::backend
