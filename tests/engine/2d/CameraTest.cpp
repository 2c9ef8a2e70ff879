/*
 * Checks the cameras built for the director's 3D and 2D projections, the way between world and
 * window points, and what a move does to the view and the frustum. Each test calls open first,
 * because Camera::create picks its type and extent from the director's projection and window. Most
 * checks compare against plain numbers for a 1024 x 768 window.
 */
#include "../base/DirectorStage.h"
#include "../base/EventStage.h"

#include "2d/Camera.h"
#include "base/AABB.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kite;

namespace {

// A windowless 1024 x 768 view in the given projection.
class CameraTest : public ::testing::Test {
protected:
    void open(Director::Projection projection)
    {
        director = Director::getInstance();
        director->setOpenGLView(test::HeadlessView::create(1024, 768));
        director->setProjection(projection);
    }

    // The pool goes first, so that cameras are released while the director is still up. director
    // stays null in a test that did not call open.
    ~CameraTest() override
    {
        pool.clear();
        if (director) {
            director->end();
            director->mainLoop();
        }
    }

    AutoreleasePool pool;
    Director* director = nullptr;
};

TEST_F(CameraTest, TheDefault3DCameraMatchesTheDirectorsPerspective)
{
    open(Director::Projection::_3D);
    Camera* camera = Camera::create();
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_FLOAT_EQ(camera->getFOV(), 60);
    EXPECT_FLOAT_EQ(camera->getNearPlane(), 10);
    // The eye distance of 665.1 plus half the height, 384.
    EXPECT_NEAR(camera->getFarPlane(), 1049.1, 0.05);
    // 384 / tan(30 degrees) = 665.1: from there a field of view of 60 degrees spans exactly 768
    // units at z = 0, so world and window points coincide on that plane.
    EXPECT_NEAR(camera->getPosition3D().z, 665.1, 0.05);
    EXPECT_EQ(camera->getPosition(), Vec2(512, 384));
    EXPECT_EQ(camera->getDepth(), 0);

    EXPECT_TRUE(nearPoint(camera->projectGL(Vec3(512, 384, 0)), Vec2(512, 384)));
    EXPECT_TRUE(nearPoint(camera->project(Vec3(512, 384, 0)), Vec2(512, 384)));
    // project counts y from the top, projectGL from the bottom, so world height 0 is window row
    // 768 here.
    EXPECT_TRUE(nearPoint(camera->project(Vec3(512, 0, 0)), Vec2(512, 768)));
    EXPECT_TRUE(nearPoint(camera->projectGL(Vec3(0, 0, 0)), Vec2(0, 0)));

    // Float precision through the inverse perspective: within 0.01 pixel.
    for (const Vec3 window : {Vec3(100, 200, 0.5f), Vec3(1000, 10, 0.9f)}) {
        // The third component of window is a depth between the near and far planes; projecting
        // drops it, so only x and y are compared.
        const Vec2 back = camera->projectGL(camera->unprojectGL(window));
        EXPECT_NEAR(back.x, window.x, 0.01);
        EXPECT_NEAR(back.y, window.y, 0.01);
        const Vec2 backFromTop = camera->project(camera->unproject(window));
        EXPECT_NEAR(backFromTop.x, window.x, 0.01);
        EXPECT_NEAR(backFromTop.y, window.y, 0.01);
    }
    EXPECT_NEAR(camera->getDepthInView(Mat4::IDENTITY), 665.1, 0.05);
}

TEST_F(CameraTest, TheDefault2DCameraIsOrthographicOverTheWindow)
{
    open(Director::Projection::_2D);
    Camera* camera = Camera::create();
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    EXPECT_FLOAT_EQ(camera->getNearPlane(), -1024);
    EXPECT_FLOAT_EQ(camera->getFarPlane(), 1024);
    Mat4 expected;
    Mat4::createOrthographicOffCenter(0, 1024, 0, 768, -1024, 1024, &expected);
    // Equality is exact, so the view part must add nothing while the camera stands where it was
    // created.
    EXPECT_EQ(camera->getViewProjectionMatrix(), expected);
    EXPECT_TRUE(nearPoint(camera->projectGL(Vec3(1024, 768, 0)), Vec2(1024, 768)));
}

TEST_F(CameraTest, TheViewFollowsMovesLazily)
{
    open(Director::Projection::_2D);
    Camera* camera = Camera::createOrthographic(100, 100, -1, 1);
    EXPECT_EQ(camera->getDepth(), -1);
    EXPECT_EQ(camera->getRenderOrder(), 32511);
    camera->setDepth(3);
    // The order moves in step with the depth: from -1 to 3 is 4 up, as is 32511 to 32515.
    EXPECT_EQ(camera->getRenderOrder(), 32515);

    // Taken as a copy, since the getter returns a reference to a matrix that a later call may
    // rebuild in place.
    const Mat4 first = camera->getViewProjectionMatrix();
    EXPECT_EQ(&camera->getViewProjectionMatrix(), &camera->getViewProjectionMatrix());
    EXPECT_EQ(camera->getViewProjectionMatrix(), first);
    camera->setPosition(10, 0);
    EXPECT_NE(camera->getViewProjectionMatrix(), first);
    // The view's left edge is now at x = 10, so that point lands in the window's corner.
    EXPECT_TRUE(nearPoint(camera->projectGL(Vec3(10, 0, 0)), Vec2(0, 0)));

    Mat4 scale;
    Mat4::createScale(2, 2, 1, &scale);
    const Mat4 before = camera->getViewProjectionMatrix();
    camera->setAdditionalProjection(scale);
    // The additional matrix stands on the left of the product; the order matters.
    EXPECT_EQ(camera->getViewProjectionMatrix(), scale * before);
}

TEST_F(CameraTest, FrustumAndHitTest)
{
    open(Director::Projection::_2D);
    Camera* camera = Camera::create();
    const AABB inside(Vec3(10, 10, 0), Vec3(20, 20, 0));
    const AABB outside(Vec3(2000, 10, 0), Vec3(2100, 20, 0));
    EXPECT_TRUE(camera->isVisibleInFrustum(&inside));
    EXPECT_FALSE(camera->isVisibleInFrustum(&outside));
    // The view now spans x from 1500 to 2524, which swaps the answers for the two boxes.
    camera->setPosition(1500, 0);
    EXPECT_FALSE(camera->isVisibleInFrustum(&inside)) << "a move rebuilds the frustum";
    EXPECT_TRUE(camera->isVisibleInFrustum(&outside));

    Frustum frustum;
    EXPECT_TRUE(frustum.initFrustum(camera));
    // A frustum built by hand from the moved camera must agree with the camera's own answer.
    EXPECT_TRUE(frustum.isOutOfFrustum(inside));

    // A fresh camera, since the first one has moved; unmoved and with an identity transform,
    // screen and rectangle share coordinates.
    Camera* still = Camera::create();
    Vec3 hit;
    const Rect rect(100, 100, 50, 50);
    EXPECT_TRUE(isScreenPointInRect(Vec2(120, 130), still, Mat4::IDENTITY, rect, &hit));
    EXPECT_NEAR(hit.x, 120, 1e-3);
    EXPECT_NEAR(hit.y, 130, 1e-3);
    // (150, 150) is the far corner of the rectangle. The hit point is optional.
    EXPECT_TRUE(isScreenPointInRect(Vec2(150, 150), still, Mat4::IDENTITY, rect, nullptr)) << "edges count";
    EXPECT_FALSE(isScreenPointInRect(Vec2(99, 130), still, Mat4::IDENTITY, rect, nullptr));
    EXPECT_FALSE(isScreenPointInRect(Vec2(120, 130), nullptr, Mat4::IDENTITY, rect, nullptr));
    EXPECT_FALSE(isScreenPointInRect(Vec2(120, 130), still, Mat4::IDENTITY, Rect(100, 100, 0, 50), nullptr));
}

} // namespace
