#pragma once

#include "base/Ref.h"
#include "renderer/Vertex.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace kite {

class Texture2D;

// Quads that all use one texture, with the index array that draws each as
// two triangles (vertices 0, 1, 2 and 3, 2, 1), for an owner that submits
// them in one draw. The atlas does not draw: its owner reads the quads, the
// indices and the dirty flag, and clears the flag after uploading.
//
// Callers keep indices and amounts within the capacity; 16-bit indices
// limit a drawable atlas to 16384 quads.
class TextureAtlas : public Ref {
public:
    // Null (or false) when the texture cannot be loaded or memory is short.
    static TextureAtlas* create(const std::string& file, ssize_t capacity);
    static TextureAtlas* create(Texture2D* texture, ssize_t capacity);

    TextureAtlas() = default;
    ~TextureAtlas() override;

    bool initWithFile(const std::string& file, ssize_t capacity);
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    // Marks the atlas dirty: the caller may write the quads.
    V3F_C4B_T2F_Quad* getQuads();
    // Replaces the array pointer only.
    void setQuads(V3F_C4B_T2F_Quad* quads) { _quads = quads; }
    const uint16_t* getIndices() const { return _indices; }
    bool isDirty() const { return _dirty; }
    void setDirty(bool dirty) { _dirty = dirty; }

    // Each marks the atlas dirty. A quad may come from the atlas itself.
    void updateQuad(const V3F_C4B_T2F_Quad& quad, ssize_t index);
    void insertQuad(const V3F_C4B_T2F_Quad& quad, ssize_t index);
    void insertQuads(const V3F_C4B_T2F_Quad* quads, ssize_t index, ssize_t amount);
    void moveQuad(ssize_t from, ssize_t to);
    // Moves amount quads from slot from to slot to, shifting those between.
    void moveQuadBlock(ssize_t from, ssize_t amount, ssize_t to);
    void removeQuad(ssize_t index);
    void removeQuads(ssize_t index, ssize_t amount);

    // Neither changes the total or the dirty flag.
    void shiftQuadsFrom(ssize_t from, ssize_t to);
    void clearQuads(ssize_t index, ssize_t amount);
    void removeAllQuads() { _totalQuads = 0; }
    void addToTotalQuads(ssize_t amount) { _totalQuads += amount; }

    // Keeps the quads that fit; false, with everything freed, when memory is
    // short.
    bool resizeCapacity(ssize_t capacity);

    std::string getDescription() const;

private:
    void fillIndices();
    void freeArrays();

    uint16_t* _indices = nullptr;
    bool _dirty = false;
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad* _quads = nullptr;
};

} // namespace kite
