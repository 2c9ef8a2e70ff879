/*
 * Queues sprites, triangle commands and quad commands on a renderer whose test buffers can be read
 * back, then checks how render() merges them into indexed draws. The tests read two results: the
 * call log, where draws and uploads appear as strings with byte offsets, and the bytes left in the
 * bound vertex and index buffers. Log and draw list grow across render() calls, so some tests
 * clear the log or pick draws by position. endFrame() sends writing back to the start of the first
 * buffer pair, which the expected offsets rely on.
 */
#include "RendererFixture.h"

#include "renderer/backend/Buffer.h"

#include <cstring>

namespace kite::test {

namespace {

// Triangles of any size over one shared vertex and index store.
class Triangles {
public:
    Triangles(uint32_t vertexCount, uint32_t indexCount) : _vertices(vertexCount), _indices(indexCount)
    {
        for (uint32_t i = 0; i < indexCount; ++i) {
            // Indices cycle through the vertices: 3 indices over 32768 vertices are 0, 1, 2, and
            // over a single vertex 0, 0, 0. The lower bound of 1 keeps the modulo defined for an
            // empty vertex store.
            _indices[i] = static_cast<unsigned short>(i % std::max(vertexCount, 1u));
        }
    }

    // The command receives raw pointers into both vectors, so this object has to stay alive, with
    // its vectors unresized, until the command has been rendered. One object can serve several
    // commands.
    void init(TrianglesCommand& command, Texture2D* texture, backend::ProgramState* state,
              const Mat4& transform = Mat4::IDENTITY)
    {
        command.getPipelineDescriptor().programState = state;
        TrianglesCommand::Triangles triangles{_vertices.data(), _indices.data(),
                                              static_cast<uint32_t>(_vertices.size()),
                                              static_cast<uint32_t>(_indices.size())};
        command.init(0, texture, BlendFunc::ALPHA_PREMULTIPLIED, triangles, transform, 0);
    }

    std::vector<V3F_C4B_T2F>& vertices() { return _vertices; }

private:
    std::vector<V3F_C4B_T2F> _vertices;
    std::vector<unsigned short> _indices;
};

class TriangleBatchingTest : public RendererFixture {
protected:
    std::vector<std::string> drawCalls() const { return calls().only({"drawElements"}); }
    std::vector<std::string> uploads() const { return calls().only({"updateSubData"}); }
    TestBuffer* vertexBuffer(const TestDraw& draw) const { return static_cast<TestBuffer*>(draw.vertexBuffer); }
    TestBuffer* indexBuffer(const TestDraw& draw) const { return static_cast<TestBuffer*>(draw.indexBuffer); }

    // byteOffset counts bytes from the start of the buffer, not from the draw's own start, so
    // index n is read at n * 2.
    unsigned short indexAt(const TestDraw& draw, std::size_t byteOffset) const
    {
        unsigned short index = 0;
        std::memcpy(&index, indexBuffer(draw)->bytes.data() + byteOffset, sizeof index);
        return index;
    }
    // Counts whole vertices from the start of the buffer, unlike the byte offset of indexAt.
    V3F_C4B_T2F vertexAt(const TestDraw& draw, std::size_t vertex) const
    {
        V3F_C4B_T2F value;
        std::memcpy(&value, vertexBuffer(draw)->bytes.data() + vertex * sizeof value, sizeof value);
        return value;
    }
};

TEST_F(TriangleBatchingTest, ConsecutiveEqualMaterialsMergeAndTheNextDrawStartsAfterThem)
{
    sprite(textureA);
    sprite(textureA);
    sprite(textureB);
    renderer.render();
    // Offsets are in bytes: B's six indices start after A's twelve.
    EXPECT_EQ(drawCalls(), (std::vector<std::string>{"drawElements 3 0 12 0", "drawElements 3 0 6 24"}));
    // Three quads hold 12 vertices of 24 bytes, 288 in total, and 18 two-byte indices, 36 in
    // total.
    EXPECT_EQ(uploads(), (std::vector<std::string>{"updateSubData 0 288", "updateSubData 0 36"}))
        << "one upload per buffer for the whole flush";
    // The second quad's corners follow the first's four.
    EXPECT_EQ(indexAt(draws()[0], 6 * 2), 4u);
    // Byte 34 holds index 17, the last of the third quad. That quad's vertices start at 8 and its
    // index pattern ends on corner 1, hence 9.
    EXPECT_EQ(indexAt(draws()[1], 12 * 2 + 5 * 2), 9u);
}

TEST_F(TriangleBatchingTest, OnlyConsecutiveMaterialsMergeAndSkippingBatchingBreaksTheRun)
{
    const struct {
        const char* name;
        std::vector<int> textures; // 0 A, 1 B
        // skip[i] belongs to the sprite with textures[i], so both lists need the same length.
        std::vector<bool> skip;
        std::vector<std::string> expected;
    } cases[] = {
        {"alternating",
         {0, 1, 0},
         {false, false, false},
         {"drawElements 3 0 6 0", "drawElements 3 0 6 12", "drawElements 3 0 6 24"}},
        {"A, skipping A, A",
         {0, 0, 0},
         {false, true, false},
         {"drawElements 3 0 6 0", "drawElements 3 0 6 12", "drawElements 3 0 6 24"}},
        {"skipping first", {0, 0, 0}, {true, false, false}, {"drawElements 3 0 6 0", "drawElements 3 0 12 12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log still holds the previous case's draws, and expected is compared with the whole
        // of it.
        calls().clear();
        for (std::size_t i = 0; i < c.textures.size(); ++i) {
            sprite(c.textures[i] ? textureB : textureA).command.setSkipBatching(c.skip[i]);
        }
        renderer.render();
        // Without ending the frame, the next case would write behind this one and its first draw
        // would not start at byte 0.
        renderer.endFrame();
        EXPECT_EQ(drawCalls(), c.expected);
    }
}

// A command whose hash equals another's although its texture differs.
class CollidingCommand : public QuadCommand {
public:
    void forceMaterialID(uint32_t id) { _materialID = id; }
};

TEST_F(TriangleBatchingTest, EqualHashesOfDifferentMaterialsDoNotMerge)
{
    V3F_C4B_T2F_Quad quads[2]{};
    CollidingCommand first;
    CollidingCommand second;
    for (CollidingCommand* command : {&first, &second}) {
        command->getPipelineDescriptor().programState = programA;
    }
    first.init(0, textureA, BlendFunc::ALPHA_PREMULTIPLIED, &quads[0], 1, Mat4::IDENTITY, 0);
    second.init(0, textureB, BlendFunc::ALPHA_PREMULTIPLIED, &quads[1], 1, Mat4::IDENTITY, 0);
    // Forced after both init() calls: first must already have its ID, and nothing may set second's
    // again before rendering. The IDs now agree while the textures differ, so two draws show that
    // the hash alone does not decide a merge.
    second.forceMaterialID(first.getMaterialID());
    renderer.addCommand(&first);
    renderer.addCommand(&second);
    renderer.render();
    EXPECT_EQ(drawCalls().size(), 2u);
    EXPECT_NE(draws()[0].programState, nullptr);
}

TEST_F(TriangleBatchingTest, PositionsAreTransformedAndColoursKept)
{
    TestSprite& moved = sprite(textureA);
    Mat4 transform;
    Mat4::createTranslation(10, 20, 5, &transform);
    moved.quad.tl.colors = Color4B(1, 2, 3, 4);
    // sprite() has already queued the command; initialising it again before render() is enough for
    // the new transform to count. The corner (0, 1, 0) moved by (10, 20, 5) lands on (10, 21, 5).
    moved.command.init(0, textureA, BlendFunc::ALPHA_PREMULTIPLIED, &moved.quad, 1, transform, 0);
    renderer.render();
    const V3F_C4B_T2F topLeft = vertexAt(draws()[0], 0);
    EXPECT_EQ(topLeft.vertices, Vec3(10, 21, 5));
    EXPECT_EQ(topLeft.colors, Color4B(1, 2, 3, 4));
    EXPECT_EQ(moved.quad.tl.vertices, Vec3(0, 1, 0)) << "the node's own vertices stay untouched";
}

TEST_F(TriangleBatchingTest, ExactlyAFullPairStaysOnItAndOneVertexMoreSwitchesPairs)
{
    // Twice 32768 is 65536 vertices, numbered 0 to 65535, exactly what 16-bit indices can reach.
    // The two commands share a material and become one draw of 6 indices.
    Triangles half(32768, 3);
    TrianglesCommand first;
    TrianglesCommand second;
    half.init(first, textureA, programA);
    half.init(second, textureA, programA);
    renderer.addCommand(&first);
    renderer.addCommand(&second);
    renderer.render();
    EXPECT_EQ(renderer.getBufferPool().getPairCount(), 1u);
    EXPECT_EQ(drawCalls(), (std::vector<std::string>{"drawElements 3 0 6 0"}));

    // One further vertex would be number 65536, which a 16-bit index cannot hold, so this command
    // has to go to a second pair.
    Triangles one(1, 3);
    TrianglesCommand third;
    one.init(third, textureA, programA);
    renderer.addCommand(&third);
    renderer.render();
    EXPECT_EQ(renderer.getBufferPool().getPairCount(), 2u);
    EXPECT_EQ(renderer.getBufferPool().getCurrentPair(), 1);
    ASSERT_EQ(draws().size(), 2u);
    EXPECT_NE(draws()[1].vertexBuffer, draws()[0].vertexBuffer);
    EXPECT_EQ(draws()[1].start, 0u) << "the new pair is written from its start";

    renderer.endFrame();
    EXPECT_EQ(renderer.getBufferPool().getCurrentPair(), 0) << "each frame starts on the first pair";
    renderer.addCommand(&third);
    renderer.render();
    // The draw list survives endFrame(), so the newest draw is taken from the back and compared
    // with the very first.
    EXPECT_EQ(draws().back().vertexBuffer, draws()[0].vertexBuffer);
    EXPECT_EQ(renderer.getBufferPool().getPairCount(), 2u) << "the pairs are kept";
}

TEST_F(TriangleBatchingTest, ASecondFlushWritesBehindTheFirstAndRebasesItsIndices)
{
    sprite(textureA);
    // The marker splits the queue into two flushes, so each sprite gets its own two uploads: 4
    // vertices of 24 bytes, then 6 indices of 2 bytes.
    marker("flush");
    TestSprite& later = sprite(textureB);
    renderer.render();
    EXPECT_EQ(uploads(), (std::vector<std::string>{"updateSubData 0 96", "updateSubData 0 12", "updateSubData 96 96",
                                                   "updateSubData 12 12"}));
    EXPECT_EQ(drawCalls(), (std::vector<std::string>{"drawElements 3 0 6 0", "drawElements 3 0 6 12"}));
    EXPECT_EQ(indexAt(draws()[1], 12), 4u) << "the second flush's first corner is vertex 4";
    EXPECT_EQ(vertexAt(draws()[1], 4).vertices, later.quad.tl.vertices);
}

TEST_F(TriangleBatchingTest, AQuadCommandLargerThanTheSharedIndicesIsDrawnInRunsItCovers)
{
    constexpr std::size_t quadCount = 20000;
    std::vector<V3F_C4B_T2F_Quad> quads(quadCount);
    for (std::size_t i = 0; i < quadCount; ++i) {
        // Each quad carries its own number in one corner, which later tells from the buffer alone
        // where a run began.
        quads[i].br.vertices = Vec3(static_cast<float>(i), 0, 0);
    }
    QuadCommand atlas;
    atlas.getPipelineDescriptor().programState = programA;
    atlas.init(0, textureA, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), quadCount, Mat4::IDENTITY, 0);
    // 20000 quads would need 120000 indices. The shared indices stop at their maximum instead,
    // which is why the command has to be split into runs.
    EXPECT_EQ(QuadCommand::getSharedIndexCapacity(), QuadCommand::MAX_INDICES);
    renderer.addCommand(&atlas);
    renderer.render();

    // 10922 quads fill one run; the rest no longer fit the pair.
    EXPECT_EQ(drawCalls(), (std::vector<std::string>{"drawElements 3 0 65532 0", "drawElements 3 0 54468 0"}));
    // The second run has 20000 - 10922 = 9078 quads, or 54468 indices. Its 36312 vertices on top
    // of the first run's 43688 would make 80000, more than the 65536 of one pair, so it starts a
    // new pair at offset 0.
    ASSERT_EQ(draws().size(), 2u);
    EXPECT_EQ(vertexAt(draws()[1], 3).vertices.x, 10922.0f) << "the second run starts at quad 10922";
    // Quad 9077 is the last of the run. Its second index is corner 1, counted from the new pair's
    // vertex 0.
    EXPECT_EQ(indexAt(draws()[1], (9077 * 6 + 1) * 2), 9077u * 4 + 1);

    // One quad more than a run fits the pair, and is still drawn apart.
    calls().clear();
    renderer.endFrame();
    atlas.init(0, textureA, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), 10923, Mat4::IDENTITY, 0);
    renderer.addCommand(&atlas);
    renderer.render();
    // 43688 vertices plus 4 stay within one pair, so the second draw follows at byte 65532 * 2 =
    // 131064.
    EXPECT_EQ(drawCalls(), (std::vector<std::string>{"drawElements 3 0 65532 0", "drawElements 3 0 6 131064"}));
    EXPECT_EQ(indexAt(draws().back(), 131064 + 2), 43688u + 1) << "rebased behind the first run";
}

TEST_F(TriangleBatchingTest, OversizedTrianglesAreRefusedAndBatchesGrowPastTheirCapacity)
{
    // One vertex more than 16-bit indices can address. The indices used are just 0, 1 and 2, so it
    // is the vertex count that gets the command refused.
    Triangles tooMany(65537, 3);
    TrianglesCommand refused;
    tooMany.init(refused, textureA, programA);
    renderer.addCommand(&refused);
    renderer.render();
    EXPECT_EQ(calls().count("drawElements"), 0u);

    // Alternating textures keep neighbours from merging, so each sprite needs a draw of its own.
    // The 500 draws show that the initial capacity is 500, and reaching it is enough to grow it to
    // 700.
    for (int i = 0; i < Renderer::INITIAL_BATCH_CAPACITY; ++i) {
        sprite(i % 2 ? textureA : textureB);
    }
    renderer.render();
    EXPECT_EQ(renderer.getBatchCapacity(), 700);
    EXPECT_EQ(calls().count("drawElements"), 500u);
}

} // namespace

} // namespace kite::test
