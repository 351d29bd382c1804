/*
 * Loads one flat mesh and a numbered set of textures, then draws a chosen image as a scaled and
 * placed quad. The device must be set before load, which fills the pointers that drawImage reads
 * and release clears. Each draw rewrites the world transform and texture 0 and leaves them that
 * way for the next drawer.
 */
#include "render/message_board.h"

namespace zarnith {

// The position in this list is the image number: wave 3 is Wave1Image + 2 = 7, "wave3.png".
// Inserting a name shifts every later number, so the enum must change with it.
const char* const MessageBoard::imageFiles[ImageCount] = {
    "title.png",     "paused.png",    "halloffame.png",   "options.png",      "credits.png",
    "wave1.png",     "wave2.png",     "wave3.png",        "wave4.png",        "wave5.png",
    "wave6.png",     "wave7.png",     "wave8.png",        "lives0.png",       "lives1.png",
    "lives2.png",    "lives3.png",    "gameover.png",     "wavecleared.png",  "glimbox.png",
    "spacejunk.png", "briefing.png",  "qoxgame.png",      "score.png",        "intermission.png",
    "nodamage.png",  "wavefailed.png", "timeremaining.png",
};

void MessageBoard::load() {
    release();
    if (FAILED(D3DXLoadMeshFromX("textasset.x", 0, device, nullptr, &materialBuffer, nullptr, &mesh))) {
        safeRelease(materialBuffer);
        safeRelease(mesh);
    }
    materials = materialBuffer != nullptr ? static_cast<D3DXMATERIAL*>(materialBuffer->GetBufferPointer()) : nullptr;

    for (int i = 0; i < ImageCount; ++i)
        if (FAILED(D3DXCreateTextureFromFileA(device, imageFiles[i], &images[i]))) images[i] = nullptr;
}

void MessageBoard::drawImage(int image, float x, float y, float width, float height, float fade) {
    if (device == nullptr || image < 0 || image >= ImageCount) return;
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device->SetTexture(0, images[image]);
    D3DXMatrixScaling(&scaling, width, height, 128.0f);
    D3DXMatrixTranslation(&translation, x, y, 0.0f);
    Mat44 world;
    // Scaling comes first, so x and y are not multiplied by the size.
    D3DXMatrixMultiply(&world, &scaling, &translation);
    device->SetTransform(D3DTS_WORLD, &world);
    const bool faded = fade < 1.0f;
    // A fade of 0.5 gives g = 127 and the factor 0x7F7F7F; zero or less gives black.
    if (faded) {
        // Grey g in red, green and blue, alpha 0: the stage colour is texture times this.
        const DWORD g = fade > 0.0f ? static_cast<DWORD>(fade * 255.0f) : 0u;
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, (g << 16) | (g << 8) | g);
    }
    if (mesh != nullptr) mesh->DrawSubset(0);
    if (faded) device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

void MessageBoard::release() {
    safeRelease(mesh);
    for (IDirect3DTexture8*& image : images) safeRelease(image);
    safeRelease(materialBuffer);
    // This pointed into the buffer just released.
    materials = nullptr;
}

}  // namespace zarnith
