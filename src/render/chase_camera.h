// The camera behind the ship (nine updates late) and the cockpit view.
#pragma once

#include "platform/math3d.h"

namespace zarnith {

class ChaseCamera {
public:
    static constexpr int HistoryLength = 10;

    // Both histories at zero; the view is the identity until the first update.
    ChaseCamera();
    virtual ~ChaseCamera() = default;

    // Pushes the eye (one unit above, four behind the ship) and the target (one above) into
    // the histories and looks from the oldest eye at the oldest target.
    void update(const Vec3& position, const Mat44& rotation);
    // Ten updates, so that the view has no delay to catch up.
    void reset(const Vec3& position, const Mat44& rotation);

    // The view from 0.3 units behind and 0.4 above position, looking one unit ahead at the
    // same height; kept as the view until the next update.
    Mat44 computeCockpitView(const Vec3& position, const Mat44& rotation);

    Mat44 viewMatrix() const { return view; }
    Vec3 eyePosition() const { return eyeHistory[0]; }

    Mat44 view;                         // the last view built
    Vec3 eyeHistory[HistoryLength];     // oldest first; entry 9 is the newest
    Vec3 targetHistory[HistoryLength];  // oldest first
};

}  // namespace zarnith
