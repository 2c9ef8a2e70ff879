/*
 * Draws into render textures, screen captures and node captures on a headless view, then checks
 * the files and images that come out. The fixture swaps shared engine state (view, device,
 * writable path) in before a test and back out after it. In between, a test queues work, runs
 * frames or the scheduler until the callbacks have come, and then reads what they recorded. Image
 * files are decoded by Pillow in a separate process, so the engine's writer is not checked by its
 * own reader. Node positions count y from the bottom, the points given to Pillow from the top.
 */
#include "../../../support/RunCommand.h"
#include "../../../support/TempFolder.h"
#include "../../base/DirectorStage.h"
#include "../../renderer/metal/MetalFixture.h"

#include "2d/LayerColor.h"
#include "2d/RenderTexture.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "base/Utils.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"

#include <chrono>
#include <thread>

namespace kite::test {

namespace {

constexpr int kSide = 64;

// The director over a headless view of 64 x 64 pixels on the GPU backend,
// in the 2D projection; files go to a folder of the test's own.
class RenderTextureDrawingTest : public MetalFixture {
protected:
    void SetUp() override
    {
        MetalFixture::SetUp();
        keptDevice = backend::Device::getInstance();
        // This extra reference keeps the device alive through the purge in TearDown, which puts
        // the same device back.
        keptDevice->retain();
        setDrawableSize(kSide, kSide);
        director = Director::getInstance();
        director->setOpenGLView(HeadlessView::create(kSide, kSide));
        director->setProjection(Director::Projection::_2D);
        savedWritablePath = FileUtils::getInstance()->getWritablePath();
        // Relative names such as "drawn.PNG" land below this path. The setting is shared by the
        // whole program, hence the saved value that TearDown restores.
        FileUtils::getInstance()->setWritablePath(folder.path() + "/");
    }
    void TearDown() override
    {
        FileUtils::getInstance()->setWritablePath(savedWritablePath);
        // Lets the pooled objects go while the director and the device are still in place.
        pool.clear();
        // Purging the director takes the device with the view; the other
        // tests of the program draw on it still.
        director->end();
        // The device is put back after this pass, not before it: a purge that came later would
        // take it away again.
        director->mainLoop();
        // Install first, release second: dropping the reference from SetUp before this call could
        // destroy the device about to be installed.
        backend::Device::setInstance(keptDevice);
        keptDevice->release();
        MetalFixture::TearDown();
    }

    // The RGBA values of the pixels (x, y from the top) of an image file, as
    // Pillow reads them.
    static std::string pillowPixels(const std::string& path, const std::string& points)
    {
        // The output is the size, a space, the list of values and the newline of print(), and
        // callers compare that exact text. The points are Python source, such as "[(2, 13), (20,
        // 4)]". The path stands in single quotes inside a double-quoted shell argument, so it must
        // hold no quotes itself.
        bool ok = false;
        const std::string out =
            runCommand(std::string(python()) + " -c \"from PIL import Image; im = Image.open('" + path +
                           "').convert('RGBA'); print(im.size, [im.getpixel(p) for p in " + points + "])\"",
                       &ok);
        EXPECT_TRUE(ok) << out;
        return out;
    }

    // Runs frames until done(), for at most a minute: only a state that
    // never comes takes that long.
    template <typename Done>
    void framesUntil(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The condition is tested before each frame, so one that already holds draws nothing.
        // Running out of time is not reported here; the caller has to assert the state it waited
        // for.
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            director->drawScene();
            ::mtl::waitForAllCommandBuffers();
            // Leaves work on other threads time to finish between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    AutoreleasePool pool;
    backend::Device* keptDevice = nullptr;
    Director* director = nullptr;
    TempFolder folder;
    std::string savedWritablePath;
};

TEST_F(RenderTextureDrawingTest, SavesWhatWasDrawnIntoItAsPngAndJpeg)
{
    Renderer* renderer = director->getRenderer();
    // The unequal sides make a swap of width and height visible in the sizes checked below.
    RenderTexture* target = RenderTexture::create(32, 16);
    ASSERT_NE(target, nullptr);
    LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 8, 8);

    std::vector<std::pair<std::string, bool>> results;
    const auto record = [&results](RenderTexture*, const std::string& path, bool written) {
        results.emplace_back(path, written);
    };
    // No scene runs here: the test opens and closes the frame itself, and the drawing and the
    // three saves are queued before render().
    renderer->beginFrame();
    target->beginWithClear(0, 0, 1, 1);
    red->visit();
    target->end();
    EXPECT_TRUE(target->saveToFile("drawn.PNG", true, record));
    EXPECT_TRUE(target->saveToFile("drawn.jpg", true, record));
    // The return value only says that the request was taken. That no file could be written shows
    // later, in the flag passed to the callback.
    EXPECT_TRUE(target->saveToFile("drawn.bmp", true, record));
    renderer->render();
    renderer->endFrame();
    ::mtl::waitForAllCommandBuffers();
    EXPECT_TRUE(results.empty()) << "read once the frame is committed";
    // No director frame follows, so the scheduler is stepped by hand; the results are expected
    // only after this and the wait behind it.
    director->getScheduler()->update(0);
    ::mtl::waitForAllCommandBuffers();

    ASSERT_EQ(results.size(), 3u) << "each save keeps its own callback";
    EXPECT_EQ(results[0], std::make_pair(folder / "drawn.PNG", true));
    EXPECT_EQ(results[1], std::make_pair(folder / "drawn.jpg", true));
    EXPECT_EQ(results[2], std::make_pair(folder / "drawn.bmp", false)) << "no writer for .bmp: reported unwritten";

    // The 8 x 8 square at the origin covers columns 0 to 7 and, in an image 16 rows high, rows 8
    // to 15 from the top. So (7, 8) is its last pixel towards the middle and (8, 7) the first one
    // diagonally outside, which catches a shift by one pixel.
    const std::string png = pillowPixels(folder / "drawn.PNG", "[(2, 13), (20, 4), (7, 8), (8, 7)]");
    EXPECT_EQ(png, "(32, 16) [(255, 0, 0, 255), (0, 0, 255, 255), (255, 0, 0, 255), (0, 0, 255, 255)]\n")
        << "red square at the bottom left, blue elsewhere";
    // JPEG is lossy, so only the size is compared exactly here; the colours are checked against
    // limits below.
    const std::string jpeg = pillowPixels(folder / "drawn.jpg", "[(2, 13), (20, 4)]");
    EXPECT_NE(jpeg.find("(32, 16)"), std::string::npos) << jpeg;
    bool ok = false;
    const std::string close =
        runCommand(std::string(python()) + " -c \"from PIL import Image; im = Image.open('" + (folder / "drawn.jpg") +
                       "'); print(im.mode); r, g, b = im.getpixel((2, 13)); R, G, B = im.getpixel((20, 4)); "
                       "print(r > 200 and g < 60 and b < 60, R < 60 and G < 60 and B > 200)\"",
                   &ok);
    EXPECT_EQ(close, "RGB\nTrue True\n") << "a JPEG without alpha, with the drawn colours";
    // Copies for looking at after the run. The exit status is not read, so a failed copy does not
    // fail the test.
    runCommand("cp '" + (folder / "drawn.PNG") + "' '" + KITE_BINARY_DIR + "/tests/render_texture_saved.png'");
    runCommand("cp '" + (folder / "drawn.jpg") + "' '" + KITE_BINARY_DIR + "/tests/render_texture_saved.jpg'");
}

TEST_F(RenderTextureDrawingTest, AScreenCaptureOfAHeadlessFrameWritesItAsPng)
{
    Scene* scene = Scene::create();
    LayerColor* backdrop = LayerColor::create(Color4B(0, 128, 0, 255), kSide, kSide);
    LayerColor* corner = LayerColor::create(Color4B(255, 255, 0, 255), 16, 16);
    scene->addChild(backdrop);
    scene->addChild(corner);
    director->runWithScene(scene);

    int calls = 0;
    bool saved = false;
    std::string savedPath;
    bool onMainThread = false;
    const std::thread::id mainThread = std::this_thread::get_id();
    const std::string path = folder / "screen.png";
    const auto completion = [&](bool ok, const std::string& output) {
        ++calls;
        saved = ok;
        savedPath = output;
        onMainThread = std::this_thread::get_id() == mainThread;
    };
    EXPECT_TRUE(utils::captureScreen(completion, path));
    // Asked before any frame has run, this request is refused at once and must neither call back
    // nor leave a file.
    EXPECT_FALSE(utils::captureScreen(completion, folder / "dropped.png"));
    framesUntil([&] { return calls > 0; });
    ASSERT_EQ(calls, 1) << "the second request of the frame is dropped";
    EXPECT_TRUE(saved);
    EXPECT_EQ(savedPath, path);
    EXPECT_TRUE(onMainThread);
    EXPECT_FALSE(std::filesystem::exists(folder / "dropped.png"));
    // The yellow corner covers rows 48 to 63 from the top, so (4, 60) lies in it, while (40, 20)
    // shows the backdrop.
    EXPECT_EQ(pillowPixels(path, "[(4, 60), (40, 20)]"), "(64, 64) [(255, 255, 0, 255), (0, 128, 0, 255)]\n");
    runCommand("cp '" + path + "' '" + KITE_BINARY_DIR + "/tests/screen_capture_headless.png'");

    // Without this reset the wait below would end at once on the count of the first capture.
    calls = 0;
    utils::captureScreen(completion, "relative.png");
    framesUntil([&] { return calls > 0; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(savedPath, folder / "relative.png") << "a relative name lands below the writable path";
}

TEST_F(RenderTextureDrawingTest, ANodeCaptureDrawsTheNodeAloneIntoAnImageOfItsSizeTimesTheScale)
{
    LayerColor* node = LayerColor::create(Color4B(255, 0, 0, 255), 20, 10);
    node->addChild(LayerColor::create(Color4B(255, 255, 0, 255), 5, 5));
    node->setPosition(30, 40);
    // The node belongs to no scene; this reference keeps it alive over the frames below, whatever
    // becomes of the pool.
    node->retain();
    std::vector<Image*> images;
    // The images are kept beyond the callback, and the test releases each one at the end.
    const auto keep = [&images](Image* image) { images.push_back(image); };
    utils::captureNode(node, keep, 1.0f);
    utils::captureNode(node, keep, 1.0f);
    framesUntil([&] { return !images.empty(); });
    ASSERT_EQ(images.size(), 1u) << "one pending capture per node";
    ASSERT_NE(images[0], nullptr);
    EXPECT_EQ(images[0]->getWidth(), 20);
    EXPECT_EQ(images[0]->getHeight(), 10);
    EXPECT_EQ(node->getPosition(), Vec2(30, 40)) << "put back after the capture";
    ASSERT_TRUE(images[0]->saveToFile(folder / "node.png", false));
    // The child is 5 x 5 at the node's origin, so in 10 rows it fills rows 5 to 9: (1, 8) is
    // yellow and (15, 2) the node's red. The node's own position (30, 40) must not shift the
    // picture.
    EXPECT_EQ(pillowPixels(folder / "node.png", "[(1, 8), (15, 2)]"),
              "(20, 10) [(255, 255, 0, 255), (255, 0, 0, 255)]\n")
        << "the child at the bottom left, rows from the top";
    runCommand("cp '" + (folder / "node.png") + "' '" + KITE_BINARY_DIR + "/tests/node_capture.png'");

    utils::captureNode(node, keep, 2.0f);
    framesUntil([&] { return images.size() > 1; });
    ASSERT_EQ(images.size(), 2u);
    ASSERT_NE(images[1], nullptr);
    EXPECT_EQ(images[1]->getWidth(), 40);
    EXPECT_EQ(images[1]->getHeight(), 20);
    ASSERT_TRUE(images[1]->saveToFile(folder / "node2.png", false));
    // At scale 2 the child fills columns 0 to 9 and rows 10 to 19 of 20, so (2, 17) is yellow.
    EXPECT_EQ(pillowPixels(folder / "node2.png", "[(2, 17), (30, 4)]"),
              "(40, 20) [(255, 255, 0, 255), (255, 0, 0, 255)]\n");
    runCommand("cp '" + (folder / "node2.png") + "' '" + KITE_BINARY_DIR + "/tests/node_capture_scaled.png'");
    for (Image* image : images) {
        image->release();
    }
    node->release();
}

TEST_F(RenderTextureDrawingTest, AutoDrawPutsTheChildrenIntoTheTextureAndTheSpriteOnTheScreen)
{
    Scene* scene = Scene::create();
    RenderTexture* target = RenderTexture::create(32, 32);
    ASSERT_NE(target, nullptr);
    // This is the centre of the sprite: 32 pixels wide around 32, it covers 16 to 48 on both axes.
    target->setPosition(32, 32);
    target->setAutoDraw(true);
    target->setClearFlags(ClearFlag::COLOR);
    target->setClearColor(Color4F(0, 0, 1, 1));
    // Children draw with the render texture's transform, and the texture
    // spans world points 0 to 32: this child lands at 4 to 12 in it.
    LayerColor* child = LayerColor::create(Color4B(255, 0, 0, 255), 8, 8);
    child->setPosition(-28, -28);
    target->addChild(child);
    scene->addChild(target);
    director->runWithScene(scene);
    // The sprite is queued before the drawing into the texture, so a frame
    // shows what the one before drew.
    int frames = 0;
    // The count rises before each frame, and the fourth test ends the loop, so three frames are
    // drawn.
    framesUntil([&frames] { return ++frames > 3; });

    int calls = 0;
    const std::string path = folder / "auto.png";
    utils::captureScreen([&calls](bool, const std::string&) { ++calls; }, path);
    framesUntil([&] { return calls > 0; });
    ASSERT_EQ(calls, 1);
    runCommand("cp '" + path + "' '" + KITE_BINARY_DIR + "/tests/render_texture_auto_draw.png'");
    bool ok = false;
    // Counts by region: red and blue only inside the sprite's square
    // (16 to 48), the director's black outside it.
    const std::string counts =
        runCommand(std::string(python()) + " -c \"from PIL import Image; im = Image.open('" + path +
                       "').convert('RGB'); px = [(x, y, im.getpixel((x, y))) for x in range(64) for y in range(64)]; "
                       "inside = lambda x, y: 16 <= x < 48 and 16 <= y < 48; "
                       "print(sum(1 for x, y, p in px if p == (255, 0, 0) and not inside(x, y)), "
                       "sum(1 for x, y, p in px if p == (0, 0, 255) and inside(x, y)) > 500, "
                       "sum(1 for x, y, p in px if p == (255, 0, 0) and inside(x, y)) > 0, "
                       "sum(1 for x, y, p in px if p != (0, 0, 0) and not inside(x, y)))\"",
                   &ok);
    // A child drawn straight to the screen would put its 64 red pixels at 4 to 12, outside the
    // square, and the first figure would not be 0. Inside, 1024 pixels less the child's 64 leave
    // about 960 blue ones, well over the 500 asked for.
    EXPECT_EQ(counts, "0 True True 0\n") << "red drawn only through the texture";
}

TEST_F(RenderTextureDrawingTest, FailedCapturesCompleteOnTheMainThread)
{
    int calls = 0;
    // These start values differ from the expected ones, so a callback that never sets them fails
    // the checks.
    bool saved = true;
    std::string output = "unset";
    bool onMainThread = false;
    const std::thread::id mainThread = std::this_thread::get_id();
    // Reports a capture without pixels from another thread. Joining it before the checks means
    // that the count is not read while that thread could still change it.
    std::thread([&] {
        utils::onCaptureScreen(
            [&](bool ok, const std::string& path) {
                ++calls;
                saved = ok;
                output = path;
                onMainThread = std::this_thread::get_id() == mainThread;
            },
            "x.png", nullptr, 0, 0);
    }).join();
    EXPECT_EQ(calls, 0) << "not on the failing thread";
    // Runs the completion that was handed over, now on the test's own thread. The path comes out
    // empty although "x.png" was passed in.
    director->getScheduler()->update(0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(saved);
    EXPECT_EQ(output, "");
    EXPECT_TRUE(onMainThread);
}

} // namespace

} // namespace kite::test
