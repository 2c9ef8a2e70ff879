/*
 * Checks Texture2D against a test device that records each GPU call as a line of text and keeps
 * the uploaded pixels in memory. A test drives the texture, then looks at both sides: what the
 * texture reports about itself, and what gpu() and uploads() show to have reached the device.
 * Several tests clear the call list after their setup, so that the lines found later belong to the
 * step under test. The default alpha format and the Director are shared beyond one test, so a test
 * that changes them relies on TearDown or a guard.
 */
#include "TestDevice.h"

#include "../base/DirectorStage.h"

#include "platform/FontDefinition.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/TextureDescriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kite::test {

namespace {

using backend::PixelFormat;
using backend::SamplerFilter;

// Gives each test a fresh texture with no data on a newly installed test device. Tests that need a
// size or a format have to call one of the init methods themselves.
class Texture2DTest : public ::testing::Test {
protected:
    void SetUp() override { texture = new Texture2D; }
    void TearDown() override
    {
        // Drops the test's own reference while the device is still installed, since fixture
        // members are destroyed only after TearDown. The default alpha format is static and would
        // otherwise carry over into later tests.
        texture->release();
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::AUTO);
    }

    // The static cast holds only for textures made by the installed test device. The pointer is
    // fetched anew on each call, because an init may give the texture another backend texture.
    TestTexture2D* gpu() const { return static_cast<TestTexture2D*>(texture->getBackendTexture()); }
    std::vector<std::string> uploads() const
    {
        // Keeps the three kinds of upload in the order they were made and leaves out other calls,
        // so a test can compare the whole list.
        return installed.device->calls.only({"updateData", "updateCompressedData", "updateSubData"});
    }

    InstalledTestDevice installed;
    Texture2D* texture = nullptr;
};

// One row of the conversion table: the format of the input, the format asked for, and the format
// the texture must really end up with, which may differ from the one asked for.
struct FormatCase {
    PixelFormat pixelFormat;
    PixelFormat renderFormat;
    PixelFormat stored;
    std::vector<uint8_t> pixel;    // one pixel in pixelFormat
    std::vector<uint8_t> uploaded; // what reaches the GPU
};

TEST_F(Texture2DTest, UploadsInAFormatTheGpuCanMakeConvertingWhereNeeded)
{
    // The RGBA4444 row is the one to work out by hand: the bytes 0x0f, 0xf0 form the little-endian
    // word 0xf00f, whose nibbles from the top are f, 0, 0, f. Each nibble is widened to a byte by
    // repeating it, which gives ff 00 00 ff.
    const FormatCase cases[] = {
        {PixelFormat::RGB888, PixelFormat::RGBA8888, PixelFormat::RGBA8888, {10, 20, 30}, {10, 20, 30, 255}},
        // The GPU has no RGB565 texture: the data stays RGBA8888.
        {PixelFormat::RGBA8888, PixelFormat::RGB565, PixelFormat::RGBA8888, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {PixelFormat::RGBA4444, PixelFormat::RGBA4444, PixelFormat::RGBA8888, {0x0f, 0xf0}, {0xff, 0x00, 0x00, 0xff}},
        // No converter for this pair, and A8 is a GPU format: uploaded as it is.
        {PixelFormat::A8, PixelFormat::RGB888, PixelFormat::A8, {77}, {77}},
        {PixelFormat::RGBA8888, PixelFormat::AUTO, PixelFormat::RGBA8888, {5, 6, 7, 8}, {5, 6, 7, 8}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pixelFormat));
        // The same texture is initialised again for each row, so the loop also covers the change
        // from one format to the next. A failed assertion ends the test, because the checks below
        // would read the previous row's pixels.
        ASSERT_TRUE(texture->initWithData(c.pixel.data(), static_cast<ssize_t>(c.pixel.size()), c.pixelFormat,
                                          c.renderFormat, 1, 1, Size(1, 1)));
        EXPECT_EQ(texture->getPixelFormat(), c.stored);
        // The texture and its backend texture each hold a format, and the two must agree or later
        // uploads would be read wrongly.
        EXPECT_EQ(gpu()->getTextureFormat(), c.stored);
        EXPECT_EQ(gpu()->pixels, c.uploaded);
    }
}

TEST_F(Texture2DTest, ImagesAskedForRgba4444UploadRgba8888Unconverted)
{
    const uint8_t rgba[] = {9, 8, 7, 6, 5, 4, 3, 2};
    auto* image = new Image;
    ASSERT_TRUE(image->initWithRawData(rgba, sizeof rgba, 2, 1, 8, false));
    EXPECT_TRUE(texture->initWithImage(image, PixelFormat::RGBA4444));
    // The image can go before the checks, since they read the device's copy of the pixels and not
    // the image's buffer.
    image->release();

    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(gpu()->pixels, std::vector<uint8_t>(rgba, rgba + sizeof rgba));
    EXPECT_STREQ(texture->getPixelFormatName(), "RGBA8888");
    // The overload without an argument answers for the texture's own format: four channels of 8
    // bits are 32.
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 32u);
}

TEST_F(Texture2DTest, RefusedInitsLeaveTheTextureAsItWas)
{
    const std::vector<uint8_t> pixels(4 * 4 * 4, 1);
    ASSERT_TRUE(texture->initWithData(pixels.data(), 64, PixelFormat::RGBA8888, PixelFormat::RGBA8888, 4, 4, {}));
    // Forgets the upload of the successful init, so that an empty list at the end proves that the
    // refused calls sent nothing.
    installed.device->calls.clear();

    MipmapInfo level{const_cast<uint8_t*>(pixels.data()), 64};
    // A level count of 0 is refused even though the pointer itself is valid.
    EXPECT_FALSE(texture->initWithMipmaps(&level, 0, PixelFormat::RGBA8888, PixelFormat::RGBA8888, 4, 4));
    for (PixelFormat format : {PixelFormat::ETC, PixelFormat::PVRTC4, PixelFormat::ATC_RGB, PixelFormat::MTL_ABGR4,
                               PixelFormat::DEPTH24_STENCIL8}) {
        // Input and target format are the same here, so no conversion is asked for and the refusal
        // is about the format itself.
        EXPECT_FALSE(texture->initWithData(pixels.data(), 64, format, format, 4, 4, {}));
    }
    // One byte short of 4 × 4 RGBA8888, and a region larger than the data.
    EXPECT_FALSE(texture->initWithData(pixels.data(), 63, PixelFormat::RGBA8888, PixelFormat::RGBA8888, 4, 4, {}));
    // 8 × 4 pixels of 4 bytes need 128 bytes, twice what is passed.
    EXPECT_FALSE(texture->initWithData(pixels.data(), 64, PixelFormat::RGBA8888, PixelFormat::RGBA8888, 8, 4, {}));
    EXPECT_FALSE(texture->initWithData(nullptr, 64, PixelFormat::RGBA8888, PixelFormat::RGBA8888, 4, 4, {}));
    // S3TC without any compressed family on the device.
    EXPECT_FALSE(texture->initWithData(pixels.data(), 8, PixelFormat::S3TC_DXT1, PixelFormat::S3TC_DXT1, 4, 4, {}));

    // Refusal has to come before the first device call and before the texture's own fields change.
    // The width and format below are still those of the first init.
    EXPECT_TRUE(installed.device->calls.lines.empty());
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA8888);
}

TEST_F(Texture2DTest, MipmapLevelsHalveDownToOnePixel)
{
    std::vector<uint8_t> bytes(15 * 4, 0);
    // Each side is halved and rounded down but never falls below 1: 5 × 3, then 2 × 1, then 1 × 1.
    // At 4 bytes a pixel that is 60, 8 and 4 bytes. The levels may share one buffer because only
    // their sizes matter here.
    MipmapInfo levels[] = {{bytes.data(), 60}, {bytes.data(), 8}, {bytes.data(), 4}};
    ASSERT_TRUE(texture->initWithMipmaps(levels, 3, PixelFormat::RGBA8888, PixelFormat::RGBA8888, 5, 3));
    // The numbers are width, height and level, and the levels must arrive from the largest to the
    // smallest.
    EXPECT_EQ(uploads(), (std::vector<std::string>{"updateData 5 3 0", "updateData 2 1 1", "updateData 1 1 2"}));
    // With more than one level the minifying filter has to be one that reads mipmaps.
    EXPECT_EQ(gpu()->sampler.minFilter, SamplerFilter::LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(texture->getContentSizeInPixels(), Size(5, 3));
}

TEST_F(Texture2DTest, AnotherSizeReDescribesTheGpuTexture)
{
    const std::vector<uint8_t> pixels(8 * 2 * 4, 3);
    // Uses only the first 16 bytes of the buffer, which is 2 × 2 × 4. The second init takes all 64
    // for 8 × 2.
    ASSERT_TRUE(texture->initWithData(pixels.data(), 16, PixelFormat::RGBA8888, PixelFormat::RGBA8888, 2, 2, {}));
    ASSERT_TRUE(texture->initWithData(pixels.data(), 64, PixelFormat::RGBA8888, PixelFormat::RGBA8888, 8, 2, {}));
    EXPECT_EQ(gpu()->getWidth(), 8);
    EXPECT_EQ(gpu()->getHeight(), 2);
    // 64 bytes rather than 16 shows that the storage follows the new size and does not stay at
    // that of the first init.
    EXPECT_EQ(gpu()->pixels.size(), 64u);
    EXPECT_EQ(texture->getPixelsWide(), 8);
}

TEST_F(Texture2DTest, UpdateWithDataPassesRegionsAndRefusesEmptyOnes)
{
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    ASSERT_TRUE(texture->initWithData(pixels.data(), 64, PixelFormat::RGBA8888, PixelFormat::RGBA8888, 4, 4, {}));
    installed.device->calls.clear();
    // A height of 0 and, below, a negative width are both refused before anything is sent.
    EXPECT_FALSE(texture->updateWithData(pixels.data(), 0, 0, 4, 0));
    EXPECT_FALSE(texture->updateWithData(pixels.data(), 0, 0, -1, 2));
    // The region starts at 1, 2 and is 3 × 2, so it ends exactly on the right and bottom edges of
    // the 4 × 4 texture: 1 + 3 = 4 and 2 + 2 = 4.
    EXPECT_TRUE(texture->updateWithData(pixels.data(), 1, 2, 3, 2));
    // A single line in the list also proves that the two refused updates never reached the device.
    EXPECT_EQ(uploads(), (std::vector<std::string>{"updateSubData 1 2 3 2 0"}));
}

TEST_F(Texture2DTest, SamplingChangesReachTheGpuOnlyOnAChange)
{
    // No init has run, yet the calls below read the backend texture, so one must exist before any
    // pixels are given.
    texture->setAliasTexParameters();
    EXPECT_EQ(gpu()->sampler.magFilter, SamplerFilter::NEAREST);
    EXPECT_EQ(gpu()->sampler.minFilter, SamplerFilter::NEAREST);
    EXPECT_EQ(gpu()->sampler.sAddressMode, backend::SamplerAddressMode::CLAMP_TO_EDGE);

    // A second request of the same sampling sends nothing: the marker stays.
    gpu()->sampler.magFilter = SamplerFilter::LINEAR_MIPMAP_LINEAR;
    texture->setAliasTexParameters();
    EXPECT_EQ(gpu()->sampler.magFilter, SamplerFilter::LINEAR_MIPMAP_LINEAR);

    // The levels are made on the backend texture directly, behind the texture's back. The
    // minifying filter and hasMipmaps below are right only if Texture2D takes that into account.
    gpu()->generateMipmaps();
    texture->setAntiAliasTexParameters();
    EXPECT_EQ(gpu()->sampler.magFilter, SamplerFilter::LINEAR);
    EXPECT_EQ(gpu()->sampler.minFilter, SamplerFilter::LINEAR_MIPMAP_NEAREST);
    EXPECT_TRUE(texture->hasMipmaps());
}

TEST_F(Texture2DTest, ContentSizeIsInPoints)
{
    DirectorGuard guard;
    // The factor belongs to the shared Director and not to the texture, which is why this test
    // holds a guard.
    Director::getInstance()->setContentScaleFactor(2.0f);
    const std::vector<uint8_t> pixels(1024 * 256 * 4, 0);
    ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PixelFormat::RGBA8888,
                                      PixelFormat::RGBA8888, 1024, 256, {}));
    // Points are pixels divided by the scale factor: 1024 / 2 = 512 and 256 / 2 = 128. The size in
    // pixels is not affected.
    EXPECT_EQ(texture->getContentSize(), Size(512, 128));
    EXPECT_EQ(texture->getContentSizeInPixels(), Size(1024, 256));
    // The image fills the full width of the texture, so its right edge lies at coordinate 1.
    EXPECT_FLOAT_EQ(texture->getMaxS(), 1.0f);
}

TEST_F(Texture2DTest, FormatNamesAndBitsPerPixel)
{
    // A texture that was never initialised has no format to name, so callers must be ready for a
    // null pointer.
    EXPECT_EQ(texture->getPixelFormatName(), nullptr);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PixelFormat::AUTO), 0u);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PixelFormat::RGB565), 16u);
    // A DXT5 block takes 16 bytes for 4 × 4 pixels: 128 bits over 16 pixels are 8 bits each.
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PixelFormat::S3TC_DXT5), 8u);
    // Pins the size of the format table, so adding or removing a row there means changing this
    // number too.
    EXPECT_EQ(Texture2D::getPixelFormatInfoMap().size(), 12u);
}

TEST_F(Texture2DTest, AlphaTexturesAndCapInsets)
{
    texture->setAlphaTexture(nullptr);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getAlphaTexture(), nullptr);

    auto* alpha = new Texture2D;
    texture->setAlphaTexture(alpha);
    texture->setAlphaTexture(alpha); // the same one again keeps it
    // One reference is the test's and one is the texture's. Setting the same alpha texture twice
    // must not add a third.
    EXPECT_EQ(alpha->getReferenceCount(), 2u);
    // From here the texture holds the only reference. The alpha texture stays alive through it,
    // and so its address stays unique as the key used below.
    alpha->release();
    EXPECT_TRUE(texture->hasAlphaTexture());
    // Having an alpha texture makes the colour count as premultiplied, where it did not after the
    // null pointer above.
    EXPECT_TRUE(texture->hasPremultipliedAlpha());

    EXPECT_FALSE(texture->hasNinePatchInfo());
    auto* frame = reinterpret_cast<SpriteFrame*>(alpha); // only its address is a key
    // Insets stored under a null frame are the texture-wide ones, which answer for any frame
    // without an entry of its own.
    texture->setSpriteFrameCapInsets(nullptr, Rect(1, 2, 3, 4));
    texture->setSpriteFrameCapInsets(frame, Rect(5, 6, 7, 8));
    EXPECT_EQ(texture->getSpriteFrameCapInsets(frame), Rect(5, 6, 7, 8));
    texture->removeSpriteFrameCapInsets(frame);
    // With its own entry gone, the frame falls back to the texture-wide insets.
    EXPECT_EQ(texture->getSpriteFrameCapInsets(frame), Rect(1, 2, 3, 4));
    EXPECT_EQ(texture->getSpriteFrameCapInsets(nullptr), Rect(1, 2, 3, 4));
}

TEST_F(Texture2DTest, AdoptsABackendTextureWithItsSize)
{
    backend::TextureDescriptor descriptor;
    descriptor.width = 6;
    descriptor.height = 3;
    auto* other = installed.device->newTexture(descriptor);
    EXPECT_TRUE(texture->initWithBackendTexture(other));
    EXPECT_TRUE(texture->initWithBackendTexture(other)); // adopting it again keeps it
    // The count goes from 1 to 2 with the first adoption, stays at 2 with the second and returns
    // to 1 here. The texture is then the only owner.
    other->release();
    EXPECT_EQ(texture->getBackendTexture(), other);
    EXPECT_EQ(other->getReferenceCount(), 1u);
    // The size comes from the descriptor the backend texture was made with, as no pixel data is
    // passed.
    EXPECT_EQ(texture->getPixelsHigh(), 3);
    EXPECT_EQ(texture->getContentSizeInPixels(), Size(6, 3));
}

TEST_F(Texture2DTest, TextTexturesAreVisibleWhateverTheDefaultFormat)
{
    DirectorGuard guard;
    FontDefinition definition;
    definition.fontSize = 16;
    // An unknown vertical alignment makes the call fail, unlike the unknown horizontal one further
    // down.
    definition.vertAlignment = static_cast<TextVAlignment>(7);
    EXPECT_FALSE(texture->initWithString("Ag", definition));

    // This default must not decide the format of text, which has to come out as RGBA8888. TearDown
    // puts the default back.
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    definition.vertAlignment = TextVAlignment::TOP;
    definition.alignment = static_cast<TextHAlignment>(7); // counts as right
    ASSERT_TRUE(texture->initWithString("Ag", definition));
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA8888);
    const std::vector<uint8_t>& pixels = gpu()->pixels;
    ASSERT_EQ(pixels.size(), static_cast<size_t>(texture->getPixelsWide() * texture->getPixelsHigh() * 4));
    bool inked = false;
    // Starts at byte 3 and steps by 4, so it looks at alpha only. One pixel that is not fully
    // transparent is enough.
    for (size_t i = 3; i < pixels.size(); i += 4) {
        inked = inked || pixels[i] != 0;
    }
    EXPECT_TRUE(inked);
    EXPECT_FALSE(texture->initWithString("", definition));
}

TEST_F(Texture2DTest, DrawingQueuesOneQuadWithTheTexturedProgram)
{
    DirectorGuard guard;
    // The test describes the uniforms, attributes and texture slot of both shaders itself. This
    // has to be done before the renderer starts and before the first draw can ask for them.
    installed.device->reflections[backend::BuiltinShaders::textureVertex] =
        Reflection().value("u_MVPMatrix", UniformKind::MAT4).attribute("a_position", 0).attribute("a_texCoord", 1);
    installed.device->reflections[backend::BuiltinShaders::textureFragment] = Reflection().texture("u_texture", 0);
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->init();
    const std::vector<uint8_t> pixels(2 * 2 * 4, 0);
    ASSERT_TRUE(texture->initWithData(pixels.data(), 16, PixelFormat::RGBA8888, PixelFormat::RGBA8888, 2, 2, {}));
    // Drops the buffers and uploads made by the renderer's start and the texture's init, so that
    // the buffer count below covers drawing alone.
    installed.device->calls.clear();

    texture->drawAtPoint(Vec2(1, 1), 0.0f);
    texture->drawInRect(Rect(0, 0, 4, 4), 1.0f);
    // The draw calls above only queue commands. The device sees them when render runs, between
    // beginFrame and endFrame.
    renderer->beginFrame();
    renderer->render();
    renderer->endFrame();
    const auto& calls = installed.device->calls;
    EXPECT_EQ(calls.count("newBuffer"), 1u) << "one vertex buffer of 4 × 16 bytes, made once";
    EXPECT_EQ(calls.only({"newBuffer"}), std::vector<std::string>{"newBuffer 64 0 1"});
    // Each call queues the texture's one command: a strip of four vertices.
    EXPECT_EQ(calls.only({"drawArrays"}), (std::vector<std::string>{"drawArrays 4 0 4", "drawArrays 4 0 4"}));
}

} // namespace

} // namespace kite::test
