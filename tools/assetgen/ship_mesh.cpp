#include "assetgen/ship_mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "assetgen/ship_layout.h"
#include "assetgen/smooth_surface.h"

namespace zarnith::assetgen {

namespace {

using V = Vector3;
using Rows = std::vector<std::vector<V>>;
constexpr float Pi = 3.14159265f;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The hull mapping: surfaces facing up or down onto the plan view, facing the sides onto the
// side view, the rest onto the gunmetal swatch.
void hullUv(const V& p, const V& n, float& u, float& v) {
    using namespace ship;
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ay >= ax && ay >= az) {
        u = planX(p.x) / PictureSize;
        v = planY(p.z) / PictureSize;
    } else if (ax >= az) {
        u = sideX(p.z) / PictureSize;
        v = sideY(p.y) / PictureSize;
    } else {
        u = Metal.u0 + clamp01((p.x - MinX) / (MaxX - MinX)) * (Metal.u1 - Metal.u0);
        v = Metal.v0 + clamp01((MaxY - p.y) / (MaxY - MinY)) * (Metal.v1 - Metal.v0);
    }
}

// A plain swatch of the picture laid over a part by box projection within the part's bounds.
SmoothSurface::Mapping swatch(const ship::Region& r, const V& lo, const V& hi) {
    return [r, lo, hi](const V& p, const V& n, float& u, float& v) {
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        float s = 0.0f, t = 0.0f;
        if (ay >= ax && ay >= az) {
            s = (p.x - lo.x) / (hi.x - lo.x);
            t = (hi.z - p.z) / (hi.z - lo.z);
        } else if (ax >= az) {
            s = (p.z - lo.z) / (hi.z - lo.z);
            t = (hi.y - p.y) / (hi.y - lo.y);
        } else {
            s = (p.x - lo.x) / (hi.x - lo.x);
            t = (hi.y - p.y) / (hi.y - lo.y);
        }
        u = r.u0 + clamp01(s) * (r.u1 - r.u0);
        v = r.v0 + clamp01(t) * (r.v1 - r.v0);
    };
}

// A rounded-box cross-section at z: a superellipse of half-width w and half-height h around
// (cx, cy), its lower half flattened by belly.
std::vector<V> section(float z, float w, float h, float cy, int corners, float cx = 0.0f, float roundness = 2.6f,
                       float belly = 1.0f) {
    std::vector<V> ring;
    for (int k = 0; k < corners; ++k) {
        const float a = 2.0f * Pi * static_cast<float>(k) / static_cast<float>(corners);
        const float c = std::cos(a), s = std::sin(a);
        const float x = std::copysign(std::pow(std::fabs(c), 2.0f / roundness), c);
        const float y = std::copysign(std::pow(std::fabs(s), 2.0f / roundness), s);
        ring.push_back({cx + w * x, cy + h * y * (s < 0.0f ? belly : 1.0f), z});
    }
    return ring;
}

// Away from a tube's axis, which runs along z through (cx, cy).
SmoothSurface::Outward awayFromAxis(float cx, float cy) {
    return [cx, cy](const V& c) { return V{c.x - cx, c.y - cy, 0.0f}; };
}

// Away from the axis of a tube of rings whose centres move: the centre at a cell's z is
// interpolated between the rings'.
SmoothSurface::Outward awayFromCentres(const Rows& rings) {
    std::vector<V> centres;
    for (const std::vector<V>& ring : rings) {
        V c;
        for (const V& p : ring) {
            c += p;
        }
        centres.push_back(c / static_cast<float>(ring.size()));
    }
    return [centres](const V& c) {
        V axis = centres.front();
        for (size_t i = 0; i + 1 < centres.size(); ++i) {
            if (c.z >= centres[i].z && c.z <= centres[i + 1].z) {
                const float t = (c.z - centres[i].z) / std::max(1e-6f, centres[i + 1].z - centres[i].z);
                axis = centres[i] + (centres[i + 1] - centres[i]) * t;
            }
        }
        return V{c.x - axis.x, c.y - axis.y, 0.0f};
    };
}

// A flat cap over a ring, facing along facing.
void cap(MeshBuilder& mesh, const std::vector<V>& ring, const V& facing, const SmoothSurface::Mapping& mapping) {
    V centre;
    for (const V& p : ring) {
        centre += p;
    }
    centre = centre / static_cast<float>(ring.size());
    const V n = facing.normalized();
    for (size_t k = 0; k < ring.size(); ++k) {
        MeshVertex a{centre, n}, b{ring[k], n}, c{ring[(k + 1) % ring.size()], n};
        mapping(a.position, n, a.u, a.v);
        mapping(b.position, n, b.u, b.v);
        mapping(c.position, n, c.u, c.v);
        mesh.addTriangle(a, b, c, n);
    }
}

// A thin flat plate between two outlines of equal corner counts (the fins).
void plate(MeshBuilder& mesh, const std::vector<V>& front, const std::vector<V>& back, const SmoothSurface::Mapping& mapping) {
    auto flat = [&](const V& a, const V& b, const V& c, const V& facing) {
        V n = cross(b - a, c - a).normalized();
        if (dot(n, facing) < 0.0f) {
            n = -n;
        }
        MeshVertex va{a, n}, vb{b, n}, vc{c, n};
        mapping(a, n, va.u, va.v);
        mapping(b, n, vb.u, vb.v);
        mapping(c, n, vc.u, vc.v);
        mesh.addTriangle(va, vb, vc, n);
    };
    V cf, cb;
    for (size_t k = 0; k < front.size(); ++k) {
        cf += front[k];
        cb += back[k];
    }
    cf = cf / static_cast<float>(front.size());
    cb = cb / static_cast<float>(back.size());
    const V across = cf - cb, middle = (cf + cb) * 0.5f;
    for (size_t k = 0; k + 2 < front.size(); ++k) {
        flat(front[0], front[k + 1], front[k + 2], across);
        flat(back[0], back[k + 1], back[k + 2], -across);
    }
    for (size_t k = 0; k < front.size(); ++k) {
        const size_t j = (k + 1) % front.size();
        const V out = (front[k] + front[j] + back[k] + back[j]) * 0.25f - middle;
        flat(front[k], front[j], back[j], out);
        flat(front[k], back[j], back[k], out);
    }
}

void fuselage(MeshBuilder& mesh) {
    struct Station {
        float z, w, h, y;
    };
    // From the tail plate between the pods to the needle nose.
    const Station stations[] = {
        {-0.58f, 0.19f, 0.10f, 0.0f},  {-0.5f, 0.24f, 0.14f, 0.01f},  {-0.3f, 0.29f, 0.18f, 0.02f},
        {0.0f, 0.3f, 0.19f, 0.02f},    {0.35f, 0.27f, 0.18f, 0.015f}, {0.65f, 0.2f, 0.14f, 0.0f},
        {0.92f, 0.13f, 0.095f, -0.015f}, {1.14f, 0.075f, 0.06f, -0.028f}, {1.3f, 0.032f, 0.028f, -0.034f},
        {1.38f, 0.004f, 0.004f, -0.036f},
    };
    Rows rows;
    for (const Station& s : stations) {
        rows.push_back(section(s.z, s.w, s.h, s.y, 20, 0.0f, 2.6f, 0.8f));
    }
    SmoothSurface(rows, true).addTo(mesh, awayFromCentres(rows), hullUv);
    cap(mesh, rows.front(), {0, 0, -1}, hullUv);
    cap(mesh, rows.back(), {0, 0, 1}, hullUv);
}

void canopy(MeshBuilder& mesh) {
    struct Station {
        float z, w, h, y;
    };
    const Station stations[] = {
        {0.02f, 0.02f, 0.01f, 0.17f}, {0.12f, 0.09f, 0.06f, 0.18f}, {0.3f, 0.12f, 0.1f, 0.185f},
        {0.5f, 0.11f, 0.085f, 0.17f}, {0.68f, 0.07f, 0.045f, 0.145f}, {0.8f, 0.015f, 0.01f, 0.12f},
    };
    Rows rows;
    for (const Station& s : stations) {
        rows.push_back(section(s.z, s.w, s.h, s.y, 20, 0.0f, 2.0f));
    }
    const V lo{-0.13f, 0.08f, 0.0f}, hi{0.13f, 0.29f, 0.82f};
    SmoothSurface(rows, true).addTo(mesh, awayFromCentres(rows), swatch(ship::Glass, lo, hi));
}

// A cambered wing with a rounded nose and a sharp trailing edge, from the root inside the
// fuselage out to the tip.
void wing(MeshBuilder& mesh, float side) {
    const float chord[] = {0.0f, 0.03f, 0.1f, 0.22f, 0.38f, 0.56f, 0.76f, 1.0f};
    const int spans = 5;
    Rows top, bottom;
    for (int j = 0; j < spans; ++j) {
        const float f = static_cast<float>(j) / (spans - 1);
        const float x = 0.2f + f * (1.0f - 0.2f);
        const float lead = 0.42f + f * (-0.18f - 0.42f), trail = -0.52f + f * (-0.46f + 0.52f);
        const float middle = 0.0f - 0.05f * f, thickness = 0.07f - 0.045f * f;
        std::vector<V> upper, lower;
        for (float c : chord) {
            // A symmetric aerofoil's half-thickness (NACA four-digit form), a little camber on top.
            const float t = 0.2969f * std::sqrt(c) - 0.126f * c - 0.3516f * c * c + 0.2843f * c * c * c - 0.1036f * c * c * c * c;
            const float half = thickness * 0.5f * t / 0.1f;
            const float z = lead + (trail - lead) * c;
            upper.push_back({side * x, middle + half * 1.15f, z});
            lower.push_back({side * x, middle - half * 0.85f, z});
        }
        top.push_back(upper);
        bottom.push_back(lower);
    }
    SmoothSurface(top, false).addTo(mesh, [](const V&) { return V{0, 1, 0}; }, hullUv);
    SmoothSurface(bottom, false).addTo(mesh, [](const V&) { return V{0, -1, 0}; }, hullUv);
    // The tip closes the wing.
    std::vector<V> tip = top.back();
    for (auto it = bottom.back().rbegin() + 1; it + 1 != bottom.back().rend(); ++it) {
        tip.push_back(*it);
    }
    cap(mesh, tip, {side, 0, 0}, hullUv);
    // A rail along the tip, pointed at the front.
    const V lo{side * 1.06f - 0.05f, -0.1f, -0.5f}, hi{side * 1.06f + 0.05f, 0.0f, 0.15f};
    Rows rail;
    const float railStations[][2] = {{-0.48f, 0.018f}, {-0.42f, 0.026f}, {-0.05f, 0.026f}, {0.08f, 0.012f}, {0.14f, 0.002f}};
    for (auto [z, r] : railStations) {
        rail.push_back(section(z, r, r, -0.05f, 10, side * 1.02f, 2.0f));
    }
    SmoothSurface(rail, true).addTo(mesh, awayFromAxis(side * 1.02f, -0.05f), swatch(ship::Metal, lo, hi));
    cap(mesh, rail.front(), {0, 0, -1}, swatch(ship::Nozzle, lo, hi));
}

void enginePod(MeshBuilder& mesh, float side) {
    const float cx = side * 0.35f;
    const V lo{cx - 0.14f, -0.14f, -0.62f}, hi{cx + 0.14f, 0.14f, 0.3f};
    const float stations[][2] = {{-0.6f, 0.1f}, {-0.57f, 0.122f}, {-0.5f, 0.135f}, {-0.2f, 0.138f},
                                 {0.08f, 0.13f}, {0.22f, 0.115f}, {0.29f, 0.104f}};
    Rows rows;
    for (auto [z, r] : stations) {
        rows.push_back(section(z, r, r, 0.0f, 18, cx, 2.0f));
    }
    SmoothSurface(rows, true).addTo(mesh, awayFromAxis(cx, 0.0f), swatch(ship::Metal, lo, hi));
    // The nozzle, where the flame is drawn, and the intake's lip running into a dark throat.
    cap(mesh, rows.front(), {0, 0, -1}, swatch(ship::Nozzle, lo, hi));
    Rows lip = {rows.back(), section(0.27f, 0.08f, 0.08f, 0.0f, 18, cx, 2.0f)};
    SmoothSurface(lip, true).addTo(mesh, [](const V&) { return V{0, 0, 1}; }, swatch(ship::Metal, lo, hi));
    cap(mesh, lip.back(), {0, 0, 1}, swatch(ship::Intake, lo, hi));
    // A fin on top of the pod, canted outwards.
    const float cant = 0.055f * side;
    auto fin = [&](float dx) {
        return std::vector<V>{{cx + dx, 0.12f, -0.56f}, {cx + dx, 0.12f, -0.12f}, {cx + cant + dx, 0.37f, -0.37f},
                              {cx + cant + dx, 0.37f, -0.53f}};
    };
    plate(mesh, fin(0.009f), fin(-0.009f), swatch(ship::Metal, {cx - 0.1f, 0.1f, -0.6f}, {cx + 0.1f, 0.4f, -0.1f}));
}

void guns(MeshBuilder& mesh) {
    for (float side : {-1.0f, 1.0f}) {
        const float cx = side * 0.19f, cy = -0.07f;
        const V lo{cx - 0.03f, cy - 0.03f, 0.3f}, hi{cx + 0.03f, cy + 0.03f, 1.0f};
        Rows barrel;
        const float stations[][2] = {{0.35f, 0.03f}, {0.5f, 0.026f}, {0.9f, 0.014f}, {0.98f, 0.012f}};
        for (auto [z, r] : stations) {
            barrel.push_back(section(z, r, r, cy, 10, cx, 2.0f));
        }
        SmoothSurface(barrel, true).addTo(mesh, awayFromAxis(cx, cy), swatch(ship::Metal, lo, hi));
        cap(mesh, barrel.back(), {0, 0, 1}, swatch(ship::Intake, lo, hi));
    }
}

}  // namespace

MeshBuilder ShipMesh::build() {
    MeshBuilder mesh;
    mesh.addMaterial(plainMaterial("shiphull.jpg", 0.35f));
    fuselage(mesh);
    canopy(mesh);
    for (float side : {-1.0f, 1.0f}) {
        wing(mesh, side);
        enginePod(mesh, side);
    }
    guns(mesh);
    return mesh;
}

}  // namespace zarnith::assetgen
