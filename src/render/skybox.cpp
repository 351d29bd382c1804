/*
 * Draws the inherited mesh as a box that moves with the eye, so its faces never come nearer. It
 * leaves the box's world transform set and the addressing at wrap, whatever it was before.
 */
#include "render/skybox.h"

namespace zarnith {

void Skybox::draw(float eyeX, float eyeY, float eyeZ) {
    if (device == nullptr) return;
    Mat44 world;
    D3DXMatrixScaling(&scaling, 10.0f, 10.0f, 10.0f);
    D3DXMatrixTranslation(&translation, eyeX, eyeY, eyeZ);
    // Scaling first keeps the eye's position unscaled: an eye at x = 5 centres the box at 5, not
    // 50.
    D3DXMatrixMultiply(&world, &scaling, &translation);
    device->SetTransform(D3DTS_WORLD, &world);

    // Mirrored addressing hides the seams between the box's faces.
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_MIRROR);
    device->SetTextureStageState(0, D3DTSS_ADDRESSW, D3DTADDRESS_MIRROR);
    MeshObject::draw();
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSW, D3DTADDRESS_WRAP);
}

}  // namespace zarnith
