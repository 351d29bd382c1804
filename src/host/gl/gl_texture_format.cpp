/*
 * Translates Direct3D surface formats into OpenGL uploads and back. Everything starts from
 * describe, whose Upload decides the path: pixels go up as they are, are unpacked by decodeBlocks,
 * or, in the OpenGL ES build, pass through toRgba. Reading back reverses this with glGetTexImage
 * on the desktop, or with a framebuffer and fromRgba on ES. The functions work on the texture
 * bound to the active unit, so callers bind it first; allocate must have made a level before store
 * may replace its pixels.
 */
#include "host/gl/gl_texture_format.h"

#include "host/gl/gl_api.h"
#include "platform/pixel_converter.h"

#include <algorithm>

namespace zarnith {

namespace {

// Assembled byte by byte, low byte first, so neither alignment nor the host's byte order matters:
// 0x34, 0x12 gives 0x1234.
unsigned word16(const BYTE* p) { return static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8); }

// The four colours of a colour block as RGBA; threeColour selects DXT1's mode with a
// transparent fourth entry when the first colour is not the greater.
void blockColours(const BYTE* block, bool allowThreeColour, BYTE colours[4][4]) {
    // The end colours are compared below as raw 5-6-5 words, because their order, not their
    // expanded values, selects the mode.
    const unsigned c0 = word16(block);
    const unsigned c1 = word16(block + 2);
    const unsigned raw[2] = {c0, c1};
    for (int i = 0; i < 2; ++i) {
        const unsigned r = (raw[i] >> 11) & 0x1F, g = (raw[i] >> 5) & 0x3F, b = raw[i] & 0x1F;
        // Repeating the top bits in the low ones stretches the range fully: 31 becomes 255 and 16
        // becomes 132, where a plain shift would stop at 248.
        colours[i][0] = static_cast<BYTE>((r << 3) | (r >> 2));
        colours[i][1] = static_cast<BYTE>((g << 2) | (g >> 4));
        colours[i][2] = static_cast<BYTE>((b << 3) | (b >> 2));
        colours[i][3] = 255;
    }
    // DXT3 and DXT5 carry alpha in a block half of its own, so they use four colours whatever the
    // order of c0 and c1.
    const bool fourColour = !allowThreeColour || c0 > c1;
    for (int k = 0; k < 3; ++k) {
        const unsigned a = colours[0][k], b = colours[1][k];
        if (fourColour) {
            // Channel ends of 255 and 0 give 170 and 85 here; the three-colour mode gives 127 and
            // then 0, with alpha 0 for that last entry.
            colours[2][k] = static_cast<BYTE>((2 * a + b) / 3);
            colours[3][k] = static_cast<BYTE>((a + 2 * b) / 3);
        } else {
            colours[2][k] = static_cast<BYTE>((a + b) / 2);
            colours[3][k] = 0;
        }
    }
    colours[2][3] = 255;
    colours[3][3] = fourColour ? 255 : 0;
}

}  // namespace

bool GlTextureFormat::toRgba(const SurfaceLevel& surface, std::vector<BYTE>& rgba) {
    ImageLevel level;
    level.width = surface.width();
    level.height = surface.height();
    level.pitch = surface.pitch();
    level.bytes = surface.bytes();
    std::vector<uint32_t> argb;
    if (!PixelConverter::decode(level, surface.format(), argb)) return false;
    // Formats without stored alpha read as opaque, alpha alone as full intensity: what the
    // desktop's swizzles give.
    const bool opaque = surface.format() == D3DFMT_X8R8G8B8 || surface.format() == D3DFMT_X1R5G5B5 ||
                        surface.format() == D3DFMT_R5G6B5 || surface.format() == D3DFMT_L8;
    const bool alphaOnly = surface.format() == D3DFMT_A8;
    rgba.resize(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        // Setting the colour bits turns an alpha-only pixel of alpha 0x80 into 255, 255, 255, 128.
        const uint32_t c = alphaOnly ? (argb[i] | 0x00FFFFFFu) : argb[i];
        rgba[i * 4 + 0] = static_cast<BYTE>(c >> 16);
        rgba[i * 4 + 1] = static_cast<BYTE>(c >> 8);
        rgba[i * 4 + 2] = static_cast<BYTE>(c);
        rgba[i * 4 + 3] = opaque ? BYTE{255} : static_cast<BYTE>(c >> 24);
    }
    return true;
}

bool GlTextureFormat::fromRgba(const std::vector<BYTE>& rgba, SurfaceLevel& surface) {
    const size_t count = static_cast<size_t>(surface.width()) * surface.height();
    // Extra bytes are ignored, but too few are refused before the loop could read past the end.
    if (rgba.size() < count * 4) return false;
    std::vector<uint32_t> argb(count);
    // Packs the bytes into 0xAARRGGBB words for the encoder: R 0x10, G 0x20, B 0x30, A 0x40
    // becomes 0x40102030.
    for (size_t i = 0; i < count; ++i)
        argb[i] = static_cast<uint32_t>(rgba[i * 4 + 3]) << 24 | static_cast<uint32_t>(rgba[i * 4 + 0]) << 16 |
                  static_cast<uint32_t>(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
    ImageLevel level;
    if (!PixelConverter::encode(argb, surface.width(), surface.height(), surface.format(), level)) return false;
    BYTE* storage = surface.storage();
    const size_t rows = PixelConverter::rowsOf(surface.format(), surface.height());
    // The encoder's rows and the surface's may be spaced differently, so each row is copied on its
    // own and only as far as the shorter pitch.
    const size_t rowBytes = std::min<size_t>(level.pitch, surface.pitch());
    for (size_t row = 0; row < rows; ++row)
        std::copy_n(level.bytes.data() + row * level.pitch, rowBytes, storage + row * surface.pitch());
    return true;
}

#if defined(ZARNITH_GLES)
bool GlTextureFormat::readBackThroughFramebuffer(unsigned target, UINT level, SurfaceLevel& surface) {
    // OpenGL ES cannot read a texture directly: it is attached to a framebuffer of its own and
    // read from there, then converted back into the surface's format.
    GLint drawn = 0, read = 0;
    // Binding GL_FRAMEBUFFER replaces both the draw and the read binding, so both are saved here
    // and put back separately at the end.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLint bound = 0;
    // A cube face can be attached but not queried for its binding, so any target other than
    // GL_TEXTURE_2D asks for the cube map's name.
    glGetIntegerv(target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, static_cast<GLuint>(bound),
                           static_cast<GLint>(level));
    std::vector<BYTE> rgba(static_cast<size_t>(surface.width()) * surface.height() * 4);
    // An incomplete framebuffer is not read. The bindings are still restored, and the false result
    // keeps the zero-filled buffer out of the surface.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete)
        glReadPixels(0, 0, static_cast<GLsizei>(surface.width()), static_cast<GLsizei>(surface.height()), GL_RGBA,
                     GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    return complete && fromRgba(rgba, surface);
}
#endif

bool GlTextureFormat::describe(D3DFORMAT format, Upload* upload) {
#if defined(ZARNITH_GLES)
    // On ES one description serves every format the converter can decode, block-compressed ones
    // included, so blockCompressed stays false and converted is set.
    if (!PixelConverter::canDecode(format)) return false;
    *upload = Upload{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false, true};
    return true;
#else
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            // Little-endian 0xAARRGGBB words are B, G, R, A bytes.
            *upload = Upload{GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false};
            break;
        case D3DFMT_R5G6B5:
            *upload = Upload{GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false};
            break;
        // With BGRA order and a reversed packed type, blue sits in the lowest five bits and alpha
        // in the top bit, as in the Direct3D word. X1R5G5B5 shares the layout and loses its alpha
        // in the swizzle below.
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            *upload = Upload{GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA},
                             false};
            break;
        case D3DFMT_A4R4G4B4:
            *upload = Upload{GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA},
                             false};
            break;
        // The one stored channel feeds red, green and blue, so luminance samples as grey with
        // alpha 1.
        case D3DFMT_L8:
            *upload = Upload{GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}, false};
            break;
        case D3DFMT_A8:
            // Alpha alone: the colour channels read as full intensity.
            *upload = Upload{GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ONE, GL_ONE, GL_ONE, GL_RED}, false};
            break;
        // These describe the pixels after decodeBlocks, not the blocks themselves, hence plain
        // RGBA bytes.
        case D3DFMT_DXT1:
        case D3DFMT_DXT3:
        case D3DFMT_DXT5:
            *upload = Upload{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true};
            break;
        default:
            return false;
    }
    // Formats without stored alpha read as opaque.
    if (format == D3DFMT_X8R8G8B8 || format == D3DFMT_X1R5G5B5) upload->swizzle[3] = GL_ONE;
    return true;
#endif
}

bool GlTextureFormat::store(unsigned target, UINT level, const SurfaceLevel& surface, bool allocate,
                            std::vector<BYTE>& scratch) {
    Upload upload;
    // A surface whose bytes were dropped or never made cannot be stored; callers wanting zeros
    // must create its storage first.
    if (!describe(surface.format(), &upload) || surface.bytes().empty()) return false;
    const GLsizei width = static_cast<GLsizei>(surface.width());
    const GLsizei height = static_cast<GLsizei>(surface.height());
    const BYTE* pixels = surface.bytes().data();
    if (upload.converted) {
        if (!toRgba(surface, scratch)) return false;
        pixels = scratch.data();
    } else if (upload.blockCompressed) {
        scratch.resize(static_cast<size_t>(surface.width()) * surface.height() * 4);
        decodeBlocks(surface.format(), pixels, surface.pitch(), surface.width(), surface.height(), scratch.data());
        pixels = scratch.data();
    }
    // Rows are read with no padding between them. A five-pixel L8 row takes 5 bytes, where the
    // default alignment of 4 would step 8 and skew the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const GLint glLevel = static_cast<GLint>(level);
    // glTexSubImage2D needs a level that already exists with this size, while glTexImage2D makes
    // or remakes it.
    if (allocate)
        glTexImage2D(target, glLevel, static_cast<GLint>(upload.internalFormat), width, height, 0, upload.format,
                     upload.type, pixels);
    else
        glTexSubImage2D(target, glLevel, 0, 0, width, height, upload.format, upload.type, pixels);
    return true;
}

bool GlTextureFormat::allocate(unsigned target, UINT level, const SurfaceLevel& surface) {
    Upload upload;
    if (!describe(surface.format(), &upload)) return false;
    // The null pointer reserves storage and leaves its contents undefined, which is why unwritten
    // levels are filled before drawing.
    glTexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(upload.internalFormat),
                 static_cast<GLsizei>(surface.width()), static_cast<GLsizei>(surface.height()), 0, upload.format,
                 upload.type, nullptr);
    return true;
}

bool GlTextureFormat::readBack(unsigned target, UINT level, SurfaceLevel& surface) {
    Upload upload;
    // A decoded block level no longer matches the surface's layout: RGBA8 takes 64 bytes for a 4x4
    // block that DXT1 holds in 8.
    if (!describe(surface.format(), &upload) || upload.blockCompressed) return false;
    // Packs rows tightly on the way out, matching the layout store uses on the way in.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
#if defined(ZARNITH_GLES)
    return readBackThroughFramebuffer(target, level, surface);
#else
    glGetTexImage(target, static_cast<GLint>(level), upload.format, upload.type, surface.storage());
    return true;
#endif
}

void GlTextureFormat::setParameters(unsigned target, D3DFORMAT format, UINT levels) {
    Upload upload;
    if (!describe(format, &upload)) return;
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // The last level is an index, so 4 levels give 3. Without this limit a chain that stops before
    // 1x1 would be incomplete under mipmap filtering.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels > 0 ? levels - 1 : 0));
    // toRgba has already put constants into the missing channels of converted pixels, so no
    // swizzle is needed.
    if (upload.converted) return;
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, upload.swizzle[0]);
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, upload.swizzle[1]);
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, upload.swizzle[2]);
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, upload.swizzle[3]);
}

void GlTextureFormat::decodeBlocks(D3DFORMAT format, const BYTE* blocks, UINT pitch, UINT width, UINT height,
                                   BYTE* rgba) {
    const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    // Rounding up covers partial blocks: a width of 5 needs 2 blocks, and pitch advances by a row
    // of blocks, not of pixels.
    for (UINT by = 0; by < (height + 3) / 4; ++by) {
        for (UINT bx = 0; bx < (width + 3) / 4; ++bx) {
            const BYTE* block = blocks + static_cast<size_t>(by) * pitch + static_cast<size_t>(bx) * blockBytes;
            // DXT3 and DXT5 blocks keep alpha in their first 8 bytes and colour in the last 8.
            const BYTE* colourBlock = format == D3DFMT_DXT1 ? block : block + 8;
            BYTE colours[4][4];
            blockColours(colourBlock, format == D3DFMT_DXT1, colours);
            BYTE alphas[8] = {};
            if (format == D3DFMT_DXT5) {
                const unsigned a0 = block[0], a1 = block[1];
                alphas[0] = static_cast<BYTE>(a0);
                alphas[1] = static_cast<BYTE>(a1);
                // The order of the end values selects the table. 255 and 0 give six steps between
                // them: 218, 182, 145, 109, 72 and 36.
                if (a0 > a1) {
                    for (unsigned i = 1; i < 7; ++i) alphas[i + 1] = static_cast<BYTE>(((7 - i) * a0 + i * a1) / 7);
                } else {
                    // Here 0 and 255 give four steps, 51, 102, 153 and 204, and the last two
                    // entries are fixed at fully transparent and fully opaque.
                    for (unsigned i = 1; i < 5; ++i) alphas[i + 1] = static_cast<BYTE>(((5 - i) * a0 + i * a1) / 5);
                    alphas[6] = 0;
                    alphas[7] = 255;
                }
            }
            uint64_t alphaBits = 0;
            if (format == D3DFMT_DXT3) {
                // Going from the last byte down leaves byte 0 in the lowest bits, where the first
                // pixel's value is looked up.
                for (int i = 7; i >= 0; --i) alphaBits = (alphaBits << 8) | block[i];
            } else if (format == D3DFMT_DXT5) {
                // Bytes 0 and 1 are the end values, so the remaining six hold 48 bits, three for
                // each of 16 pixels.
                for (int i = 7; i >= 2; --i) alphaBits = (alphaBits << 8) | block[i];
            }
            // Two bits per pixel, first pixel lowest: the pixel at column 1, row 1 has i = 5 and
            // uses bits 10 and 11.
            const uint32_t indices = static_cast<uint32_t>(colourBlock[4]) | (static_cast<uint32_t>(colourBlock[5]) << 8) |
                                     (static_cast<uint32_t>(colourBlock[6]) << 16) |
                                     (static_cast<uint32_t>(colourBlock[7]) << 24);
            for (UINT py = 0; py < 4; ++py) {
                const UINT y = by * 4 + py;
                // Blocks on the right and bottom edges reach past the image. For a width of 5 the
                // second block writes only x = 4, which keeps out inside the caller's buffer.
                if (y >= height) break;
                for (UINT px = 0; px < 4; ++px) {
                    const UINT x = bx * 4 + px;
                    if (x >= width) break;
                    const UINT i = py * 4 + px;
                    BYTE* out = rgba + (static_cast<size_t>(y) * width + x) * 4;
                    const BYTE* colour = colours[(indices >> (2 * i)) & 3];
                    out[0] = colour[0];
                    out[1] = colour[1];
                    out[2] = colour[2];
                    out[3] = colour[3];
                    if (format == D3DFMT_DXT3) {
                        const unsigned a = static_cast<unsigned>((alphaBits >> (4 * i)) & 0xF);
                        // Doubling the four bits spans the full range: 0x8 becomes 0x88 and 0xF
                        // becomes 255. It replaces the opaque alpha from the colour table.
                        out[3] = static_cast<BYTE>((a << 4) | a);
                    } else if (format == D3DFMT_DXT5) {
                        out[3] = alphas[(alphaBits >> (3 * i)) & 7];
                    }
                }
            }
        }
    }
}

}  // namespace zarnith
