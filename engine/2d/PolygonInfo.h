#pragma once

#include "base/Rect.h"
#include "renderer/TrianglesCommand.h"

#include <string>

namespace kite {

struct V3F_C4B_T2F_Quad;

// A textured triangle mesh that a sprite or sprite frame draws: the
// triangles, whether their arrays belong to this record, the rectangle of
// the image they cover and the image's file name. Copies are deep and own
// their arrays; records pointed at quads or at triangles owned elsewhere
// must not outlive those.
class PolygonInfo {
public:
    // The most quads setQuads takes.
    static constexpr int kMaxQuads = 9;

    PolygonInfo() = default;
    PolygonInfo(const PolygonInfo& other);
    PolygonInfo& operator=(const PolygonInfo& other);
    ~PolygonInfo();

    // Point at the quads' vertices and a shared index table, not owned.
    void setQuad(V3F_C4B_T2F_Quad* quad);
    void setQuads(V3F_C4B_T2F_Quad* quads, int count);
    // Takes the arrays without owning them.
    void setTriangles(const TrianglesCommand::Triangles& other);
    // Frees owned arrays; the counts stay.
    void releaseVertsAndIndices();

    unsigned int getVertCount() const { return triangles.vertCount; }
    unsigned int getTrianglesCount() const { return triangles.indexCount / 3; }
    // Signed: counter-clockwise triangles count positive.
    float getArea() const;

    const Rect& getRect() const { return rect; }
    void setRect(const Rect& value) { rect = value; }
    const std::string& getFilename() const { return filename; }
    void setFilename(const std::string& value) { filename = value; }

    TrianglesCommand::Triangles triangles;
    bool isVertsOwner = true;
    Rect rect;
    std::string filename;
};

} // namespace kite
