// Vector, quaternion and matrix helpers with left-handed, row-vector conventions:
// v' = v * M, translation in row 4, D3DXMatrixMultiply(out, A, B) = A * B.
// Every step is single precision; the game's numbers depend on the exact results.
#pragma once

namespace zarnith {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// x, y, z vector part and w scalar part.
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// Row-major: m[row][column], rows and columns 0..3 (the documentation's m11 is m[0][0]).
struct Mat44 {
    float m[4][4] = {};
};

using D3DXVECTOR3 = Vec3;
using D3DXVECTOR4 = Vec4;
using D3DXQUATERNION = Quat;
using D3DXMATRIX = Mat44;
using D3DMATRIX = Mat44;
using D3DVECTOR = Vec3;

Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(const Vec3& a, float s);
Vec3 operator*(float s, const Vec3& a);

Mat44* D3DXMatrixIdentity(Mat44* out);
Mat44* D3DXMatrixMultiply(Mat44* out, const Mat44* a, const Mat44* b);
Mat44* D3DXMatrixTranslation(Mat44* out, float x, float y, float z);
Mat44* D3DXMatrixScaling(Mat44* out, float sx, float sy, float sz);
Mat44* D3DXMatrixRotationX(Mat44* out, float angle);
Mat44* D3DXMatrixRotationY(Mat44* out, float angle);
Mat44* D3DXMatrixRotationZ(Mat44* out, float angle);
// A zero (or denormal) axis gives the identity: there is no rotation about no axis.
Mat44* D3DXMatrixRotationAxis(Mat44* out, const Vec3* axis, float angle);
Mat44* D3DXMatrixRotationQuaternion(Mat44* out, const Quat* q);
// Returns null, leaving out as it was, when the matrix is singular: its determinant is zero,
// denormal or not finite. *determinant receives the determinant either way when given.
Mat44* D3DXMatrixInverse(Mat44* out, float* determinant, const Mat44* m);
Mat44* D3DXMatrixLookAtLH(Mat44* out, const Vec3* eye, const Vec3* at, const Vec3* up);
Mat44* D3DXMatrixPerspectiveFovLH(Mat44* out, float fovY, float aspect, float zNear, float zFar);
Mat44* D3DXMatrixOrthoLH(Mat44* out, float width, float height, float zNear, float zFar);

float D3DXVec3Length(const Vec3* v);
float D3DXVec3LengthSq(const Vec3* v);
float D3DXVec3Dot(const Vec3* a, const Vec3* b);
Vec3* D3DXVec3Cross(Vec3* out, const Vec3* a, const Vec3* b);
// A zero or denormal vector normalises to (0, 0, 0): one whose squared length is below the
// smallest normal float (length under about 1.1e-19), where no direction can be told.
Vec3* D3DXVec3Normalize(Vec3* out, const Vec3* v);
// x, y, z of (x, y, z, 1) * M divided by w; no division when w is 1 within 2^-23.
Vec3* D3DXVec3TransformCoord(Vec3* out, const Vec3* v, const Mat44* m);
// Direction transform: (x, y, z, 0) * M.
Vec3* D3DXVec3TransformNormal(Vec3* out, const Vec3* v, const Mat44* m);

Quat* D3DXQuaternionIdentity(Quat* out);
// A zero quaternion (squared length below the smallest normal float) normalises to (0, 0, 0, 0).
Quat* D3DXQuaternionNormalize(Quat* out, const Quat* q);
// Rotation q1 followed by rotation q2.
Quat* D3DXQuaternionMultiply(Quat* out, const Quat* q1, const Quat* q2);
Quat* D3DXQuaternionRotationMatrix(Quat* out, const Mat44* m);

// True when a sphere of the given radius around point may be visible through viewProj.
bool isOnScreen(const Vec3& point, const Mat44& viewProj, float radius);

}  // namespace zarnith
