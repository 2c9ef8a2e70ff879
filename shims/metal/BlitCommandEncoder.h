#pragma once

#include "metal/CommandEncoder.h"
#include "metal/Texture.h"

#include <cstdint>

namespace mtl {

struct Origin {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
};

struct Size {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
};

// Copies and mipmap generation, in order, at commit. Textures are retained
// until the command buffer is gone.
class BlitCommandEncoder : public CommandEncoder {
public:
    BlitCommandEncoder() = default;
    ~BlitCommandEncoder() override;

    void copyFromTexture(Texture* source, uint32_t sourceSlice, uint32_t sourceLevel, Origin sourceOrigin,
                         Size sourceSize, Texture* destination, uint32_t destinationSlice, uint32_t destinationLevel,
                         Origin destinationOrigin);
    void generateMipmapsForTexture(Texture* texture);
    // Managed textures read back by getBytes are always in step here.
    void synchronizeResource(Texture* texture);

    void execute() override;

private:
    using Call = std::function<void()>;
    void hold(Texture* texture);

    std::vector<Call> _calls;
    std::vector<Texture*> _held;
};

} // namespace mtl
