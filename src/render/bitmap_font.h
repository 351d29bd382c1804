// The text font: a 16 x 16 grid of character cells in font.png, optional per-character widths
// from font.dat, and one dynamic vertex buffer of screen-space quads.
#pragma once

#include "platform/graphics_device.h"

#include <cstddef>

namespace zarnith {

class BitmapFont {
public:
    static constexpr UINT VertexSize = 24;
    static constexpr UINT MaxCharacters = 80;
    // 481 vertices: room for 80 characters of six vertices.
    static constexpr UINT VertexBufferBytes = 11544;
    static constexpr DWORD VertexFormat = D3DFVF_XYZRHW | D3DFVF_TEX1;
    // Every text buffer of the screens: 79 characters and the terminating zero.
    static constexpr size_t TextBufferSize = 80;
    // The text colour of every screen: opaque white, so glyphs keep the texture's colours.
    static constexpr DWORD TextColour = 0xFFFFFFFF;

    BitmapFont() = default;
    ~BitmapFont() = default;
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Builds the font anew: font.png, its cell size, the widths of font.dat (proportional
    // layout only when all 256 are there), the vertex buffer. Without font.png nothing else
    // is built and the font draws nothing.
    void load(IDirect3DDevice8* device);
    // Releases the texture and the vertex buffer; a second call does nothing.
    void release();

    // The stage-0 and blend states of text: texture colour and alpha times the text factor,
    // blended over the scene by alpha; the font's texture and vertex buffer bound.
    void prepareTextStates();
    // One string (cut to its first 80 characters) as two triangles per character with its
    // top-left corner at (x, y) in pixels, y downwards; one draw call. Draws nothing without
    // a texture or a vertex buffer, or for an empty string.
    void drawText(const char* text, float x, float y);
    // What every screen does for one string: prepareTextStates, white text factor, drawText,
    // then no texture on stage 0.
    void drawString(const char* text, float x, float y);
    // The first 79 characters of text with 'A'..'Z' made lower case, terminated; answers out.
    static char* lowercaseCopy(char (&out)[TextBufferSize], const char* text);

    IDirect3DTexture8* texture = nullptr;
    IDirect3DDevice8* device = nullptr;  // borrowed
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    UINT textureWidth = 0;
    UINT textureHeight = 0;
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    int8_t widths[256] = {};
    BYTE bufferReady = 0;
    BYTE proportional = 0;
};

}  // namespace zarnith
