/*
 * Checks matrix layout, in-place combination, projections, inversion, decomposition and the 2D
 * conversions against values worked out by hand. Where the inputs give exact float results the
 * tests compare with EXPECT_EQ; rounded results go through closeTo or a near comparison. Vectors
 * and quaternions are passed to closeTo by the address of x, which relies on their components
 * lying next to each other as floats. Destinations prefilled with 7 reveal which elements a
 * function wrote.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "MathExpect.h"
#include "base/Mat4.h"
#include "base/MathUtil.h"
#include "base/Quaternion.h"
#include "base/TransformConversions.h"

using namespace kite;

namespace {

constexpr float kMat4Pi = std::numbers::pi_v<float>;

Mat4 filled(float value)
{
    Mat4 m;
    for (float& e : m.m)
        e = value;
    return m;
}

} // namespace

TEST(Mat4Test, LayoutIsColumnMajor)
{
    // 64 bytes are exactly 16 floats, so the memcmp below covers the whole object.
    static_assert(alignof(Mat4) == 16 && sizeof(Mat4) == 64);
    Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // The constructor takes rows but memory holds columns: the second argument, 2, lands in m[4].
    const float storage[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    EXPECT_EQ(std::memcmp(m.m, storage, sizeof(storage)), 0);
    EXPECT_EQ(Mat4(storage), m);
    EXPECT_TRUE(Mat4().isIdentity());
    EXPECT_EQ(Mat4::ZERO, filled(0.0f));
}

TEST(Mat4Test, IsIdentityComparesBits)
{
    Mat4 m;
    // -0.0f equals 0.0f as a number but differs in its sign bit.
    m.m[1] = -0.0f;
    EXPECT_FALSE(m.isIdentity());
    EXPECT_EQ(m, Mat4::IDENTITY); // equal as numbers
}

TEST(Mat4Test, InPlaceCombinationActsInLocalSpace)
{
    Mat4 r;
    Mat4::createRotationZ(kMat4Pi / 2, &r);
    Mat4 m = r;
    // translate multiplies on the right, so a point is moved first and rotated afterwards. The
    // origin goes to (1, 2, 3) and the quarter turn about z takes that to (-2, 1, 3).
    m.translate(1, 2, 3);
    Vec3 origin;
    m.transformVector(0, 0, 0, 1, &origin);
    Vec3 expected;
    r.transformVector(1, 2, 3, 1, &expected);
    EXPECT_TRUE(closeTo(&origin.x, &expected.x, 3, 1e-6f));
    EXPECT_NEAR(origin.x, -2.0f, 1e-6f);
    EXPECT_NEAR(origin.y, 1.0f, 1e-6f);

    // Scaling after the translation scales before it.
    m = Mat4();
    m.translate(10, 0, 0);
    m.scale(2.0f);
    Vec3 p;
    m.transformVector(1, 1, 1, 1, &p);
    // x is scaled to 2 and then moved by 10, giving 12; y and z are only scaled.
    EXPECT_EQ(p, Vec3(12, 2, 2));
    // Directions ignore translation.
    Vec3 d(1, 1, 1);
    m.transformVector(&d);
    EXPECT_EQ(d, Vec3(2, 2, 2));
}

TEST(Mat4Test, PerspectiveRefusesDegenerateFieldOfView)
{
    // The cotangent of half the angle has no usable value here: the half angles 0 and 180 have a
    // zero tangent, and 90 an unbounded one. The destination must stay as it was.
    for (float fov : {0.0f, 180.0f, 360.0f}) {
        SCOPED_TRACE(fov);
        Mat4 dst = filled(7.0f);
        Mat4::createPerspective(fov, 1.0f, 1.0f, 100.0f, &dst);
        EXPECT_EQ(dst, filled(7.0f));
    }
    // A right-angle field of view (half angle 45 degrees) is an ordinary one.
    Mat4 wide = filled(7.0f);
    Mat4::createPerspective(90.0f, 1.0f, 1.0f, 100.0f, &wide);
    EXPECT_NEAR(wide.m[5], 1.0f, 1e-6f);

    Mat4 m;
    Mat4::createPerspective(60.0f, 1.0f, 1.0f, 100.0f, &m);
    // 1 / tan(30 degrees) is 1.7320508. An aspect ratio of 1 makes the x scale equal to it.
    EXPECT_NEAR(m.m[5], 1.7320508f, 1e-6f);
    EXPECT_FLOAT_EQ(m.m[0], m.m[5]);
    // far / (near - far) is 100 / -99. m[14] is near * far / (near - far), the same number only
    // because near is 1.
    EXPECT_FLOAT_EQ(m.m[10], -100.0f / 99.0f);
    EXPECT_EQ(m.m[11], -1.0f);
    EXPECT_FLOAT_EQ(m.m[14], -100.0f / 99.0f);
    EXPECT_EQ(m.m[15], 0.0f);
    // Depth 0 at the near plane, 1 at the far plane.
    for (auto [z, depth] : {std::pair{-1.0f, 0.0f}, std::pair{-100.0f, 1.0f}}) {
        // At z = -1, clip z is 100/99 - 100/99 = 0. At z = -100 it is 9900/99 = 100, and w is also
        // 100, so the depth is 1.
        Vec4 clip = m * Vec4(0, 0, z, 1);
        EXPECT_NEAR(clip.z / clip.w, depth, 1e-6f);
    }
}

TEST(Mat4Test, OrthographicOffCentre)
{
    // The prefill proves that the zero elements are written too.
    Mat4 m = filled(7.0f);
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1, 1, &m);
    Mat4 expected = Mat4::ZERO;
    expected.m[0] = 2.0f / 960;
    expected.m[5] = 2.0f / 640;
    // Depth is scaled by -1 / (far - near) = -1/2 and offset by -near / (far - near) = 1/2.
    expected.m[10] = -0.5f;
    expected.m[12] = -1;
    expected.m[13] = -1;
    expected.m[14] = 0.5f;
    expected.m[15] = 1;
    EXPECT_EQ(m, expected);

    Mat4 centred;
    Mat4::createOrthographic(960, 640, -1, 1, &centred);
    Vec3 corner;
    // Half of 960 by 640 is the upper right corner, and z = 0 lies midway between near and far,
    // hence depth 0.5.
    centred.transformVector(480, 320, 0, 1, &corner);
    EXPECT_EQ(corner, Vec3(1, 1, 0.5f));
}

TEST(Mat4Test, InverseThreshold)
{
    Mat4 tiny = Mat4::IDENTITY;
    // In an identity matrix with one changed diagonal element, the determinant is that element.
    // 1e-38 is refused as singular, while 4e-37 below is still inverted.
    tiny.m[0] = 1e-38f;
    ASSERT_LE(std::fabs(tiny.determinant()), 2e-37f);
    Mat4 copy = tiny;
    EXPECT_FALSE(copy.inverse());
    // A refused inversion leaves the matrix unchanged, and getInversed then returns an equal copy.
    EXPECT_EQ(copy, tiny);
    EXPECT_EQ(tiny.getInversed(), tiny);

    Mat4 small = Mat4::IDENTITY;
    small.m[0] = 4e-37f;
    ASSERT_TRUE(small.inverse());
    EXPECT_FLOAT_EQ(small.m[0], 1.0f / 4e-37f);

    EXPECT_FALSE(Mat4::ZERO.getInversed().inverse());
}

TEST(Mat4Test, InverseTimesMatrixIsIdentity)
{
    Mat4 m;
    m.translate(5, -3, 2);
    m.rotate(Vec3(0.3f, -1, 0.2f), 1.1f);
    m.scale(2, 3, 0.5f);
    Mat4 product = m * m.getInversed();
    EXPECT_TRUE(closeTo(product.m, Mat4::IDENTITY.m, 16, 1e-5f));
}

TEST(Mat4Test, DecomposeRoundTrip)
{
    Quaternion rotation(Vec3(1, 1, 0), 0.9f);
    Mat4 m;
    // decompose undoes translation, rotation and scale combined in this order; scaling before
    // rotating would generally leave shear in the matrix.
    m.translate(4, 5, 6);
    m.rotate(rotation);
    m.scale(2, 3, 4);

    Vec3 s, t;
    Quaternion q;
    ASSERT_TRUE(m.decompose(&s, &q, &t));
    EXPECT_EQ(t, Vec3(4, 5, 6));
    const Vec3 factors(2, 3, 4);
    EXPECT_TRUE(closeTo(&s.x, &factors.x, 3, 1e-5f));
    // This also fixes the sign: the negated quaternion is the same rotation but would fail here.
    EXPECT_TRUE(closeTo(&q.x, &rotation.x, 4, 1e-5f));
}

TEST(Mat4Test, DecomposeMirrorGoesToZ)
{
    // Whichever axis is mirrored, the z scale carries the sign, and the
    // rotation rebuilt with that scale gives back the matrix.
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        Mat4 base;
        base.rotate(Vec3(0.2f, 1, -0.4f), 0.6f);
        Vec3 factors(2, 3, 4);
        (&factors.x)[axis] = -(&factors.x)[axis];
        // Mirroring x, for example, gives factors (-2, 3, 4), which equals a half turn about y
        // combined with (2, 3, -4). The extra half turn ends up in the rotation, so q differs from
        // the base rotation unless z was the mirrored axis.
        Mat4 m = base;
        m.scale(factors);

        Vec3 s;
        Quaternion q;
        ASSERT_TRUE(m.decompose(&s, &q, nullptr));
        EXPECT_GT(s.x, 0.0f);
        EXPECT_GT(s.y, 0.0f);
        EXPECT_LT(s.z, 0.0f);

        Mat4 rebuilt;
        rebuilt.rotate(q);
        rebuilt.scale(s);
        EXPECT_TRUE(closeTo(rebuilt.m, m.m, 16, 1e-5f)) << "mirror on axis " << axis;
    }
}

TEST(Mat4Test, DecomposeDegenerateScaleWritesScaleOnly)
{
    Mat4 m;
    // A zero first column has length 0, so it cannot be normalised into a rotation axis.
    m.m[0] = m.m[1] = m.m[2] = 0.0f;
    Vec3 s(9, 9, 9);
    Quaternion q(1, 2, 3, 4);
    EXPECT_FALSE(m.decompose(&s, &q, nullptr));
    EXPECT_EQ(s, Vec3(0, 1, 1));
    EXPECT_EQ(q, Quaternion(1, 2, 3, 4));
    // Only the rotation needs non-zero scale. With no rotation requested, the same matrix
    // decomposes successfully.
    EXPECT_TRUE(m.decompose(&s, nullptr, nullptr));

    Vec3 t(1, 1, 1);
    Mat4::IDENTITY.getTranslation(&t);
    EXPECT_EQ(t, Vec3::ZERO);
    // A null destination is accepted.
    Mat4::IDENTITY.getTranslation(nullptr);
}

TEST(Mat4Test, LookAtAlongMinusZ)
{
    Mat4 m;
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3::ZERO, Vec3(0, 1, 0), &m);
    Mat4 expected;
    // The camera already looks along minus z with y up, so the view only shifts the world by -10.
    expected.m[14] = -10.0f;
    EXPECT_EQ(m, expected);
    EXPECT_EQ(m.getForwardVector(), Vec3(-0.0f, -0.0f, -1));
}

TEST(Mat4Test, RotationsFromAxisAndQuaternionAgree)
{
    // The axis is deliberately not of unit length; both routes must treat it alike.
    Vec3 axis(1, -2, 0.5f);
    Mat4 fromAxis, fromQuaternion;
    Mat4::createRotation(axis, 1.3f, &fromAxis);
    Mat4::createRotation(Quaternion(axis, 1.3f), &fromQuaternion);
    EXPECT_TRUE(closeTo(fromAxis.m, fromQuaternion.m, 16, 1e-6f));

    Mat4 rx, ry, rz, ax;
    Mat4::createRotationX(0.4f, &rx);
    Mat4::createRotation(Vec3::UNIT_X, 0.4f, &ax);
    EXPECT_TRUE(closeTo(rx.m, ax.m, 16, 1e-6f));
    Mat4::createRotationY(0.4f, &ry);
    Mat4::createRotation(Vec3::UNIT_Y, 0.4f, &ax);
    EXPECT_TRUE(closeTo(ry.m, ax.m, 16, 1e-6f));
    Mat4::createRotationZ(0.4f, &rz);
    Mat4::createRotation(Vec3::UNIT_Z, 0.4f, &ax);
    EXPECT_TRUE(closeTo(rz.m, ax.m, 16, 1e-6f));
}

TEST(Mat4Test, BillboardFacesTheCamera)
{
    Mat4 m;
    // The billboard's z axis runs from the camera through the object.
    Mat4::createBillboard(Vec3(1, 2, 3), Vec3(1, 2, -7), Vec3::UNIT_Y, &m);
    // The direction from the camera to the object is (0, 0, 10), already plus z, so only the
    // translation remains.
    Mat4 expected;
    Mat4::createTranslation(1, 2, 3, &expected);
    EXPECT_TRUE(closeTo(m.m, expected.m, 16, 1e-6f));

    // Camera on the object: no rotation without a forward vector, the
    // forward vector with one.
    Mat4::createBillboard(Vec3(1, 2, 3), Vec3(1, 2, 3), Vec3::UNIT_Y, &m);
    EXPECT_EQ(m, expected);
    Mat4::createBillboard(Vec3::ZERO, Vec3::ZERO, Vec3::UNIT_Y, Vec3(1, 0, 0), &m);
    EXPECT_NEAR(m.getBackVector().x, 1.0f, 1e-6f);
}

TEST(Mat4Test, ElementwiseAndNegateKeepPositiveZero)
{
    Mat4 m = Mat4::ZERO;
    m.negate();
    // Plain comparison could not tell -0.0f from 0.0f, so the sign bit is inspected.
    EXPECT_FALSE(std::signbit(m.m[0]));
    Mat4 a = filled(2.0f);
    a.add(1.0f);
    EXPECT_EQ(a, filled(3.0f));
    a.multiply(2.0f);
    // (2 + 1) * 2 - 1 = 5.
    EXPECT_EQ(a - filled(1.0f), filled(5.0f));
    Mat4 t(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(t.getTransposed(), Mat4(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));
}

TEST(Mat4Test, AffineConversions)
{
    // These values are exact binary fractions, so the round trip and the transformed point can be
    // compared without tolerance.
    AffineTransform t{1.5f, 0.5f, -0.25f, 2.0f, 7, -3};
    float m[16];
    affineToMat4(t, m);
    AffineTransform back{};
    mat4ToAffine(m, &back);
    EXPECT_TRUE(affineTransformEqualToTransform(back, t));
    EXPECT_EQ(m[10], 1.0f);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(pointApplyTransform(Vec2(1, 1), Mat4(m)), pointApplyAffineTransform(Vec2(1, 1), t));

    // The point (1, 0) is doubled to 2 and then moved to 7; the opposite order would give 12.
    Mat4 move, scale;
    Mat4::createTranslation(5, 0, 0, &move);
    Mat4::createScale(2, 2, 1, &scale);
    // The matrix overload applies its second argument first.
    EXPECT_EQ(pointApplyTransform(Vec2(1, 0), affineTransformConcat(move, scale)), Vec2(7, 0));
    Rect r = rectApplyTransform(Rect(0, 0, 1, 2), scale);
    EXPECT_EQ(r, Rect(0, 0, 2, 4));
}

TEST(MathUtilTest, Smoothing)
{
    float x = 0.0f;
    MathUtil::smooth(&x, 10.0f, 0.0f, 1.0f);
    EXPECT_EQ(x, 0.0f);
    // With step and response time both 1, x covers half the distance, from 0 to 5. The zero step
    // before it changed nothing.
    MathUtil::smooth(&x, 10.0f, 1.0f, 1.0f);
    EXPECT_EQ(x, 5.0f);
    // Rising uses the rise time, falling the fall time.
    float up = 0.0f, down = 10.0f;
    // A zero rise time jumps straight to the target. Using the fall time of 1000 by mistake would
    // barely move the value.
    MathUtil::smooth(&up, 10.0f, 1.0f, 0.0f, 1000.0f);
    MathUtil::smooth(&down, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(up, 10.0f);
    EXPECT_EQ(down, 5.0f);
    EXPECT_EQ(MathUtil::lerp(2.0f, 4.0f, 0.5f), 3.0f);
}
