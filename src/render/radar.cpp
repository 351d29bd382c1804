/*
 * Draws the radar disc and one textured dot per contact, all with the device's world transform.
 * load needs the device set and fixes the disc's matrix for one back buffer size, while
 * drawContacts takes the size on each call, so both must be given the same one to line up. For
 * each kind, drawContacts binds a dot image through selectDot, and drawContact then places and
 * tints every match before calling drawDot.
 */
#include "render/radar.h"

#include <cstdio>

namespace zarnith {

void Radar::load(float width, float height) {
    release();
    if (FAILED(D3DXLoadMeshFromX("radar.x", 0, device, nullptr, &materialBuffer, nullptr, &mesh))) {
        safeRelease(materialBuffer);
        safeRelease(mesh);
    }
    materials = materialBuffer != nullptr ? static_cast<D3DXMATERIAL*>(materialBuffer->GetBufferPointer()) : nullptr;

    if (FAILED(D3DXCreateTextureFromFileA(device, "radar.png", &discTexture))) discTexture = nullptr;
    for (int k = 0; k < DotKinds; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "radardot%d.png", k);
        if (FAILED(D3DXCreateTextureFromFileA(device, name, &dotTextures[k]))) dotTextures[k] = nullptr;
    }

    // A disc 128 pixels across, centred 72 pixels in from the top-right corner.
    D3DXMatrixScaling(&scaling, 128.0f, 128.0f, 128.0f);
    // The origin is the screen's centre: on an 800 x 600 back buffer the disc is centred at (328,
    // 228) and reaches x = 392, 8 pixels short of the edge.
    D3DXMatrixTranslation(&translation, width * 0.5f - 72.0f, height * 0.5f - 72.0f, 0.0f);
    D3DXMatrixMultiply(&world, &scaling, &translation);
}

void Radar::drawDisc() {
    if (device == nullptr) return;
    device->SetTexture(0, discTexture);
    device->SetTransform(D3DTS_WORLD, &world);
    if (mesh != nullptr) mesh->DrawSubset(0);
}

void Radar::selectDot(int kind) {
    if (device == nullptr) return;
    device->SetTexture(0, kind >= 0 && kind < DotKinds ? dotTextures[kind] : nullptr);
}

void Radar::drawDot() {
    if (mesh != nullptr) mesh->DrawSubset(0);
}

namespace {

// What every contact shares: the ship's frame and the radar's centre.
struct ContactFrame {
    Mat44 rotation;
    Mat44 inverse;
    Mat44 shrink;
    Mat44 centre;
    Vec3 shipPosition;
};

void drawContact(IDirect3DDevice8* device, Radar& radar, const ContactFrame& frame, const Vec3& position, float k) {
    const Vec3 forwardAxis{0.0f, 0.0f, 1.0f};
    Vec3 forward;
    // The ship's rotation turns the +z axis into its heading.
    D3DXVec3TransformCoord(&forward, &forwardAxis, &frame.rotation);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    const Vec3 rel{position.x - frame.shipPosition.x, position.y - frame.shipPosition.y,
                   position.z - frame.shipPosition.z};
    // Objects behind the ship are dim; level with it or ahead, bright.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, D3DXVec3Dot(&forward, &rel) < 0.0f ? 0x404040u : 0xFFFFFFu);

    Mat44 scale;
    Mat44 offset;
    Mat44 world;
    D3DXMatrixScaling(&scale, k, k, k);
    D3DXMatrixTranslation(&offset, rel.x, rel.y, rel.z);
    // Row-vector order, leftmost first. The leading rotation is cancelled by the inverse near the
    // end, so the dot itself keeps facing the screen while its offset is turned into the ship's
    // frame. With an unrotated ship, a contact 100 units to the right lands 24 pixels right of the
    // centre.
    D3DXMatrixMultiply(&world, &frame.rotation, &scale);
    D3DXMatrixMultiply(&world, &world, &offset);
    D3DXMatrixMultiply(&world, &world, &frame.shrink);
    D3DXMatrixMultiply(&world, &world, &frame.inverse);
    D3DXMatrixMultiply(&world, &world, &frame.centre);
    device->SetTransform(D3DTS_WORLD, &world);
    radar.drawDot();
}

}  // namespace

void Radar::drawContacts(const RadarContact* contacts, size_t count, const Vec3& shipPosition,
                         const Mat44& shipRotation, float width, float height) {
    if (device == nullptr) return;
    ContactFrame frame;
    frame.rotation = shipRotation;
    frame.shipPosition = shipPosition;
    // A rotation always has an inverse; a broken matrix leaves the dots unrotated.
    D3DXMatrixIdentity(&frame.inverse);
    D3DXMatrixInverse(&frame.inverse, nullptr, &shipRotation);
    D3DXMatrixScaling(&frame.shrink, 0.24f, 0.24f, 0.24f);
    D3DXMatrixTranslation(&frame.centre, width * 0.5f - 72.0f, height * 0.5f - 72.0f, 0.0f);

    // Going kind by kind binds each image once instead of once per contact.
    for (int kind = 0; kind < ContactKinds; ++kind) {
        selectDot(kind);
        for (size_t i = 0; i < count; ++i)
            if (contacts[i].kind == kind) drawContact(device, *this, frame, contacts[i].position, contacts[i].size);
    }
    // Each contact leaves the stage reading the texture factor; this puts diffuse back for later
    // drawing.
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

void Radar::release() {
    safeRelease(mesh);
    safeRelease(discTexture);
    for (IDirect3DTexture8*& dot : dotTextures) safeRelease(dot);
    safeRelease(materialBuffer);
    materials = nullptr;
}

}  // namespace zarnith
