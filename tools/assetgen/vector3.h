// Small 3D vector for building meshes and sky directions (the generator's own, float).
#pragma once

#include <cmath>

namespace zarnith::assetgen {

// A plain float triple, zero by default. The arithmetic operators return new values; += is the one
// that changes its object.
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    // Compares the components exactly with no tolerance, so rounded results that should match may
    // differ.
    constexpr bool operator==(const Vector3& o) const = default;

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // Divides by the length. At 1e-12 or below it returns the zero vector instead of dividing, so
    // callers can't count on unit length.
    Vector3 normalized() const {
        float len = length();
        return len > 1e-12f ? *this / len : Vector3{0.0f, 0.0f, 0.0f};
    }
};

constexpr float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Order matters: x cross y gives z, y cross x gives -z.
constexpr Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// t isn't clamped: from 2 to 6, t = 0.25 gives 3 and t = 2 gives 10.
constexpr Vector3 lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
// Component-wise product.
constexpr Vector3 scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

}  // namespace zarnith::assetgen
