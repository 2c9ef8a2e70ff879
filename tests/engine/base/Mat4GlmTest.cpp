// Compares the matrix and quaternion operations with GLM, an independent
// implementation, configured right-handed with depth 0 to 1.
#include <gtest/gtest.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include "MathExpect.h"
#include "base/Mat4.h"
#include "base/Quaternion.h"

using namespace kite;

namespace {

// Passed to closeTo, where it is relative for expected values above 1 in magnitude and absolute
// below.
constexpr float kTolerance = 1e-5f;

// Sample matrices with rotation, scale, translation and a projective row.
Mat4 sampleA()
{
    Mat4 m;
    m.translate(3.0f, -2.0f, 7.5f);
    m.rotate(Vec3(1.0f, 2.0f, 0.5f), 0.7f);
    m.scale(1.5f, 0.25f, 3.0f);
    return m;
}

Mat4 sampleB()
{
    // The arguments are given row by row. The last row is not 0, 0, 0, 1, so products and inverses
    // are also tested on a matrix that is not affine.
    return Mat4(0.9f, -1.2f, 0.3f, 4.0f,  //
                2.0f, 0.5f, -0.7f, -1.5f, //
                0.1f, 1.7f, 1.1f, 0.25f,  //
                0.2f, -0.3f, 0.05f, 1.0f);
}

// Both libraries store columns one after another, so the 16 floats are taken over without
// transposing.
glm::mat4 toGlm(const Mat4& m) { return glm::make_mat4(m.m); }

// GLM's constructor takes w first, while Quaternion keeps x, y, z, w in memory. Expected values
// are therefore copied into arrays in x, y, z, w order before comparing.
glm::quat toGlm(const Quaternion& q) { return glm::quat(q.w, q.x, q.y, q.z); }

} // namespace

TEST(Mat4GlmTest, Product)
{
    Mat4 a = sampleA(), b = sampleB();
    glm::mat4 expected = toGlm(a) * toGlm(b);
    EXPECT_TRUE(closeTo((a * b).m, glm::value_ptr(expected), 16, kTolerance));
    // In place, the operand also being the destination.
    Mat4 c = b;
    // Each result element needs a whole row and column of the operands, so writing straight into c
    // would corrupt later elements.
    Mat4::multiply(c, c, &c);
    glm::mat4 square = toGlm(b) * toGlm(b);
    EXPECT_TRUE(closeTo(c.m, glm::value_ptr(square), 16, kTolerance));
}

TEST(Mat4GlmTest, Inverse)
{
    for (const Mat4& m : {sampleA(), sampleB()}) {
        Mat4 inv = m;
        ASSERT_TRUE(inv.inverse());
        glm::mat4 expected = glm::inverse(toGlm(m));
        EXPECT_TRUE(closeTo(inv.m, glm::value_ptr(expected), 16, kTolerance));
        // The tolerance is scaled by the determinant itself, without the floor of 1 that closeTo
        // applies.
        EXPECT_NEAR(m.determinant(), glm::determinant(toGlm(m)), kTolerance * std::fabs(glm::determinant(toGlm(m))));
    }
}

TEST(Mat4GlmTest, TransformPoint)
{
    Mat4 b = sampleB();
    Vec3 p;
    // The fourth result component would be 0.3 + 0.6 + 0.025 + 1 = 1.925. Comparing with GLM's
    // undivided x, y and z shows that transformVector does not divide by it.
    b.transformVector(1.5f, -2.0f, 0.5f, 1.0f, &p);
    glm::vec4 expected = toGlm(b) * glm::vec4(1.5f, -2.0f, 0.5f, 1.0f);
    EXPECT_TRUE(closeTo(&p.x, glm::value_ptr(expected), 3, kTolerance));
}

TEST(Mat4GlmTest, LookAt)
{
    Vec3 eye(3, 4, 10), target(-1, 0.5f, 0), up(0.2f, 1, 0);
    Mat4 m;
    Mat4::createLookAt(eye, target, up, &m);
    glm::mat4 expected = glm::lookAtRH(glm::vec3(3, 4, 10), glm::vec3(-1, 0.5f, 0), glm::vec3(0.2f, 1, 0));
    EXPECT_TRUE(closeTo(m.m, glm::value_ptr(expected), 16, kTolerance));
}

TEST(Mat4GlmTest, OrthographicOffCentre)
{
    Mat4 m;
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1, 1, &m);
    glm::mat4 expected = glm::orthoRH_ZO(0.0f, 960.0f, 0.0f, 640.0f, -1.0f, 1.0f);
    EXPECT_TRUE(closeTo(m.m, glm::value_ptr(expected), 16, kTolerance));
}

TEST(Mat4GlmTest, Perspective)
{
    Mat4 m;
    // The field of view is in degrees here, but GLM expects radians.
    Mat4::createPerspective(60.0f, 1.0f, 1.0f, 100.0f, &m);
    glm::mat4 expected = glm::perspectiveRH_ZO(glm::radians(60.0f), 1.0f, 1.0f, 100.0f);
    EXPECT_TRUE(closeTo(m.m, glm::value_ptr(expected), 16, kTolerance));
}

TEST(QuaternionGlmTest, ProductAndRotationMatrix)
{
    Quaternion a(Vec3(1, 2, 3), 0.8f), b(Vec3(-0.5f, 0.1f, 1), -1.9f);
    Quaternion p = a * b;
    glm::quat expected = toGlm(a) * toGlm(b);
    const float e[4] = {expected.x, expected.y, expected.z, expected.w};
    EXPECT_TRUE(closeTo(&p.x, e, 4, kTolerance));

    Mat4 r;
    Mat4::createRotation(a, &r);
    glm::mat4 er = glm::mat4_cast(toGlm(a));
    EXPECT_TRUE(closeTo(r.m, glm::value_ptr(er), 16, kTolerance));
}

TEST(QuaternionGlmTest, SlerpFromIdentityToQuarterTurn)
{
    // acos(-1) is pi, so this is 90 degrees about z. The dot product with identity is cos 45
    // degrees, about 0.707; being positive, it needs no sign flip for the shorter arc.
    Quaternion target(Vec3::UNIT_Z, std::acos(-1.0f) / 2);
    for (float t : {0.1f, 0.25f, 0.5f, 0.75f, 0.9f}) {
        SCOPED_TRACE(t);
        Quaternion q;
        Quaternion::slerp(Quaternion::identity(), target, t, &q);
        glm::quat g = glm::slerp(glm::quat(1, 0, 0, 0), toGlm(target), t);
        const float e[4] = {g.x, g.y, g.z, g.w};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR((&q.x)[i], e[i], 2e-6f);
        // Interpolating between unit quaternions must keep unit length.
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 2e-6f);
    }
}
