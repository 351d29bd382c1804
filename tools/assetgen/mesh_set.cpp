#include "assetgen/mesh_set.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "assetgen/cockpit_layout.h"
#include "assetgen/image.h"
#include "assetgen/lit_texel_cover.h"
#include "assetgen/mesh_builder.h"
#include "assetgen/noise.h"
#include "assetgen/seeded_random.h"
#include "assetgen/ship_mesh.h"
#include "assetgen/sky_painter.h"
#include "assetgen/texture_set.h"

namespace zarnith::assetgen {

namespace {

using V = Vector3;
constexpr float Pi = 3.14159265f;
const V Toward{0.0f, 0.0f, -1.0f};  // flat quads face a camera that looks along +z

void store(AssetStore& out, const std::string& name, const MeshBuilder& mesh, const std::string& meshName) {
    std::string text = mesh.toXFile(meshName);
    out.add(name, std::vector<uint8_t>(text.begin(), text.end()));
}

V centroid(const std::vector<V>& points) {
    V sum;
    for (const V& p : points) {
        sum += p;
    }
    return sum / static_cast<float>(points.size());
}

// A rectangle of a texture atlas.
struct UvRect {
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

// Box projection: the two axes across the face's dominant axis, the bounds mapped onto rect.
// Seen from above the nose points up the picture; seen from the side or the back, up is up.
void boxUv(const V& p, const V& n, const V& lo, const V& hi, const UvRect& r, float& u, float& v) {
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    float s = 0.0f, t = 0.0f;
    if (ay >= ax && ay >= az) {
        s = (p.x - lo.x) / (hi.x - lo.x);
        t = 1.0f - (p.z - lo.z) / (hi.z - lo.z);
    } else if (ax >= az) {
        s = (p.z - lo.z) / (hi.z - lo.z);
        t = 1.0f - (p.y - lo.y) / (hi.y - lo.y);
    } else {
        s = (p.x - lo.x) / (hi.x - lo.x);
        t = 1.0f - (p.y - lo.y) / (hi.y - lo.y);
    }
    u = r.u0 + std::clamp(s, 0.0f, 1.0f) * (r.u1 - r.u0);
    v = r.v0 + std::clamp(t, 0.0f, 1.0f) * (r.v1 - r.v0);
}

// Flat, box-mapped surfaces of a hull inside the bounds lo..hi.
struct HullPainter {
    MeshBuilder& mesh;
    V lo, hi;
    UvRect rect;

    void triangle(const V& a, const V& b, const V& c, const V& facing) {
        V n = cross(b - a, c - a).normalized();
        if (dot(n, facing) < 0.0f) {
            n = -n;
        }
        MeshVertex va{a, n}, vb{b, n}, vc{c, n};
        boxUv(a, n, lo, hi, rect, va.u, va.v);
        boxUv(b, n, lo, hi, rect, vb.u, vb.v);
        boxUv(c, n, lo, hi, rect, vc.u, vc.v);
        mesh.addTriangle(va, vb, vc, facing);
    }
    void quad(const V& a, const V& b, const V& c, const V& d, const V& facing) {
        triangle(a, b, c, facing);
        triangle(a, c, d, facing);
    }
    // Closed convex polygon, fan from its centroid.
    void polygon(const std::vector<V>& points, const V& facing) {
        V c = centroid(points);
        for (size_t i = 0; i < points.size(); ++i) {
            triangle(c, points[i], points[(i + 1) % points.size()], facing);
        }
    }
    // Rings of equal corner counts joined into a tube; each side faces away from the tube's axis.
    void loft(const std::vector<std::vector<V>>& rings, bool capFirst, bool capLast) {
        for (size_t i = 0; i + 1 < rings.size(); ++i) {
            V axis = (centroid(rings[i]) + centroid(rings[i + 1])) * 0.5f;
            size_t n = rings[i].size();
            for (size_t k = 0; k < n; ++k) {
                const V& a = rings[i][k];
                const V& b = rings[i][(k + 1) % n];
                const V& c = rings[i + 1][(k + 1) % n];
                const V& d = rings[i + 1][k];
                V mid = (a + b + c + d) * 0.25f;
                quad(a, b, c, d, mid - axis);
            }
        }
        if (capFirst) {
            polygon(rings.front(), centroid(rings.front()) - centroid(rings[1]));
        }
        if (capLast) {
            polygon(rings.back(), centroid(rings.back()) - centroid(rings[rings.size() - 2]));
        }
    }
    // A slab between two polygons of equal corner counts.
    void slab(const std::vector<V>& top, const std::vector<V>& bottom) {
        V up = centroid(top) - centroid(bottom);
        polygon(top, up);
        polygon(bottom, -up);
        V middle = (centroid(top) + centroid(bottom)) * 0.5f;
        for (size_t k = 0; k < top.size(); ++k) {
            size_t j = (k + 1) % top.size();
            V mid = (top[k] + top[j] + bottom[k] + bottom[j]) * 0.25f;
            quad(top[k], top[j], bottom[j], bottom[k], mid - middle);
        }
    }
};

// Ring of corners around the z axis: an ellipse of half-width w and half-height h.
std::vector<V> ellipseRing(float z, float w, float h, int corners, float yCentre = 0.0f, float xCentre = 0.0f,
                           float phase = 0.0f) {
    std::vector<V> ring;
    for (int k = 0; k < corners; ++k) {
        float a = phase + 2.0f * Pi * static_cast<float>(k) / static_cast<float>(corners);
        ring.push_back({xCentre + w * std::cos(a), yCentre + h * std::sin(a), z});
    }
    return ring;
}

// ---- flat quads ----

// Unit quad in the plane z = 0, centred on the origin, texture v running down the picture.
void unitQuad(MeshBuilder& mesh, float half = 0.5f) {
    mesh.addQuad({-half, half, 0}, {half, half, 0}, {half, -half, 0}, {-half, -half, 0}, Toward);
}

void makeQuadMesh(AssetStore& out, const std::string& name, const std::string& texture, float half = 0.5f) {
    MeshBuilder mesh;
    mesh.addMaterial(plainMaterial(texture, 1.0f));
    unitQuad(mesh, half);
    store(out, name, mesh, "Quad");
}

void makePhoto(AssetStore& out) {
    // Seen from both sides while it spins; the back shows the picture the right way round too.
    MeshBuilder mesh;
    mesh.addMaterial(plainMaterial("zephyra.jpg", 0.6f));
    unitQuad(mesh);
    const float back[8] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    mesh.addQuad({-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, -Toward, back);
    store(out, "photo.x", mesh, "Photo");
}

void makeExplosion(AssetStore& out) {
    MeshBuilder mesh;
    mesh.addMaterial(plainMaterial("explosion1.jpg", 1.0f));
    unitQuad(mesh);
    // The shockwave lies flat in the world's horizontal plane, radius 1, visible from above and below.
    mesh.addMaterial(plainMaterial("shockwave.jpg", 1.0f));
    mesh.addDoubleSidedQuad({-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}, {0, 1, 0});
    store(out, "explosion.x", mesh, "Explosion");
}

// ---- the player's ship ----

void makeShip(AssetStore& out) { store(out, "ship.x", ShipMesh::build(), "Ship"); }

// ---- the enemy ship ----

// A small glowing diamond (an octahedron) at a tip of the ship.
void runningLight(HullPainter& painter, const V& at, float r) {
    const V tips[6] = {at + V{r, 0, 0}, at - V{r, 0, 0}, at + V{0, r, 0}, at - V{0, r, 0}, at + V{0, 0, r}, at - V{0, 0, r}};
    for (int sx : {0, 1}) {
        for (int sy : {2, 3}) {
            for (int sz : {4, 5}) {
                painter.triangle(tips[sx], tips[sy], tips[sz], (tips[sx] + tips[sy] + tips[sz]) * (1.0f / 3.0f) - at);
            }
        }
    }
}

void makeMarsShip(AssetStore& out) {
    MeshBuilder mesh;
    // The glowing parts first, the plain hull last: the last material drawn stays current for the
    // next object, and a neutral one keeps the player's ship its own colours.
    MeshMaterial glowMaterial = plainMaterial("marsglow.jpg", 1.0f);
    mesh.addMaterial(glowMaterial);
    const V lo{-1.0f, -0.35f, -0.6f}, hi{1.0f, 0.35f, 1.45f};
    HullPainter glow{mesh, lo, hi, {0.0f, 0.0f, 1.0f, 1.0f}};
    // The hull glows faintly of itself, so the ship shows against black space even unlit.
    const int hullMaterial = mesh.addMaterial(plainMaterial("marshull.jpg", 0.55f));
    HullPainter hull{mesh, lo, hi, {0.0f, 0.0f, 1.0f, 1.0f}};

    // Body: a flattened hexagonal wedge.
    struct Section { float z, w, h; };
    const Section sections[] = {{-0.52f, 0.18f, 0.12f}, {-0.3f, 0.36f, 0.2f}, {0.25f, 0.42f, 0.22f}, {0.75f, 0.25f, 0.14f}, {0.95f, 0.08f, 0.06f}};
    std::vector<std::vector<V>> rings;
    for (const Section& s : sections) {
        rings.push_back(ellipseRing(s.z, s.w, s.h, 6, 0.0f));
    }
    hull.loft(rings, true, true);

    for (float side : {-1.0f, 1.0f}) {
        auto p = [&](float x, float y, float z) { return V{side * x, y, z}; };
        // Forward claws: long curved prongs either side of the nose.
        std::vector<std::vector<V>> claw = {
            ellipseRing(-0.1f, 0.08f, 0.07f, 5, 0.0f, side * 0.42f),
            ellipseRing(0.5f, 0.07f, 0.06f, 5, 0.02f, side * 0.50f),
            ellipseRing(1.05f, 0.05f, 0.04f, 5, 0.0f, side * 0.38f),
            ellipseRing(1.45f, 0.005f, 0.005f, 5, -0.03f, side * 0.2f),
        };
        hull.loft(claw, true, true);
        // Swept-forward blade wings ending in spikes.
        std::vector<V> top = {p(0.35f, 0.04f, 0.2f), p(0.98f, 0.12f, 0.55f), p(0.85f, 0.08f, -0.15f), p(0.35f, 0.04f, -0.4f)};
        std::vector<V> bottom = {p(0.35f, -0.04f, 0.2f), p(0.98f, 0.09f, 0.55f), p(0.85f, 0.03f, -0.15f), p(0.35f, -0.04f, -0.4f)};
        hull.slab(top, bottom);
        // Glowing eye slits on the brow, a glowing strip along each wing's leading edge (top and
        // bottom) and running lights at the wing and claw tips: the ship's lights read as a
        // warm spark well before its hull does.
        mesh.useMaterial(0);
        glow.quad(p(0.05f, 0.10f, 0.92f), p(0.22f, 0.16f, 0.72f), p(0.27f, 0.12f, 0.67f), p(0.07f, 0.06f, 0.89f), {side * 0.3f, 0.6f, 0.8f});
        for (float y : {0.045f, -0.045f}) {
            const float lift = y > 0 ? 0.012f : -0.012f;
            glow.quad(p(0.36f, y + lift, 0.2f), p(0.97f, y * 1.5f + 0.075f + lift, 0.55f),
                      p(0.95f, y * 1.5f + 0.075f + lift, 0.47f), p(0.36f, y + lift, 0.12f), {0, y, 0});
        }
        runningLight(glow, p(0.99f, 0.105f, 0.56f), 0.1f);
        runningLight(glow, p(0.2f, -0.03f, 1.46f), 0.08f);
        mesh.useMaterial(hullMaterial);
    }
    // Dorsal spike and the exhaust ring.
    hull.slab({{0.0f, 0.21f, 0.4f}, {0.0f, 0.45f, -0.35f}, {0.0f, 0.18f, -0.3f}},
              {{-0.04f, 0.19f, 0.4f}, {-0.04f, 0.43f, -0.35f}, {-0.04f, 0.16f, -0.3f}});
    mesh.useMaterial(0);
    glow.polygon(ellipseRing(-0.54f, 0.17f, 0.115f, 6, 0.0f), {0, 0, -1});
    runningLight(glow, {-0.02f, 0.46f, -0.36f}, 0.08f);
    store(out, "marsship.x", mesh, "MarsShip");
}

// ---- rocks ----

struct IndexedMesh {
    std::vector<V> points;
    std::vector<std::array<int, 3>> faces;
};

IndexedMesh icosphere(int subdivisions) {
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    IndexedMesh m;
    m.points = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (V& p : m.points) {
        p = p.normalized();
    }
    m.faces = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
               {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
               {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    for (int s = 0; s < subdivisions; ++s) {
        std::map<std::pair<int, int>, int> middle;
        auto mid = [&](int a, int b) {
            auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto it = middle.find(key);
            if (it != middle.end()) {
                return it->second;
            }
            m.points.push_back(((m.points[a] + m.points[b]) * 0.5f).normalized());
            int index = static_cast<int>(m.points.size()) - 1;
            middle[key] = index;
            return index;
        };
        std::vector<std::array<int, 3>> next;
        for (const auto& f : m.faces) {
            int ab = mid(f[0], f[1]), bc = mid(f[1], f[2]), ca = mid(f[2], f[0]);
            next.push_back({f[0], ab, ca});
            next.push_back({f[1], bc, ab});
            next.push_back({f[2], ca, bc});
            next.push_back({ab, bc, ca});
        }
        m.faces = std::move(next);
    }
    return m;
}

struct RockShape {
    V stretch;       // overall proportions
    float lumps;     // amplitude of the large-scale noise
    float roughness; // amplitude of the small-scale noise
    int craters;
    int seed;
};

void makeAsteroid(AssetStore& out, const std::string& name, const std::string& texture, const RockShape& shape) {
    IndexedMesh m = icosphere(3);
    SeededRandom random(static_cast<uint64_t>(shape.seed) * 7919u + 11u);
    struct Crater { V centre; float radius, depth; };
    std::vector<Crater> craters;
    for (int i = 0; i < shape.craters; ++i) {
        V c{random.range(-1, 1), random.range(-1, 1), random.range(-1, 1)};
        craters.push_back({c.normalized(), random.range(0.18f, 0.42f), random.range(0.05f, 0.12f)});
    }
    for (V& p : m.points) {
        V d = p;
        float r = 1.0f + shape.lumps * Noise::fbm(d * 1.1f, 3, shape.seed) + shape.roughness * Noise::ridged(d * 3.5f, 3, shape.seed + 5);
        for (const Crater& c : craters) {
            float dist = (d - c.centre).length() / c.radius;
            if (dist < 1.3f) {
                // Bowl with a raised rim.
                float bowl = dist < 1.0f ? (dist * dist - 1.0f) : 0.0f;
                float rim = std::exp(-(dist - 1.0f) * (dist - 1.0f) * 18.0f) * 0.35f;
                r += c.depth * (bowl + rim);
            }
        }
        p = scale(d * r, shape.stretch);
    }
    // Scale so the mean radius is 1: the game draws rocks at 4 / size class.
    float mean = 0.0f;
    for (const V& p : m.points) {
        mean += p.length();
    }
    mean /= static_cast<float>(m.points.size());
    for (V& p : m.points) {
        p = p / mean;
    }
    // Smooth normals: area-weighted face normals around each corner.
    std::vector<V> normals(m.points.size());
    for (const auto& f : m.faces) {
        V n = cross(m.points[f[1]] - m.points[f[0]], m.points[f[2]] - m.points[f[0]]);
        V c = (m.points[f[0]] + m.points[f[1]] + m.points[f[2]]) / 3.0f;
        if (dot(n, c) < 0.0f) {
            n = -n;
        }
        for (int k : f) {
            normals[k] += n;
        }
    }
    MeshBuilder mesh;
    MeshMaterial rock = plainMaterial(texture, 0.22f);
    mesh.addMaterial(rock);
    for (const auto& f : m.faces) {
        V faceNormal = cross(m.points[f[1]] - m.points[f[0]], m.points[f[2]] - m.points[f[0]]);
        V c = (m.points[f[0]] + m.points[f[1]] + m.points[f[2]]) / 3.0f;
        if (dot(faceNormal, c) < 0.0f) {
            faceNormal = -faceNormal;
        }
        MeshVertex corners[3];
        for (int k = 0; k < 3; ++k) {
            const V& p = m.points[f[k]];
            corners[k] = {p, normals[f[k]].normalized()};
            boxUv(p, faceNormal, {-1.3f, -1.3f, -1.3f}, {1.3f, 1.3f, 1.3f}, {}, corners[k].u, corners[k].v);
        }
        mesh.addTriangle(corners[0], corners[1], corners[2], faceNormal);
    }
    store(out, name, mesh, "Asteroid");
}

// ---- satellite and debris ----

void makeSatellite(AssetStore& out) {
    MeshBuilder mesh;
    const V lo{-3.5f, -1.2f, -0.7f}, hi{3.5f, 1.6f, 0.7f};
    mesh.addMaterial(plainMaterial("satbody.jpg", 0.3f));
    HullPainter body{mesh, lo, hi, {}};
    // Octagonal body drum standing on the y axis.
    std::vector<std::vector<V>> drum;
    for (float y : {-0.75f, -0.6f, 0.6f, 0.75f}) {
        float r = (y > 0.7f || y < -0.7f) ? 0.55f : 0.7f;
        std::vector<V> ring;
        for (int k = 0; k < 8; ++k) {
            float a = 2.0f * Pi * static_cast<float>(k) / 8.0f + Pi / 8.0f;
            ring.push_back({r * std::cos(a), y, r * std::sin(a)});
        }
        drum.push_back(ring);
    }
    body.loft(drum, true, true);
    // Booms out to the panels.
    body.slab({{0.7f, 0.05f, -0.05f}, {1.1f, 0.05f, -0.05f}, {1.1f, 0.05f, 0.05f}, {0.7f, 0.05f, 0.05f}},
              {{0.7f, -0.05f, -0.05f}, {1.1f, -0.05f, -0.05f}, {1.1f, -0.05f, 0.05f}, {0.7f, -0.05f, 0.05f}});
    body.slab({{-0.7f, 0.05f, -0.05f}, {-1.1f, 0.05f, -0.05f}, {-1.1f, 0.05f, 0.05f}, {-0.7f, 0.05f, 0.05f}},
              {{-0.7f, -0.05f, -0.05f}, {-1.1f, -0.05f, -0.05f}, {-1.1f, -0.05f, 0.05f}, {-0.7f, -0.05f, 0.05f}});

    // Solar panels: two wings of two cells each, mapped whole onto the panel picture.
    mesh.addMaterial(plainMaterial("satpanel.jpg", 0.3f));
    for (float side : {-1.0f, 1.0f}) {
        for (int cell = 0; cell < 2; ++cell) {
            float x0 = side * (1.1f + cell * 1.22f);
            float x1 = side * (1.1f + cell * 1.22f + 1.18f);
            const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
            mesh.addQuad({x0, 0.02f, 0.6f}, {x1, 0.02f, 0.6f}, {x1, 0.02f, -0.6f}, {x0, 0.02f, -0.6f}, {0, 1, 0}, uv);
            mesh.addQuad({x0, -0.02f, 0.6f}, {x1, -0.02f, 0.6f}, {x1, -0.02f, -0.6f}, {x0, -0.02f, -0.6f}, {0, -1, 0}, uv);
        }
    }
    // Dish on top and an antenna mast: white, the last material.
    mesh.addMaterial(plainMaterial("satdish.jpg", 0.35f));
    HullPainter dish{mesh, lo, hi, {}};
    const int segments = 16;
    for (int k = 0; k < segments; ++k) {
        float a0 = 2.0f * Pi * static_cast<float>(k) / segments;
        float a1 = 2.0f * Pi * static_cast<float>(k + 1) / segments;
        V hub{0.0f, 0.85f, 0.0f};
        V r0{0.85f * std::cos(a0), 1.25f, 0.85f * std::sin(a0)};
        V r1{0.85f * std::cos(a1), 1.25f, 0.85f * std::sin(a1)};
        V m0{0.45f * std::cos(a0), 0.95f, 0.45f * std::sin(a0)};
        V m1{0.45f * std::cos(a1), 0.95f, 0.45f * std::sin(a1)};
        // Inside of the bowl faces up, outside faces down and out.
        dish.quad(m0, m1, r1, r0, {0, 1, 0});
        dish.triangle(hub, m1, m0, {0, 1, 0});
        dish.quad(m0, m1, r1, r0, {-(m0.x + r0.x), -0.6f, -(m0.z + r0.z)});
        dish.triangle(hub, m1, m0, {0, -1, 0});
    }
    for (float y0 : {0.85f}) {
        std::vector<std::vector<V>> mast = {ellipseRing(0.0f, 0.03f, 0.03f, 6), ellipseRing(0.0f, 0.03f, 0.03f, 6)};
        for (V& p : mast[0]) { p = {p.x, y0, p.y}; }
        for (V& p : mast[1]) { p = {p.x, 1.6f, p.y}; }
        dish.loft(mast, false, true);
    }
    store(out, "satellite.x", mesh, "Satellite");
}

void makeDebris(AssetStore& out) {
    MeshBuilder mesh;
    mesh.addMaterial(plainMaterial("debris.jpg", 0.3f));
    const V lo{-0.3f, -0.3f, -0.3f}, hi{0.3f, 0.3f, 0.3f};
    HullPainter metal{mesh, lo, hi, {}};
    // A torn, bent hull plate...
    std::vector<V> a = {{-0.25f, 0.0f, -0.18f}, {0.02f, 0.03f, -0.22f}, {0.05f, 0.02f, 0.2f}, {-0.2f, -0.02f, 0.15f}};
    std::vector<V> b = {{0.02f, 0.03f, -0.22f}, {0.26f, 0.14f, -0.1f}, {0.22f, 0.16f, 0.12f}, {0.05f, 0.02f, 0.2f}};
    auto thick = [](std::vector<V> top, float t) {
        for (V& p : top) { p.y -= t; }
        return top;
    };
    metal.slab(a, thick(a, 0.025f));
    metal.slab(b, thick(b, 0.025f));
    // ...with a snapped girder through it.
    metal.slab({{-0.03f, 0.06f, -0.28f}, {0.03f, 0.06f, -0.28f}, {0.05f, 0.0f, 0.27f}, {-0.01f, 0.0f, 0.27f}},
               {{-0.03f, -0.02f, -0.28f}, {0.03f, -0.02f, -0.28f}, {0.05f, -0.08f, 0.27f}, {-0.01f, -0.08f, 0.27f}});
    store(out, "debris.x", mesh, "Debris");
}

// ---- the sky ----

// The sky pictures are painted face by face in cube-map order (see sky_painter.h).
const char* const SkyTextures[6] = {"skyright.jpg", "skyleft.jpg", "skytop.jpg", "skybottom.jpg", "skyfront.jpg", "skyback.jpg"};

void makeSkybox(AssetStore& out) {
    MeshBuilder mesh;
    const float h = 20.0f;
    for (int face = 0; face < 6; ++face) {
        const CubeFace& f = CubeFaces[face];
        mesh.addMaterial(plainMaterial(SkyTextures[face], 1.0f));
        V c = f.axis * h;
        mesh.addQuad(c - f.right * h - f.down * h, c + f.right * h - f.down * h, c + f.right * h + f.down * h,
                     c - f.right * h + f.down * h, -f.axis);  // seen from inside
    }
    store(out, "skybox.x", mesh, "Skybox");
}

// ---- the docking bay of the intermission (drawn unlit: the pictures carry the light) ----

// The ship flies in along the z axis to the pad at the origin and out again towards -z, sinking
// a little as it goes, upside down and about 2.2 wide and 0.8 high. So the bay is a hall along
// z with a door at each end, and everything in it keeps clear of that corridor (and of the
// camera, which passes on the -x side of the pad).
void makeStation(AssetStore& out) {
    MeshBuilder mesh;
    const float x0 = -4.5f, x1 = 4.5f, y0 = -0.9f, y1 = 3.0f, z0 = -6.0f, z1 = 6.0f;
    // The door openings at both ends.
    const float doorHalf = 2.4f, doorTop = 2.2f;
    auto tiled = [](float uScale, float vScale) {
        return std::array<float, 8>{0, 0, uScale, 0, uScale, vScale, 0, vScale};
    };
    // Floor and ceiling.
    mesh.addMaterial(plainMaterial("stationfloor.jpg", 1.0f));
    {
        auto uv = tiled(1.0f, 12.0f / 9.0f);
        mesh.addQuad({x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}, {0, 1, 0}, uv.data());
    }
    mesh.addMaterial(plainMaterial("stationceiling.jpg", 1.0f));
    {
        auto uv = tiled(2.0f, 2.0f * 12.0f / 9.0f);
        mesh.addQuad({x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {0, -1, 0}, uv.data());
    }
    // The side walls, and the end walls round their doors.
    mesh.addMaterial(plainMaterial("stationwall.jpg", 1.0f));
    {
        auto uv = tiled(3.0f, 1.0f);
        mesh.addQuad({x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {1, 0, 0}, uv.data());
        mesh.addQuad({x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}, {-1, 0, 0}, uv.data());
        const float sideU = (x1 - doorHalf) / (x1 - x0) * 2.25f;
        auto uvSide = tiled(sideU, 1.0f);
        auto uvLintel = tiled(2.25f * 2.0f * doorHalf / (x1 - x0), (y1 - doorTop) / (y1 - y0));
        for (float z : {z0, z1}) {
            const V inward{0, 0, z < 0 ? 1.0f : -1.0f};
            mesh.addQuad({x0, y1, z}, {-doorHalf, y1, z}, {-doorHalf, y0, z}, {x0, y0, z}, inward, uvSide.data());
            mesh.addQuad({doorHalf, y1, z}, {x1, y1, z}, {x1, y0, z}, {doorHalf, y0, z}, inward, uvSide.data());
            mesh.addQuad({-doorHalf, y1, z}, {doorHalf, y1, z}, {doorHalf, doorTop, z}, {-doorHalf, doorTop, z}, inward,
                         uvLintel.data());
        }
    }
    // The doors' frames with warning stripes, and a sill across the floor at each.
    mesh.addMaterial(plainMaterial("stationdoor.jpg", 1.0f));
    {
        const float t = 0.25f;
        const float frameUv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        for (float z : {z0, z1}) {
            const float in = z < 0 ? 0.01f : -0.01f;
            const V inward{0, 0, z < 0 ? 1.0f : -1.0f};
            mesh.addQuad({-doorHalf - t, doorTop + t, z + in}, {doorHalf + t, doorTop + t, z + in},
                         {doorHalf + t, doorTop, z + in}, {-doorHalf - t, doorTop, z + in}, inward, frameUv);
            for (float side : {-1.0f, 1.0f}) {
                const float a = side * doorHalf, b = side * (doorHalf + t);
                mesh.addQuad({a, doorTop, z + in}, {b, doorTop, z + in}, {b, y0, z + in}, {a, y0, z + in}, inward, frameUv);
            }
            const float sill = z < 0 ? 0.6f : -0.6f;
            mesh.addQuad({-doorHalf, y0 + 0.01f, z}, {doorHalf, y0 + 0.01f, z}, {doorHalf, y0 + 0.01f, z + sill},
                         {-doorHalf, y0 + 0.01f, z + sill}, {0, 1, 0}, frameUv);
        }
    }
    mesh.addMaterial(plainMaterial("stationframe.jpg", 1.0f));
    HullPainter frame{mesh, {x0, y0, z0}, {x1, y1, z1}, {}};
    auto box = [&](float ax, float ay, float az, float bx, float by, float bz) {
        frame.slab({{ax, by, az}, {bx, by, az}, {bx, by, bz}, {ax, by, bz}}, {{ax, ay, az}, {bx, ay, az}, {bx, ay, bz}, {ax, ay, bz}});
    };
    for (float z : {-4.6f, -1.6f, 1.6f, 4.6f}) {
        // Ribs up both side walls and across the ceiling.
        box(x0, y0, z - 0.15f, x0 + 0.3f, y1, z + 0.15f);
        box(x1 - 0.3f, y0, z - 0.15f, x1, y1, z + 0.15f);
        box(x0, y1 - 0.25f, z - 0.15f, x1, y1, z + 0.15f);
    }
    // Cargo crates against the side walls, some stacked, and the docking clamps either side of
    // the pad, outside the ship's wing tips.
    box(3.25f, y0, 3.6f, 4.15f, -0.05f, 4.5f);
    box(3.35f, -0.05f, 3.7f, 4.05f, 0.6f, 4.4f);
    box(3.3f, y0, -3.4f, 4.15f, -0.15f, -2.35f);
    box(-4.15f, y0, -5.0f, -3.3f, -0.1f, -4.15f);
    box(-4.05f, -0.1f, -4.9f, -3.4f, 0.55f, -4.25f);
    box(-4.15f, y0, 3.3f, -3.35f, 0.0f, 4.3f);
    for (float x : {-1.75f, 1.75f}) {
        box(x - 0.12f, y0, -0.5f, x + 0.12f, -0.6f, 0.5f);
    }
    store(out, "station.x", mesh, "Station");
}

// ---- the cockpit, built around its camera ----

// The cockpit camera sits 0.3 behind and 0.4 above the model's origin and looks along +z with a
// vertical field of view of 45 degrees and a near plane of 1.0. A point is given by where it
// appears on a 4:3 screen (sx, sy in -1..1, see cockpit_layout.h) and by its depth d in front
// of the eye; d stays at 1.12 or more so the eye's small wobble never brings it through the
// near plane.
constexpr float CockpitEyeY = 0.4f;
constexpr float CockpitEyeZ = -0.3f;
V onScreen(float sx, float sy, float d) {
    return {sx * 0.55228475f * d, CockpitEyeY + sy * 0.41421356f * d, CockpitEyeZ + d};
}

struct CockpitQuad {
    float sx0, sy0, sx1, sy1;  // screen rectangle
    float dTop, dBottom;       // depth of the top and bottom edges (tilts the panel)
    UvRect uv;
};

void cockpitQuad(MeshBuilder& mesh, const CockpitQuad& q) {
    V a = onScreen(q.sx0, q.sy1, q.dTop), b = onScreen(q.sx1, q.sy1, q.dTop);
    V c = onScreen(q.sx1, q.sy0, q.dBottom), d = onScreen(q.sx0, q.sy0, q.dBottom);
    const float uv[8] = {q.uv.u0, q.uv.v0, q.uv.u1, q.uv.v0, q.uv.u1, q.uv.v1, q.uv.u0, q.uv.v1};
    mesh.addQuad(a, b, c, d, {0, 0, -1}, uv);
}

void cockpitPolygon(MeshBuilder& mesh, const std::vector<std::pair<float, float>>& screen, float d, const UvRect& uv) {
    std::vector<V> points;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (auto [sx, sy] : screen) {
        minX = std::min(minX, sx); maxX = std::max(maxX, sx);
        minY = std::min(minY, sy); maxY = std::max(maxY, sy);
    }
    for (auto [sx, sy] : screen) {
        points.push_back(onScreen(sx, sy, d));
    }
    auto uvOf = [&](size_t i, float& u, float& v) {
        u = uv.u0 + (screen[i].first - minX) / (maxX - minX) * (uv.u1 - uv.u0);
        v = uv.v0 + (maxY - screen[i].second) / (maxY - minY) * (uv.v1 - uv.v0);
    };
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        float u0, v0, u1, v1, u2, v2;
        uvOf(0, u0, v0);
        uvOf(i, u1, v1);
        uvOf(i + 1, u2, v2);
        mesh.addFlatTriangle(points[0], points[i], points[i + 1], {0, 0, -1}, u0, v0, u1, v1, u2, v2);
    }
}

// How far beyond a texel's square texture filtering can read it: bilinear filtering reaches half
// a texel, the next mip level (a picture drawn down to half size) two texels of the full one.
// Along the picture's edges it reads the opposite edge too, as the texture wraps.
constexpr float FilterReach = 2.0f;

// An additive overlay square to the eye at depth d: of the quad q (dTop and dBottom both d), only
// the part around the picture's texels that are not black, each piece keeping the texture
// coordinates the whole quad gives that spot, so the picture is the same without the fill of
// its black rest.
void overlayCover(MeshBuilder& mesh, const CockpitQuad& q, const Image& picture) {
    const float width = static_cast<float>(picture.width()), height = static_cast<float>(picture.height());
    const TexelRect rect{static_cast<int>(std::lround(q.uv.u0 * width)),
                         static_cast<int>(std::lround(q.uv.v0 * height)),
                         static_cast<int>(std::lround(q.uv.u1 * width)),
                         static_cast<int>(std::lround(q.uv.v1 * height))};
    for (const std::vector<TexelPoint>& piece : litTexelCover(picture, rect, FilterReach)) {
        std::vector<V> points;
        std::vector<std::pair<float, float>> uvs;
        for (const TexelPoint& corner : piece) {
            const float u = corner.x / width, v = corner.y / height;
            const float s = (u - q.uv.u0) / (q.uv.u1 - q.uv.u0), t = (v - q.uv.v0) / (q.uv.v1 - q.uv.v0);
            points.push_back(onScreen(q.sx0 + s * (q.sx1 - q.sx0), q.sy1 - t * (q.sy1 - q.sy0), q.dTop));
            uvs.emplace_back(u, v);
        }
        for (size_t i = 1; i + 1 < points.size(); ++i) {
            mesh.addFlatTriangle(points[0], points[i], points[i + 1], {0, 0, -1}, uvs[0].first, uvs[0].second,
                                 uvs[i].first, uvs[i].second, uvs[i + 1].first, uvs[i + 1].second);
        }
    }
}

// A round instrument face: a fan of 24 triangles mapped onto a circle of the atlas.
void cockpitDial(MeshBuilder& mesh, const cockpit::Dial& dial, float d, const UvRect& uv) {
    const int segments = 24;
    V centre = onScreen(dial.x, dial.y, d);
    float uc = (uv.u0 + uv.u1) * 0.5f, vc = (uv.v0 + uv.v1) * 0.5f;
    float ur = (uv.u1 - uv.u0) * 0.5f, vr = (uv.v1 - uv.v0) * 0.5f;
    for (int k = 0; k < segments; ++k) {
        float a0 = 2.0f * Pi * static_cast<float>(k) / segments;
        float a1 = 2.0f * Pi * static_cast<float>(k + 1) / segments;
        // Screen x is narrowed by the aspect so the dial stays round on a 4:3 screen.
        V p0 = onScreen(dial.x + dial.radius * 0.75f * std::cos(a0), dial.y + dial.radius * std::sin(a0), d);
        V p1 = onScreen(dial.x + dial.radius * 0.75f * std::cos(a1), dial.y + dial.radius * std::sin(a1), d);
        mesh.addFlatTriangle(centre, p0, p1, {0, 0, -1}, uc, vc, uc + ur * std::cos(a0), vc - vr * std::sin(a0),
                             uc + ur * std::cos(a1), vc - vr * std::sin(a1));
    }
}

// The dashboard's faces stand square to the eye, so a picture mapped by screen position
// keeps its shapes (a face leaning back would bend it along the triangles' diagonal); the
// instruments sit just in front of the console face.
constexpr float CowlDepth = 1.14f, ConsoleDepth = 1.2f, InstrumentDepth = 1.195f, LowerConsoleDepth = 1.26f;

// The console face between x0 and x1, mapped onto its part of the panel picture.
void consoleFace(MeshBuilder& mesh, float x0, float x1) {
    using namespace cockpit;
    const UvRect uv{panelX(x0) / PanelWidth, 0.0f, panelX(x1) / PanelWidth, 1.0f};
    cockpitQuad(mesh, {x0, ConsoleBottom, x1, ConsoleTop, ConsoleDepth, ConsoleDepth, uv});
}

void makeCockpit(AssetStore& out) {
    using namespace cockpit;
    MeshBuilder mesh;
    auto material = [&](const std::string& texture, float emissive, float diffuse) {
        MeshMaterial m = plainMaterial(texture, emissive);
        m.diffuse[0] = m.diffuse[1] = m.diffuse[2] = diffuse;
        return mesh.addMaterial(m);
    };
    // Subset 0: glow overlay, the gun sight in the middle of the view and faint glints on the glass.
    // The sight's quad is small and stays whole; of the glass quad over most of the view only the
    // band of glints is drawn.
    material("cockpitsight.jpg", 1.0f, 1.0f);
    const Image overlay = Image::decoded(TextureSet::gunSightFile());
    cockpitQuad(mesh, {-0.09f, -0.12f, 0.09f, 0.12f, 3.0f, 3.0f, {0.0f, 0.0f, 0.5f, 1.0f}});
    overlayCover(mesh, {-1.6f, CowlTop, 1.6f, 0.9f, 1.5f, 1.5f, {0.5f, 0.0f, 1.0f, 1.0f}}, overlay);
    // Subset 1: the photograph of Zephyra tucked into the canopy's lower left corner, tilted a little.
    material("zephyra.jpg", 0.85f, 0.3f);
    {
        const float c = std::cos(-0.08f), s = std::sin(-0.08f);
        std::vector<std::pair<float, float>> corners;
        for (auto [dx, dy] : {std::pair{-PhotoHalfWidth, PhotoHalfHeight}, std::pair{PhotoHalfWidth, PhotoHalfHeight},
                              std::pair{PhotoHalfWidth, -PhotoHalfHeight}, std::pair{-PhotoHalfWidth, -PhotoHalfHeight}}) {
            corners.push_back({PhotoX + dx * c - dy * s, PhotoY + dx * s + dy * c});
        }
        V p[4];
        for (int k = 0; k < 4; ++k) {
            p[k] = onScreen(corners[k].first, corners[k].second, 1.17f - 0.03f * (k >= 2 ? 1.0f : 0.0f));
        }
        mesh.addQuad(p[0], p[1], p[2], p[3], {0, 0, -1});
    }
    // Subsets 2 and 3: the lit console faces, the centre one and the two sides, all mapped onto
    // the panel picture (and the light picture laid over it).
    material("cockpitpanel.jpg", 0.5f, 0.8f);
    consoleFace(mesh, -CentreConsoleHalfWidth, CentreConsoleHalfWidth);
    material("cockpitpanel.jpg", 0.5f, 0.8f);
    consoleFace(mesh, ConsoleLeft, -CentreConsoleHalfWidth);
    consoleFace(mesh, CentreConsoleHalfWidth, ConsoleRight);
    // Subset 4: the frame, the canopy's slanting struts and the roof; beside the struts the side
    // windows look out into space.
    material("cockpitframe.jpg", 0.65f, 0.7f);
    for (float side : {-1.0f, 1.0f}) {
        auto x = [side](float v) { return side * v; };
        std::vector<std::pair<float, float>> strut = {{x(1.04f), CowlTop}, {x(0.9f), CowlTop}, {x(0.66f), 0.92f}, {x(0.8f), 0.92f}};
        if (side > 0) {
            std::reverse(strut.begin(), strut.end());
        }
        cockpitPolygon(mesh, strut, 1.13f, side < 0 ? UvRect{0.0f, 0.0f, 0.5f, 1.0f} : UvRect{0.5f, 0.0f, 1.0f, 1.0f});
    }
    cockpitQuad(mesh, {-2.0f, 0.88f, 2.0f, 1.5f, 1.13f, 1.13f, {0.0f, 0.0f, 1.0f, 0.25f}});
    // Subset 5: the dashboard's cowl and the plain lower console under the console face.
    material("cockpitframe.jpg", 0.65f, 0.7f);
    // Both reach a little over the console face, so the eye's wobble never opens a gap between
    // faces at different depths.
    const float overlap = 0.012f;
    cockpitQuad(mesh, {ConsoleLeft, ConsoleTop - overlap, ConsoleRight, CowlTop, CowlDepth, CowlDepth, {0.0f, 0.75f, 1.0f, 1.0f}});
    cockpitQuad(mesh, {ConsoleLeft, -1.35f, ConsoleRight, ConsoleBottom + overlap, LowerConsoleDepth, LowerConsoleDepth,
                       {0.0f, 0.3f, 1.0f, 0.7f}});
    // Subsets 6, 7 and 8: the extra instruments of the later waves, set into the console face.
    for (int k = 0; k < 3; ++k) {
        material("cockpitgauges.jpg", 0.8f, 0.6f);
        cockpitDial(mesh, Dials[k], InstrumentDepth,
                    {static_cast<float>(k) / 3.0f, 0.0f, static_cast<float>(k + 1) / 3.0f, 1.0f});
    }
    // Subset 9: the two glowing displays of the centre console.
    material("cockpitscreens.jpg", 1.0f, 1.0f);
    for (int k = 0; k < 2; ++k) {
        const Rect& r = Displays[k];
        cockpitQuad(mesh, {r.x0, r.y0, r.x1, r.y1, InstrumentDepth, InstrumentDepth,
                           {0.5f * static_cast<float>(k), 0.0f, 0.5f * static_cast<float>(k + 1), 1.0f}});
    }
    // Subset 10: the speed bar, from x = 0 along +x; the game stretches it along x by the speed.
    material("cockpitspeed.jpg", 1.0f, 1.0f);
    {
        const float d = InstrumentDepth;
        V a = onScreen(0.0f, SpeedBarTop, d), b = onScreen(SpeedBarLength, SpeedBarTop, d);
        V c = onScreen(SpeedBarLength, SpeedBarBottom, d), e = onScreen(0.0f, SpeedBarBottom, d);
        a.x = e.x = 0.0f;
        mesh.addQuad(a, b, c, e, {0, 0, -1});
    }
    store(out, "cockpit.x", mesh, "Cockpit");
}

}  // namespace

void MeshSet::generate(AssetStore& out) {
    makeShip(out);
    makeMarsShip(out);
    makeQuadMesh(out, "flare.x", "flare.jpg");
    makeQuadMesh(out, "flare2.x", "flare2.jpg");
    // Target marker: brackets ten units across, about a whole rock; lead marker four units.
    makeQuadMesh(out, "targt.x", "target.png", 5.0f);
    makeQuadMesh(out, "targ2.x", "lead.png", 2.0f);
    makeAsteroid(out, "asteroid1.x", "rock1.jpg", {{1.0f, 0.92f, 1.05f}, 0.22f, 0.06f, 5, 101});
    makeAsteroid(out, "asteroid2.x", "rock2.jpg", {{1.35f, 0.8f, 0.85f}, 0.18f, 0.08f, 3, 202});
    makeAsteroid(out, "asteroid3.x", "rock3.jpg", {{1.0f, 1.0f, 1.0f}, 0.32f, 0.05f, 7, 303});
    makeAsteroid(out, "asteroid4.x", "rock4.jpg", {{1.15f, 1.1f, 0.75f}, 0.26f, 0.12f, 2, 404});
    makeSatellite(out);
    makeSkybox(out);
    makeDebris(out);
    makeCockpit(out);
    makeQuadMesh(out, "radar.x", "radar.png");
    makeQuadMesh(out, "ShipHealth.x", "shiph.png");
    makeQuadMesh(out, "textasset.x", "title.png");
    makeExplosion(out);
    makeQuadMesh(out, "black.x", "black.png");
    makeQuadMesh(out, "black2.x", "black2.png");
    makePhoto(out);
    makeStation(out);
}

}  // namespace zarnith::assetgen
