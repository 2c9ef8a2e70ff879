/*
 * Records texture copies and mipmap generation as closures and replays them in recording order
 * when the command buffer commits. The closures capture raw texture pointers, so recording also
 * takes a reference on each texture, which the encoder drops when it is destroyed.
 */
#include "metal/BlitCommandEncoder.h"

#include "metal/GL.h"

namespace mtl {

BlitCommandEncoder::~BlitCommandEncoder()
{
    for (Texture* texture : _held) {
        texture->release();
    }
}

// A texture used by several calls is held once per call, and the destructor releases it as many
// times.
void BlitCommandEncoder::hold(Texture* texture)
{
    texture->retain();
    _held.push_back(texture);
}

void BlitCommandEncoder::copyFromTexture(Texture* source, uint32_t sourceSlice, uint32_t sourceLevel,
                                         Origin sourceOrigin, Size sourceSize, Texture* destination,
                                         uint32_t destinationSlice, uint32_t destinationLevel, Origin destinationOrigin)
{
    // Checked before hold(), since record() would drop the call after endEncoding but the textures
    // would stay retained.
    if (!source || !destination || isEnded()) {
        return;
    }
    hold(source);
    hold(destination);
    // Captures by value, as the arguments are gone by commit. Face 3 with origin z 0 becomes z 3.
    record(_calls, Call([=] {
               // Cube faces are the z coordinate of a cube map's images.
               glCopyImageSubData(source->glName(), source->glTarget(), static_cast<GLint>(sourceLevel),
                                  static_cast<GLint>(sourceOrigin.x), static_cast<GLint>(sourceOrigin.y),
                                  static_cast<GLint>(sourceOrigin.z + sourceSlice), destination->glName(),
                                  destination->glTarget(), static_cast<GLint>(destinationLevel),
                                  static_cast<GLint>(destinationOrigin.x), static_cast<GLint>(destinationOrigin.y),
                                  static_cast<GLint>(destinationOrigin.z + destinationSlice),
                                  static_cast<GLsizei>(sourceSize.width), static_cast<GLsizei>(sourceSize.height),
                                  static_cast<GLsizei>(sourceSize.depth));
           }));
}

void BlitCommandEncoder::generateMipmapsForTexture(Texture* texture)
{
    if (!texture || isEnded()) {
        return;
    }
    hold(texture);
    record(_calls, Call([texture] { glGenerateTextureMipmap(texture->glName()); }));
}

void BlitCommandEncoder::synchronizeResource(Texture* /*texture*/) {}

// The list is not emptied, so a second run would repeat the copies; commit's status check prevents
// that.
void BlitCommandEncoder::execute()
{
    for (const Call& call : _calls) {
        call();
    }
}

} // namespace mtl
