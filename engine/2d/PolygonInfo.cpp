/*
 * Manages a triangle mesh whose arrays are either its own or borrowed, with isVertsOwner telling
 * which. Assignment allocates and owns copies, while the quad and triangle setters only store
 * pointers. Each of these first calls releaseVertsAndIndices, which frees arrays only while the
 * flag is set, so the flag may change only after that call.
 */
#include "2d/PolygonInfo.h"

#include "renderer/Vertex.h"

#include <algorithm>

namespace kite {

namespace {

// Six indices per quad, two triangles each: 4q, 4q+1, 4q+2 and 4q+3, 4q+2, 4q+1.
struct QuadIndices {
    // The second quad (q = 1), for example, gets 4, 5, 6, 7, 6, 5.
    constexpr QuadIndices()
    {
        for (int q = 0; q < PolygonInfo::kMaxQuads; ++q) {
            const auto first = static_cast<unsigned short>(4 * q);
            const unsigned short group[6] = {first,
                                             static_cast<unsigned short>(first + 1),
                                             static_cast<unsigned short>(first + 2),
                                             static_cast<unsigned short>(first + 3),
                                             static_cast<unsigned short>(first + 2),
                                             static_cast<unsigned short>(first + 1)};
            for (int i = 0; i < 6; ++i) {
                indices[6 * q + i] = group[i];
            }
        }
    }
    unsigned short indices[6 * PolygonInfo::kMaxQuads] = {};
};

const QuadIndices kQuadIndices;

} // namespace

// The assignment releases the current arrays, so this relies on a new Triangles starting with null
// pointers.
PolygonInfo::PolygonInfo(const PolygonInfo& other)
{
    *this = other;
}

PolygonInfo& PolygonInfo::operator=(const PolygonInfo& other)
{
    if (this == &other) {
        return *this;
    }
    // Copied before anything is freed: the source may share our arrays.
    const TrianglesCommand::Triangles& source = other.triangles;
    TrianglesCommand::Triangles copy;
    copy.vertCount = source.vertCount;
    copy.indexCount = source.indexCount;
    // The parentheses zero the elements, so a source that has counts but no arrays, as after a
    // release, gives a zeroed mesh of the same size.
    copy.verts = new V3F_C4B_T2F[source.vertCount]();
    copy.indices = new unsigned short[source.indexCount]();
    if (source.verts) {
        std::copy_n(source.verts, source.vertCount, copy.verts);
    }
    if (source.indices) {
        std::copy_n(source.indices, source.indexCount, copy.indices);
    }
    releaseVertsAndIndices();
    triangles = copy;
    isVertsOwner = true;
    rect = other.rect;
    filename = other.filename;
    return *this;
}

PolygonInfo::~PolygonInfo()
{
    releaseVertsAndIndices();
}

void PolygonInfo::setQuad(V3F_C4B_T2F_Quad* quad)
{
    setQuads(quad, 1);
}

// count must not exceed kMaxQuads, where the index table ends: 9 quads use 36 vertices and all 54
// indices. Later changes to the quads show in this mesh, as the vertices are not copied.
void PolygonInfo::setQuads(V3F_C4B_T2F_Quad* quads, int count)
{
    releaseVertsAndIndices();
    isVertsOwner = false;
    // The vertices are read as one run of 4 * count starting at tl, so the quad type has to be
    // four vertices in a row with tl first.
    triangles.verts = &quads->tl;
    // Only read: every quad-based record shares the one table.
    triangles.indices = const_cast<unsigned short*>(kQuadIndices.indices);
    triangles.vertCount = static_cast<uint32_t>(4 * count);
    triangles.indexCount = static_cast<uint32_t>(6 * count);
}

void PolygonInfo::setTriangles(const TrianglesCommand::Triangles& other)
{
    releaseVertsAndIndices();
    isVertsOwner = false;
    triangles = other;
}

void PolygonInfo::releaseVertsAndIndices()
{
    if (isVertsOwner) {
        delete[] triangles.verts;
        delete[] triangles.indices;
        triangles.verts = nullptr;
        triangles.indices = nullptr;
    }
}

float PolygonInfo::getArea() const
{
    float area = 0.0f;
    // Written as i + 2 < indexCount because the count is unsigned: subtracting from 0 would wrap.
    // One or two leftover indices are ignored.
    for (uint32_t i = 0; i + 2 < triangles.indexCount; i += 3) {
        const Vec3& a = triangles.verts[triangles.indices[i]].vertices;
        const Vec3& b = triangles.verts[triangles.indices[i + 1]].vertices;
        const Vec3& c = triangles.verts[triangles.indices[i + 2]].vertices;
        // Half the cross product of two edges. The triangle (0,0), (1,0), (0,1) gives 0.5, and the
        // same corners in reverse order -0.5.
        area += ((a.y - b.y) * c.x + (b.y - c.y) * a.x + (c.y - a.y) * b.x) / 2;
    }
    return area;
}

} // namespace kite
