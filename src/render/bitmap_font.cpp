/*
 * Draws short strings as textured quads given directly in screen pixels. load fills the cell
 * sizes, the width table and the vertex buffer; drawString then sets the states, rewrites that one
 * buffer and issues a single draw. Since each string replaces the previous one in the buffer, text
 * goes out string by string. drawText sets no device states itself, so prepareTextStates must have
 * run since other drawing changed them.
 */
#include "render/bitmap_font.h"

#include "platform/d3dx.h"
#include "platform/data_file.h"

#include <cstdio>
#include <cstring>

namespace zarnith {

void BitmapFont::load(IDirect3DDevice8* target) {
    // Built anew: nothing of a previous build survives.
    release();
    device = target;
    textureWidth = 0;
    textureHeight = 0;
    cellWidth = 0.0f;
    cellHeight = 0.0f;
    std::memset(widths, 0, sizeof widths);
    proportional = 0;

    // The managed pool keeps a system-memory copy, so the texture survives a device reset. On
    // failure the early return leaves the vertex buffer unbuilt too, and drawText checks for both.
    if (FAILED(D3DXCreateTextureFromFileExA(device, "font.png", D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8,
                                            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                            &texture))) {
        texture = nullptr;
        return;
    }

    D3DSURFACE_DESC desc;
    if (SUCCEEDED(texture->GetLevelDesc(0, &desc))) {
        textureWidth = desc.Width;
        textureHeight = desc.Height;
    }
    // The factor is one sixteenth: a 256 x 128 texture gives cells of 16 x 8 pixels.
    cellWidth = static_cast<float>(textureWidth) * 0.0625f;
    cellHeight = static_cast<float>(textureHeight) * 0.0625f;

    // Only a complete table of widths switches to the proportional layout; bytes after the
    // table are not read.
    DataFile table;
    if (SUCCEEDED(table.open("font.dat"))) {
        // A longer file is cut to the table's size. A shorter one is read as far as it goes, but
        // its widths stay unused because proportional remains 0.
        const size_t count = table.size() < sizeof widths ? static_cast<size_t>(table.size()) : sizeof widths;
        if (SUCCEEDED(table.read(0, widths, count))) {
            if (count == sizeof widths) {
                proportional = 1;
            } else {
                char reason[96];
                std::snprintf(reason, sizeof reason, "it holds %u of the 256 character widths; text stays fixed-width",
                              static_cast<unsigned>(count));
                reportRefusedDataFile("font.dat", reason);
            }
        }
    }

    // Dynamic usage is what permits the discarding lock in drawText. A default-pool buffer does
    // not survive a device reset, so release must come before the reset and load after it.
    if (SUCCEEDED(device->CreateVertexBuffer(VertexBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, VertexFormat,
                                             D3DPOOL_DEFAULT, &vertexBuffer)))
        bufferReady = 1;
    else
        vertexBuffer = nullptr;
}

void BitmapFont::prepareTextStates() {
    if (device == nullptr) return;
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTexture(0, texture);
    device->SetStreamSource(0, vertexBuffer, VertexSize);
    device->SetVertexShader(VertexFormat);
}

void BitmapFont::drawText(const char* text, float x, float y) {
    if (device == nullptr || texture == nullptr || vertexBuffer == nullptr || !bufferReady || text == nullptr) return;
    // The limit keeps the vertices inside the buffer: 80 characters x 6 vertices x 24 bytes =
    // 11520 of 11544 bytes.
    size_t n = 0;
    while (n < MaxCharacters && text[n] != '\0') ++n;
    if (n == 0) return;

    BYTE* bytes = nullptr;
    // Discarding gives fresh memory, so a draw still pending for the previous string keeps its
    // vertices.
    if (FAILED(vertexBuffer->Lock(0, 0, &bytes, D3DLOCK_DISCARD)) || bytes == nullptr) return;

    struct Vertex {
        float x, y, z, rhw, u, v;
    };
    static_assert(sizeof(Vertex) == VertexSize);
    auto* out = reinterpret_cast<Vertex*>(bytes);

    float left = x;
    const float top = y;
    const float bottom = y + cellHeight;
    for (size_t i = 0; i < n; ++i) {
        // The unsigned cast keeps characters above 127 from becoming negative indices into widths.
        // 'A' is 65, column 1 and row 4, so uLeft is 0.0625 and vTop 0.25.
        const unsigned c = static_cast<unsigned char>(text[i]);
        const float uLeft = static_cast<float>(c % 16) * 0.0625f;
        const float vTop = static_cast<float>(c / 16) * 0.0625f;
        const float vBottom = vTop + 0.0625f;
        float w;
        float uRight;
        if (proportional) {
            w = static_cast<float>(widths[c]);
            // Only the used part of the cell is sampled, which keeps the glyph unstretched: a
            // width of 8 in a 16-pixel cell spans 0.5 * 0.0625 = 0.03125.
            uRight = uLeft + (w / cellWidth) * 0.0625f;
        } else {
            left = x + static_cast<float>(i) * cellWidth;
            w = cellWidth;
            uRight = uLeft + 0.0625f;
        }
        const float right = left + w;
        Vertex* v = out + i * 6;
        // Both triangles run clockwise on screen, the front face under Direct3D's default culling.
        v[0] = Vertex{left, bottom, 0.0f, 1.0f, uLeft, vBottom};
        v[1] = Vertex{left, top, 0.0f, 1.0f, uLeft, vTop};
        v[2] = Vertex{right, top, 0.0f, 1.0f, uRight, vTop};
        v[3] = Vertex{left, bottom, 0.0f, 1.0f, uLeft, vBottom};
        v[4] = Vertex{right, top, 0.0f, 1.0f, uRight, vTop};
        v[5] = Vertex{right, bottom, 0.0f, 1.0f, uRight, vBottom};
        // The next glyph starts where this one's advance ends.
        if (proportional) left += w;
    }
    vertexBuffer->Unlock();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(2 * n));
}

void BitmapFont::drawString(const char* text, float x, float y) {
    if (device == nullptr) return;
    prepareTextStates();
    device->SetRenderState(D3DRS_TEXTUREFACTOR, TextColour);
    drawText(text, x, y);
    // Unbinding keeps later draws that set no texture from sampling the glyphs.
    device->SetTexture(0, nullptr);
}

char* BitmapFont::lowercaseCopy(char (&out)[TextBufferSize], const char* text) {
    size_t n = 0;
    if (text != nullptr) {
        // Stopping one short leaves room for the terminator; a null text gives an empty string.
        for (; n + 1 < TextBufferSize && text[n] != '\0'; ++n) {
            const char c = text[n];
            out[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    out[n] = '\0';
    return out;
}

void BitmapFont::release() {
    safeRelease(texture);
    safeRelease(vertexBuffer);
    bufferReady = 0;
}

}  // namespace zarnith
