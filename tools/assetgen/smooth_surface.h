// A curved surface given as a grid of points, drawn with each corner's normal averaged over the
// cells around it, so it shades and mirrors its surroundings smoothly instead of in facets.
#pragma once

#include <functional>
#include <vector>

#include "assetgen/mesh_builder.h"
#include "assetgen/vector3.h"

namespace zarnith::assetgen {

class SmoothSurface {
public:
    // Texture coordinates of a point of the surface, given its normal.
    using Mapping = std::function<void(const Vector3& point, const Vector3& normal, float& u, float& v)>;
    // The side of the surface a cell shows, from the cell's centre.
    using Outward = std::function<Vector3(const Vector3& centre)>;

    // rows: lines of points of equal length; with closedRows each row is a ring, so the
    // surface closes round on itself (a tube).
    SmoothSurface(std::vector<std::vector<Vector3>> rows, bool closedRows);

    void addTo(MeshBuilder& mesh, const Outward& outward, const Mapping& mapping) const;

    const std::vector<std::vector<Vector3>>& rows() const { return rows_; }

private:
    std::vector<std::vector<Vector3>> rows_;
    bool closed_;
};

}  // namespace zarnith::assetgen
