/*
 * Builds a mesh that cuts a texture into tiles with four vertices of their own, so that moving one
 * tile leaves its neighbours in place. calculateVertexPoints fills the vertices, texture
 * coordinates and indices from the grid's size, step and rectangle, and must run before tiles are
 * read or written. setTile then changes only the copy in _vertices, which blit or
 * updateVertexBuffer passes to uploadMesh. _originalVertices holds the base positions for
 * getBaseTile until reuse replaces them with the current ones.
 */
#include "2d/Grid.h"

#include "renderer/Texture2D.h"

#include <algorithm>

namespace kite {

TiledGrid3D* TiledGrid3D::create(const Size& gridSize)
{
    return createGrid<TiledGrid3D>(gridSize);
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, const Rect& rect)
{
    return createGrid<TiledGrid3D>(gridSize, rect);
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return createGrid<TiledGrid3D>(gridSize, texture, flipped);
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect)
{
    return createGrid<TiledGrid3D>(gridSize, texture, flipped, rect);
}

// Tiles are stored column by column, four vertices each. In a grid 3 tiles high, position (1, 2)
// is tile 3 * 1 + 2 = 5, so its corners start at vertex 20. The loops in calculateVertexPoints
// must number the tiles the same way.
std::size_t TiledGrid3D::tileIndex(const Vec2& pos) const
{
    return static_cast<std::size_t>(_gridSize.height * pos.x + pos.y) * 4;
}

Quad3 TiledGrid3D::getTile(const Vec2& pos) const
{
    // A position that fails the check gives a default Quad3 and never reaches the array.
    if (!checkPosition("TiledGrid3D::getTile", pos, _gridSize.width, _gridSize.height)) {
        return Quad3();
    }
    const Vec3* corner = &_vertices[tileIndex(pos)];
    return Quad3{corner[0], corner[1], corner[2], corner[3]};
}

Quad3 TiledGrid3D::getBaseTile(const Vec2& pos) const
{
    if (!checkPosition("TiledGrid3D::getBaseTile", pos, _gridSize.width, _gridSize.height)) {
        return Quad3();
    }
    const Vec3* corner = &_originalVertices[tileIndex(pos)];
    return Quad3{corner[0], corner[1], corner[2], corner[3]};
}

void TiledGrid3D::setTile(const Vec2& pos, const Quad3& quad)
{
    if (checkPosition("TiledGrid3D::setTile", pos, _gridSize.width, _gridSize.height)) {
        // The order bl, br, tl, tr must match the corners array in calculateVertexPoints, because
        // the indices refer to corners by place.
        Vec3* corner = &_vertices[tileIndex(pos)];
        corner[0] = quad.bl;
        corner[1] = quad.br;
        corner[2] = quad.tl;
        corner[3] = quad.tr;
    }
}

void TiledGrid3D::blit()
{
    uploadMesh(_vertices, _indices);
    queueDraw();
}

void TiledGrid3D::reuse()
{
    if (_reuseGrid > 0) {
        // The moved positions become the new base, and one use is taken from the count.
        _originalVertices = _vertices;
        --_reuseGrid;
    }
}

void TiledGrid3D::updateVertexBuffer()
{
    uploadMesh(_vertices, _indices);
}

void TiledGrid3D::calculateVertexPoints()
{
    const float width = static_cast<float>(_texture->getPixelsWide());
    const float height = static_cast<float>(_texture->getPixelsHigh());
    const float imageHeight = _texture->getContentSizeInPixels().height;
    const auto columns = static_cast<std::size_t>(_gridSize.width);
    const auto rows = static_cast<std::size_t>(_gridSize.height);
    const std::size_t tiles = columns * rows;

    _vertices.assign(tiles * 4, Vec3());
    _texCoordinates.assign(tiles * 8, 0.0f);
    _indices.assign(tiles * 6, 0);
    std::size_t tile = 0;
    for (std::size_t x = 0; x < columns; ++x) {
        for (std::size_t y = 0; y < rows; ++y, ++tile) {
            const float x1 = static_cast<float>(x) * _step.x + _gridRect.origin.x;
            const float x2 = x1 + _step.x;
            const float y1 = static_cast<float>(y) * _step.y + _gridRect.origin.y;
            const float y2 = y1 + _step.y;
            const Vec3 corners[4] = {Vec3(x1, y1, 0), Vec3(x2, y1, 0), Vec3(x1, y2, 0), Vec3(x2, y2, 0)};
            for (std::size_t i = 0; i < 4; ++i) {
                _vertices[tile * 4 + i] = corners[i];
                _texCoordinates[(tile * 4 + i) * 2] = corners[i].x / width;
                _texCoordinates[(tile * 4 + i) * 2 + 1] = textureV(corners[i].y, imageHeight, height);
            }
            const auto first = static_cast<uint16_t>(tile * 4);
            // Corners 0-1-2 and 1-2-3 form two triangles that share the diagonal from bottom right
            // to top left.
            const uint16_t quad[6] = {first,
                                      static_cast<uint16_t>(first + 1),
                                      static_cast<uint16_t>(first + 2),
                                      static_cast<uint16_t>(first + 1),
                                      static_cast<uint16_t>(first + 2),
                                      static_cast<uint16_t>(first + 3)};
            std::copy(quad, quad + 6, &_indices[tile * 6]);
        }
    }
    createMeshBuffers(_vertices, _texCoordinates, _indices);
    _originalVertices = _vertices;
}

} // namespace kite
