/*
 * Turns a grid of points into smoothly shaded triangles. addTo makes two passes, because a
 * corner's normal is complete only once all the cells around it have been summed; the second pass
 * then emits two triangles per cell.
 */
#include "assetgen/smooth_surface.h"

#include <utility>

namespace zarnith::assetgen {

SmoothSurface::SmoothSurface(std::vector<std::vector<Vector3>> rows, bool closedRows)
    : rows_(std::move(rows)), closed_(closedRows) {}

void SmoothSurface::addTo(MeshBuilder& mesh, const Outward& outward, const Mapping& mapping) const {
    if (rows_.size() < 2 || rows_[0].size() < 2) {
        return;
    }
    const size_t rowCount = rows_.size(), columns = rows_[0].size();
    // A closed row has one more cell, joining its last point to its first: with 20 columns, cell
    // 19 uses columns 19 and 0. The modulo also makes both sides of that seam share one normal.
    const size_t cellColumns = closed_ ? columns : columns - 1;
    auto at = [&](size_t i, size_t j) -> const Vector3& { return rows_[i][j % columns]; };

    // Each cell's normal, turned to its outward side; then each corner's the sum around it.
    std::vector<Vector3> cellNormal((rowCount - 1) * cellColumns);
    std::vector<Vector3> cornerNormal(rowCount * columns);
    for (size_t i = 0; i + 1 < rowCount; ++i) {
        for (size_t j = 0; j < cellColumns; ++j) {
            const Vector3 &a = at(i, j), &b = at(i, j + 1), &c = at(i + 1, j + 1), &d = at(i + 1, j);
            // The cross product of the diagonals grows with the cell's area, so larger cells weigh
            // more in the corner sums, and it still works when one edge has shrunk to a point.
            Vector3 n = cross(c - a, d - b);
            const Vector3 centre = (a + b + c + d) * 0.25f;
            if (dot(n, outward(centre)) < 0.0f) {
                n = -n;
            }
            cellNormal[i * cellColumns + j] = n;
            for (auto [ci, cj] : {std::pair{i, j}, std::pair{i, j + 1}, std::pair{i + 1, j + 1}, std::pair{i + 1, j}}) {
                cornerNormal[ci * columns + cj % columns] += n;
            }
        }
    }
    for (size_t i = 0; i + 1 < rowCount; ++i) {
        for (size_t j = 0; j < cellColumns; ++j) {
            const Vector3 face = cellNormal[i * cellColumns + j].normalized();
            if (face.length() == 0.0f) {
                continue;  // a cell shrunk to a line or a point shows nothing
            }
            auto corner = [&](size_t ci, size_t cj) {
                MeshVertex v{at(ci, cj), cornerNormal[ci * columns + cj % columns].normalized()};
                if (v.normal.length() == 0.0f) {
                    v.normal = face;
                }
                // The mapping gets the cell's normal, not the corner's, so a mapping that picks
                // its projection by normal picks the same one for all four corners.
                mapping(v.position, face, v.u, v.v);
                return v;
            };
            const MeshVertex a = corner(i, j), b = corner(i, j + 1), c = corner(i + 1, j + 1), d = corner(i + 1, j);
            mesh.addTriangle(a, b, c, face);
            mesh.addTriangle(a, c, d, face);
        }
    }
}

}  // namespace zarnith::assetgen
