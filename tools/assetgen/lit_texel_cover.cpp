#include "assetgen/lit_texel_cover.h"

#include <algorithm>
#include <cmath>

namespace zarnith::assetgen {

namespace {

bool lit(const Colour& c) { return c.r > 0.0f || c.g > 0.0f || c.b > 0.0f; }

// Twice the signed area of the triangle o, a, b: positive when a to b turns anticlockwise
// around o (with y up).
float turn(const TexelPoint& o, const TexelPoint& a, const TexelPoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Andrew's monotone chain; collinear points are dropped.
std::vector<TexelPoint> convexHull(std::vector<TexelPoint> points) {
    std::sort(points.begin(), points.end(),
              [](const TexelPoint& a, const TexelPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const TexelPoint& a, const TexelPoint& b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    if (points.size() < 3) return points;
    std::vector<TexelPoint> hull(2 * points.size());
    size_t k = 0;
    for (const TexelPoint& p : points) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], p) <= 0.0f) --k;
        hull[k++] = p;
    }
    const size_t lowerEnd = k + 1;
    for (size_t i = points.size() - 1; i-- > 0;) {
        while (k >= lowerEnd && turn(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);  // the last point is the first again
    return hull;
}

// One step of Sutherland-Hodgman: the part of a convex polygon where the coordinate (x or y)
// lies on the kept side of bound.
std::vector<TexelPoint> clipped(const std::vector<TexelPoint>& polygon, bool alongX, float bound, bool keepBelow) {
    auto coordinate = [alongX](const TexelPoint& p) { return alongX ? p.x : p.y; };
    auto inside = [&](const TexelPoint& p) { return keepBelow ? coordinate(p) <= bound : coordinate(p) >= bound; };
    std::vector<TexelPoint> out;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const TexelPoint& a = polygon[i];
        const TexelPoint& b = polygon[(i + 1) % polygon.size()];
        if (inside(a)) out.push_back(a);
        if (inside(a) != inside(b)) {
            const float t = (bound - coordinate(a)) / (coordinate(b) - coordinate(a));
            TexelPoint crossing{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            // Exactly on the edge, whatever the rounding of t.
            (alongX ? crossing.x : crossing.y) = bound;
            out.push_back(crossing);
        }
    }
    return out;
}

// Drops corners where the outline runs straight on (left behind by the clipping).
std::vector<TexelPoint> withoutStraightCorners(const std::vector<TexelPoint>& polygon) {
    std::vector<TexelPoint> out;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const TexelPoint& before = polygon[(i + polygon.size() - 1) % polygon.size()];
        const TexelPoint& after = polygon[(i + 1) % polygon.size()];
        if (std::fabs(turn(before, polygon[i], after)) > 1e-3f) out.push_back(polygon[i]);
    }
    return out;
}

}  // namespace

std::vector<TexelPoint> litTexelCover(const Image& picture, const TexelRect& rect, float reach) {
    // Only the first and last lit texel of each row can be corners of the hull.
    std::vector<TexelPoint> corners;
    for (int y = std::max(rect.y0, 0); y < std::min(rect.y1, picture.height()); ++y) {
        int first = -1, last = -1;
        for (int x = std::max(rect.x0, 0); x < std::min(rect.x1, picture.width()); ++x) {
            if (!lit(picture.at(x, y))) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first < 0) continue;
        const float top = static_cast<float>(y) - reach, bottom = static_cast<float>(y + 1) + reach;
        const float left = static_cast<float>(first) - reach, right = static_cast<float>(last + 1) + reach;
        corners.insert(corners.end(), {{left, top}, {left, bottom}, {right, top}, {right, bottom}});
    }
    std::vector<TexelPoint> cover = convexHull(std::move(corners));
    if (cover.size() < 3) return {};
    cover = clipped(cover, true, static_cast<float>(rect.x0), false);
    cover = clipped(cover, true, static_cast<float>(rect.x1), true);
    cover = clipped(cover, false, static_cast<float>(rect.y0), false);
    cover = clipped(cover, false, static_cast<float>(rect.y1), true);
    cover = withoutStraightCorners(cover);
    if (cover.size() < 3) return {};
    return cover;
}

}  // namespace zarnith::assetgen
