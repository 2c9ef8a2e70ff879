#pragma once

#include "2d/GridBase.h"

namespace kite {

// The four corners of one tile: bottom-left, bottom-right, top-left,
// top-right.
struct Quad3 {
    Vec3 bl;
    Vec3 br;
    Vec3 tl;
    Vec3 tr;
};

// A mesh of shared vertices, one per grid point; point (x, y) is vertex
// x · (height + 1) + y.
class Grid3D : public GridBase {
public:
    static Grid3D* create(const Size& gridSize);
    static Grid3D* create(const Size& gridSize, const Rect& rect);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    // A position outside the grid reads as zero and is not written; the
    // refusal is logged.
    Vec3 getVertex(const Vec2& pos) const;
    Vec3 getBaseVertex(const Vec2& pos) const;
    void setVertex(const Vec2& pos, const Vec3& vertex);

    void beforeBlit() override;
    void afterBlit() override;
    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;
    void updateVertexBuffer();

    void setNeedDepthTestForBlit(bool need) { _needDepthTestForBlit = need; }
    bool getNeedDepthTestForBlit() const { return _needDepthTestForBlit; }

    const std::vector<Vec3>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }
    const std::vector<float>& getTexCoordinates() const { return _texCoordinates; }

private:
    std::size_t vertexIndex(const Vec2& pos) const;

    std::vector<float> _texCoordinates;
    std::vector<Vec3> _vertices;
    std::vector<Vec3> _originalVertices;
    std::vector<uint16_t> _indices;
    bool _needDepthTestForBlit = false;
    bool _oldDepthTestValue = false;
    bool _oldDepthWriteValue = false;
};

// A mesh of independent tiles, four vertices each, so tiles can part;
// tile (x, y) is tile x · height + y.
class TiledGrid3D : public GridBase {
public:
    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, const Rect& rect);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    // A position outside the grid reads as an all-zero quad and is not
    // written; the refusal is logged.
    Quad3 getTile(const Vec2& pos) const;
    Quad3 getBaseTile(const Vec2& pos) const;
    void setTile(const Vec2& pos, const Quad3& quad);

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;
    void updateVertexBuffer();

    const std::vector<Vec3>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }
    const std::vector<float>& getTexCoordinates() const { return _texCoordinates; }

private:
    std::size_t tileIndex(const Vec2& pos) const;

    std::vector<float> _texCoordinates;
    std::vector<Vec3> _vertices;
    std::vector<Vec3> _originalVertices;
    std::vector<uint16_t> _indices;
};

} // namespace kite
