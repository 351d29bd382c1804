/*
 * Builds view matrices from a ship's position and rotation. update shifts two parallel histories
 * and looks through their oldest entries, so the chase view trails the ship, while
 * computeCockpitView uses the pose directly and leaves the histories alone. Both write the same
 * view member, so the last call decides what viewMatrix answers.
 */
#include "render/chase_camera.h"

namespace zarnith {

ChaseCamera::ChaseCamera() { D3DXMatrixIdentity(&view); }

void ChaseCamera::update(const Vec3& position, const Mat44& rotation) {
    const Vec3 forwardAxis{0.0f, 0.0f, 1.0f};
    const Vec3 upAxis{0.0f, 1.0f, 0.0f};
    Vec3 forward;
    // This transform also applies translation, so forward is a pure direction only if rotation
    // holds none.
    D3DXVec3TransformCoord(&forward, &forwardAxis, &rotation);
    for (int i = 0; i < HistoryLength - 1; ++i) {
        eyeHistory[i] = eyeHistory[i + 1];
        targetHistory[i] = targetHistory[i + 1];
    }
    Vec3 up;
    D3DXVec3TransformCoord(&up, &upAxis, &rotation);
    const Vec3 target{position.x + up.x, position.y + up.y, position.z + up.z};
    eyeHistory[HistoryLength - 1] =
        Vec3{target.x - 4.0f * forward.x, target.y - 4.0f * forward.y, target.z - 4.0f * forward.z};
    targetHistory[HistoryLength - 1] = target;
    // The up vector is the current one, so roll shows at once while eye and target lag.
    D3DXMatrixLookAtLH(&view, &eyeHistory[0], &targetHistory[0], &up);
}

void ChaseCamera::reset(const Vec3& position, const Mat44& rotation) {
    for (int i = 0; i < HistoryLength; ++i) update(position, rotation);
}

Mat44 ChaseCamera::computeCockpitView(const Vec3& position, const Mat44& rotation) {
    const Vec3 forwardAxis{0.0f, 0.0f, 1.0f};
    const Vec3 upAxis{0.0f, 1.0f, 0.0f};
    Vec3 forward;
    Vec3 up;
    D3DXVec3TransformCoord(&forward, &forwardAxis, &rotation);
    D3DXVec3TransformCoord(&up, &upAxis, &rotation);
    const Vec3 eye{position.x - 0.3f * forward.x + 0.4f * up.x, position.y - 0.3f * forward.y + 0.4f * up.y,
                   position.z - 0.3f * forward.z + 0.4f * up.z};
    const Vec3 at{position.x + forward.x + 0.4f * up.x, position.y + forward.y + 0.4f * up.y,
                  position.z + forward.z + 0.4f * up.z};
    // eyePosition still answers the chase eye after this.
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    return view;
}

}  // namespace zarnith
