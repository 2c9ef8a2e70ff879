/*
 * Checks how the director builds its projection, keeps its matrix stacks and converts points
 * between the view's top-left origin and the bottom-left origin used for drawing. Installing a
 * view supplies the window size and sets up the projection; without one the size is zero and most
 * of this work is skipped. Tests that record events install the view first, so that its own
 * projection change is not counted. Tolerances are used where a matrix was inverted or computed,
 * exact equality where a value is merely stored.
 */
#include "DirectorStage.h"

#include "MathExpect.h"

#include <gtest/gtest.h>

using namespace kite;
using namespace kite::test;

namespace {

using Stack = MatrixStackType;

class DirectorProjectionTest : public ::testing::Test {
protected:
    void SetUp() override { director = Director::getInstance(); }

    // Installs a windowless view whose design size is the window size.
    HeadlessView* installView(float width = 960, float height = 640)
    {
        HeadlessView* view = HeadlessView::create(width, height);
        director->setOpenGLView(view);
        return view;
    }

    Director* director = nullptr;
    Calls calls;
    // Declared last and so destroyed first, while calls, whose address is given to listenTo, still
    // exists.
    DirectorGuard guard;
};

TEST_F(DirectorProjectionTest, PerspectiveFor960By640)
{
    installView();
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);
    // Half the window height over the tangent of half the view angle: 320 / tan(30°) = 554.256.
    EXPECT_NEAR(director->getZEye(), 554.256f, 1e-3f);

    // The eye sits where a 60 degree view spans the window height exactly,
    // and sees as far as half a window behind the z = 0 plane.
    Mat4 perspective;
    Mat4 lookAt;
    // The aspect is 960 / 640 = 1.5, and the far plane lies at 554.256 + 320 = 874.256.
    Mat4::createPerspective(60.0f, 1.5f, 10.0f, 874.256f, &perspective);
    Mat4::createLookAt(Vec3(480, 320, 554.256f), Vec3(480, 320, 0), Vec3(0, 1, 0), &lookAt);
    // The camera acts first, then the perspective. Both belong to the projection stack, which
    // leaves the model-view as identity.
    const Mat4 expected = perspective * lookAt;
    EXPECT_TRUE(closeTo(director->getMatrix(Stack::MATRIX_STACK_PROJECTION).m, expected.m, 16, 1e-5f));
    EXPECT_EQ(director->getMatrix(Stack::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY);
}

TEST_F(DirectorProjectionTest, OrthographicMapsTheViewCorners)
{
    installView();
    director->setProjection(Director::Projection::_2D);

    // The vertical axis flips: y = 0 at the top of the view becomes 640, and the bottom edge
    // becomes 0.
    const Vec2 topLeft = director->convertToGL(Vec2(0, 0));
    EXPECT_NEAR(topLeft.x, 0.0f, 1e-3f);
    EXPECT_NEAR(topLeft.y, 640.0f, 1e-3f);
    const Vec2 bottomRight = director->convertToGL(Vec2(960, 640));
    EXPECT_NEAR(bottomRight.x, 960.0f, 1e-3f);
    EXPECT_NEAR(bottomRight.y, 0.0f, 1e-3f);
}

TEST_F(DirectorProjectionTest, ConversionsAreInverseInBothProjections)
{
    installView();
    for (Director::Projection projection : {Director::Projection::_2D, Director::Projection::_3D}) {
        director->setProjection(projection);
        for (const Vec2& point : {Vec2(0, 0), Vec2(123.5f, 77), Vec2(960, 640), Vec2(480, 1)}) {
            // A screen point fixes only a line of sight in 3D, so the round trip works because
            // both conversions use the z = 0 plane.
            const Vec2 back = director->convertToUI(director->convertToGL(point));
            EXPECT_NEAR(back.x, point.x, 1e-2f) << static_cast<int>(projection);
            EXPECT_NEAR(back.y, point.y, 1e-2f) << static_cast<int>(projection);
        }
        const Vec2 middle = director->convertToGL(Vec2(480, 320));
        EXPECT_NEAR(middle.x, 480.0f, 1e-2f) << "the z = 0 plane fills the window in 3D too";
        EXPECT_NEAR(middle.y, 320.0f, 1e-2f);
    }
}

TEST_F(DirectorProjectionTest, WithoutViewPointsConvertUnchanged)
{
    const Vec2 point(12, 34);
    EXPECT_EQ(director->convertToGL(point), point);
    EXPECT_EQ(director->convertToUI(point), point);
    EXPECT_EQ(director->getVisibleSize().width, 0.0f);
    EXPECT_EQ(director->getVisibleOrigin(), Vec2::ZERO);

    director->setWindowSizeInPoints(Size(800, 600));
    EXPECT_EQ(director->getVisibleSize(), Size::ZERO) << "only a view has a visible area";
    EXPECT_EQ(director->getVisibleOrigin(), Vec2::ZERO);
}

// The custom mode leaves the matrices to the caller, but listeners must still hear of the switch.
TEST_F(DirectorProjectionTest, CustomProjectionKeepsTheMatricesButIsAnnounced)
{
    installView();
    listenTo({Director::EVENT_PROJECTION_CHANGED}, &calls);
    const Mat4 projection = director->getMatrix(Stack::MATRIX_STACK_PROJECTION);
    Mat4 moved;
    Mat4::createTranslation(1, 2, 3, &moved);
    // The model-view is moved away from identity first; otherwise a reset by setProjection would
    // go unnoticed.
    director->loadMatrix(Stack::MATRIX_STACK_MODELVIEW, moved);

    director->setProjection(Director::Projection::CUSTOM);
    EXPECT_EQ(director->getProjection(), Director::Projection::CUSTOM);
    EXPECT_EQ(director->getMatrix(Stack::MATRIX_STACK_PROJECTION), projection);
    EXPECT_EQ(director->getMatrix(Stack::MATRIX_STACK_MODELVIEW), moved);
    EXPECT_EQ(calls, (Calls{"director_projection_changed"}));
}

// No view is installed, so the window size is zero. setProjection then gives up before changing
// the mode, the matrix or telling listeners.
TEST_F(DirectorProjectionTest, ZeroWindowMakesProjectionANoOp)
{
    listenTo({Director::EVENT_PROJECTION_CHANGED}, &calls);
    director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);
    EXPECT_EQ(director->getMatrix(Stack::MATRIX_STACK_PROJECTION), Mat4::IDENTITY);
    EXPECT_TRUE(calls.empty());
}

TEST_F(DirectorProjectionTest, MatrixStacks)
{
    Mat4 scale;
    Mat4::createScale(2, 2, 2, &scale);
    Mat4 shift;
    Mat4::createTranslation(5, 0, 0, &shift);

    director->loadMatrix(Stack::MATRIX_STACK_TEXTURE, scale);
    // Push duplicates the top entry, so the multiplication changes the duplicate and the pop
    // brings the plain scale back.
    director->pushMatrix(Stack::MATRIX_STACK_TEXTURE);
    director->multiplyMatrix(Stack::MATRIX_STACK_TEXTURE, shift);
    // With this order x = 1 is shifted to 6 and then doubled to 12; the reverse order would give
    // 7.
    EXPECT_EQ(director->getMatrix(Stack::MATRIX_STACK_TEXTURE), scale * shift) << "the given matrix acts first";
    director->popMatrix(Stack::MATRIX_STACK_TEXTURE);
    EXPECT_EQ(director->getMatrix(Stack::MATRIX_STACK_TEXTURE), scale);
    EXPECT_EQ(director->getMatrix(Stack::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY) << "each stack is its own";

    // The value 7 names none of the stacks. Push, load and multiply must ignore it without falling
    // back to another stack.
    const auto unknown = static_cast<Stack>(7);
    // A shift is loaded so that the final read can be told from an identity matrix.
    director->loadMatrix(Stack::MATRIX_STACK_MODELVIEW, shift);
    director->pushMatrix(unknown);
    director->loadIdentityMatrix(unknown);
    director->multiplyMatrix(unknown, scale);
    EXPECT_EQ(director->getMatrix(unknown), shift) << "an unknown stack reads as the model-view, untouched";
}

TEST_F(DirectorProjectionTest, FramesLeaveTheStacksAsTheyFoundThem)
{
    installView();
    Mat4 shift;
    Mat4::createTranslation(0, 7, 0, &shift);
    director->loadMatrix(Stack::MATRIX_STACK_MODELVIEW, shift);
    // Drawing pushes and pops on the same stack, so a missing pop in either frame would leave a
    // different matrix on top.
    director->runWithScene(Scene::create());
    director->mainLoop();
    director->mainLoop();
    EXPECT_EQ(director->getMatrix(Stack::MATRIX_STACK_MODELVIEW), shift);
    // The test pushed nothing itself, so this pop takes away an entry the stack needs;
    // resetMatrixStack has to rebuild it with an identity.
    director->popMatrix(Stack::MATRIX_STACK_MODELVIEW);
    director->resetMatrixStack();
    EXPECT_EQ(director->getMatrix(Stack::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY);
}

TEST_F(DirectorProjectionTest, SizesFollowTheViewAndTheScale)
{
    installView(1024, 768);
    director->setContentScaleFactor(2);
    // Pixels are points times the content scale, 1024 * 2 = 2048, whereas the visible size stays
    // in points.
    EXPECT_EQ(director->getWinSizeInPixels().width, 2048.0f);
    EXPECT_EQ(director->getWinSizeInPixels().height, 1536.0f);
    EXPECT_EQ(director->getVisibleSize().width, 1024.0f);
    Mat4 clip;
    director->getClipTransform(&clip);
    // The clip transform combines projection and model-view; with the model-view at identity it
    // equals the projection.
    EXPECT_EQ(clip, director->getMatrix(Stack::MATRIX_STACK_PROJECTION));
    // A null output is accepted, and the call has nothing to write.
    director->getClipTransform(nullptr);
}

} // namespace
