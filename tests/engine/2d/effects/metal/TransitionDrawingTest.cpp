/*
 * Renders transitions on the GPU, checks sample pixels at chosen moments and saves a picture sheet
 * for each family. A test passes runFamily a list of named factories; for each one it starts a
 * blue scene, replaces it with the transition to a green scene and steps the director's clock by
 * hand. The pixels come from frame(), which queues a capture command and runs one director loop,
 * and at() looks them up in scene coordinates. The director and the GPU device are shared with
 * other tests, so TearDown has to purge the one and put back the other.
 */
#include "../../../base/DirectorStage.h"
#include "../../../renderer/metal/MetalFixture.h"

#include "2d/LayerColor.h"
#include "2d/Scene.h"
#include "2d/TransitionFade.h"
#include "2d/TransitionFlips.h"
#include "2d/TransitionMoves.h"
#include "2d/TransitionTiles.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "renderer/CaptureScreenCommand.h"
#include "renderer/Renderer.h"

#include <array>
#include <cfloat>
#include <functional>
#include <string>
#include <vector>

namespace kite::test {

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;
// A quarter of this, 0.25, is exact in binary, so four steps add up to the whole duration without
// rounding error.
constexpr float kDuration = 1.0f;

using Pixel = std::array<int, 4>;
using Image = std::vector<unsigned char>;

// The two colours have no channel in common except alpha, so in a blend the blue channel measures
// the out scene and the green channel the in scene.
const Pixel kOutColour{0, 0, 255, 255};
const Pixel kInColour{0, 160, 0, 255};

// The name ends up in the file name of the sheet. Each member pairs a label for failure messages
// with a factory that receives the in scene.
struct Family {
    const char* name;
    std::vector<std::pair<const char*, std::function<TransitionScene*(Scene*)>>> members;
};

// Each transition run by the director over a headless view of 128 x 96
// pixels on the GPU backend, from a blue scene to a green one (each with a
// white marker square at a corner), its first, middle and last frames read
// back.
class TransitionDrawingTest : public MetalFixture {
protected:
    void SetUp() override
    {
        MetalFixture::SetUp();
        keptDevice = backend::Device::getInstance();
        // This reference keeps the device alive through the purge of the director in TearDown.
        keptDevice->retain();
        setDrawableSize(kWidth, kHeight);
        director = Director::getInstance();
        director->setOpenGLView(HeadlessView::create(kWidth, kHeight));
        // With this projection and a view as large as the drawable, one scene unit is one pixel,
        // which the sample positions rely on.
        director->setProjection(Director::Projection::_2D);
    }
    void TearDown() override
    {
        // Autoreleased scenes and transitions go first, while the director and the device they
        // were made with still exist.
        pool.clear();
        // Purging the director takes the device with the view; the other
        // tests of the program draw on it still.
        director->end();
        // One more loop after end() lets the purge run here, before the kept device is put back.
        director->mainLoop();
        backend::Device::setInstance(keptDevice);
        keptDevice->release();
        MetalFixture::TearDown();
    }

    // The marker covers 16 x 16 pixels from its lower left corner. At (4, 4) that is 4 to 19 both
    // ways, which contains the sample (8, 8). At (108, 76) it is 108 to 123 by 76 to 91, which
    // contains (116, 84). The centre (64, 48) lies outside both and shows the plain colour.
    static Scene* colouredScene(const Pixel& colour, const Vec2& marker)
    {
        Scene* scene = Scene::create();
        const auto channel = [&](int i) { return static_cast<uint8_t>(colour[i]); };
        scene->addChild(LayerColor::create(Color4B(channel(0), channel(1), channel(2), 255), kWidth, kHeight));
        LayerColor* square = LayerColor::create(Color4B(255, 255, 255, 255), 16, 16);
        square->setPosition(marker);
        scene->addChild(square);
        return scene;
    }

    // One frame of dt seconds, read back.
    Image frame(float dt)
    {
        Image captured;
        CaptureScreenCallbackCommand capture;
        // The highest global order sorts the capture behind the scene's own draw commands, so it
        // reads the finished picture.
        capture.init(FLT_MAX);
        capture.func = [&](const unsigned char* pixels, int width, int height) {
            // On a failed capture or an unexpected size the image stays empty, which the size
            // check in runFamily reports.
            if (pixels && width == kWidth && height == kHeight) {
                captured.assign(pixels, pixels + width * height * 4);
            }
        };
        // The renderer gets the address of a local, so the loop that executes the command must run
        // before this method returns.
        director->getRenderer()->addCommand(&capture);
        // The read-back is a command of the test's own, outside the scene
        // graph: it asks for its frame.
        Director::setNeedsDraw();
        director->mainLoop(dt);
        ::mtl::waitForAllCommandBuffers();
        return captured;
    }

    static Pixel at(const Image& image, int x, int y)
    {
        // The captured rows run from the top down while scene coordinates start at the bottom, so
        // y is flipped. For (8, 8) the row is 96 - 1 - 8 = 87 and the byte offset (87 * 128 + 8) *
        // 4 = 44576.
        const unsigned char* p = &image[static_cast<std::size_t>((kHeight - 1 - y) * kWidth + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // Runs every member of the family, checks the first frame shows the out
    // scene and the last the in scene, and saves the frames as one sheet: a
    // row per member, the frames at 0, 1/4, 1/2 (the middle), 3/4 and the
    // whole duration from left to right.
    void runFamily(const Family& family, const std::function<void(const char*, const Image&)>& checkMiddle)
    {
        constexpr int kGap = 4;
        constexpr int kFrames = 5;
        const int sheetWidth = kFrames * kWidth + (kFrames - 1) * kGap;
        const int sheetHeight = static_cast<int>(family.members.size()) * (kHeight + kGap);
        // Every byte starts at 64, which is what stays visible in the gaps. The sheet is 5 * 128 +
        // 4 * 4 = 656 pixels wide and 100 high per member, the gap below each row included.
        Image sheet(static_cast<std::size_t>(sheetWidth * sheetHeight * 4), 64);
        int row = 0;
        for (const auto& [name, make] : family.members) {
            Scene* out = colouredScene(kOutColour, Vec2(4, 4));
            // The first member of a family starts the director; later ones find the previous in
            // scene still running and replace it.
            if (director->getRunningScene()) {
                director->replaceScene(out);
            } else {
                director->runWithScene(out);
            }
            // Makes the blue scene the running one before the factory is called, because a
            // transition takes the running scene as its out scene.
            frame(0);
            TransitionScene* transition = make(colouredScene(kInColour, Vec2(kWidth - 20, kHeight - 20)));
            ASSERT_NE(transition, nullptr) << name;
            // Needed for getInScene() at the end of the loop body, when the director has already
            // replaced the transition.
            transition->retain();
            director->replaceScene(transition);
            // This tick puts the transition on stage; its picture is not kept.
            frame(0);
            const float quarter = kDuration / 4;
            // A braced list is evaluated from left to right, so the clock advances in order and
            // the frames show 0, 0.25, 0.5, 0.75 and 1 s.
            const Image frames[kFrames] = {frame(0), frame(quarter), frame(quarter), frame(quarter), frame(quarter)};
            for (const Image& image : frames) {
                ASSERT_EQ(image.size(), static_cast<std::size_t>(kWidth * kHeight * 4)) << name;
            }
            EXPECT_EQ(at(frames[0], kWidth / 2, kHeight / 2), kOutColour) << name << ": the first frame";
            EXPECT_EQ(at(frames[0], 8, 8), (Pixel{255, 255, 255, 255})) << name << ": the out scene's marker";
            checkMiddle(name, frames[2]);
            EXPECT_EQ(at(frames[4], kWidth / 2, kHeight / 2), kInColour) << name << ": the last frame";
            EXPECT_EQ(at(frames[4], kWidth - 12, kHeight - 12), (Pixel{255, 255, 255, 255}))
                << name << ": the in scene's marker";
            for (int i = 0; i < kFrames; ++i) {
                for (int y = 0; y < kHeight; ++y) {
                    const unsigned char* from = &frames[i][static_cast<std::size_t>(y * kWidth * 4)];
                    // Skips whole rows of the sheet, then whole columns of frames. For row 1,
                    // frame 2, y 0 the offset is ((1 * 100 + 0) * 656 + 2 * 132) * 4 = 263456
                    // bytes.
                    unsigned char* to = &sheet[static_cast<std::size_t>(
                        ((row * (kHeight + kGap) + y) * sheetWidth + i * (kWidth + kGap)) * 4)];
                    std::copy(from, from + kWidth * 4, to);
                }
            }
            ++row;
            // The next frames hand the in scene over; the director runs it.
            frame(0);
            frame(0);
            EXPECT_EQ(director->getRunningScene(), transition->getInScene()) << name;
            transition->release();
            // Frees this member's autoreleased objects before the next one starts, so they do not
            // pile up over the family.
            pool.clear();
        }
        // Reached when no assertion above has returned early; a failed EXPECT still leaves a sheet
        // to look at.
        savePNG(std::string("transitions_") + family.name, sheet.data(), sheetWidth, sheetHeight);
    }

    AutoreleasePool pool;
    backend::Device* keptDevice = nullptr;
    Director* director = nullptr;
};

// Adapts a transition whose create takes just a duration and a scene to the factory type of
// Family. Kinds that need another argument are wrapped in a lambda of their own.
template <typename T>
std::function<TransitionScene*(Scene*)> maker()
{
    return [](Scene* in) { return T::create(kDuration, in); };
}

// For families whose half-way picture is not checked; it still appears on the sheet.
const auto anyMiddle = [](const char*, const Image&) {};

TEST_F(TransitionDrawingTest, MovesSlidesAndZooms)
{
    runFamily({"moves",
               {{"roto zoom", maker<TransitionRotoZoom>()},
                {"jump zoom", maker<TransitionJumpZoom>()},
                {"move in L", maker<TransitionMoveInL>()},
                {"move in R", maker<TransitionMoveInR>()},
                {"move in T", maker<TransitionMoveInT>()},
                {"move in B", maker<TransitionMoveInB>()},
                {"slide in L", maker<TransitionSlideInL>()},
                {"slide in R", maker<TransitionSlideInR>()},
                {"slide in T", maker<TransitionSlideInT>()},
                {"slide in B", maker<TransitionSlideInB>()},
                {"shrink grow", maker<TransitionShrinkGrow>()}}},
              [](const char* name, const Image& middle) {
                  // The label must match the one in the list above, or this check is silently
                  // skipped. Converting to std::string compares the text and not the pointers.
                  if (std::string(name) == "move in L") {
                      // EaseOut of rate 2 at half-way: three quarters of the
                      // way in from the left.
                      EXPECT_EQ(at(middle, 8, kHeight / 2), kInColour);
                      // The right edge still belongs to the out scene, which proves that the in
                      // scene is part of the way in and not already in place.
                      EXPECT_EQ(at(middle, kWidth - 8, kHeight / 2), kOutColour);
                  }
              });
}

TEST_F(TransitionDrawingTest, Flips)
{
    using Orientation = TransitionScene::Orientation;
    runFamily({"flips",
               {{"flip X", maker<TransitionFlipX>()},
                {"flip X left over",
                 [](Scene* in) { return TransitionFlipX::create(kDuration, in, Orientation::LEFT_OVER); }},
                {"flip Y", maker<TransitionFlipY>()},
                {"flip angular", maker<TransitionFlipAngular>()},
                {"zoom flip X", maker<TransitionZoomFlipX>()},
                {"zoom flip Y", maker<TransitionZoomFlipY>()},
                {"zoom flip angular", maker<TransitionZoomFlipAngular>()}}},
              anyMiddle);
}

TEST_F(TransitionDrawingTest, FadeAndCrossFade)
{
    runFamily({"fades",
               {{"fade to red", [](Scene* in) { return TransitionFade::create(kDuration, in, Color3B(255, 0, 0)); }},
                {"cross fade", maker<TransitionCrossFade>()}}},
              [](const char* name, const Image& middle) {
                  // The second sample lies where the out scene has its white marker, so the red
                  // must cover the scene's contents as well as its background.
                  if (std::string(name) == "fade to red") {
                      EXPECT_EQ(at(middle, kWidth / 2, kHeight / 2), (Pixel{255, 0, 0, 255})) << "pure red half-way";
                      EXPECT_EQ(at(middle, 8, 8), (Pixel{255, 0, 0, 255}));
                  } else {
                      // Half the out scene over the in scene.
                      const Pixel mixed = at(middle, kWidth / 2, kHeight / 2);
                      // Half of the out scene's blue is 255 / 2, about 128, and half of the in
                      // scene's green is 160 / 2 = 80. The tolerance of 3 absorbs rounding in the
                      // blend.
                      EXPECT_NEAR(mixed[2], 128, 3);
                      EXPECT_NEAR(mixed[1], 80, 3);
                  }
              });
}

TEST_F(TransitionDrawingTest, TiledTransitions)
{
    runFamily({"tiles",
               {{"turn off tiles", maker<TransitionTurnOffTiles>()},
                {"split cols", maker<TransitionSplitCols>()},
                {"split rows", maker<TransitionSplitRows>()},
                {"fade TR", maker<TransitionFadeTR>()},
                {"fade BL", maker<TransitionFadeBL>()},
                {"fade up", maker<TransitionFadeUp>()},
                {"fade down", maker<TransitionFadeDown>()}}},
              [](const char* name, const Image& middle) {
                  if (std::string(name) == "turn off tiles") {
                      int in = 0;
                      int out = 0;
                      // The grid has 16 x 12 = 192 samples. Those that hit a white marker count
                      // for neither side, and a minimum of 40 each leaves room for an uneven
                      // split.
                      for (int x = 2; x < kWidth; x += 8) {
                          for (int y = 2; y < kHeight; y += 8) {
                              in += at(middle, x, y) == kInColour;
                              out += at(middle, x, y) == kOutColour;
                          }
                      }
                      EXPECT_GT(in, 40) << "about half the tiles are off";
                      EXPECT_GT(out, 40);
                  }
              });
}

} // namespace

} // namespace kite::test
