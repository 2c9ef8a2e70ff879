/*
 * Checks a record of triangles that either borrows its vertex and index arrays or owns copies of
 * them. The setters borrow from the caller, while copying and assigning make an owner. The tests
 * therefore look at isVertsOwner, compare array pointers and read values back after assignments
 * whose source and target share the same arrays.
 */
#include "2d/PolygonInfo.h"
#include "renderer/Vertex.h"

#include <gtest/gtest.h>

#include <vector>

namespace kite::test {

namespace {

// The unit square as two triangles over corners (0,0), (1,0), (1,1), (0,1).
struct UnitSquare {
    explicit UnitSquare(bool counterClockwise)
    {
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            verts[i].vertices = Vec3(corners[i][0], corners[i][1], 0);
        }
        // The second table swaps the last two corners of each triangle, which reverses the winding
        // and with it the sign of the area.
        indices = counterClockwise ? std::vector<unsigned short>{0, 1, 2, 0, 2, 3}
                                   : std::vector<unsigned short>{0, 2, 1, 0, 3, 2};
        // These pointers lead into this very object, so it has to outlive any record that borrows
        // them, and a plain copy of it would still point at the original.
        triangles.verts = verts;
        triangles.indices = indices.data();
        triangles.vertCount = 4;
        triangles.indexCount = 6;
    }
    V3F_C4B_T2F verts[4] = {};
    std::vector<unsigned short> indices;
    TrianglesCommand::Triangles triangles;
};

TEST(PolygonInfoTest, AreaIsSignedByWinding)
{
    PolygonInfo info;
    EXPECT_FLOAT_EQ(info.getArea(), 0);
    const UnitSquare ccw(true);
    info.setTriangles(ccw.triangles);
    EXPECT_FALSE(info.isVertsOwner);
    // Each triangle covers half the square, and the signed halves add up: 0.5 + 0.5 = 1, or -1
    // when clockwise.
    EXPECT_FLOAT_EQ(info.getArea(), 1);
    EXPECT_EQ(info.getTrianglesCount(), 2u);
    const UnitSquare cw(false);
    info.setTriangles(cw.triangles);
    EXPECT_FLOAT_EQ(info.getArea(), -1);
}

TEST(PolygonInfoTest, QuadsShareOneIndexTableAndCopiesOwnTheirArrays)
{
    V3F_C4B_T2F_Quad quads[2] = {};
    quads[1].tl.vertices.x = 5;
    PolygonInfo info;
    info.setQuads(quads, 2);
    EXPECT_EQ(info.getVertCount(), 8u);
    // Six indices per quad; the second six are the first six plus 4, the number of corners in a
    // quad.
    EXPECT_EQ(std::vector<unsigned short>(info.triangles.indices, info.triangles.indices + 12),
              (std::vector<unsigned short>{0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5}));
    info.setRect(Rect(1, 2, 3, 4));
    info.setFilename("sheet.png");

    PolygonInfo copy(info);
    EXPECT_TRUE(copy.isVertsOwner);
    EXPECT_EQ(copy.getVertCount(), 8u);
    EXPECT_NE(copy.triangles.verts, info.triangles.verts);
    // tl is the first corner of a quad, so that of the second quad is vertex 4 of the flat array.
    EXPECT_FLOAT_EQ(copy.triangles.verts[4].vertices.x, 5);
    EXPECT_EQ(copy.getRect(), Rect(1, 2, 3, 4));
    EXPECT_EQ(copy.getFilename(), "sheet.png");

    PolygonInfo single;
    single.setQuad(quads);
    PolygonInfo assigned;
    assigned = single;
    EXPECT_EQ(assigned.getVertCount(), 4u);
    EXPECT_EQ(assigned.triangles.indexCount, 6u);
    EXPECT_TRUE(assigned.isVertsOwner);
}

TEST(PolygonInfoTest, AssigningItselfOrItsOwnArraysKeepsThem)
{
    V3F_C4B_T2F_Quad quad{};
    quad.bl.vertices.y = 3;
    PolygonInfo source;
    source.setQuad(&quad);
    PolygonInfo info(source);
    // Self-assignment must not free the arrays it is about to read.
    info = *&info;
    EXPECT_FLOAT_EQ(info.triangles.verts[1].vertices.y, 3);

    // A record pointing at the owner's arrays, copied back into the owner.
    PolygonInfo view;
    view.setTriangles(info.triangles);
    // Here source and target are different objects, so comparing their addresses is not enough.
    // The shared arrays have to be copied before the owner lets go of them.
    info = view;
    EXPECT_TRUE(info.isVertsOwner);
    EXPECT_FLOAT_EQ(info.triangles.verts[1].vertices.y, 3);
    EXPECT_EQ(info.triangles.indices[5], 1);

    info.releaseVertsAndIndices();
    EXPECT_EQ(info.triangles.verts, nullptr);
    // Releasing clears the pointers but leaves the counts, so a count above 0 does not prove that
    // the arrays exist.
    EXPECT_EQ(info.getVertCount(), 4u);
}

} // namespace

} // namespace kite::test
