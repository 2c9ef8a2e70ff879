/*
 * Checks the commands that hand drawing work to the renderer: how a material id is derived and
 * when it is recomputed, how quad commands share one index array, and how custom commands own
 * their buffers and draw them. A command needs its program state set in the pipeline descriptor
 * before init(), because the program is part of the material. The drawing tests add a command,
 * render, and compare the calls the test device recorded with the order in which the callbacks
 * ran.
 */
#include "RendererFixture.h"

#include "renderer/CustomCommand.h"
#include "renderer/backend/Texture.h"

#include <xxhash.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kite::test {

namespace {

class RenderCommandTest : public RendererFixture {};

// Rebuilds the hashed record by hand, so a change to its fields, their order or the seed shows up
// here. The id depends on the addresses of texture and program, so it means nothing outside the
// running process.
TEST_F(RenderCommandTest, TheMaterialIdIsTheHashOfTextureProgramAndBlendFactors)
{
    TestSprite& drawn = sprite(textureA, programB, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // Two pointers of 8 bytes and two factors of 4 make 24 bytes without padding, which assumes a
    // 64-bit platform. Copying field by field keeps undefined padding bytes out of the hash.
    unsigned char record[24] = {};
    backend::TextureBackend* texture = textureA->getBackendTexture();
    backend::Program* program = programB->getProgram();
    const uint32_t src = 4;
    const uint32_t dst = 5;
    std::memcpy(record, &texture, 8);
    std::memcpy(record + 8, &program, 8);
    std::memcpy(record + 16, &src, 4);
    std::memcpy(record + 20, &dst, 4);
    EXPECT_EQ(drawn.command.getMaterialID(), XXH32(record, sizeof record, 0));

    const backend::BlendDescriptor& blend = drawn.command.getPipelineDescriptor().blendDescriptor;
    EXPECT_TRUE(blend.blendEnabled);
    EXPECT_EQ(blend.sourceAlphaBlendFactor, backend::BlendFactor::SRC_ALPHA);
    EXPECT_EQ(blend.destinationRGBBlendFactor, backend::BlendFactor::ONE_MINUS_SRC_ALPHA);
}

// The pair ZERO and ONE leaves the destination as it is, yet it still counts as blending.
TEST_F(RenderCommandTest, OnlyTheFunctionThatReplacesTheDestinationTurnsBlendingOff)
{
    const struct {
        BlendFunc func;
        bool blends;
    } cases[] = {
        {BlendFunc::DISABLE, false},
        {BlendFunc::ALPHA_PREMULTIPLIED, true},
        {BlendFunc::ALPHA_NON_PREMULTIPLIED, true},
        {BlendFunc::ADDITIVE, true},
        {{backend::BlendFactor::ZERO, backend::BlendFactor::ONE}, true},
    };
    // The same command goes through all rows. DISABLE comes first, so the next row also shows that
    // init() turns blending on again.
    CustomCommand command;
    for (const auto& c : cases) {
        command.init(0, c.func);
        const backend::BlendDescriptor& blend = command.getPipelineDescriptor().blendDescriptor;
        EXPECT_EQ(blend.blendEnabled, c.blends) << static_cast<int>(c.func.src) << "," << static_cast<int>(c.func.dst);
        EXPECT_EQ(blend.sourceRGBBlendFactor, c.func.src);
        EXPECT_EQ(blend.destinationAlphaBlendFactor, c.func.dst);
    }
}

TEST_F(RenderCommandTest, ReinitialisingWithTheSameMaterialKeepsTheIdAndTrianglesAreWhole)
{
    std::vector<V3F_C4B_T2F> vertices(4);
    std::vector<unsigned short> indices(10);
    TrianglesCommand command;
    command.getPipelineDescriptor().programState = programA;
    // Ten indices hold three whole triangles, so the count is cut to 9.
    TrianglesCommand::Triangles triangles{vertices.data(), indices.data(), 4, 10};
    command.init(0, textureA, BlendFunc::ALPHA_PREMULTIPLIED, triangles, Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getIndexCount(), 9u);
    const uint32_t id = command.getMaterialID();

    // Serves as a marker: init() would set the flag again if it recomputed the material. It must
    // not for the same texture, program and blend function, though the new vertex count has to be
    // taken over all the same.
    command.getPipelineDescriptor().blendDescriptor.blendEnabled = false;
    triangles.vertCount = 3;
    command.init(1, textureA, BlendFunc::ALPHA_PREMULTIPLIED, triangles, Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getMaterialID(), id);
    EXPECT_EQ(command.getVertexCount(), 3u);
    EXPECT_FALSE(command.getPipelineDescriptor().blendDescriptor.blendEnabled) << "nothing recomputed";

    // Another texture is another material, so the id changes and the blend descriptor is written
    // again, which removes the marker.
    command.init(1, textureB, BlendFunc::ALPHA_PREMULTIPLIED, triangles, Mat4::IDENTITY, 0);
    EXPECT_NE(command.getMaterialID(), id);
    EXPECT_TRUE(command.getPipelineDescriptor().blendDescriptor.blendEnabled);
}

// What the first quad commands of a process do to the shared indices; false
// with the reason on standard error otherwise.
bool sharedIndicesGrowByAQuarter(backend::ProgramState* state, Texture2D* texture)
{
    auto fail = [](const char* why) {
        std::fprintf(stderr, "%s\n", why);
        return false;
    };
    // The size suits the larger command below; the first one uses three of these quads.
    std::vector<V3F_C4B_T2F_Quad> quads(500);
    QuadCommand first;
    first.getPipelineDescriptor().programState = state;
    first.init(0, texture, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), 3, Mat4::IDENTITY, 0);
    if (QuadCommand::getSharedIndexCapacity() != 2560) {
        return fail("3 quads first prepare 2048 indices, grown by a quarter");
    }
    const unsigned short* old = QuadCommand::getSharedIndices();
    // 2560 indices hold 426 whole quads, so the last is number 425, at indices 2550 to 2555. Its
    // four vertices start at 4 * 425 = 1700, and its two triangles use them in the order 0, 1, 2
    // and 3, 2, 1.
    if (std::vector<unsigned short>(old + 6 * 425, old + 6 * 426) !=
        std::vector<unsigned short>{1700, 1701, 1702, 1703, 1702, 1701}) {
        return fail("the last whole quad of 2560 indices is quad 425");
    }
    // This command makes the array grow and takes over the old one, so it has to stay alive as
    // long as the first command uses its indices.
    auto larger = std::make_unique<QuadCommand>();
    larger->getPipelineDescriptor().programState = state;
    larger->init(0, texture, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), 500, Mat4::IDENTITY, 0);
    // 500 quads need 6 * 500 = 3000 indices, and a quarter more makes 3750.
    if (QuadCommand::getSharedIndexCapacity() != 3750) {
        return fail("500 quads grow the array to 3000 indices and a quarter");
    }
    // The first command is not redirected to the new array. Reading the last index of quad 425
    // through the old pointer shows that its memory is still there.
    if (first.getIndices() != old || old[6 * 425 + 5] != 1701) {
        return fail("the replaced array lives on with the command that replaced it");
    }
    return true;
}

TEST_F(RenderCommandTest, SharedQuadIndicesGrowByAQuarterAndOldArraysLiveWithTheirCommand)
{
    // The array is process-wide and only grows: the check runs in a fresh
    // process of this test alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process reports the result as its exit code. _Exit ends it at once, without
    // running static destructors or exit handlers.
    EXPECT_EXIT(std::_Exit(sharedIndicesGrowByAQuarter(programA, textureA) ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST_F(RenderCommandTest, CustomCommandsOwnTheirBuffersAndDrawThemBetweenTheirCallbacks)
{
    CustomCommand command;
    command.getPipelineDescriptor().programState = programA;
    command.createVertexBuffer(8, 4, backend::BufferUsage::STATIC);
    command.createIndexBuffer(backend::IndexFormat::UINT32, 6, backend::BufferUsage::STATIC);
    // Six indices of 4 bytes make the 24 bytes of the index buffer.
    EXPECT_EQ(calls().only({"newBuffer"}).back(), "newBuffer 24 1 0");
    EXPECT_EQ(command.getIndexSize(), 4u);
    // Until a range is set, the draw counts are the capacities the buffers were created with.
    EXPECT_EQ(command.getVertexDrawCount(), 4u);
    EXPECT_EQ(command.getIndexDrawCount(), 6u);
    // Offset and count reach drawElements as given: the recorded call below ends with count 3 and
    // offset 8.
    command.setIndexDrawInfo(8, 3);
    command.setLineWidth(2);
    command.setBeforeCallback([this] { order.push_back("before"); });
    command.setAfterCallback([this] { order.push_back("after"); });

    // Setting a buffer that is already held must neither add a reference nor drop the last one on
    // the way.
    backend::Buffer* held = command.getVertexBuffer();
    const int references = held->getReferenceCount();
    command.setVertexBuffer(held);
    EXPECT_EQ(held->getReferenceCount(), references) << "setting the buffer held changes nothing";

    // The renderer gets a pointer to the command, which therefore has to live until render()
    // returns.
    renderer.addCommand(&command);
    renderer.render();
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(calls().only({"setLineWidth", "setIndexBuffer", "drawElements"}),
              (std::vector<std::string>{"setLineWidth 2", "setIndexBuffer 1", "drawElements 3 1 3 8"}));
    // An indexed draw counts its indices, 3 here, and not the 4 vertices of the buffer.
    EXPECT_EQ(renderer.getDrawnVertices(), 3u);

    command.setDrawType(CustomCommand::DrawType::ARRAY);
    command.setPrimitiveType(backend::PrimitiveType::LINE_STRIP);
    command.setVertexDrawInfo(1, 3);
    // A command is queued for one render only, so it has to be added again. The batch count adds
    // up over both renders, one draw in each.
    renderer.addCommand(&command);
    renderer.render();
    EXPECT_EQ(calls().only({"drawArrays"}), (std::vector<std::string>{"drawArrays 2 1 3"}));
    EXPECT_EQ(renderer.getDrawnBatches(), 2u);
}

// The callbacks belong to the command and not to its draw, so they run in order even when there is
// nothing to draw.
TEST_F(RenderCommandTest, ACustomCommandWithoutItsBuffersRunsItsCallbacksButIsNotDrawn)
{
    CustomCommand command;
    command.getPipelineDescriptor().programState = programA;
    command.setBeforeCallback([this] { order.push_back("before"); });
    command.setAfterCallback([this] { order.push_back("after"); });
    renderer.addCommand(&command);
    renderer.render();
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(calls().count("drawElements") + calls().count("drawArrays"), 0u);
}

TEST_F(RenderCommandTest, WithoutADeviceACustomCommandTakesDataForBuffersItCannotHave)
{
    backend::Device* device = backend::Device::getInstance();
    // The extra reference keeps the device alive while it is not the installed one. It is released
    // after the device has been put back for the fixture.
    device->retain();
    backend::Device::setInstance(nullptr);
    CustomCommand command;
    // Without a device no buffer is made and the pointer stays null. The updates that follow,
    // whole and partial, have to return without using it; the test passes if they do.
    command.createVertexBuffer(8, 4, backend::BufferUsage::DYNAMIC);
    command.createIndexBuffer(backend::IndexFormat::UINT16, 6, backend::BufferUsage::DYNAMIC);
    EXPECT_EQ(command.getVertexBuffer(), nullptr);
    const std::vector<uint8_t> bytes(32);
    command.updateVertexBuffer(bytes.data(), 32);
    command.updateVertexBuffer(bytes.data(), 8, 8);
    command.updateIndexBuffer(bytes.data(), 12);
    command.updateIndexBuffer(bytes.data(), 2, 2);
    backend::Device::setInstance(device);
    device->release();
}

TEST_F(RenderCommandTest, PrintOrderShowsTheGlobalOrder)
{
    CallbackCommand command;
    command.init(-10000);
    // Capturing has to begin before the command prints. The order is printed as a floating-point
    // number with six decimals.
    testing::internal::CaptureStdout();
    command.printOrder();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Command Depth: -10000.000000\n");
}

} // namespace

} // namespace kite::test
