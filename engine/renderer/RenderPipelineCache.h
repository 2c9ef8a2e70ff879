#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace kite {

namespace backend {
class RenderPipeline;
struct BlendDescriptor;
struct RenderPipelineDescriptor;
} // namespace backend

// The render pipelines the renderer made, one per distinct pipeline key:
// the program, the vertex layout's attributes, the attachment formats and
// the blending. The table is hashed with XXH32 of the key and compares the
// whole key on a hit, so two descriptors whose hashes collide still get
// pipelines of their own. Entries are kept for the whole run.
class RenderPipelineCache {
public:
    static constexpr std::size_t KEY_SIZE = 184;
    static constexpr std::size_t MAX_ATTRIBUTES = 32;
    using Key = std::array<uint8_t, KEY_SIZE>;

    RenderPipelineCache();
    ~RenderPipelineCache();
    RenderPipelineCache(const RenderPipelineCache&) = delete;
    RenderPipelineCache& operator=(const RenderPipelineCache&) = delete;

    // The key of the descriptor with that blending; false when its vertex
    // layout has more attributes than the key holds.
    static bool makeKey(const backend::RenderPipelineDescriptor& descriptor, const backend::BlendDescriptor& blend,
                        Key& key);
    static uint32_t hashKey(const Key& key);

    // The cached pipeline of the key, else a new one of the device, kept;
    // null when the layout does not fit a key or the device makes none.
    backend::RenderPipeline* findOrCreate(const backend::RenderPipelineDescriptor& descriptor,
                                          const backend::BlendDescriptor& blend);

    std::size_t size() const { return _pipelines.size(); }

private:
    struct KeyHash {
        std::size_t operator()(const Key& key) const { return hashKey(key); }
    };

    std::unordered_map<Key, backend::RenderPipeline*, KeyHash> _pipelines;
};

} // namespace kite
