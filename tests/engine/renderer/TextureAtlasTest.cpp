/*
 * Tests the quad array and index array of TextureAtlas without drawing anything. Quads are marked
 * with letters, so the contents of an atlas can be written as a string: fill() loads one, an edit
 * changes the atlas, and names() reads the result back. Because reading the quads sets the dirty
 * flag, a test has to check that flag before it calls names(). Most of the tests need no texture
 * and pass a null one; the last test covers ownership of a texture.
 */
#include "TestDevice.h"

#include "../base/DirectorStage.h"

#include "base/AutoreleasePool.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kite::test {

namespace {

// A quad marked by a letter in its first vertex.
V3F_C4B_T2F_Quad quad(char name)
{
    // The value initialisation zeroes the other fields, and names() needs only this one coordinate
    // to recognise the quad.
    V3F_C4B_T2F_Quad marked{};
    marked.tl.vertices.x = static_cast<float>(name);
    return marked;
}

class TextureAtlasTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(atlas.initWithTexture(nullptr, 10)); }

    void fill(const std::string& names)
    {
        // Writing at index getTotalQuads() appends, since updateQuad raises the total when the
        // index lies past the end. The atlas holds 10 quads, so names must be no longer than that.
        atlas.removeAllQuads();
        for (char name : names) {
            atlas.updateQuad(quad(name), atlas.getTotalQuads());
        }
        // Filling marks the atlas dirty, so the flag is cleared to let a test see what its own
        // edit does to it.
        atlas.setDirty(false);
    }
    // Reading the quads marks the atlas dirty, as any getQuads does.
    std::string names()
    {
        std::string text;
        for (ssize_t i = 0; i < atlas.getTotalQuads(); ++i) {
            const float x = atlas.getQuads()[i].tl.vertices.x;
            // A zeroed quad has no letter and is shown as the digit 0, which keeps gaps visible in
            // the result.
            text += x == 0.0f ? '0' : static_cast<char>(x);
        }
        return text;
    }

    TextureAtlas atlas;
};

TEST_F(TextureAtlasTest, StartsWithTheIndexPatternAndZeroedQuads)
{
    TextureAtlas small;
    ASSERT_TRUE(small.initWithTexture(nullptr, 3));
    // Six indices a quad, each group 4 higher than the one before: quad 0 uses 0, 1, 2, 3, 2, 1
    // and quad 1 uses 4, 5, 6, 7, 6, 5.
    const std::vector<uint16_t> indices(small.getIndices(), small.getIndices() + 18);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9}));
    const auto* bytes = reinterpret_cast<const uint8_t*>(small.getQuads());
    // A quad is four vertices of 24 bytes: 12 for the position, 4 for the colour and 8 for the
    // texture coordinates.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3 * 96), std::vector<uint8_t>(3 * 96, 0));
    EXPECT_TRUE(small.isDirty());
    EXPECT_EQ(small.getTotalQuads(), 0);
    EXPECT_EQ(small.getDescription(), "<TextureAtlas | totalQuads = 0>");
}

struct EditCase {
    const char* start;
    // A plain function pointer, so the lambdas in the table cannot capture and must work through
    // the atlas they are given.
    void (*edit)(TextureAtlas&);
    const char* result;
};

TEST_F(TextureAtlasTest, EditsMoveQuadsAndMarkTheAtlasDirty)
{
    // The target index of a block move counts after the block is taken out. Moving 2 quads from 1
    // to 3 in ABCDEF first leaves ADEF, and BC then goes in at index 3, which gives ADEBCF.
    const EditCase cases[] = {
        {"", [](TextureAtlas& a) { a.updateQuad(quad('Z'), 5); }, "00000Z"},
        {"ABC", [](TextureAtlas& a) { a.insertQuad(quad('Z'), 0); }, "ZABC"},
        // From the atlas itself, out of the part that moves.
        {"ABC", [](TextureAtlas& a) { a.insertQuad(a.getQuads()[1], 0); }, "BABC"},
        {"ABC", [](TextureAtlas& a) { a.updateQuad(a.getQuads()[1], 1); }, "ABC"},
        {"AB", [](TextureAtlas& a) { a.insertQuads(a.getQuads(), 2, 2); }, "ABAB"},
        {"ABCD", [](TextureAtlas& a) { a.insertQuads(a.getQuads() + 1, 1, 3); }, "ABCDBCD"},
        {"ABC", [](TextureAtlas& a) { a.removeQuad(2); }, "AB"},
        {"ABCDE", [](TextureAtlas& a) { a.removeQuads(1, 2); }, "ADE"},
        {"ABCDEF", [](TextureAtlas& a) { a.moveQuadBlock(4, 2, 1); }, "AEFBCD"},
        {"ABCDEF", [](TextureAtlas& a) { a.moveQuadBlock(1, 2, 3); }, "ADEBCF"},
        {"ABCD", [](TextureAtlas& a) { a.moveQuad(0, 3); }, "BCDA"},
        {"ABCD", [](TextureAtlas& a) { a.moveQuad(3, 1); }, "ADBC"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " → " + c.result);
        fill(c.start);
        c.edit(atlas);
        // Has to come before names(), which would set the flag by itself.
        EXPECT_TRUE(atlas.isDirty());
        EXPECT_EQ(names(), c.result);
    }
}

TEST_F(TextureAtlasTest, ShiftsClearsAndTotalsLeaveTheDirtyFlag)
{
    fill("ABCD");
    // Moves the quads from index 1 on to index 2 and leaves the total alone. BCD lands on 2 to 4
    // and the old B stays at 1, so raising the total by one shows ABBCD.
    atlas.shiftQuadsFrom(1, 2);
    atlas.addToTotalQuads(1);
    EXPECT_EQ(names(), "ABBCD");
    atlas.setDirty(false);
    atlas.clearQuads(0, 2);
    atlas.removeAllQuads();
    atlas.addToTotalQuads(3);
    // removeAllQuads only resets the total. Slots 0 and 1 were zeroed by clearQuads, while slot 2
    // still holds its B when the total rises again.
    EXPECT_EQ(names(), "00B");
    atlas.setDirty(false);
    atlas.removeAllQuads();
    EXPECT_FALSE(atlas.isDirty());
}

TEST_F(TextureAtlasTest, ResizingKeepsWhatFits)
{
    fill("ABCDEF");
    // The capacity is already 10, so the call succeeds without touching the atlas or its dirty
    // flag.
    EXPECT_TRUE(atlas.resizeCapacity(10));
    EXPECT_FALSE(atlas.isDirty());
    EXPECT_TRUE(atlas.resizeCapacity(4));
    // Shrinking below the number of quads lowers the total with it, here from 6 to 4.
    EXPECT_EQ(atlas.getTotalQuads(), 4);
    EXPECT_EQ(names(), "ABCD");
    EXPECT_TRUE(atlas.resizeCapacity(8));
    EXPECT_EQ(atlas.getCapacity(), 8);
    // The fourth index of quad 7 is 4 × 7 + 3 = 31, so growing must extend the index pattern too.
    EXPECT_EQ(atlas.getIndices()[7 * 6 + 3], 31);
    atlas.addToTotalQuads(4);
    // The slots gained by growing are zeroed and do not bring back the E and F cut off earlier.
    EXPECT_EQ(names(), "ABCD0000");
    EXPECT_TRUE(atlas.resizeCapacity(0));
    EXPECT_EQ(atlas.getTotalQuads(), 0);
    // A capacity of 0 is allowed, and the atlas must be able to grow again from there with its
    // indices rebuilt.
    EXPECT_TRUE(atlas.resizeCapacity(2));
    EXPECT_EQ(atlas.getIndices()[5], 1);
}

TEST(TextureAtlasCreateTest, HoldsItsTextureAndFailsWithoutOne)
{
    InstalledTestDevice installed;
    DirectorGuard guard;
    auto* texture = new Texture2D;
    TextureAtlas* atlas = TextureAtlas::create(texture, 4);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTexture(), texture);
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    atlas->setTexture(texture); // the same texture again keeps it
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    EXPECT_EQ(TextureAtlas::create("/nonexistent/atlas.png", 4), nullptr);
    // The created atlas belongs to the autorelease pool. Clearing the pool destroys it, and the
    // atlas gives back its reference to the texture, so the count falls from 2 to 1.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    texture->release();
}

} // namespace

} // namespace kite::test
