/*
 * Builds and applies matrices, vectors and quaternions for row vectors: a point stands to the left
 * of its matrix, offsets sit in row 3, and the left factor of a product acts first. View and
 * projection are left-handed, looking along +z with depth running from 0 to 1. Functions with an
 * out parameter return it so that calls can nest, except that a failed inversion returns null.
 * Results are finished in locals wherever out could be one of the inputs. Vectors too short to
 * have a direction normalize to zero, which callers have to expect.
 */
#include "platform/math3d.h"

#include <cfloat>
#include <cmath>

// Every value below is a float and every call the float form (sinf, sqrtf, ...): the game's
// numbers are defined by single-precision results, so no step may widen to double.

namespace zarnith {

namespace {

// |w - 1| within this counts as w == 1 for the perspective divide.
constexpr float OneTolerance = FLT_EPSILON;  // 2^-23

void setIdentity(Mat44& out) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) out.m[row][column] = row == column ? 1.0f : 0.0f;
}

}  // namespace

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vec3 operator*(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

Vec3 operator*(float s, const Vec3& a) { return {s * a.x, s * a.y, s * a.z}; }

Mat44* D3DXMatrixIdentity(Mat44* out) {
    setIdentity(*out);
    return out;
}

// Applies a first and then b. Scaling by 2 times a translation by 5 takes x = 1 to 7; the other
// order takes it to 12.
Mat44* D3DXMatrixMultiply(Mat44* out, const Mat44* a, const Mat44* b) {
    // Built in a local so that out may be a or b.
    Mat44 product;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            product.m[row][column] = a->m[row][0] * b->m[0][column] + a->m[row][1] * b->m[1][column] +
                                     a->m[row][2] * b->m[2][column] + a->m[row][3] * b->m[3][column];
        }
    }
    *out = product;
    return out;
}

Mat44* D3DXMatrixTranslation(Mat44* out, float x, float y, float z) {
    setIdentity(*out);
    // Row 3 is added by D3DXVec3TransformCoord and left out by D3DXVec3TransformNormal, so a
    // translation moves points but not directions.
    out->m[3][0] = x;
    out->m[3][1] = y;
    out->m[3][2] = z;
    return out;
}

Mat44* D3DXMatrixScaling(Mat44* out, float sx, float sy, float sz) {
    setIdentity(*out);
    out->m[0][0] = sx;
    out->m[1][1] = sy;
    out->m[2][2] = sz;
    return out;
}

// The angle is in radians; a positive quarter turn takes +y to +z.
Mat44* D3DXMatrixRotationX(Mat44* out, float angle) {
    const float c = cosf(angle);
    const float s = sinf(angle);
    setIdentity(*out);
    out->m[1][1] = c;
    out->m[1][2] = s;
    out->m[2][1] = -s;
    out->m[2][2] = c;
    return out;
}

// A positive quarter turn takes +z to +x, which is why the minus sign sits in row 0 here and not
// below the diagonal as in the other two.
Mat44* D3DXMatrixRotationY(Mat44* out, float angle) {
    const float c = cosf(angle);
    const float s = sinf(angle);
    setIdentity(*out);
    out->m[0][0] = c;
    out->m[0][2] = -s;
    out->m[2][0] = s;
    out->m[2][2] = c;
    return out;
}

// A positive quarter turn takes +x to +y.
Mat44* D3DXMatrixRotationZ(Mat44* out, float angle) {
    const float c = cosf(angle);
    const float s = sinf(angle);
    setIdentity(*out);
    out->m[0][0] = c;
    out->m[0][1] = s;
    out->m[1][0] = -s;
    out->m[1][1] = c;
    return out;
}

// The axis may have any length, since it is normalized first. For (0, 0, 5) the result equals
// D3DXMatrixRotationZ of the same angle.
Mat44* D3DXMatrixRotationAxis(Mat44* out, const Vec3* axis, float angle) {
    Vec3 n;
    D3DXVec3Normalize(&n, axis);
    setIdentity(*out);
    // A zero axis (or one too short to give a direction) has no rotation about it.
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) return out;

    const float c = cosf(angle);
    const float s = sinf(angle);
    const float t = 1.0f - c;
    out->m[0][0] = t * n.x * n.x + c;
    out->m[0][1] = t * n.x * n.y + s * n.z;
    out->m[0][2] = t * n.x * n.z - s * n.y;
    out->m[1][0] = t * n.x * n.y - s * n.z;
    out->m[1][1] = t * n.y * n.y + c;
    out->m[1][2] = t * n.y * n.z + s * n.x;
    out->m[2][0] = t * n.x * n.z + s * n.y;
    out->m[2][1] = t * n.y * n.z - s * n.x;
    out->m[2][2] = t * n.z * n.z + c;
    return out;
}

// Expects a unit quaternion and does not normalize it; another length distorts the matrix. (0, 0,
// 1, 0), a half turn about z, gives the diagonal -1, -1, 1, and an all-zero quaternion gives the
// identity.
Mat44* D3DXMatrixRotationQuaternion(Mat44* out, const Quat* q) {
    const float xx = q->x * q->x;
    const float yy = q->y * q->y;
    const float zz = q->z * q->z;
    const float xy = q->x * q->y;
    const float xz = q->x * q->z;
    const float yz = q->y * q->z;
    const float xw = q->x * q->w;
    const float yw = q->y * q->w;
    const float zw = q->z * q->w;
    setIdentity(*out);
    out->m[0][0] = 1.0f - 2.0f * (yy + zz);
    out->m[0][1] = 2.0f * (xy + zw);
    out->m[0][2] = 2.0f * (xz - yw);
    out->m[1][0] = 2.0f * (xy - zw);
    out->m[1][1] = 1.0f - 2.0f * (xx + zz);
    out->m[1][2] = 2.0f * (yz + xw);
    out->m[2][0] = 2.0f * (xz + yw);
    out->m[2][1] = 2.0f * (yz - xw);
    out->m[2][2] = 1.0f - 2.0f * (xx + yy);
    return out;
}

// Divides the transposed cofactors by the determinant, building both from shared 2 x 2 minors. The
// determinant is optional and is written even when the matrix is singular; out is then left
// untouched.
Mat44* D3DXMatrixInverse(Mat44* out, float* determinant, const Mat44* m) {
    const float (&a)[4][4] = m->m;
    // 2 x 2 minors of the top two rows (s) and of the bottom two rows (c).
    const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];

    // Each minor of the top rows is multiplied by the bottom minor of the other two columns: s0
    // covers columns 0 and 1, c5 columns 2 and 3.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (determinant != nullptr) *determinant = det;
    // A zero determinant has no inverse; a denormal or non-finite one has no usable one (its
    // reciprocal overflows or is lost), so both count as singular.
    if (!(std::fabs(det) >= FLT_MIN) || !std::isfinite(det)) return nullptr;
    // The negated comparison above also catches NaN. Small uniform scales are refused too, because
    // the determinant goes with their cube: 1e-13 on three axes gives 1e-39, below FLT_MIN.
    const float inv = 1.0f / det;

    // Built in a local so that out may be m. For a scaling by 2, 4 and 8, c5 is 8 and det is 64,
    // so r.m[0][0] is 4 * 8 / 64 = 0.5.
    Mat44 r;
    r.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * inv;
    r.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * inv;
    r.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * inv;
    r.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * inv;
    r.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * inv;
    r.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * inv;
    r.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * inv;
    r.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * inv;
    r.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * inv;
    r.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * inv;
    r.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * inv;
    r.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * inv;
    r.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * inv;
    r.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * inv;
    r.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * inv;
    r.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * inv;
    *out = r;
    return out;
}

// Up needs neither unit length nor a right angle to the view direction, but must not be parallel
// to it: side would then be zero, and with it the x and y axes. The same happens when eye equals
// at.
Mat44* D3DXMatrixLookAtLH(Mat44* out, const Vec3* eye, const Vec3* at, const Vec3* up) {
    Vec3 zaxis;
    const Vec3 forward = *at - *eye;
    D3DXVec3Normalize(&zaxis, &forward);
    Vec3 side;
    D3DXVec3Cross(&side, up, &zaxis);
    Vec3 xaxis;
    D3DXVec3Normalize(&xaxis, &side);
    Vec3 yaxis;
    // Needs no normalizing, being the cross product of two perpendicular unit vectors.
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);

    setIdentity(*out);
    // The camera axes fill the columns, so that multiplying a point by the matrix takes its dot
    // product with each axis.
    out->m[0][0] = xaxis.x;
    out->m[1][0] = xaxis.y;
    out->m[2][0] = xaxis.z;
    out->m[0][1] = yaxis.x;
    out->m[1][1] = yaxis.y;
    out->m[2][1] = yaxis.z;
    out->m[0][2] = zaxis.x;
    out->m[1][2] = zaxis.y;
    out->m[2][2] = zaxis.z;
    // These offsets bring the eye itself to the origin.
    out->m[3][0] = -D3DXVec3Dot(&xaxis, eye);
    out->m[3][1] = -D3DXVec3Dot(&yaxis, eye);
    out->m[3][2] = -D3DXVec3Dot(&zaxis, eye);
    return out;
}

// fovY is the full vertical angle in radians, so a right angle gives a yScale of 1. aspect is
// width over height and must not be zero, and zNear must differ from zFar.
Mat44* D3DXMatrixPerspectiveFovLH(Mat44* out, float fovY, float aspect, float zNear, float zFar) {
    const float yScale = 1.0f / tanf(fovY * 0.5f);
    const float xScale = yScale / aspect;
    const float depth = zFar - zNear;
    *out = Mat44{};
    out->m[0][0] = xScale;
    out->m[1][1] = yScale;
    out->m[2][2] = zFar / depth;
    // Makes w the view-space z, which the later divide uses. With planes at 1 and 5, m[2][2] is
    // 1.25 and m[3][2] is -1.25, so z = 1 gives depth 0 and z = 5 gives 5 / 5 = 1.
    out->m[2][3] = 1.0f;
    out->m[3][2] = -zNear * zFar / depth;
    return out;
}

// Leaves w at 1, so size does not change with distance. A width of 800 takes x = 400 to 1, and
// depth runs linearly from 0 at zNear to 1 at zFar.
Mat44* D3DXMatrixOrthoLH(Mat44* out, float width, float height, float zNear, float zFar) {
    const float depth = zFar - zNear;
    setIdentity(*out);
    out->m[0][0] = 2.0f / width;
    out->m[1][1] = 2.0f / height;
    out->m[2][2] = 1.0f / depth;
    out->m[3][2] = -zNear / depth;
    return out;
}

float D3DXVec3LengthSq(const Vec3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }

float D3DXVec3Length(const Vec3* v) { return sqrtf(D3DXVec3LengthSq(v)); }

float D3DXVec3Dot(const Vec3* a, const Vec3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

// x cross y gives z, and swapping the operands flips the sign; D3DXMatrixLookAtLH depends on this
// order for its axes.
Vec3* D3DXVec3Cross(Vec3* out, const Vec3* a, const Vec3* b) {
    const Vec3 r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    *out = r;
    return out;
}

// The limit applies to the squared length, so vectors shorter than about 1.1e-19 become zero.
Vec3* D3DXVec3Normalize(Vec3* out, const Vec3* v) {
    const float lengthSq = D3DXVec3LengthSq(v);
    // Below the smallest normal float the squared length (and with it the direction) is
    // no longer reliable, so such a vector has none.
    if (lengthSq < FLT_MIN) {
        *out = Vec3{};
        return out;
    }
    const float length = sqrtf(lengthSq);
    const Vec3 r{v->x / length, v->y / length, v->z / length};
    *out = r;
    return out;
}

Vec3* D3DXVec3TransformCoord(Vec3* out, const Vec3* v, const Mat44* m) {
    const float (&a)[4][4] = m->m;
    const float x = v->x * a[0][0] + v->y * a[1][0] + v->z * a[2][0] + a[3][0];
    const float y = v->x * a[0][1] + v->y * a[1][1] + v->z * a[2][1] + a[3][1];
    const float z = v->x * a[0][2] + v->y * a[1][2] + v->z * a[2][2] + a[3][2];
    const float w = v->x * a[0][3] + v->y * a[1][3] + v->z * a[2][3] + a[3][3];
    // Skipping the divide keeps results of matrices without perspective free of a second rounding.
    if (std::fabs(w - 1.0f) <= OneTolerance) {
        *out = Vec3{x, y, z};
    } else {
        *out = Vec3{x / w, y / w, z / w};
    }
    return out;
}

// Uses only the upper 3 x 3 part and does not normalize: a scaling by 2 turns (0, 1, 0) into (0,
// 2, 0).
Vec3* D3DXVec3TransformNormal(Vec3* out, const Vec3* v, const Mat44* m) {
    const float (&a)[4][4] = m->m;
    const Vec3 r{v->x * a[0][0] + v->y * a[1][0] + v->z * a[2][0], v->x * a[0][1] + v->y * a[1][1] + v->z * a[2][1],
                 v->x * a[0][2] + v->y * a[1][2] + v->z * a[2][2]};
    *out = r;
    return out;
}

Quat* D3DXQuaternionIdentity(Quat* out) {
    *out = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    return out;
}

// A quaternion that is too short becomes all zero rather than the identity, though
// D3DXMatrixRotationQuaternion turns both into the identity matrix.
Quat* D3DXQuaternionNormalize(Quat* out, const Quat* q) {
    const float lengthSq = q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w;
    if (lengthSq < FLT_MIN) {
        *out = Quat{0.0f, 0.0f, 0.0f, 0.0f};
        return out;
    }
    const float length = sqrtf(lengthSq);
    const Quat r{q->x / length, q->y / length, q->z / length, q->w / length};
    *out = r;
    return out;
}

Quat* D3DXQuaternionMultiply(Quat* out, const Quat* q1, const Quat* q2) {
    // Rotating by q1 and then by q2 is the Hamilton product q2 q1: with row vectors the matrix
    // of the result is RotationQuaternion(q1) * RotationQuaternion(q2).
    const Quat& a = *q2;
    // With the names exchanged, the lines below are the plain product a b.
    const Quat& b = *q1;
    const Quat r{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                 a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    *out = r;
    return out;
}

// Undoes D3DXMatrixRotationQuaternion and expects a pure rotation in the upper 3 x 3 part; scaling
// would falsify the result. The component taken from the root is positive, which settles the
// choice between q and -q.
Quat* D3DXQuaternionRotationMatrix(Quat* out, const Mat44* m) {
    const float (&a)[4][4] = m->m;
    const float trace = a[0][0] + a[1][1] + a[2][2];
    Quat r;
    // Take the square root of the largest of 4w^2, 4x^2, 4y^2, 4z^2 so the divisor is never small.
    if (trace > 0.0f) {
        const float s = sqrtf(trace + 1.0f) * 2.0f;  // 4w
        r.w = 0.25f * s;
        // The difference of the mirrored elements is 4xw, so dividing by 4w leaves x.
        r.x = (a[1][2] - a[2][1]) / s;
        r.y = (a[2][0] - a[0][2]) / s;
        r.z = (a[0][1] - a[1][0]) / s;
    } else if (a[0][0] > a[1][1] && a[0][0] > a[2][2]) {
        const float s = sqrtf(1.0f + a[0][0] - a[1][1] - a[2][2]) * 2.0f;  // 4x
        r.x = 0.25f * s;
        // The sum of the mirrored elements is 4xy, so dividing by 4x leaves y.
        r.y = (a[0][1] + a[1][0]) / s;
        r.z = (a[0][2] + a[2][0]) / s;
        r.w = (a[1][2] - a[2][1]) / s;
    } else if (a[1][1] > a[2][2]) {
        const float s = sqrtf(1.0f + a[1][1] - a[0][0] - a[2][2]) * 2.0f;  // 4y
        r.y = 0.25f * s;
        r.x = (a[0][1] + a[1][0]) / s;
        r.z = (a[1][2] + a[2][1]) / s;
        r.w = (a[2][0] - a[0][2]) / s;
    } else {
        // A half turn about z, diagonal -1, -1, 1, arrives here: s is 4, z is 1 and the rest are
        // 0.
        const float s = sqrtf(1.0f + a[2][2] - a[0][0] - a[1][1]) * 2.0f;  // 4z
        r.z = 0.25f * s;
        r.x = (a[0][2] + a[2][0]) / s;
        r.y = (a[1][2] + a[2][1]) / s;
        r.w = (a[0][1] - a[1][0]) / s;
    }
    *out = r;
    return out;
}

bool isOnScreen(const Vec3& point, const Mat44& viewProj, float radius) {
    Vec3 p;
    D3DXVec3TransformCoord(&p, &point, &viewProj);
    // The near plane has depth 0, so this drops points on it and those between it and the camera.
    if (p.z <= 0.0f) return false;
    // Widens the screen edges for an object of some size, less so with growing depth: at depth 0.9
    // and radius 2 the margin is 0.6, so x may reach 1.6. Beyond depth 1 the margin turns negative
    // and narrows them.
    const float margin = (1.0f - p.z) * radius * 3.0f;
    return -1.0f - margin < p.x && p.x < 1.0f + margin && -1.0f - margin < p.y && p.y < 1.0f + margin;
}

}  // namespace zarnith
