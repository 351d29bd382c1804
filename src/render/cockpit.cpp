#include "render/cockpit.h"

#include "platform/random.h"

namespace zarnith {

void Cockpit::loadLights() {
    safeRelease(lightsTexture);
    if (FAILED(D3DXCreateTextureFromFileA(device, "cockpit-lights.jpg", &lightsTexture))) lightsTexture = nullptr;
}

void Cockpit::draw(const Vec3& position, const Mat44& rotation, float health, float speed, bool extraInstruments,
                   bool photograph) {
    if (device == nullptr) return;
    // A subset is drawn only when the mesh has its material. Without a mesh the states and
    // the flicker draw still happen, so the random sequence does not depend on the files.
    auto has = [this](DWORD k) { return mesh != nullptr && k < materialCount; };
    auto drawPart = [this, &has](DWORD k) {
        if (!has(k)) return;
        device->SetMaterial(material(k));
        device->SetTexture(0, texture(k));
        mesh->DrawSubset(k);
    };

    D3DXMatrixTranslation(&translation, position.x, position.y, position.z);
    Mat44 world;
    D3DXMatrixMultiply(&world, &rotation, &translation);
    device->SetTransform(D3DTS_WORLD, &world);

    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);

    // Badly damaged, the panel lights come on one frame in five; at 0.2 and below zero, dark.
    bool lightsOn = false;
    if (health > 0.2f)
        lightsOn = true;
    else if (health > 0.0f && health < 0.2f)
        lightsOn = gameRand() % 5 == 0;
    if (lightsOn) {
        device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
        device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    } else {
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    }
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    // The panels keep whatever material is current and share material 2's texture.
    device->SetTexture(0, texture(2));
    device->SetTexture(1, lightsTexture);
    if (has(2)) mesh->DrawSubset(2);
    if (has(3)) mesh->DrawSubset(3);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTexture(1, nullptr);

    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    drawPart(0);
    drawPart(9);

    const float s = speed < 0.0f ? 0.0f : (speed > 1.0f ? 1.0f : speed);
    D3DXMatrixScaling(&scaling, s, 1.0f, 1.0f);
    Mat44 bar;
    D3DXMatrixMultiply(&bar, &scaling, &rotation);
    D3DXMatrixMultiply(&bar, &bar, &translation);
    device->SetTransform(D3DTS_WORLD, &bar);
    drawPart(10);

    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    drawPart(4);
    drawPart(5);
    if (extraInstruments) {
        drawPart(6);
        drawPart(8);
        drawPart(7);
    }
    if (photograph) drawPart(1);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
}

void Cockpit::release() {
    // The material list goes too: the next load replaces it.
    MeshObject::release();
    safeRelease(lightsTexture);
}

}  // namespace zarnith
