/*
 * Builds and draws a mesh whose neighbouring cells share corner vertices, so moving one vertex
 * bends each cell that meets there. calculateVertexPoints lays the mesh out flat and keeps a copy
 * in _originalVertices; after that setVertex changes _vertices alone, so effects can compute from
 * the base positions. blit passes the current _vertices to uploadMesh before queueing the draw.
 * The accessors check a position against the grid size, not the array length, so
 * calculateVertexPoints has to run before them.
 */
#include "2d/Grid.h"

#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

#include <algorithm>

namespace kite {

Grid3D* Grid3D::create(const Size& gridSize)
{
    return createGrid<Grid3D>(gridSize);
}

Grid3D* Grid3D::create(const Size& gridSize, const Rect& rect)
{
    return createGrid<Grid3D>(gridSize, rect);
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return createGrid<Grid3D>(gridSize, texture, flipped);
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect)
{
    return createGrid<Grid3D>(gridSize, texture, flipped, rect);
}

std::size_t Grid3D::vertexIndex(const Vec2& pos) const
{
    // Points run up each column in turn, in the order calculateVertexPoints writes them. On a 4 by
    // 3 grid a column holds 4 points, so (2, 1) is vertex 4 * 2 + 1 = 9.
    return static_cast<std::size_t>((_gridSize.height + 1) * pos.x + pos.y);
}

Vec3 Grid3D::getVertex(const Vec2& pos) const
{
    // The limits are one more than the cell counts because n cells in a row have n + 1 points
    // along them.
    if (!checkPosition("Grid3D::getVertex", pos, _gridSize.width + 1, _gridSize.height + 1)) {
        return Vec3();
    }
    return _vertices[vertexIndex(pos)];
}

Vec3 Grid3D::getBaseVertex(const Vec2& pos) const
{
    if (!checkPosition("Grid3D::getBaseVertex", pos, _gridSize.width + 1, _gridSize.height + 1)) {
        return Vec3();
    }
    return _originalVertices[vertexIndex(pos)];
}

void Grid3D::setVertex(const Vec2& pos, const Vec3& vertex)
{
    if (checkPosition("Grid3D::setVertex", pos, _gridSize.width + 1, _gridSize.height + 1)) {
        _vertices[vertexIndex(pos)] = vertex;
    }
}

void Grid3D::beforeBlit()
{
    // The renderer's own settings are saved here for afterBlit to put back, so the flag must keep
    // its value between the two calls.
    if (_needDepthTestForBlit) {
        Renderer* renderer = Director::getInstance()->getRenderer();
        _oldDepthTestValue = renderer->getDepthTest();
        _oldDepthWriteValue = renderer->getDepthWrite();
        renderer->setDepthTest(true);
        renderer->setDepthWrite(true);
    }
}

void Grid3D::afterBlit()
{
    if (_needDepthTestForBlit) {
        Renderer* renderer = Director::getInstance()->getRenderer();
        renderer->setDepthTest(_oldDepthTestValue);
        renderer->setDepthWrite(_oldDepthWriteValue);
    }
}

void Grid3D::blit()
{
    uploadMesh(_vertices, _indices);
    _drawCommand.init(0, _blendFunc);
    queueDraw();
}

void Grid3D::reuse()
{
    if (_reuseGrid > 0) {
        // The current deformation becomes the new base, so the next effect starts from it; each
        // call uses up one unit of the count.
        _originalVertices = _vertices;
        --_reuseGrid;
    }
}

void Grid3D::updateVertexBuffer()
{
    uploadMesh(_vertices, _indices);
}

void Grid3D::calculateVertexPoints()
{
    const float width = static_cast<float>(_texture->getPixelsWide());
    const float height = static_cast<float>(_texture->getPixelsHigh());
    const float imageHeight = _texture->getContentSizeInPixels().height;
    const auto columns = static_cast<std::size_t>(_gridSize.width);
    const auto rows = static_cast<std::size_t>(_gridSize.height);
    const std::size_t points = (columns + 1) * (rows + 1);

    _vertices.assign(points, Vec3());
    _texCoordinates.assign(points * 2, 0.0f);
    _indices.assign(columns * rows * 6, 0);
    for (std::size_t x = 0; x < columns; ++x) {
        for (std::size_t y = 0; y < rows; ++y) {
            const float x1 = static_cast<float>(x) * _step.x + _gridRect.origin.x;
            const float x2 = x1 + _step.x;
            const float y1 = static_cast<float>(y) * _step.y + _gridRect.origin.y;
            const float y2 = y1 + _step.y;
            const auto a = static_cast<uint16_t>(x * (rows + 1) + y);
            const auto b = static_cast<uint16_t>((x + 1) * (rows + 1) + y);
            const auto c = static_cast<uint16_t>((x + 1) * (rows + 1) + y + 1);
            const auto d = static_cast<uint16_t>(x * (rows + 1) + y + 1);
            const uint16_t cell[6] = {a, b, d, b, c, d};
            // Cells are stored row by row although vertices go column by column. With 2 columns
            // and 3 rows, cell (1, 2) starts at (2 * 2 + 1) * 6 = 30, the last six of 36 indices.
            std::copy(cell, cell + 6, &_indices[(columns * y + x) * 6]);

            const uint16_t corners[4] = {a, b, c, d};
            const Vec3 positions[4] = {Vec3(x1, y1, 0), Vec3(x2, y1, 0), Vec3(x2, y2, 0), Vec3(x1, y2, 0)};
            for (int i = 0; i < 4; ++i) {
                // An inner point is written once by each cell around it, with the same position up
                // to rounding.
                _vertices[corners[i]] = positions[i];
                _texCoordinates[corners[i] * 2] = positions[i].x / width;
                _texCoordinates[corners[i] * 2 + 1] = textureV(positions[i].y, imageHeight, height);
            }
        }
    }
    createMeshBuffers(_vertices, _texCoordinates, _indices);
    // Copied only after the loop has filled every point, as getBaseVertex reads from this array.
    _originalVertices = _vertices;
}

} // namespace kite
