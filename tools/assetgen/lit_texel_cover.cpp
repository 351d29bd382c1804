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

// Drops repeated corners (a clip through a corner leaves it twice), then corners where the
// outline runs straight on (left behind by the clipping).
std::vector<TexelPoint> withoutStraightCorners(const std::vector<TexelPoint>& corners) {
    std::vector<TexelPoint> polygon;
    for (const TexelPoint& p : corners)
        if (polygon.empty() || p.x != polygon.back().x || p.y != polygon.back().y) polygon.push_back(p);
    while (polygon.size() > 1 && polygon.front().x == polygon.back().x && polygon.front().y == polygon.back().y)
        polygon.pop_back();
    if (polygon.size() < 3) return {};
    std::vector<TexelPoint> out;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const TexelPoint& before = polygon[(i + polygon.size() - 1) % polygon.size()];
        const TexelPoint& after = polygon[(i + 1) % polygon.size()];
        if (std::fabs(turn(before, polygon[i], after)) > 1e-3f) out.push_back(polygon[i]);
    }
    return out;
}

// Whether filtering anywhere in [x0, x1] x [y0, y1] can read a lit texel: any texel whose
// square, widened by reach, meets the area, its colour read as a wrapping texture does.
bool readsLitTexel(const Image& picture, float x0, float y0, float x1, float y1, float reach) {
    const int w = picture.width(), h = picture.height();
    for (int y = static_cast<int>(std::floor(y0 - reach)); y < static_cast<int>(std::ceil(y1 + reach)); ++y)
        for (int x = static_cast<int>(std::floor(x0 - reach)); x < static_cast<int>(std::ceil(x1 + reach)); ++x)
            if (lit(picture.at(((x % w) + w) % w, ((y % h) + h) % h))) return true;
    return false;
}

std::vector<TexelPoint> rectangle(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

}  // namespace

std::vector<std::vector<TexelPoint>> litTexelCover(const Image& picture, const TexelRect& rect, float reach) {
    std::vector<std::vector<TexelPoint>> pieces;
    const float x0 = static_cast<float>(rect.x0), y0 = static_cast<float>(rect.y0);
    const float x1 = static_cast<float>(rect.x1), y1 = static_cast<float>(rect.y1);
    if (picture.width() == 0 || picture.height() == 0 || !(x1 - x0 > 2.0f * reach) || !(y1 - y0 > 2.0f * reach))
        return pieces;
    // Inside the edge strips filtering reads only the rectangle's own texels: the hull round
    // them, each widened by the reach. Only the first and last lit texel of a row can be corners.
    std::vector<TexelPoint> corners;
    for (int y = rect.y0; y < rect.y1; ++y) {
        int first = -1, last = -1;
        for (int x = rect.x0; x < rect.x1; ++x) {
            if (!lit(picture.at(x, y))) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first < 0) continue;
        const float top = static_cast<float>(y) - reach, bottom = static_cast<float>(y + 1) + reach;
        const float left = static_cast<float>(first) - reach, right = static_cast<float>(last + 1) + reach;
        corners.insert(corners.end(), {{left, top}, {left, bottom}, {right, top}, {right, bottom}});
    }
    std::vector<TexelPoint> inside = convexHull(std::move(corners));
    if (inside.size() >= 3) {
        inside = clipped(inside, true, x0 + reach, false);
        inside = clipped(inside, true, x1 - reach, true);
        inside = clipped(inside, false, y0 + reach, false);
        inside = clipped(inside, false, y1 - reach, true);
        inside = withoutStraightCorners(inside);
        if (inside.size() >= 3) pieces.push_back(inside);
    }
    // The strips along the edges: top and bottom the whole width, left and right between them.
    const std::vector<TexelPoint> strips[4] = {rectangle(x0, y0, x1, y0 + reach), rectangle(x0, y1 - reach, x1, y1),
                                               rectangle(x0, y0 + reach, x0 + reach, y1 - reach),
                                               rectangle(x1 - reach, y0 + reach, x1, y1 - reach)};
    for (const std::vector<TexelPoint>& strip : strips)
        if (readsLitTexel(picture, strip[0].x, strip[0].y, strip[2].x, strip[2].y, reach)) pieces.push_back(strip);
    return pieces;
}

}  // namespace zarnith::assetgen
