/*
 * Pins the numerical behaviour of the D3DX matrix, vector and quaternion functions and of
 * isOnScreen. Small helpers wrap the calls that write through an output pointer, so results can be
 * nested inside expressions. The tests then compare a result with entries worked out by hand, or
 * with the same rotation or product reached by another route. Vectors are rows multiplied from the
 * left, so the left factor of a product acts first. A tolerance of 0 demands equal values, while
 * the small tolerances leave room for rounding.
 */
#include "platform/math3d.h"

#include "support/case_name.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace zarnith {
namespace {

constexpr float Pi = 3.14159265f;

// Taking a reference to a 4x4 array lets callers write the matrix as a braced literal, row by row.
Mat44 matrix(const float (&rows)[4][4]) {
    Mat44 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = rows[r][c];
    return m;
}

Mat44 identity() {
    Mat44 m;
    D3DXMatrixIdentity(&m);
    return m;
}

Mat44 multiply(const Mat44& a, const Mat44& b) {
    Mat44 out;
    D3DXMatrixMultiply(&out, &a, &b);
    return out;
}

// The vector is treated as a point with w = 1, so row 4 of the matrix moves it and the result is
// divided by the transformed w. The perspective tests rely on that divide to read depth straight
// from z.
Vec3 transform(const Vec3& v, const Mat44& m) {
    Vec3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

// With tolerance 0 an entry passes only if the difference is exactly zero; 0 and -0 still match,
// and a NaN fails. The message counts from one, so r = 3, c = 0 is reported as m41.
void expectMatrixNear(const Mat44& actual, const Mat44& expected, float tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "entry m" << r + 1 << c + 1;
}

void expectVecNear(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Builds the quaternion from the half angle, after scaling the axis to unit length so that the
// result has unit length too. Axis (0,0,2) with angle pi becomes (0,0,1) times sin(pi/2), giving
// about (0,0,1,0). A zero axis would leave only the cosine in w, which is not a unit quaternion in
// general.
Quat axisAngle(Vec3 axis, float angle) {
    Vec3 n;
    D3DXVec3Normalize(&n, &axis);
    const float s = sinf(angle * 0.5f);
    return {n.x * s, n.y * s, n.z * s, cosf(angle * 0.5f)};
}

Mat44 quatMatrix(const Quat& q) {
    Mat44 m;
    D3DXMatrixRotationQuaternion(&m, &q);
    return m;
}

// ---------------------------------------------------------------------------------------------
// Rotations

TEST(Math3dRotationTest, EntriesSitWhereTheConventionPutsThem) {
    // The comparison below has no tolerance, so the builders must store the very floats that sinf
    // and cosf return for this angle.
    const float a = 0.5f;
    const float c = cosf(a);
    const float s = sinf(a);
    struct Case {
        const char* name;
        Mat44* (*build)(Mat44*, float);
        float expected[4][4];
    };
    // Row n holds the image of axis n. In the X rotation row 2 is (0, c, s), so +y leans towards
    // +z for a positive angle; swapping the signs of s would turn it the other way.
    const Case cases[] = {
        {"X", D3DXMatrixRotationX, {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}},
        {"Y", D3DXMatrixRotationY, {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}},
        {"Z", D3DXMatrixRotationZ, {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Mat44 m;
        test.build(&m, a);
        expectMatrixNear(m, matrix(test.expected), 0.0f);
    }
}

TEST(Math3dRotationTest, QuarterTurnsMoveAxesTheLeftHandedWay) {
    struct Case {
        const char* name;
        Mat44* (*build)(Mat44*, float);
        Vec3 from;
        Vec3 to;
    };
    const Case cases[] = {
        {"X turns +y to +z", D3DXMatrixRotationX, {0, 1, 0}, {0, 0, 1}},
        {"Y turns +z to +x", D3DXMatrixRotationY, {0, 0, 1}, {1, 0, 0}},
        {"Z turns +x to +y", D3DXMatrixRotationZ, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Mat44 m;
        // Half of the float Pi is not exactly a quarter turn: its cosine is about -4e-8 instead of
        // 0, which is why the comparison needs a tolerance.
        test.build(&m, Pi / 2);
        expectVecNear(transform(test.from, m), test.to, 1e-6f);
    }
}

TEST(Math3dRotationTest, AxisRotationMatchesTheAxisMatricesAndNormalisesTheAxis) {
    const float angle = 1.25f;
    struct Case {
        Vec3 axis;
        Mat44* (*build)(Mat44*, float);
    };
    // The axes have lengths 2, 0.5 and 7, so a builder that skipped normalising would scale or
    // skew the matrix and miss the expected entries.
    const Case cases[] = {
        {{2, 0, 0}, D3DXMatrixRotationX},
        {{0, 0.5f, 0}, D3DXMatrixRotationY},
        {{0, 0, 7}, D3DXMatrixRotationZ},
    };
    for (const Case& test : cases) {
        Mat44 fromAxis;
        D3DXMatrixRotationAxis(&fromAxis, &test.axis, angle);
        Mat44 expected;
        test.build(&expected, angle);
        expectMatrixNear(fromAxis, expected, 1e-6f);
    }
    // A general axis agrees with the quaternion of the same rotation.
    const Vec3 axis{1, -2, 3};
    Mat44 fromAxis;
    D3DXMatrixRotationAxis(&fromAxis, &axis, angle);
    expectMatrixNear(fromAxis, quatMatrix(axisAngle(axis, angle)), 1e-6f);
}

TEST(Math3dRotationTest, ZeroOrDenormalAxisGivesNoRotation) {
    // The last axis has a normal component, but its squared length of 1e-60 underflows to 0 in
    // single precision, so it must count as zero as well.
    const Vec3 axes[] = {{0, 0, 0}, {1e-40f, 0, -1e-40f}, {0, 1e-30f, 0}};
    for (const Vec3& axis : axes) {
        // Filling the output with 9 shows that the identity is really written and not merely left
        // over.
        Mat44 m = matrix({{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}});
        D3DXMatrixRotationAxis(&m, &axis, 1.0f);
        expectMatrixNear(m, identity(), 0.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// Products, transforms and inverses

TEST(Math3dMatrixTest, ProductAppliesTheLeftMatrixFirst) {
    // The scale is uniform and the turn is about z, so only the place of the translation tells the
    // two chains apart: moved last, the offset stays (1,2,3); moved first, it is scaled and turned
    // along with the point.
    Mat44 s, r, t;
    D3DXMatrixScaling(&s, 2, 2, 2);
    D3DXMatrixRotationZ(&r, Pi / 2);
    D3DXMatrixTranslation(&t, 1, 2, 3);
    struct Case {
        const char* name;
        Mat44 chain;
        Vec3 expected;
    };
    const Case cases[] = {
        // (1,0,0) scaled to (2,0,0), turned to (0,2,0), moved to (1,4,3).
        {"scale, rotate, translate", multiply(multiply(s, r), t), {1, 4, 3}},
        // (1,0,0) moved to (2,2,3), scaled to (4,4,6), turned to (-4,4,6).
        {"translate, scale, rotate", multiply(multiply(t, s), r), {-4, 4, 6}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        expectVecNear(transform({1, 0, 0}, test.chain), test.expected, 1e-5f);
    }
}

// An implementation that stored entries straight into the output would read back values it had
// already replaced. Each operand is aliased in turn, because such a mistake could spoil one side
// and spare the other.
TEST(Math3dMatrixTest, ProductMayWriteOverEitherInput) {
    Mat44 a, b;
    D3DXMatrixRotationX(&a, 0.3f);
    D3DXMatrixTranslation(&b, 1, 2, 3);
    const Mat44 expected = multiply(a, b);
    Mat44 left = a;
    D3DXMatrixMultiply(&left, &left, &b);
    expectMatrixNear(left, expected, 0.0f);
    Mat44 right = b;
    D3DXMatrixMultiply(&right, &a, &right);
    expectMatrixNear(right, expected, 0.0f);
}

TEST(Math3dMatrixTest, TransformCoordDividesByWUnlessWIsOne) {
    struct Case {
        float w;
        bool divides;
    };
    // The rows close in on the band where w counts as 1: a step of 2^-23 above it is still inside,
    // and 2^-22 is already outside. Inside the band the coordinates must come back untouched.
    const Case cases[] = {
        {2.0f, true},
        {1.0f, false},
        {1.0f + FLT_EPSILON, false},       // 1 + 2^-23
        {1.0f - FLT_EPSILON / 2, false},   // 1 - 2^-24, the float just below 1
        {1.0f + 2 * FLT_EPSILON, true},    // 1 + 2^-22
        {-0.5f, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.w);
        Mat44 m = identity();
        // Only this entry differs from the identity, so the transformed w is exactly test.w and x,
        // y and z reach the divide unchanged.
        m.m[3][3] = test.w;
        const Vec3 p = transform({3, -5, 7}, m);
        // The volatile read makes the expected quotients come from a division at run time, in
        // place of values folded by the compiler.
        volatile float w = test.w;
        const Vec3 expected = test.divides ? Vec3{3 / w, -5 / w, 7 / w} : Vec3{3, -5, 7};
        EXPECT_EQ(p.x, expected.x);
        EXPECT_EQ(p.y, expected.y);
        EXPECT_EQ(p.z, expected.z);
    }
    // The case that shows the difference: 3 / (1 + 2^-23) is not 3 in single precision.
    volatile float nearOne = 1.0f + FLT_EPSILON;
    // The true quotient is about 3 - 3.6e-7, while floats just below 3 are 2.4e-7 apart, so it
    // cannot round back to 3. Without this gap the undivided rows above would prove nothing.
    EXPECT_NE(3.0f / nearOne, 3.0f);
}

TEST(Math3dMatrixTest, TransformNormalIgnoresTranslation) {
    Mat44 m;
    D3DXMatrixTranslation(&m, 10, 20, 30);
    // Doubling one entry shows that the upper 3x3 part still applies: (1,1,1) becomes (2,1,1),
    // where a point would have gone to (12,21,31).
    m.m[0][0] = 2;
    const Vec3 v{1, 1, 1};
    Vec3 out;
    D3DXVec3TransformNormal(&out, &v, &m);
    expectVecNear(out, {2, 1, 1}, 0.0f);
}

TEST(Math3dMatrixTest, InverseTimesMatrixIsIdentity) {
    Mat44 s, r, t;
    D3DXMatrixScaling(&s, 2, 3, 4);
    const Vec3 axis{1, 2, 3};
    D3DXMatrixRotationAxis(&r, &axis, 0.7f);
    D3DXMatrixTranslation(&t, 5, -6, 7);
    Mat44 perspective;
    D3DXMatrixPerspectiveFovLH(&perspective, 1.0f, 1.5f, 0.5f, 100.0f);
    struct Case {
        const char* name;
        Mat44 m;
        float determinant;
    };
    // Rotation and translation have determinant 1, so the first chain has that of its scale, 2 x 3
    // x 4 = 24. NAN marks rows whose determinant is not compared.
    const Case cases[] = {
        {"scale, rotate, translate", multiply(multiply(s, r), t), 24.0f},
        {"view and projection", multiply(multiply(r, t), perspective), NAN},
        {"general", matrix({{1, 2, 0, 1}, {0, 1, 3, 0}, {2, 0, 1, 4}, {1, 1, 1, 1}}), NAN},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Mat44 inverse;
        float determinant = 0;
        // Success is signalled by returning the output pointer. This must stop the test on
        // failure, since the products below need a valid inverse.
        ASSERT_EQ(D3DXMatrixInverse(&inverse, &determinant, &test.m), &inverse);
        if (!std::isnan(test.determinant)) {
            EXPECT_NEAR(determinant, test.determinant, 1e-4f);
        }
        // Both orders are multiplied out because rounding errors differ between the left and the
        // right product.
        expectMatrixNear(multiply(inverse, test.m), identity(), 1e-5f);
        expectMatrixNear(multiply(test.m, inverse), identity(), 1e-5f);
        // In place gives the same result.
        Mat44 inPlace = test.m;
        // The determinant pointer is optional. With input and output the same matrix, the exact
        // comparison that follows catches any entry overwritten before its last use.
        ASSERT_NE(D3DXMatrixInverse(&inPlace, nullptr, &inPlace), nullptr);
        expectMatrixNear(inPlace, inverse, 0.0f);
    }
}

TEST(Math3dMatrixTest, SingularMatrixHasNoInverse) {
    Mat44 flat;
    D3DXMatrixScaling(&flat, 1, 0, 1);
    Mat44 tiny;  // invertible on paper, but its determinant (1e-39) is denormal
    D3DXMatrixScaling(&tiny, 1e-13f, 1e-13f, 1e-13f);
    // Inversion is refused when the determinant is smaller in size than FLT_MIN, about 1.18e-38,
    // and not only when it is exactly 0.
    const Mat44 cases[] = {
        flat,
        matrix({{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {1, 0, 0, 1}}),  // row 2 = 2 x row 1
        Mat44{},
        tiny,
    };
    for (const Mat44& m : cases) {
        // The 7s let the final comparison prove that a refused inversion leaves the output alone.
        Mat44 out = matrix({{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}});
        const Mat44 before = out;
        // Starting at 5 shows that the determinant is written even on failure, as 5 itself would
        // not pass the FLT_MIN check.
        float determinant = 5;
        EXPECT_EQ(D3DXMatrixInverse(&out, &determinant, &m), nullptr);
        EXPECT_LT(std::fabs(determinant), FLT_MIN);
        expectMatrixNear(out, before, 0.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// Camera matrices

TEST(Math3dCameraTest, LookAtBuildsTheLeftHandedViewMatrix) {
    // Looking along +x from (2, 3, 4): z axis (1,0,0), x axis up x z = (0,0,-1), y axis (0,1,0).
    const Vec3 eye{2, 3, 4}, at{3, 3, 4}, up{0, 1, 0};
    Mat44 view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // Columns 1 to 3 hold the x, y and z axes of the camera, and the last row holds minus the dot
    // product of the eye with each: -(-4) = 4, -3 and -2.
    expectMatrixNear(view, matrix({{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {4, -3, -2, 1}}), 1e-6f);
    expectVecNear(transform(at, view), {0, 0, 1}, 1e-6f);
    expectVecNear(transform(eye, view), {0, 0, 0}, 1e-6f);

    // Straight down +z from (0, 0, -5) only moves the world by 5.
    const Vec3 back{0, 0, -5}, origin{0, 0, 0};
    D3DXMatrixLookAtLH(&view, &back, &origin, &up);
    expectMatrixNear(view, matrix({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}}), 1e-6f);
}

TEST(Math3dCameraTest, PerspectiveMapsNearToZeroAndFarToOne) {
    Mat44 p;
    D3DXMatrixPerspectiveFovLH(&p, Pi / 2, 2.0f, 1.0f, 101.0f);
    // yScale = cot(pi/4) = 1, xScale = 1 / 2, zf/(zf-zn) = 1.01, -zn*zf/(zf-zn) = -1.01.
    expectMatrixNear(p, matrix({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -1.01f, 0}}), 1e-6f);
    // The projected w equals the view z. At z = 1 depth is (1.01 - 1.01) / 1 = 0, and at z = 101
    // it is (102.01 - 1.01) / 101 = 1.
    EXPECT_NEAR(transform({0, 0, 1}, p).z, 0.0f, 1e-6f);
    EXPECT_NEAR(transform({0, 0, 101}, p).z, 1.0f, 1e-6f);
    // The edge of the field of view lands on the edge of the screen.
    expectVecNear(transform({20, 10, 10}, p), {1, 1, transform({0, 0, 10}, p).z}, 1e-6f);
}

TEST(Math3dCameraTest, OrthoMapsTheScreenRectangleOntoTheUnitSquare) {
    Mat44 o;
    D3DXMatrixOrthoLH(&o, 640, 480, -100, 100);
    // Depth scales by 1 / (zf - zn) = 1 / 200 = 0.005 and shifts by -zn / (zf - zn) = 100 / 200 =
    // 0.5. Thus z = -100 lands on 0 and z = 100 on 1, while x and y run from -1 to 1.
    expectMatrixNear(o, matrix({{2.0f / 640, 0, 0, 0}, {0, 2.0f / 480, 0, 0}, {0, 0, 0.005f, 0}, {0, 0, 0.5f, 1}}),
                     0.0f);
    expectVecNear(transform({320, 240, 100}, o), {1, 1, 1}, 1e-6f);
    expectVecNear(transform({-320, -240, -100}, o), {-1, -1, 0}, 1e-6f);
}

// ---------------------------------------------------------------------------------------------
// Vectors and single precision

TEST(Math3dVectorTest, NormalizeGivesUnitLengthOrZero) {
    struct Case {
        Vec3 in;
        Vec3 expected;
    };
    // The cut-off applies to the squared length, not to the components: 1e-19 is an ordinary
    // float, yet its square falls below FLT_MIN, so the vector is treated as zero.
    const Case cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, 0, -2}, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 0}},
        {{1e-40f, -1e-40f, 1e-41f}, {0, 0, 0}},  // denormal components
        {{1e-19f, 0, 0}, {0, 0, 0}},             // squared length 1e-38 is denormal
        {{2e-19f, 0, 0}, {1, 0, 0}},             // squared length 4e-38 is not
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.in.x);
        // The 9s show that a vector too short to normalise is answered with a written zero vector.
        Vec3 out{9, 9, 9};
        D3DXVec3Normalize(&out, &test.in);
        expectVecNear(out, test.expected, 1e-6f);
    }
    Vec3 inPlace{0, 5, 0};
    D3DXVec3Normalize(&inPlace, &inPlace);
    expectVecNear(inPlace, {0, 1, 0}, 0.0f);
}

TEST(Math3dVectorTest, ProductsAreComputedInSinglePrecision) {
    // 1.4f is slightly below 1.4, so the exact product is about 6999.99988. Floats near 7000 are
    // about 0.0005 apart, so storing it as float rounds up to 7000 before the cast truncates. The
    // volatile operands keep the multiplication at run time.
    volatile float points = 5000.0f;
    volatile float difficulty = 1.4f;
    const float product = points * difficulty;
    EXPECT_EQ(static_cast<int>(product), 7000);
    // The same product carried in double would truncate one lower.
    EXPECT_EQ(static_cast<int>(static_cast<double>(points) * static_cast<double>(difficulty)), 6999);
}

// ---------------------------------------------------------------------------------------------
// Quaternions

TEST(Math3dQuaternionTest, MultiplyMatchesTheMatrixProduct) {
    const Quat quats[] = {
        axisAngle({1, 0, 0}, 0.3f), axisAngle({0, 1, 0}, -1.2f), axisAngle({1, 2, 3}, 2.5f),
        axisAngle({-3, 1, 0.5f}, 0.01f), {0.5f, -0.5f, 0.5f, 0.5f},
    };
    // Every ordered pair is tried, equal ones included. Comparing matrices instead of quaternions
    // avoids the sign question, because a quaternion and its negative give the same matrix.
    for (const Quat& q1 : quats) {
        for (const Quat& q2 : quats) {
            Quat product;
            D3DXQuaternionMultiply(&product, &q1, &q2);
            expectMatrixNear(quatMatrix(product), multiply(quatMatrix(q1), quatMatrix(q2)), 1e-6f);
        }
    }
}

TEST(Math3dQuaternionTest, MultiplyAppliesTheFirstRotationFirst) {
    const Quat aboutX = axisAngle({1, 0, 0}, Pi / 2);  // +y to +z
    const Quat aboutY = axisAngle({0, 1, 0}, Pi / 2);  // +z to +x
    Quat xThenY, yThenX;
    D3DXQuaternionMultiply(&xThenY, &aboutX, &aboutY);
    D3DXQuaternionMultiply(&yThenX, &aboutY, &aboutX);
    // The X turn takes +y to +z and the Y turn carries that on to +x. In the other order the Y
    // turn leaves +y alone, so the X turn ends at +z.
    expectVecNear(transform({0, 1, 0}, quatMatrix(xThenY)), {1, 0, 0}, 1e-6f);
    expectVecNear(transform({0, 1, 0}, quatMatrix(yThenX)), {0, 0, 1}, 1e-6f);
    // In place on either side.
    Quat left = aboutX;
    D3DXQuaternionMultiply(&left, &left, &aboutY);
    Quat right = aboutY;
    D3DXQuaternionMultiply(&right, &aboutX, &right);
    expectMatrixNear(quatMatrix(left), quatMatrix(xThenY), 0.0f);
    expectMatrixNear(quatMatrix(right), quatMatrix(xThenY), 0.0f);
}

TEST(Math3dQuaternionTest, RotationMatrixInvertsRotationQuaternion) {
    // Small angles take the trace branch; half turns take the x, y and z branches.
    const Quat quats[] = {
        axisAngle({1, 2, 3}, 0.4f), axisAngle({1, 0.1f, 0.2f}, 3.0f), axisAngle({0.1f, 1, -0.2f}, 3.0f),
        axisAngle({0.2f, -0.1f, 1}, 3.0f), axisAngle({0, 0, 1}, Pi), {0, 0, 0, 1},
    };
    // At 3 radians the trace of the 3x3 part is 1 + 2 cos 3, about -0.98, so the largest axis
    // component decides the branch: (1, 0.1, 0.2) takes the x one. There w is only about 0.07, too
    // small to divide by accurately.
    for (const Quat& q : quats) {
        SCOPED_TRACE(q.w);
        const Mat44 m = quatMatrix(q);
        Quat back;
        D3DXQuaternionRotationMatrix(&back, &m);
        // q and -q are the same rotation.
        const float sign = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(back.x * sign, q.x, 1e-6f);
        EXPECT_NEAR(back.y * sign, q.y, 1e-6f);
        EXPECT_NEAR(back.z * sign, q.z, 1e-6f);
        EXPECT_NEAR(back.w * sign, q.w, 1e-6f);
    }
    // The axis matrices come back as their half-angle quaternions.
    Mat44 turn;
    D3DXMatrixRotationY(&turn, 0.5f);
    Quat q;
    D3DXQuaternionRotationMatrix(&q, &turn);
    EXPECT_NEAR(q.y, sinf(0.25f), 1e-6f);
    EXPECT_NEAR(q.w, cosf(0.25f), 1e-6f);
    // A Y rotation has exact zeros in the entries that x and z are computed from, so no tolerance
    // is needed.
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
}

TEST(Math3dQuaternionTest, NormalizeScalesToUnitLengthAndKeepsZero) {
    struct Case {
        Quat in;
        Quat expected;
    };
    // The nonzero inputs both have length 2, so scaling by 0.5 is exact in binary and the results
    // can be compared with EXPECT_EQ.
    const Case cases[] = {
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{1, -1, 1, -1}, {0.5f, -0.5f, 0.5f, -0.5f}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& test : cases) {
        Quat out{9, 9, 9, 9};
        D3DXQuaternionNormalize(&out, &test.in);
        EXPECT_EQ(out.x, test.expected.x);
        EXPECT_EQ(out.y, test.expected.y);
        EXPECT_EQ(out.z, test.expected.z);
        EXPECT_EQ(out.w, test.expected.w);
    }
}

// ---------------------------------------------------------------------------------------------
// Visibility

// With an identity viewProj, p is the point itself. At z = 0.5 and radius 0.5 the margin is
// (1 - 0.5) x 0.5 x 3 = 0.75, so the open interval is (-1.75, 1.75).
const float insideTheBound = std::nextafter(1.75f, 0.0f);

struct ThresholdCase {
    const char* name;
    Vec3 point;
    float radius;
    bool visible;
};

const ThresholdCase thresholdCases[] = {
    {"centre", {0, 0, 0.5f}, 0.5f, true},
    {"x on the right bound", {1.75f, 0, 0.5f}, 0.5f, false},
    {"x just inside the right bound", {insideTheBound, 0, 0.5f}, 0.5f, true},
    {"x on the left bound", {-1.75f, 0, 0.5f}, 0.5f, false},
    {"x just inside the left bound", {-insideTheBound, 0, 0.5f}, 0.5f, true},
    {"y on the top bound", {0, 1.75f, 0.5f}, 0.5f, false},
    {"y just inside the top bound", {0, insideTheBound, 0.5f}, 0.5f, true},
    {"y on the bottom bound", {0, -1.75f, 0.5f}, 0.5f, false},
    {"both just inside", {-insideTheBound, insideTheBound, 0.5f}, 0.5f, true},
    {"z exactly 0", {0, 0, 0}, 0.5f, false},
    {"z negative", {0, 0, -0.25f}, 10.0f, false},
    {"z smallest positive", {0, 0, FLT_TRUE_MIN}, 0.5f, true},
    {"z 1: no margin, x 1 is out", {1, 0, 1}, 5.0f, false},
    {"z 1: no margin, just inside", {std::nextafter(1.0f, 0.0f), 0, 1}, 5.0f, true},
    {"beyond z 1 the margin shrinks the window", {0.7f, 0, 1.25f}, 0.5f, false},
    {"beyond z 1 there is no far test", {0, 0, 1.25f}, 0.5f, true},
};

class IsOnScreenAtTheThresholds : public testing::TestWithParam<ThresholdCase> {};

TEST_P(IsOnScreenAtTheThresholds, WithAnIdentityViewProjection) {
    const ThresholdCase& test = GetParam();
    EXPECT_EQ(isOnScreen(test.point, identity(), test.radius), test.visible);
}

INSTANTIATE_TEST_SUITE_P(Math3dVisibility, IsOnScreenAtTheThresholds, testing::ValuesIn(thresholdCases),
                         test::CaseName());

struct CameraCase {
    const char* name;
    Vec3 point;
    bool visible;
};

// With the camera below, x is scaled by about 1.81 and divided by z. The point at x = 200, z = 50
// lands near 7.2, far outside a window of about 1.05. The one at (-40, 0, -50) lands near 1.45,
// and its window is only about 0.93 because its depth is about 1.02.
const CameraCase cameraCases[] = {
    {"ahead", {0, 0, 50}, true},
    {"between the eye and the near plane", {0, 0, 0.5f}, false},
    {"far off to the side", {200, 0, 50}, false},
    {"past the far plane", {0, 0, 5000}, true},
    // Behind the eye w is negative and the divide puts p.z above 1, not at or below 0: only
    // the shrinking margin rejects such points, so one straight behind still passes.
    {"straight behind the eye", {0, 0, -50}, true},
    {"behind the eye and to the side", {-40, 0, -50}, false},
};

class IsOnScreenThroughACamera : public testing::TestWithParam<CameraCase> {};

TEST_P(IsOnScreenThroughACamera, LookingDownZ) {
    const Vec3 eye{0, 0, 0}, at{0, 0, 1}, up{0, 1, 0};
    Mat44 view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, Pi / 4, 4.0f / 3.0f, 1.0f, 512.0f);
    // The view goes on the left so that it is applied before the projection. The radius is 1,
    // which makes the margin three times (1 - depth).
    EXPECT_EQ(isOnScreen(GetParam().point, multiply(view, projection), 1), GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(Math3dVisibility, IsOnScreenThroughACamera, testing::ValuesIn(cameraCases), test::CaseName());

}  // namespace
}  // namespace zarnith
