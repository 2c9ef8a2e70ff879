/*
 * Checks quaternion construction, products, inversion and the interpolation functions. Expected
 * values come from rotations about a known axis, where interpolating simply scales the angle, or
 * from inputs simple enough for exact comparison. Results are compared component by component in
 * x, y, z, w order, so the sign matters even though q and -q describe the same rotation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "MathExpect.h"
#include "base/Mat4.h"
#include "base/Quaternion.h"

using namespace kite;

TEST(QuaternionTest, ConstructionAndConstants)
{
    EXPECT_TRUE(Quaternion().isIdentity());
    EXPECT_TRUE(Quaternion::identity().isIdentity());
    EXPECT_TRUE(Quaternion::zero().isZero());
    // Repeated calls return a reference to the same object.
    EXPECT_EQ(&Quaternion::identity(), &Quaternion::identity());
    const float values[4] = {1, 2, 3, 4};
    EXPECT_EQ(Quaternion(values), Quaternion(1, 2, 3, 4));

    Mat4 r;
    Mat4::createRotationY(0.5f, &r);
    Quaternion fromMatrix(r);
    Quaternion expected(Vec3::UNIT_Y, 0.5f);
    EXPECT_TRUE(closeTo(&fromMatrix.x, &expected.x, 4, 1e-6f));
}

TEST(QuaternionTest, ProductWithIdentityAndAliasing)
{
    Quaternion q(Vec3(1, 2, 3), 0.7f);
    EXPECT_EQ(Quaternion::identity() * q, q);
    EXPECT_EQ(q * Quaternion::identity(), q);

    // Writing into an operand still uses the operand's old value.
    Quaternion a = q, b(Vec3(0, 1, 0), 1.0f);
    Quaternion expected = a * b;
    Quaternion::multiply(a, b, &a);
    EXPECT_EQ(a, expected);
    Quaternion c = q;
    Quaternion::multiply(b, c, &c);
    // b was not written by the first aliased product, so it still holds its original value.
    EXPECT_EQ(c, b * q);
}

TEST(QuaternionTest, InverseAndNormalize)
{
    Quaternion z(0, 0, 0, 0);
    // The inverse divides by the squared length, which is 0 here, so it is refused and z stays as
    // it was.
    EXPECT_FALSE(z.inverse());
    EXPECT_TRUE(z.isZero());

    Quaternion two(0, 0, 0, 2);
    EXPECT_TRUE(two.inverse());
    // The conjugate divided by the squared length: 2 / 4 = 0.5.
    EXPECT_EQ(two, Quaternion(0, 0, 0, 0.5f));

    Quaternion unit(Vec3(0, 0, 1), 1.0f);
    Quaternion product = unit * unit.getInversed();
    EXPECT_TRUE(closeTo(&product.x, &Quaternion::identity().x, 4, 1e-6f));

    // Too short to normalise: its squared length is about 1e-14, and it is left unchanged.
    Quaternion tiny(0, 0, 0, 1e-7f);
    tiny.normalize();
    EXPECT_EQ(tiny, Quaternion(0, 0, 0, 1e-7f));
    EXPECT_EQ(Quaternion(0, 0, 0, 2).getNormalized(), Quaternion::identity());
}

TEST(QuaternionTest, AxisAngle)
{
    Quaternion q;
    // The axis has length 2 and is normalised, so a unit y axis comes back.
    Quaternion::createFromAxisAngle(Vec3(0, 2, 0), 1.0f, &q);
    Vec3 axis;
    float angle = q.toAxisAngle(&axis);
    EXPECT_NEAR(angle, 1.0f, 1e-6f);
    EXPECT_TRUE(closeTo(&axis.x, &Vec3::UNIT_Y.x, 3, 1e-6f));

    EXPECT_EQ(Quaternion::identity().toAxisAngle(&axis), 0.0f);
    // Identity has no rotation axis, so the zero vector is reported.
    EXPECT_EQ(axis, Vec3::ZERO);
}

TEST(QuaternionTest, Lerp)
{
    Quaternion out;
    Quaternion::lerp(Quaternion(0, 0, 0, 1), Quaternion(0, 0, 1, 0), 0.5f, &out);
    // lerp blends each component and does not renormalise: this result has length about 0.707.
    EXPECT_EQ(out, Quaternion(0, 0, 0.5f, 0.5f));
    Quaternion::lerp(Quaternion(1, 2, 3, 4), Quaternion(5, 6, 7, 8), 1.0f, &out);
    EXPECT_EQ(out, Quaternion(5, 6, 7, 8));
}

TEST(QuaternionTest, SlerpEndsAndShorterArc)
{
    Quaternion a(Vec3::UNIT_X, 0.3f), b(Vec3::UNIT_Y, 1.2f), out;
    Quaternion::slerp(a, b, 0.0f, &out);
    EXPECT_EQ(out, a);
    Quaternion::slerp(a, b, 1.0f, &out);
    EXPECT_EQ(out, b);
    // The angle between equal inputs is 0, where the sine-based weights would divide by zero.
    Quaternion::slerp(a, a, 0.3f, &out);
    EXPECT_EQ(out, a);

    // q and -q are the same rotation: the first is folded onto the second.
    // A unit quaternion whose squared length is exactly 1 in float.
    Quaternion q(0.0f, 0.6f, 0.0f, 0.8f);
    Quaternion minus(-q.x, -q.y, -q.z, -q.w);
    // The dot product is -1. Once q is negated both ends coincide, so the result is the second
    // input for any t.
    Quaternion::slerp(q, minus, 0.5f, &out);
    EXPECT_TRUE(closeTo(&out.x, &minus.x, 4, 2e-6f));
    // slerpForSquad does not fold; at this dot product it returns the first input.
    Quaternion::slerpForSquad(q, minus, 0.5f, &out);
    EXPECT_EQ(out, q);
}

TEST(QuaternionTest, SlerpForSquadAndSquad)
{
    Quaternion a(Vec3::UNIT_Z, 0.0f), b(Vec3::UNIT_Z, 1.0f), out;
    Quaternion::slerpForSquad(a, b, 0.5f, &out);
    Quaternion half(Vec3::UNIT_Z, 0.5f);
    EXPECT_TRUE(closeTo(&out.x, &half.x, 4, 1e-6f));

    // Inputs whose dot product reaches 1 return the first unchanged.
    Quaternion near(1e-6f, 0, 0, 1);
    // The dot product is exactly 1, as near differs only in x, where identity is 0.
    Quaternion::slerpForSquad(Quaternion::identity(), near, 0.5f, &out);
    EXPECT_EQ(out, Quaternion::identity());

    // With both pairs equal, squad is their slerp.
    Quaternion::squad(a, b, a, b, 0.25f, &out);
    Quaternion quarter(Vec3::UNIT_Z, 0.25f);
    // Both inner interpolations give the same 0.25 radian rotation, so the weight that blends them
    // has no effect.
    EXPECT_TRUE(closeTo(&out.x, &quarter.x, 4, 1e-6f));
}
