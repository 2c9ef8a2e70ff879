/*
 * Checks DrawNode from the shape calls down to the draws that reach the backend. A shape call
 * appends vertices to one of three stores, for triangles, lines or points; visit queues a command
 * for the stores in use, and render issues them. The tests read the stores directly for counts and
 * room, and the stage's records of draws and calls for what was uploaded and drawn. The stores
 * keep lines as pairs of end points, while the uploaded form is a band of triangles.
 */
#include "DrawingStage.h"

#include "2d/DrawNode.h"
#include "2d/PointArray.h"

#include <functional>

namespace kite::test {

namespace {

using DrawNodeTest = DrawingStage;

const Color4F kRed(1, 0, 0, 1);

struct CountCase {
    const char* name;
    std::function<void(DrawNode*)> draw;
    int triangles;
    int lines;
};

TEST_F(DrawNodeTest, EachShapeAppendsItsVertices)
{
    const Vec2 three[3] = {{0, 0}, {10, 0}, {0, 10}};
    const Vec2 four[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Some of the sums: a closed outline of 3 points has 3 lines, so 6 vertices, an open one 2
    // lines, so 4. The bordered square has 2 triangles of filling and 2 for each of its 4 edges,
    // 10 in all, so 30 vertices; with a clear border only the 6 of the filling remain.
    const CountCase cases[] = {
        {"closed poly of 3", [&](DrawNode* n) { n->drawPoly(three, 3, true, kRed); }, 0, 6},
        {"open poly of 3", [&](DrawNode* n) { n->drawPoly(three, 3, false, kRed); }, 0, 4},
        {"circle of 4 segments",
         [](DrawNode* n) {
             // Four segments give 10 vertices, which is five lines, one more than the segments.
             // The centre line in the next case adds a sixth.
             n->drawCircle({5, 5}, 3, 0, 4, false, kRed);
         },
         0, 10},
        {"circle with its centre line",
         [](DrawNode* n) {
             n->drawCircle({5, 5}, 3, 0, 4, true, kRed);
         },
         0, 12},
        {"rect",
         [](DrawNode* n) {
             n->drawRect({0, 0}, {4, 4}, kRed);
         },
         0, 8},
        {"quad bezier",
         [](DrawNode* n) {
             n->drawQuadBezier({0, 0}, {1, 1}, {2, 0}, 5, kRed);
         },
         0, 10},
        {"solid rect",
         [](DrawNode* n) {
             n->drawSolidRect({0, 0}, {4, 4}, kRed);
         },
         6, 0},
        {"polygon with a border", [&](DrawNode* n) { n->drawPolygon(four, 4, kRed, 1, Color4F(0, 0, 1, 1)); }, 30, 0},
        {"polygon, clear border", [&](DrawNode* n) { n->drawPolygon(four, 4, kRed, 1, Color4F(0, 0, 1, 0)); }, 6, 0},
        {"dot",
         [](DrawNode* n) {
             n->drawDot({1, 1}, 2, kRed);
         },
         6, 0},
        {"segment",
         [](DrawNode* n) {
             // A single segment takes six triangles, 18 vertices, and not just the two of a plain
             // band.
             n->drawSegment({0, 0}, {5, 0}, 1, kRed);
         },
         18, 0},
        {"solid circle of 8",
         [](DrawNode* n) {
             // Eight points on the rim are filled by 8 - 2 = 6 triangles.
             n->drawSolidCircle({0, 0}, 4, 0, 8, kRed);
         },
         18, 0},
        {"degenerate: no points, a two-vertex polygon",
         [&](DrawNode* n) {
             n->drawPoly(three, 0, true, kRed);
             // Two vertices enclose nothing, and the border is left out as well although its
             // colour is opaque.
             n->drawPolygon(four, 2, kRed, 1, kRed);
         },
         0, 0},
    };
    for (const CountCase& c : cases) {
        // A fresh node for each case, since the counts of one node would add up.
        DrawNode* node = DrawNode::create();
        c.draw(node);
        EXPECT_EQ(node->getTriangles().count, c.triangles) << c.name;
        EXPECT_EQ(node->getLines().count, c.lines) << c.name;
    }
}

TEST_F(DrawNodeTest, The129thLineGrowsTheLineRoomTo512AndMakesANewBuffer)
{
    DrawNode* node = DrawNode::create();
    EXPECT_EQ(node->getLines().capacity, 256);
    EXPECT_EQ(node->getTriangles().capacity, 512);
    EXPECT_EQ(node->getPoints().capacity, 64);
    // 128 lines of 2 vertices fill the room of 256 exactly; the next line needs 258, so the room
    // doubles.
    for (int i = 0; i < 128; ++i) {
        node->drawLine({0, 0}, {1, static_cast<float>(i)}, kRed);
    }
    // Held while compared, so the new buffer cannot take the old one's address.
    backend::Buffer* before = node->getLines().command.getVertexBuffer();
    before->retain();
    node->drawLine({0, 0}, {2, 2}, kRed);
    EXPECT_EQ(node->getLines().capacity, 512);
    EXPECT_NE(node->getLines().command.getVertexBuffer(), before);
    before->release();
    // A line's 2 stored vertices become the 6 of its band, hence the factor 3. A vertex takes 20
    // bytes: 8 for the position, 4 for the colour, 8 for the texture coordinates.
    EXPECT_EQ(node->getLines().command.getVertexBuffer()->getSize(), 512u * 3u * 20u) << "room for their bands";
    // The 129th line starts at index 2 x 128 = 256, so its end is at 257.
    EXPECT_EQ(node->getLines().vertices[257].vertices, Vec2(2, 2));
}

TEST_F(DrawNodeTest, OnlyTheKindsDrawnAreQueuedAndClearQueuesNothing)
{
    DrawNode* node = DrawNode::create();
    node->visit(&renderer, Mat4::IDENTITY, 0);
    render();
    EXPECT_TRUE(draws().empty()) << "an empty node issues no command";

    node->drawLine({0, 0}, {10, 10}, kRed);
    node->visit(&renderer, Mat4::IDENTITY, 0);
    render();
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].primitiveType, backend::PrimitiveType::TRIANGLE) << "a line is a band of two triangles";
    EXPECT_EQ(draws()[0].count, 6u);

    node->clear();
    // Clearing empties the store but keeps its room.
    EXPECT_EQ(node->getLines().capacity, 256);
    node->visit(&renderer, Mat4::IDENTITY, 0);
    render();
    EXPECT_TRUE(draws().empty());
}

TEST_F(DrawNodeTest, VerticesGoUpOnceAFrameInWhichTheyChangedAndNeverWhileTheyRest)
{
    DrawNode* node = DrawNode::create();
    // A running total, so the checks below compare it with a value noted just before the frame.
    const auto uploads = [&] { return calls().count("updateData"); };
    for (int i = 0; i < 50; ++i) {
        node->drawLine({0, 0}, {1, 1}, kRed);
    }
    // Noted after the fifty calls, so the one upload counted below belongs to the frame itself.
    const std::size_t beforeFrame = uploads();
    node->visit(&renderer, Mat4::IDENTITY, 0);
    render();
    EXPECT_EQ(uploads(), beforeFrame + 1) << "fifty lines, one upload of the used range";

    const std::size_t resting = uploads();
    node->visit(&renderer, Mat4::IDENTITY, 0);
    render();
    EXPECT_EQ(uploads(), resting) << "unchanged shapes stay where the GPU has them";

    // Cleared and refilled while data streams: the staged copy is what goes up.
    node->clear();
    node->drawLine({3, 4}, {5, 6}, Color4F(0, 1, 0, 0.5f));
    node->visit(&renderer, Mat4::IDENTITY, 0);
    render();
    EXPECT_EQ(uploads(), resting + 1);
    // The band's two ends straddle the line's ends, one point across.
    const auto uploaded = contents<V2F_C4B_T2F>(draws()[0].vertexBuffer, 6);
    const Vec2 start = (uploaded[0].vertices + uploaded[1].vertices) * 0.5f;
    // Vertices 0 and 1 are the corners at the start, 2 and 5 those at the end, so the middle of
    // each pair is an end of the line.
    const Vec2 end = (uploaded[2].vertices + uploaded[5].vertices) * 0.5f;
    EXPECT_NEAR(start.x, 3, 1e-5f);
    EXPECT_NEAR(start.y, 4, 1e-5f);
    EXPECT_NEAR(end.x, 5, 1e-5f);
    EXPECT_NEAR(end.y, 6, 1e-5f);
    EXPECT_NEAR(uploaded[0].vertices.distance(uploaded[1].vertices), 1.0f, 1e-5f);
    // 0.5 x 255 = 127.5 is cut to 127.
    EXPECT_EQ(uploaded[0].colors, Color4B(0, 255, 0, 127));
}

TEST_F(DrawNodeTest, OpacityAndBlendReachTheDraw)
{
    DrawNode* node = DrawNode::create();
    node->drawDot({0, 0}, 1, kRed);
    node->setOpacity(128);
    node->visit(&renderer, Mat4::IDENTITY, 0);
    render();
    ASSERT_EQ(draws().size(), 1u);
    const backend::ProgramState* state = node->getTriangles().programState;
    const backend::UniformLocation alpha = state->getUniformLocation("u_alpha");
    float value = 0;
    // The stage records uniforms as raw bytes, so the float is copied out rather than read through
    // a cast pointer.
    std::memcpy(&value, draws()[0].vertexUniforms.at(alpha.location).data(), sizeof value);
    EXPECT_FLOAT_EQ(value, 128 / 255.0f);
    EXPECT_EQ(node->getTriangles().command.getPipelineDescriptor().blendDescriptor.sourceRGBBlendFactor,
              backend::BlendFactor::ONE);

    // The shape is not drawn again: a changed blend reaches the pipeline with the next visit
    // alone.
    node->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    node->visit(&renderer, Mat4::IDENTITY, 0);
    render();
    EXPECT_EQ(node->getTriangles().command.getPipelineDescriptor().blendDescriptor.sourceRGBBlendFactor,
              backend::BlendFactor::SRC_ALPHA);
}

TEST_F(DrawNodeTest, ColoursClampToBytes)
{
    DrawNode* node = DrawNode::create();
    node->drawPoint({0, 0}, 3, Color4F(2, -1, 0.5f, 1));
    // The clamp comes before the conversion to a byte, so 2 gives 255 and -1 gives 0 instead of
    // wrapping.
    EXPECT_EQ(node->getPoints().vertices[0].colors, Color4B(255, 0, 127, 255));
    // The point's size travels in the u coordinate.
    EXPECT_EQ(node->getPoints().vertices[0].texCoords.u, 3.0f);
}

// A step of 1 / n per control point, as the curve has always been sampled:
// two points reach their end half-way, then the last segment, whose
// neighbours clamp to the end, swings past it and back.
TEST_F(DrawNodeTest, CardinalSplinesDrawSegmentsPlusOnePointsOpen)
{
    PointArray* points = PointArray::create(2);
    points->addControlPoint({0, 0});
    points->addControlPoint({100, 0});
    DrawNode* node = DrawNode::create();
    node->drawCatmullRom(points, 4, kRed);
    ASSERT_EQ(node->getLines().count, 8);
    // Five samples, 0, 50, 100, 103.125 and 100, make four lines. The inner ones appear twice, as
    // the end of one line and the start of the next.
    const float expected[] = {0, 50, 50, 100, 100, 103.125f, 103.125f, 100};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(node->getLines().vertices[i].vertices.x, expected[i]) << i;
    }

    DrawNode* nothing = DrawNode::create();
    // No points, an empty array and zero segments draw nothing; with zero segments there is no
    // step of 1 / n to take.
    nothing->drawCardinalSpline(nullptr, 0.2f, 4, kRed);
    nothing->drawCardinalSpline(PointArray::create(0), 0.2f, 4, kRed);
    nothing->drawCardinalSpline(points, 0.2f, 0, kRed);
    EXPECT_EQ(nothing->getLines().count, 0);
}

} // namespace

} // namespace kite::test
