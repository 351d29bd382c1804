// Dev-only: looks at a generated data set the way a person would. Writes
//   images.png  a contact sheet of every picture, labelled
//   meshes.png  every mesh rendered by a small software rasteriser (textured, lit from the
//               camera, back faces culled with the game's clockwise-front rule)
//   scenes.png  the cockpit from its camera, the docking bay from the intermission camera,
//               the ship from the chase camera and the sky from the origin
// Build: ninja zarnith-assetgen-preview; run: zarnith-assetgen-preview DATADIR OUTDIR
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "assetgen/image.h"
#include "assetgen/text_painter.h"
#include "assetgen/vector3.h"
#include "host/files/x_mesh_reader.h"

using namespace zarnith::assetgen;
namespace fs = std::filesystem;

namespace {

// Set once by main before anything is loaded; the texture cache is keyed by bare file name and
// relies on the folder staying the same.
std::string dataDir;

// Asks the decoder for four channels whatever the file holds, so the copy loop can step by 4 and
// opaque pictures get alpha 1. A file that cannot be decoded returns an empty image, which callers
// recognise by its zero width.
Image loadImage(const std::string& path) {
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!pixels) {
        return {};
    }
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
            image.at(x, y) = rgb(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
        }
    }
    stbi_image_free(pixels);
    return image;
}

// A failed load is cached too, as an empty image, so a missing texture is tried once and not again
// for each face. The returned reference stays valid while other textures are added, because
// std::map does not move its elements.
Image& texture(const std::string& name) {
    static std::map<std::string, Image> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        it = cache.emplace(name, loadImage(dataDir + "/" + name)).first;
    }
    return it->second;
}

// The field of view is the full vertical angle in radians; the default is 45 degrees. The up
// vector must not be parallel to the viewing direction, or drawMesh cannot form a right axis.
struct Camera {
    Vector3 eye, at, up{0, 1, 0};
    float fov = 0.785398f, nearPlane = 0.1f;
};

// Depth holds the view distance of the nearest surface drawn so far at each pixel, and 1e30 stands
// for nothing yet.
struct Target {
    Image colour;
    std::vector<float> depth;
    explicit Target(int w, int h, Colour background) : colour(w, h, background), depth(static_cast<size_t>(w) * h, 1e30f) {}
};

// A corner before the perspective divide. Position, texture coordinates and shade all vary
// linearly along an edge here, so the clipper can blend them with one factor.
struct ClipVertex {
    float x, y, z, w;  // view-space x, y, depth z (w = z)
    float u, v;
    float shade;
};

// Draws one mesh file with a world transform (row-vector convention: p' = p * scale + offset).
void drawMesh(Target& target, const Camera& cam, const std::string& file, float scaleBy, Vector3 offset, bool lit,
              bool additive = false) {
    std::ifstream in(dataDir + "/" + file, std::ios::binary);
    const std::vector<zarnith::BYTE> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    zarnith::DecodedMesh mesh;
    if (zarnith::XMeshReader::read(bytes.data(), bytes.size(), mesh) != zarnith::S_OK) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return;
    }
    // Builds a left-handed camera frame: looking along +z with +y up, right comes out as +x. The
    // dot products further down project each corner onto these axes.
    Vector3 forward = (cam.at - cam.eye).normalized();
    Vector3 right = cross(cam.up, forward).normalized();
    Vector3 up = cross(forward, right);
    const int w = target.colour.width(), h = target.colour.height();
    // Scales a slope of half the view angle to 1, the screen's edge: 45 degrees gives about 2.414
    // and 60 degrees about 1.732.
    const float focal = 1.0f / std::tan(cam.fov * 0.5f);
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    // The vertex size in bytes divided by 4 is the step between vertices in the float array.
    // Position takes floats 0 to 2 and a normal 3 to 5, so texture coordinates start at 6 with
    // normals and at 3 without.
    const size_t floats = zarnith::fvfVertexSize(mesh.fvf) / 4;
    const bool normals = (mesh.fvf & zarnith::D3DFVF_NORMAL) != 0;
    const bool coordinates = (mesh.fvf & zarnith::D3DFVF_TEX1) != 0;
    const size_t uvAt = normals ? 6 : 3;
    for (zarnith::DWORD f = 0; f < mesh.faceCount(); ++f) {
        const zarnith::DWORD subset = mesh.faceSubsets[f];
        std::string tex;
        // A subset without a material or texture name leaves the name empty, and the face is drawn
        // in plain grey. The same happens below when the texture cannot be loaded.
        if (subset < mesh.materials.size() && mesh.materials[subset].hasTexture) {
            tex = mesh.materials[subset].textureFileName;
        }
        const Image* image = tex.empty() ? nullptr : &texture(tex);
        if (image && image->width() == 0) {
            image = nullptr;
        }
        std::vector<ClipVertex> poly;
        for (int k = 0; k < 3; ++k) {
            const float* vertex = mesh.vertices.data() + static_cast<size_t>(mesh.indices[f * 3 + k]) * floats;
            Vector3 p{vertex[0], vertex[1], vertex[2]};
            p = p * scaleBy + offset;
            // The normal is used as stored, since an even scale and an offset do not turn it. A
            // mesh without normals is lit as if it faced -z.
            Vector3 n = normals ? Vector3{vertex[3], vertex[4], vertex[5]} : Vector3{0, 0, -1};
            Vector3 rel = p - cam.eye;
            ClipVertex v{};
            v.x = dot(rel, right);
            v.y = dot(rel, up);
            v.z = dot(rel, forward);
            v.w = v.z;
            v.u = coordinates ? vertex[uvAt] : 0.0f;
            v.v = coordinates ? vertex[uvAt + 1] : 0.0f;
            // Light from a lamp over the viewer's shoulder.
            Vector3 toLight = (cam.eye + up * 2.0f + right * 1.0f - p).normalized();
            // Faces turned away from the lamp keep 0.35 so their shape stays visible, and a face
            // straight towards it reaches 1.1. A cosine of 0.5 gives 0.35 + 0.375 = 0.725.
            v.shade = lit ? 0.35f + 0.75f * std::max(0.0f, dot(n, toLight)) : 1.0f;
            poly.push_back(v);
        }
        // Clip against the near plane.
        std::vector<ClipVertex> clipped;
        // Walks the edges in a ring, keeping corners in front of the plane and adding one where an
        // edge crosses it. One corner behind gives four vertices, two behind give three, all
        // behind give none. Without this, the divide by z below would meet zero or negative
        // depths.
        for (size_t k = 0; k < poly.size(); ++k) {
            const ClipVertex& a = poly[k];
            const ClipVertex& b = poly[(k + 1) % poly.size()];
            bool ain = a.z >= cam.nearPlane, bin = b.z >= cam.nearPlane;
            if (ain) {
                clipped.push_back(a);
            }
            if (ain != bin) {
                // The ends lie on different sides, so b.z - a.z cannot be zero. With the plane at
                // 1, a.z = 0.5 and b.z = 2.5, t is 0.5 / 2 = 0.25, a quarter of the way from a.
                float t = (cam.nearPlane - a.z) / (b.z - a.z);
                ClipVertex c{};
                c.x = a.x + (b.x - a.x) * t; c.y = a.y + (b.y - a.y) * t; c.z = cam.nearPlane; c.w = c.z;
                c.u = a.u + (b.u - a.u) * t; c.v = a.v + (b.v - a.v) * t; c.shade = a.shade + (b.shade - a.shade) * t;
                clipped.push_back(c);
            }
        }
        if (clipped.size() < 3) {
            continue;
        }
        struct Screen { float x, y, iz, uz, vz, shade; };
        std::vector<Screen> s;
        for (const ClipVertex& v : clipped) {
            // Maps -1..1 to pixels, with y flipped because rows count downwards. On a 640 x 480
            // target at 45 degrees, a point 1 to the right and 4 ahead lands at 0.25 * 2.414 /
            // 1.333 * 0.5 + 0.5 = 0.726 of the width, about column 465.
            float sx = (v.x / v.z * focal / aspect * 0.5f + 0.5f) * w;
            float sy = (0.5f - v.y / v.z * focal * 0.5f) * h;
            // 1/z, u/z and v/z change linearly across the screen while u and v do not, so these
            // are what the pixel loop blends. Shade is blended directly.
            s.push_back({sx, sy, 1.0f / v.z, v.u / v.z, v.v / v.z, v.shade});
        }
        // The clipped polygon is convex, so a fan from its first corner covers it; four corners
        // make two triangles.
        for (size_t k = 1; k + 1 < s.size(); ++k) {
            const Screen& a = s[0];
            const Screen& b = s[k];
            const Screen& c = s[k + 1];
            // Twice the signed area, positive for clockwise order because y points down: (0,0),
            // (1,0), (1,1) gives 1. Skipping zero as well keeps flat triangles out of the
            // divisions by area.
            float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            if (area <= 0.0f) {
                continue;  // counter-clockwise on screen: a back face
            }
            // The bounding box is cut to the target, so triangles that reach off screen do not
            // index outside the pixel and depth arrays.
            int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
            int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
            int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
            int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    float px = x + 0.5f, py = y + 0.5f;
                    // Each weight is the share of the triangle opposite one corner, measured from
                    // the pixel's centre: w0 is 1 at a and 0 along the edge from b to c. A
                    // negative weight means that the centre lies outside.
                    float w0 = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
                    float w1 = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
                    float w2 = 1.0f - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) {
                        continue;
                    }
                    // Undoes the divide for this pixel. Halfway on screen between z = 1, u = 0 and
                    // z = 3, u = 1, iz is 0.667 and the blended u/z is 0.167, so u is 0.25 and not
                    // 0.5.
                    float iz = w0 * a.iz + w1 * b.iz + w2 * c.iz;
                    float depth = 1.0f / iz;
                    size_t di = static_cast<size_t>(y) * w + x;
                    // Additive drawing ignores depth here and does not write it below, so it
                    // neither hides nor is hidden by other surfaces.
                    if (!additive && depth >= target.depth[di]) {
                        continue;
                    }
                    float u = (w0 * a.uz + w1 * b.uz + w2 * c.uz) / iz;
                    float v = (w0 * a.vz + w1 * b.vz + w2 * c.vz) / iz;
                    float shade = w0 * a.shade + w1 * b.shade + w2 * c.shade;
                    Colour col = rgb(0.8f, 0.8f, 0.8f);
                    if (image) {
                        // Repeats the texture outside 0..1; taking the floor also works below
                        // zero, where -0.25 becomes 0.75.
                        float tu = u - std::floor(u), tv = v - std::floor(v);
                        col = image->sample(tu * image->width(), tv * image->height());
                    }
                    if (additive) {
                        target.colour.add(x, y, col, 1.0f);
                    } else {
                        // Texels less than half opaque are dropped before the depth is stored, so
                        // surfaces behind the holes can still be drawn afterwards.
                        if (col.a < 0.5f && image) {
                            continue;
                        }
                        target.depth[di] = depth;
                        target.colour.at(x, y) = rgb(col.r * shade, col.g * shade, col.b * shade);
                    }
                }
            }
        }
    }
}

// The dark outline sets the letters apart from whatever picture lies under them.
void label(Image& sheet, TextPainter& text, const std::string& name, int x, int y) {
    TextStyle s;
    s.outline = rgb(0, 0, 0, 1);
    s.outlineWidth = 1.0f;
    text.draw(sheet, FontFace::Sans, name, 11, static_cast<float>(x), static_cast<float>(y), Align::Left, s);
}

// Scales the picture up or down by the smaller of the two ratios, which keeps its shape, and
// centres it. A 2048 x 128 picture in a 196 x 146 tile gets scale 0.0957, becomes 196 x 12 and
// starts 67 rows down. The picture must not be empty, since its size is a divisor.
Image fitInto(const Image& image, int tw, int th) {
    Image out(tw, th, rgb(0.25f, 0.25f, 0.28f));
    // Checkerboard so transparency shows.
    for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x) {
            if (((x / 8) + (y / 8)) % 2) {
                out.at(x, y) = rgb(0.33f, 0.33f, 0.36f);
            }
        }
    }
    float scale = std::min(static_cast<float>(tw) / image.width(), static_cast<float>(th) / image.height());
    // Rounding down could take a very thin picture to zero, so at least one pixel is kept each
    // way.
    int w = std::max(1, static_cast<int>(image.width() * scale)), h = std::max(1, static_cast<int>(image.height() * scale));
    int ox = (tw - w) / 2, oy = (th - h) / 2;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Sampling goes from the centre of the output pixel back to the source, and blending
            // lets the checkerboard show through transparent parts.
            out.blend(ox + x, oy + y, image.sample((x + 0.5f) / scale, (y + 0.5f) / scale));
        }
    }
    return out;
}

void save(const Image& image, const std::string& path) {
    std::vector<uint8_t> bytes = image.encodePng(false);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

}  // namespace

// Returns 2 for wrong arguments and 1 when the fonts cannot be opened. The sheets are then made
// one after another, all with the same text painter.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zarnith-assetgen-preview DATADIR OUTDIR\n");
        return 2;
    }
    dataDir = argv[1];
    std::string outDir = argv[2];
    // Has to come before the first save, because fopen does not create folders.
    fs::create_directories(outDir);
    TextPainter text;
    std::string error;
    if (!text.open(ZARNITH_FONT_DIR, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Pictures, several sheets of 6 x 5 tiles.
    std::vector<std::string> pictures;
    // Lists what is really in the folder and not what the manifest expects, so extra pictures show
    // up too. Other formats, such as the .dds cube map, are passed over.
    for (const auto& entry : fs::directory_iterator(dataDir)) {
        std::string name = entry.path().filename().string();
        if (name.ends_with(".png") || name.ends_with(".jpg")) {
            pictures.push_back(name);
        }
    }
    // The order of a directory listing is unspecified; sorting keeps each picture in a predictable
    // place on the sheets.
    std::sort(pictures.begin(), pictures.end());
    const int tw = 200, th = 150, cols = 6, rows = 5;
    // Each page holds 30 tiles, so 31 pictures make two pages and an empty folder makes none.
    for (size_t page = 0; page * cols * rows < pictures.size(); ++page) {
        Image sheet(cols * tw, rows * (th + 16), rgb(0.1f, 0.1f, 0.12f));
        for (int k = 0; k < cols * rows; ++k) {
            size_t i = page * cols * rows + k;
            if (i >= pictures.size()) {
                break;
            }
            // Loaded directly and not through the texture cache, so each picture is released once
            // its tile is drawn.
            Image image = loadImage(dataDir + "/" + pictures[i]);
            int x = (k % cols) * tw, y = (k / cols) * (th + 16);
            // A picture that cannot be decoded leaves its tile blank but still gets its label, so
            // it is noticed. The test also keeps empty images away from the division in fitInto.
            if (image.width() > 0) {
                sheet.draw(fitInto(image, tw - 4, th - 4), x + 2, y + 2);
            }
            label(sheet, text, pictures[i] + " " + std::to_string(image.width()) + "x" + std::to_string(image.height()), x + 4, y + th + 12);
        }
        save(sheet, outDir + "/images" + std::to_string(page + 1) + ".png");
    }
    // Meshes, each from a three-quarter view at a distance that fits its size.
    struct View { const char* file; float distance; Vector3 at; bool lit; Vector3 from; };
    // The last vector is the direction from the looked-at point to the camera; its length does not
    // matter because it is normalised and multiplied by the distance. The photo is seen from both
    // sides, since culling hides faces turned away. These 16 views fill the 4 x 4 sheet below
    // exactly, so more of them need a larger sheet.
    const View views[] = {
        {"ship.x", 3.2f, {0, 0, 0.4f}, true, {1.0f, 0.8f, -1.2f}},      {"ship.x", 3.0f, {0, 0, 0.4f}, true, {-0.7f, 0.6f, 1.0f}},
        {"marsship.x", 3.2f, {0, 0, 0.4f}, true, {1.0f, 0.8f, 1.2f}},   {"marsship.x", 3.2f, {0, 0, 0.4f}, true, {-1.0f, 0.5f, -1.0f}},
        {"asteroid1.x", 3.2f, {0, 0, 0}, true, {0.3f, 0.4f, -1.0f}},    {"asteroid2.x", 3.2f, {0, 0, 0}, true, {0.3f, 0.4f, -1.0f}},
        {"asteroid3.x", 3.2f, {0, 0, 0}, true, {0.3f, 0.4f, -1.0f}},    {"asteroid4.x", 3.2f, {0, 0, 0}, true, {0.3f, 0.4f, -1.0f}},
        {"satellite.x", 9.0f, {0, 0.2f, 0}, true, {0.6f, 0.7f, -1.0f}}, {"debris.x", 1.0f, {0, 0, 0}, true, {0.5f, 0.8f, -1.0f}},
        {"targt.x", 14.0f, {0, 0, 0}, false, {0, 0, -1}},               {"targ2.x", 6.0f, {0, 0, 0}, false, {0, 0, -1}},
        {"explosion.x", 3.0f, {0, 0, 0}, false, {0.0f, 0.6f, -1.0f}},  {"photo.x", 1.6f, {0, 0, 0}, false, {0, 0, -1}},
        {"photo.x", 1.6f, {0, 0, 0}, false, {0, 0, 1}},                 {"flare.x", 1.6f, {0, 0, 0}, false, {0, 0, -1}},
    };
    const int mw = 320, mh = 240;
    Image sheet(4 * mw, 4 * (mh + 16), rgb(0.1f, 0.1f, 0.12f));
    int k = 0;
    for (const View& view : views) {
        // A new target for each view starts with an empty depth buffer, so no mesh is hidden by
        // the one before it.
        Target target(mw, mh, rgb(0.12f, 0.14f, 0.2f));
        Camera cam;
        cam.at = view.at;
        cam.eye = view.at + view.from.normalized() * view.distance;
        drawMesh(target, cam, view.file, 1.0f, {0, 0, 0}, view.lit);
        int x = (k % 4) * mw, y = (k / 4) * (mh + 16);
        sheet.draw(target.colour, x, y);
        label(sheet, text, view.file, x + 4, y + mh + 12);
        ++k;
    }
    save(sheet, outDir + "/meshes.png");

    // Scenes as the game shows them.
    Image scenes(2 * 640, 2 * 496, rgb(0.1f, 0.1f, 0.12f));
    {
        // Cockpit view: sky first (scaled by 10, centred on the eye), then the cockpit.
        Target t(640, 480, rgb(0, 0, 0));
        // Eye and target differ only in z, so the camera looks level along +z with the default 45
        // degrees.
        Camera cam{{0, 0.4f, -0.3f}, {0, 0.4f, 0.7f}};
        cam.nearPlane = 1.0f;
        drawMesh(t, cam, "skybox.x", 10.0f, {0, 0.4f, -0.3f}, false);
        // Clearing the depth after the sky puts it behind everything that follows, however close
        // the box's walls are. The other scenes repeat this step for the same reason.
        std::fill(t.depth.begin(), t.depth.end(), 1e30f);
        drawMesh(t, cam, "cockpit.x", 1.0f, {0, 0, 0}, false);
        scenes.draw(t.colour, 0, 0);
        label(scenes, text, "cockpit view (4:3)", 4, 492);
    }
    {
        Target t(640, 480, rgb(0, 0, 0));
        Camera cam{{-2.1f, 0.2f, 2.7f}, {0, 0, 0}};
        // 60 degrees, wider than the default.
        cam.fov = 1.0471976f;
        // A near plane this close keeps walls and hull parts near the camera from being cut open.
        cam.nearPlane = 0.01f;
        drawMesh(t, cam, "skybox.x", 10.0f, cam.eye, false);
        std::fill(t.depth.begin(), t.depth.end(), 1e30f);
        drawMesh(t, cam, "station.x", 1.0f, {0, 0, 0}, false);
        // The bay and the ship share one depth buffer, so their order does not decide which is in
        // front. Only the ship is shaded; the bay shows its textures at full brightness.
        drawMesh(t, cam, "ship.x", 1.0f, {0, 0, 0}, true);
        scenes.draw(t.colour, 640, 0);
        label(scenes, text, "intermission, first camera", 644, 492);
    }
    {
        Target t(640, 480, rgb(0, 0, 0));
        Camera cam{{-1.5f, 0.3f, -2.6f}, {0, 0, 0}};
        cam.fov = 1.0471976f;
        cam.nearPlane = 0.01f;
        drawMesh(t, cam, "skybox.x", 10.0f, cam.eye, false);
        std::fill(t.depth.begin(), t.depth.end(), 1e30f);
        drawMesh(t, cam, "station.x", 1.0f, {0, 0, 0}, false);
        drawMesh(t, cam, "ship.x", 1.0f, {0, 0, 0}, true);
        // The lower row starts at 496, which is 480 rows of picture and 16 for the label above it.
        scenes.draw(t.colour, 0, 496);
        label(scenes, text, "intermission, last camera", 4, 988);
    }
    {
        // Chase view: 4 behind, 1 above, with a rock and an enemy ahead.
        Target t(640, 480, rgb(0, 0, 0));
        // Eye and target are at the same height, so the view is level and the ship at the origin
        // appears below the middle: 1 down at distance 4 falls at about row 385 of 480.
        Camera cam{{0, 1, -4}, {0, 1, 0}};
        cam.nearPlane = 1.0f;
        drawMesh(t, cam, "skybox.x", 10.0f, cam.eye, false);
        std::fill(t.depth.begin(), t.depth.end(), 1e30f);
        drawMesh(t, cam, "asteroid3.x", 4.0f, {6, 3, 30}, true);
        drawMesh(t, cam, "marsship.x", 1.0f, {-3, 2, 12}, true);
        drawMesh(t, cam, "ship.x", 1.0f, {0, 0, 0}, true);
        scenes.draw(t.colour, 640, 496);
        label(scenes, text, "chase view", 644, 988);
    }
    save(scenes, outDir + "/scenes.png");

    // The font as the menus use it: proportional widths from font.dat, the selected item drawn
    // lower-cased, markers and the slider.
    {
        Image font = loadImage(dataDir + "/font.png");
        // Zero widths are the fallback: without font.dat, or past the end of a short one, a
        // character draws nothing and does not move the pen.
        std::vector<signed char> widths(256, 0);
        if (FILE* f = std::fopen((dataDir + "/font.dat").c_str(), "rb")) {
            size_t got = std::fread(widths.data(), 1, 256, f);
            (void)got;
            std::fclose(f);
        }
        Image menu(640, 480, rgb(0.05f, 0.07f, 0.15f));
        // The sheet is a grid of 16 x 16 square cells indexed by character code.
        const int cell = font.width() / 16;
        auto drawText = [&](const std::string& line, int x, int y) {
            int pen = x;
            // Read as unsigned so that codes above 127 do not become negative indexes into widths.
            for (unsigned char c : line) {
                // The low four bits pick the column and the high four the row: A is 65, so column
                // 1, row 4.
                int cx = (c % 16) * cell, cy = (c / 16) * cell;
                for (int j = 0; j < cell; ++j) {
                    // Copies only the character's own width from the left of its cell, and the pen
                    // then moves on by the same amount.
                    for (int i = 0; i < widths[c]; ++i) {
                        menu.blend(pen + i, y + j, font.at(cx + i, cy + j));
                    }
                }
                pen += widths[c];
            }
        };
        // The strings are drawn as they stand; the %08d is not expanded, which shows how those
        // characters look.
        const char* lines[] = {"RESUME GAME", "new game", "OPTIONS", "HALL OF FAME", "CREDITS", "EXIT",
                               "MODE{640x480x32}", ")INVERT PITCH", "(HEADLIGHT", "SENSITIVITY <===?=======>",
                               "ABC    00012345", "congratulations", "TYPE YOUR INITIALS", "AB|  1:15  %08d"};
        // Fourteen lines at steps of 30 put the last one at row 410, which leaves 70 rows for its
        // cell.
        int y = 20;
        for (const char* line : lines) {
            drawText(line, 40, y);
            y += 30;
        }
        Image big(font.width() * 2, font.height() * 2, rgb(0.05f, 0.07f, 0.15f));
        for (int j = 0; j < big.height(); ++j) {
            for (int i = 0; i < big.width(); ++i) {
                // Integer division repeats each source pixel as a 2 x 2 block, so the glyph edges
                // can be judged without smoothing.
                big.blend(i, j, font.at(i / 2, j / 2));
            }
        }
        save(menu, outDir + "/font_menu.png");
        save(big, outDir + "/font_sheet.png");
    }
    return 0;
}
