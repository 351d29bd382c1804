// The generated data set: every file the game opens exists and is what its user expects.
#include "assetgen/data_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "assetgen/asset_store.h"
#include "assetgen/data_manifest.h"
#include "assetgen/decoded_image.h"
#include "assetgen/vector3.h"
#include "host/files/x_mesh_reader.h"

namespace zarnith::assetgen {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One generation for the whole suite, written into a fresh folder.
class DataSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new fs::path(fs::temp_directory_path() / ("zarnith-assetgen-test-" + std::to_string(::getpid())));
        fs::remove_all(*folder_);
        store_ = new AssetStore;
        std::string error;
        ASSERT_TRUE(DataSet::generate(*store_, ZARNITH_FONT_DIR, error)) << error;
        AssetStore::Summary summary;
        ASSERT_TRUE(store_->commit(folder_->string(), summary, error)) << error;
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete folder_;
        delete store_;
    }
    static fs::path path(const std::string& name) { return *folder_ / name; }

    static fs::path* folder_;
    static AssetStore* store_;
};

fs::path* DataSetTest::folder_ = nullptr;
AssetStore* DataSetTest::store_ = nullptr;

// The files the game opens by name, written out here independently of the generator's list.
std::vector<std::string> namesTheGameOpens() {
    std::vector<std::string> names = {
        "ship.x", "flare.x", "marsship.x", "flare2.x", "targt.x", "targ2.x", "asteroid1.x", "asteroid2.x",
        "asteroid3.x", "asteroid4.x", "satellite.x", "skybox.x", "debris.x", "cockpit.x", "radar.x",
        "ShipHealth.x", "textasset.x", "explosion.x", "black.x", "black2.x", "photo.x", "station.x",
        "font.png", "font.dat", "cubemap.dds", "radar.png", "shiph.png", "health-full.png", "health-lose.png",
        "laser.jpg", "marslaser.jpg", "shockwave.jpg", "smoke.png", "cockpit-lights.jpg",
        "title.png", "paused.png", "halloffame.png", "options.png", "credits.png", "gameover.png",
        "wavecleared.png", "glimbox.png", "spacejunk.png", "briefing.png", "qoxgame.png", "score.png",
        "intermission.png", "nodamage.png", "wavefailed.png", "timeremaining.png",
        "spring.wav", "engine.wav", "marsshipengine.wav", "marsshiplaser.wav", "enginestart.wav", "rumble.wav",
        "explosion1.wav", "explosion2.wav", "laser.wav", "danger.wav", "win.wav", "lose.wav", "hit.wav",
        "menuloop2.wav", "menuselect.wav", "menuback.wav", "stationorder.wav", "menuloop.wav",
    };
    char name[32];
    for (int i = 1; i <= 8; ++i) {
        std::snprintf(name, sizeof name, "wave%d.png", i);
        names.push_back(name);
    }
    for (int i = 0; i <= 3; ++i) {
        std::snprintf(name, sizeof name, "lives%d.png", i);
        names.push_back(name);
        std::snprintf(name, sizeof name, "radardot%d.png", i);
        names.push_back(name);
    }
    for (int i = 1; i <= 60; ++i) {
        std::snprintf(name, sizeof name, "explosion%d.jpg", i);
        names.push_back(name);
    }
    return names;
}

TEST_F(DataSetTest, EveryFileTheGameOpensExistsAndIsInTheManifest) {
    std::vector<std::string> manifest = DataSet::expectedNames();
    std::set<std::string> listed(manifest.begin(), manifest.end());
    for (const std::string& name : namesTheGameOpens()) {
        EXPECT_TRUE(fs::is_regular_file(path(name))) << name;
        EXPECT_GT(fs::file_size(path(name)), 0u) << name;
        EXPECT_TRUE(listed.count(name)) << name << " is missing from data_manifest.h";
    }
}

// A generated mesh as the game's reader gives it.
class Mesh {
public:
    explicit Mesh(const fs::path& file) {
        const std::vector<uint8_t> bytes = readAll(file);
        ok_ = XMeshReader::read(bytes.data(), bytes.size(), mesh_) == S_OK;
        floats_ = fvfVertexSize(mesh_.fvf) / 4;
    }
    bool ok() const { return ok_; }
    const DecodedMesh& decoded() const { return mesh_; }
    bool hasNormals() const { return (mesh_.fvf & D3DFVF_NORMAL) != 0; }
    bool hasTextureCoordinates() const { return (mesh_.fvf & D3DFVF_TEX1) != 0; }
    Vector3 position(uint32_t v) const { return at(v, 0); }
    Vector3 normal(uint32_t v) const { return at(v, 3); }
    // Texture u and v of a mesh with normals and texture coordinates.
    float textureU(uint32_t v) const { return mesh_.vertices[v * floats_ + 6]; }
    float textureV(uint32_t v) const { return mesh_.vertices[v * floats_ + 7]; }
    uint32_t corner(DWORD face, int k) const { return mesh_.indices[face * 3 + k]; }
    // The vertices the faces of a subset use (every vertex for -1).
    std::set<uint32_t> verticesOf(int subset = -1) const {
        std::set<uint32_t> vertices;
        for (DWORD f = 0; f < mesh_.faceCount(); ++f)
            if (subset < 0 || mesh_.faceSubsets[f] == static_cast<DWORD>(subset))
                for (int k = 0; k < 3; ++k) vertices.insert(corner(f, k));
        return vertices;
    }

private:
    Vector3 at(uint32_t v, size_t offset) const {
        const float* p = mesh_.vertices.data() + v * floats_ + offset;
        return {p[0], p[1], p[2]};
    }

    DecodedMesh mesh_;
    bool ok_ = false;
    size_t floats_ = 0;
};

const uint8_t* pixelOf(const test::DecodedImage& image, int x, int y) {
    return image.rgba.data() + (static_cast<size_t>(y) * image.width + x) * 4;
}

// Luminance 0..1 of a pixel of the picture laid over a background grey (0..1).
double luminanceOver(const uint8_t* p, double background) {
    const double a = p[3] / 255.0;
    auto channel = [&](int i) { return a * p[i] / 255.0 + (1.0 - a) * background; };
    return 0.2126 * channel(0) + 0.7152 * channel(1) + 0.0722 * channel(2);
}

TEST_F(DataSetTest, EveryTextureAMeshNamesExistsAndDecodes) {
    for (std::string_view file : MeshFiles) {
        const Mesh mesh(path(std::string(file)));
        ASSERT_TRUE(mesh.ok()) << file;
        for (size_t m = 0; m < mesh.decoded().materials.size(); ++m) {
            const DecodedMaterial& material = mesh.decoded().materials[m];
            ASSERT_TRUE(material.hasTexture) << file << " material " << m << " names no texture";
            EXPECT_TRUE(test::decodeImageFile(path(material.textureFileName).string()).ok())
                << file << " names " << material.textureFileName;
        }
    }
}

struct MeshExpectation {
    const char* file;
    unsigned subsets;  // materials, each used by at least one face
};

// Subset counts the drawing code relies on: the cockpit's eleven roles, the explosion's fireball
// and shockwave, the six sky faces; the ship and every quad draw only their subset 0.
const MeshExpectation MeshTable[] = {
    {"cockpit.x", 11}, {"explosion.x", 2}, {"skybox.x", 6},   {"ship.x", 1},       {"flare.x", 1},
    {"flare2.x", 1},   {"targt.x", 1},     {"targ2.x", 1},    {"radar.x", 1},      {"ShipHealth.x", 1},
    {"textasset.x", 1}, {"black.x", 1},    {"black2.x", 1},   {"photo.x", 1},      {"debris.x", 1},
    {"asteroid1.x", 1}, {"asteroid2.x", 1}, {"asteroid3.x", 1}, {"asteroid4.x", 1}, {"marsship.x", 2},
    {"satellite.x", 3}, {"station.x", 5},
};

TEST_F(DataSetTest, MeshesLoadWithTheSubsetsTheirUsersDraw) {
    for (const MeshExpectation& expected : MeshTable) {
        const Mesh mesh(path(expected.file));
        ASSERT_TRUE(mesh.ok()) << expected.file;
        EXPECT_EQ(mesh.decoded().materials.size(), expected.subsets) << expected.file;
        EXPECT_TRUE(mesh.hasNormals()) << expected.file;
        EXPECT_TRUE(mesh.hasTextureCoordinates()) << expected.file;
        const std::set<DWORD> used(mesh.decoded().faceSubsets.begin(), mesh.decoded().faceSubsets.end());
        EXPECT_EQ(used.size(), expected.subsets) << expected.file << ": a subset without faces";
    }
}

// Every face's winding agrees with its normals: front faces are clockwise as seen by the viewer
// (left-handed), so cross(b - a, c - a) points the way the stored normals point.
TEST_F(DataSetTest, FaceWindingMatchesTheNormals) {
    for (std::string_view file : MeshFiles) {
        const Mesh mesh(path(std::string(file)));
        ASSERT_TRUE(mesh.ok()) << file;
        ASSERT_TRUE(mesh.hasNormals()) << file;
        int wrong = 0, faces = 0;
        for (DWORD f = 0; f < mesh.decoded().faceCount(); ++f) {
            const Vector3 a = mesh.position(mesh.corner(f, 0));
            const Vector3 b = mesh.position(mesh.corner(f, 1));
            const Vector3 c = mesh.position(mesh.corner(f, 2));
            const Vector3 n = mesh.normal(mesh.corner(f, 0)) + mesh.normal(mesh.corner(f, 1)) +
                              mesh.normal(mesh.corner(f, 2));
            const Vector3 geometric = cross(b - a, c - a);
            if (geometric.length() < 1e-9f) {
                continue;
            }
            ++faces;
            if (dot(geometric, n) <= 0.0f) {
                ++wrong;
            }
            EXPECT_NEAR(mesh.normal(mesh.corner(f, 0)).length(), 1.0f, 1e-3f) << file;
        }
        EXPECT_GT(faces, 0) << file;
        EXPECT_EQ(wrong, 0) << file << ": faces wound against their normals";
    }
}

struct Bounds {
    Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
};

Bounds boundsOf(const Mesh& mesh, int subset = -1) {
    Bounds b;
    for (uint32_t v : mesh.verticesOf(subset)) {
        const Vector3 p = mesh.position(v);
        b.lo.x = std::min(b.lo.x, p.x); b.lo.y = std::min(b.lo.y, p.y); b.lo.z = std::min(b.lo.z, p.z);
        b.hi.x = std::max(b.hi.x, p.x); b.hi.y = std::max(b.hi.y, p.y); b.hi.z = std::max(b.hi.z, p.z);
    }
    return b;
}

TEST_F(DataSetTest, MeshesAreSizedForTheWorld) {
    // Ship: about 2 long, nose along +z, the engine nozzles ending at z = -0.6 around x = ±0.35.
    const Mesh ship(path("ship.x"));
    ASSERT_TRUE(ship.ok());
    Bounds b = boundsOf(ship);
    EXPECT_NEAR(b.hi.z - b.lo.z, 2.0f, 0.15f);
    EXPECT_NEAR(b.lo.z, -0.6f, 0.05f);
    EXPECT_GT(b.hi.z, 1.2f);
    // Rocks: mean radius 1 (drawn at 4 / size class).
    for (const char* rock : {"asteroid1.x", "asteroid2.x", "asteroid3.x", "asteroid4.x"}) {
        const Mesh mesh(path(rock));
        ASSERT_TRUE(mesh.ok());
        double sum = 0;
        unsigned count = 0;
        for (uint32_t v : mesh.verticesOf()) {
            sum += mesh.position(v).length();
            ++count;
        }
        EXPECT_NEAR(sum / count, 1.0, 0.08) << rock;
    }
    // Satellite: radius about 3.5 with its panels.
    const Mesh satellite(path("satellite.x"));
    ASSERT_TRUE(satellite.ok());
    Bounds s = boundsOf(satellite);
    EXPECT_NEAR(std::max(s.hi.x, -s.lo.x), 3.5f, 0.2f);
    // Sky box: half-size 20 (200 after its scale of 10, inside the far plane of 512), seen from inside.
    const Mesh sky(path("skybox.x"));
    ASSERT_TRUE(sky.ok());
    Bounds k = boundsOf(sky);
    EXPECT_FLOAT_EQ(k.hi.x, 20.0f);
    EXPECT_FLOAT_EQ(k.lo.y, -20.0f);
    for (uint32_t v : sky.verticesOf()) {
        EXPECT_LT(dot(sky.normal(v), sky.position(v)), 0.0f) << "sky normals must face the centre";
    }
}

// The HUD and screen quads: one unit across, centred, in the plane z = 0, texture v running down.
TEST_F(DataSetTest, ScreenQuadsAreUnitQuadsWithVDown) {
    for (const char* file : {"radar.x", "ShipHealth.x", "textasset.x", "black.x", "black2.x", "photo.x", "flare.x", "flare2.x"}) {
        const Mesh mesh(path(file));
        ASSERT_TRUE(mesh.ok()) << file;
        Bounds b = boundsOf(mesh);
        EXPECT_FLOAT_EQ(b.lo.x, -0.5f) << file;
        EXPECT_FLOAT_EQ(b.hi.x, 0.5f) << file;
        EXPECT_FLOAT_EQ(b.lo.y, -0.5f) << file;
        EXPECT_FLOAT_EQ(b.hi.y, 0.5f) << file;
        EXPECT_FLOAT_EQ(b.lo.z, 0.0f) << file;
        EXPECT_FLOAT_EQ(b.hi.z, 0.0f) << file;
        bool facesCamera = false;
        for (uint32_t v : mesh.verticesOf()) {
            EXPECT_FLOAT_EQ(mesh.textureV(v), mesh.position(v).y > 0 ? 0.0f : 1.0f)
                << file << ": v must run down the picture";
            facesCamera = facesCamera || mesh.normal(v).z < -0.99f;
        }
        EXPECT_TRUE(facesCamera) << file << ": the front must face a camera looking along +z";
    }
}

// The cockpit camera sits at (0, 0.4, -0.3) looking along +z with a near plane of 1.0.
TEST_F(DataSetTest, CockpitLiesBeyondTheNearPlaneAndTheSpeedBarStartsAtZero) {
    const Mesh cockpit(path("cockpit.x"));
    ASSERT_TRUE(cockpit.ok());
    Bounds all = boundsOf(cockpit);
    EXPECT_GT(all.lo.z, -0.3f + 1.05f) << "a cockpit surface comes within the near plane";
    Bounds bar = boundsOf(cockpit, 10);
    EXPECT_FLOAT_EQ(bar.lo.x, 0.0f);
    EXPECT_GT(bar.hi.x, 0.1f);
}

// Where a point of the cockpit model appears from the cockpit camera (at (0, 0.4, -0.3) looking
// along +z, 45 degrees high): x and y in -1..1 on a screen of the given aspect.
// The model may sit up to 0.05 off in each direction (the eye's wobble): eye moves the camera
// by the opposite amount.
struct ScreenPoint {
    float x, y, depth;
};
ScreenPoint fromCockpitCamera(const Vector3& p, float aspect, float eyeX = 0.0f, float eyeY = 0.0f) {
    const float depth = p.z + 0.3f, t = 0.41421356f;
    return {(p.x - eyeX) / (depth * t * aspect), (p.y - 0.4f - eyeY) / (depth * t), depth};
}

// The HUD's corners at a screen size, in pixels: lives and health gauge, radar, the time and
// score read-outs with their labels.
struct PixelRect {
    float x0, y0, x1, y1;
};
std::vector<PixelRect> hudCorners(float w, float h) {
    return {{0, 0, 140, 112}, {w - 140, 0, w, 140}, {0, h - 50, 172, h}, {w - 252, h - 50, w, h}};
}

// At every common size the cockpit's instruments, displays, speed bar and photograph stay whole
// on the screen and clear of the HUD's corners, however the eye wobbles (up to 0.05 either way).
TEST_F(DataSetTest, CockpitInstrumentsAndPhotographClearTheHudAtEverySize) {
    const Mesh cockpit(path("cockpit.x"));
    ASSERT_TRUE(cockpit.ok());
    const struct {
        int subset;
        const char* what;
    } parts[] = {{1, "photograph"}, {6, "left dial"}, {7, "centre dial"}, {8, "right dial"}, {9, "displays"}, {10, "speed bar"}};
    const struct {
        float width, height;
    } sizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1680, 1050}, {1920, 1080}};
    for (const auto& size : sizes) {
        const float aspect = size.width / size.height;
        for (const auto& part : parts) {
            PixelRect box{1e9f, 1e9f, -1e9f, -1e9f};
            int corners = 0;
            for (uint32_t v : cockpit.verticesOf(part.subset)) {
                const ScreenPoint p = fromCockpitCamera(cockpit.position(v), aspect);
                const float wobbleX = 0.05f / (p.depth * 0.41421356f * aspect), wobbleY = 0.05f / (p.depth * 0.41421356f);
                box.x0 = std::min(box.x0, (p.x - wobbleX + 1) * 0.5f * size.width);
                box.x1 = std::max(box.x1, (p.x + wobbleX + 1) * 0.5f * size.width);
                box.y0 = std::min(box.y0, (1 - p.y - wobbleY) * 0.5f * size.height);
                box.y1 = std::max(box.y1, (1 - p.y + wobbleY) * 0.5f * size.height);
                ++corners;
            }
            ASSERT_GT(corners, 0) << part.what << " is missing";
            const std::string at = std::string(part.what) + " at " + std::to_string(static_cast<int>(size.width)) + " x " +
                                   std::to_string(static_cast<int>(size.height));
            EXPECT_TRUE(box.x0 >= 0 && box.y0 >= 0 && box.x1 <= size.width && box.y1 <= size.height) << at << " is cut off";
            for (const PixelRect& hud : hudCorners(size.width, size.height))
                EXPECT_TRUE(box.x1 <= hud.x0 || box.x0 >= hud.x1 || box.y1 <= hud.y0 || box.y0 >= hud.y1)
                    << at << " lies under the HUD corner at " << hud.x0 << ", " << hud.y0;
        }
    }
}

// The overlay of subset 0 (the gun sight on the left half of its picture, glints on the glass on
// the right half, drawn with source ONE and destination INVSRCCOLOR, so black shows nothing) keeps
// every texel that shows, with the half texel bilinear filtering reaches round it (across the
// picture's edges too, as the texture wraps), and keeps
// the glints' picture where the whole glass quad put it, while covering at most half that quad.
TEST_F(DataSetTest, CockpitOverlayCoversWhatItsPictureShowsAndLittleMore) {
    const Mesh cockpit(path("cockpit.x"));
    ASSERT_TRUE(cockpit.ok());
    const test::DecodedImage picture = test::decodeImageFile(path("cockpitsight.jpg").string());
    ASSERT_TRUE(picture.ok());
    const float width = static_cast<float>(picture.width), height = static_cast<float>(picture.height);
    struct Corner {
        float x, y;  // texels
        Vector3 position;
    };
    std::vector<std::array<Corner, 3>> triangles;
    for (DWORD f = 0; f < cockpit.decoded().faceCount(); ++f) {
        if (cockpit.decoded().faceSubsets[f] != 0) continue;
        std::array<Corner, 3> t;
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = cockpit.corner(f, k);
            t[static_cast<size_t>(k)] = {cockpit.textureU(v) * width, cockpit.textureV(v) * height,
                                         cockpit.position(v)};
        }
        triangles.push_back(t);
    }
    ASSERT_FALSE(triangles.empty());
    auto covered = [&](float x, float y) {
        for (const auto& t : triangles) {
            auto side = [&](const Corner& a, const Corner& b) {
                return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
            };
            const float s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
            if ((s0 >= -1e-3f && s1 >= -1e-3f && s2 >= -1e-3f) || (s0 <= 1e-3f && s1 <= 1e-3f && s2 <= 1e-3f))
                return true;
        }
        return false;
    };
    // The texel's square with the filter's reach, and its copies a picture away (the texture
    // wraps), wherever they fall on the picture.
    int uncovered = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = pixelOf(picture, x, y);
            if ((p[0] | p[1] | p[2]) == 0) continue;
            for (int kx = -1; kx <= 1; ++kx) {
                for (int ky = -1; ky <= 1; ++ky) {
                    for (float dx : {-0.5f, 0.5f, 1.5f}) {
                        for (float dy : {-0.5f, 0.5f, 1.5f}) {
                            const float px = static_cast<float>(x) + static_cast<float>(kx) * width + dx;
                            const float py = static_cast<float>(y) + static_cast<float>(ky) * height + dy;
                            if (px < 0.0f || px > width || py < 0.0f || py > height) continue;
                            if (!covered(px, py) && uncovered++ < 3)
                                ADD_FAILURE() << "texel " << x << ", " << y << " is not drawn at " << px << ", " << py;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(uncovered, 0);

    // The glints: one flat piece at one depth, each corner where the whole quad's mapping puts
    // its texture coordinates (screen position linear in them), over at most half the quad.
    std::vector<Corner> glints;
    float glintArea = 0.0f;
    for (const auto& t : triangles) {
        if (t[0].x < width * 0.5f || t[1].x < width * 0.5f || t[2].x < width * 0.5f) continue;
        glints.insert(glints.end(), t.begin(), t.end());
        glintArea += std::fabs((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y)) * 0.5f;
    }
    ASSERT_GE(glints.size(), 3u);
    EXPECT_LE(glintArea, width * 0.5f * height * 0.5f);
    // Screen x runs with texel x and screen y with texel y alone, as on the whole quad.
    const Corner& a = *std::min_element(glints.begin(), glints.end(),
                                        [](const Corner& p, const Corner& q) { return p.x < q.x; });
    const Corner& b = *std::max_element(glints.begin(), glints.end(),
                                        [](const Corner& p, const Corner& q) { return p.x < q.x; });
    const Corner& c = *std::min_element(glints.begin(), glints.end(),
                                        [](const Corner& p, const Corner& q) { return p.y < q.y; });
    const Corner& d = *std::max_element(glints.begin(), glints.end(),
                                        [](const Corner& p, const Corner& q) { return p.y < q.y; });
    ASSERT_GT(b.x - a.x, 1.0f);
    ASSERT_GT(d.y - c.y, 1.0f);
    const float xPerTexel = (b.position.x - a.position.x) / (b.x - a.x);
    const float yPerTexel = (d.position.y - c.position.y) / (d.y - c.y);
    for (const Corner& p : glints) {
        EXPECT_NEAR(p.position.z, a.position.z, 1e-5f);
        EXPECT_NEAR(p.position.x, a.position.x + (p.x - a.x) * xPerTexel, 2e-5f);
        EXPECT_NEAR(p.position.y, c.position.y + (p.y - c.y) * yPerTexel, 2e-5f);
    }
}

// Below the cowl the dashboard covers the screen to its edges at every width up to 16:9, however
// the eye wobbles, so space never shows through under the instruments or between its faces.
TEST_F(DataSetTest, CockpitDashboardLeavesNoGapUpToWideScreens) {
    const Mesh cockpit(path("cockpit.x"));
    ASSERT_TRUE(cockpit.ok());
    const float aspect = 16.0f / 9.0f;
    for (auto [eyeX, eyeY] : {std::pair{0.0f, 0.0f}, std::pair{0.05f, 0.05f}, std::pair{-0.05f, -0.05f},
                              std::pair{0.05f, -0.05f}, std::pair{-0.05f, 0.05f}}) {
        std::vector<std::array<ScreenPoint, 3>> triangles;
        for (DWORD f = 0; f < cockpit.decoded().faceCount(); ++f) {
            std::array<ScreenPoint, 3> t;
            for (int k = 0; k < 3; ++k)
                t[static_cast<size_t>(k)] = fromCockpitCamera(cockpit.position(cockpit.corner(f, k)), aspect, eyeX, eyeY);
            triangles.push_back(t);
        }
        auto covered = [&](float x, float y) {
            for (const auto& t : triangles) {
                auto side = [&](const ScreenPoint& a, const ScreenPoint& b) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
                const float s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
                if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
            }
            return false;
        };
        int gaps = 0;
        for (float y = -0.52f; y >= -1.0f; y -= 0.0025f)
            for (float x = -1.0f; x <= 1.0f; x += 0.02f)
                if (!covered(x, y) && gaps++ < 3) ADD_FAILURE() << "a gap at " << x << ", " << y << " with the eye at " << eyeX << ", " << eyeY;
        EXPECT_EQ(gaps, 0);
    }
}

// In the intermission the ship, turned upside down and nose towards -z, drifts in along the z
// axis to the pad at the origin, then thrusts away towards -z, sinking as it pitches: points of
// that path (the departure recorded from the game) with the ship's own extent around them must
// hold nothing of the docking bay, so the ship passes through the doors, not a wall or a crate.
TEST_F(DataSetTest, IntermissionFlightPathIsClearOfTheHangar) {
    const Mesh ship(path("ship.x")), station(path("station.x"));
    ASSERT_TRUE(ship.ok());
    ASSERT_TRUE(station.ok());
    // Upside down and turned round: x stays, y and z change sign. A margin for the pitch and
    // roll on the way out.
    const Bounds b = boundsOf(ship);
    const Vector3 lo{b.lo.x - 0.1f, -b.hi.y - 0.15f, -b.hi.z - 0.1f}, hi{b.hi.x + 0.1f, -b.lo.y + 0.15f, -b.lo.z + 0.1f};
    std::vector<Vector3> path;
    for (float z = 40.0f; z >= 0.0f; z -= 0.25f) path.push_back({0.0f, -0.1f * z / 40.0f, z});
    const float departure[][2] = {{-0.14f, 0.0f}, {-0.86f, -0.02f}, {-2.32f, -0.07f}, {-4.47f, -0.2f},
                                  {-7.16f, -0.4f}, {-10.27f, -0.69f}};
    for (size_t i = 0; i + 1 < sizeof departure / sizeof departure[0]; ++i)
        for (float t = 0.0f; t < 1.0f; t += 0.1f)
            path.push_back({0.0f, departure[i][1] + t * (departure[i + 1][1] - departure[i][1]),
                            departure[i][0] + t * (departure[i + 1][0] - departure[i][0])});
    // Points spread over every face of the bay, those near the corridor kept.
    Vector3 near{1e9f, 1e9f, 1e9f}, far{-1e9f, -1e9f, -1e9f};
    for (const Vector3& at : path) {
        near.x = std::min(near.x, at.x + lo.x), near.y = std::min(near.y, at.y + lo.y), near.z = std::min(near.z, at.z + lo.z);
        far.x = std::max(far.x, at.x + hi.x), far.y = std::max(far.y, at.y + hi.y), far.z = std::max(far.z, at.z + hi.z);
    }
    std::vector<Vector3> surface;
    for (DWORD f = 0; f < station.decoded().faceCount(); ++f) {
        const Vector3 a = station.position(station.corner(f, 0)), e1 = station.position(station.corner(f, 1)) - a,
                      e2 = station.position(station.corner(f, 2)) - a;
        const int steps = 48;
        for (int i = 0; i <= steps; ++i)
            for (int j = 0; i + j <= steps; ++j) {
                const Vector3 p = a + e1 * (float(i) / steps) + e2 * (float(j) / steps);
                if (p.x > near.x && p.x < far.x && p.y > near.y && p.y < far.y && p.z > near.z && p.z < far.z)
                    surface.push_back(p);
            }
    }
    int hits = 0;
    for (const Vector3& at : path)
        for (const Vector3& p : surface)
            if (p.x > at.x + lo.x && p.x < at.x + hi.x && p.y > at.y + lo.y && p.y < at.y + hi.y && p.z > at.z + lo.z &&
                p.z < at.z + hi.z) {
                if (hits++ < 3) ADD_FAILURE() << "the bay at " << p.x << ", " << p.y << ", " << p.z << " lies in the ship's way at z " << at.z;
            }
    EXPECT_EQ(hits, 0);
}

// Enemies fight far off against black space, lit by little more than their own glow: the hull
// glows visibly of itself, and the fully glowing lights (subset 0) reach out to the ship's
// extremities, so its outline shows as sparks well before its hull does.
TEST_F(DataSetTest, EnemyShipsShowTheirLightsAndHullAgainstSpace) {
    const Mesh enemy(path("marsship.x"));
    ASSERT_TRUE(enemy.ok());
    ASSERT_EQ(enemy.decoded().materials.size(), 2u);
    auto emissive = [&](size_t m) {
        const D3DCOLORVALUE& c = enemy.decoded().materials[m].material.Emissive;
        return (c.r + c.g + c.b) / 3.0f;
    };
    EXPECT_GE(emissive(0), 0.99f) << "the lights glow fully";
    test::DecodedImage hull = test::decodeImageFile(path("marshull.jpg").string());
    ASSERT_TRUE(hull.ok());
    double hullBrightness = 0.0;
    for (size_t i = 0; i < hull.rgba.size(); i += 4) hullBrightness += luminanceOver(hull.rgba.data() + i, 0.0);
    hullBrightness /= static_cast<double>(hull.rgba.size() / 4);
    EXPECT_GT(emissive(1) * hullBrightness, 0.12) << "the hull is too dark to see unlit";
    const Bounds all = boundsOf(enemy), lights = boundsOf(enemy, 0);
    EXPECT_GT(lights.hi.x - lights.lo.x, 0.85f * (all.hi.x - all.lo.x)) << "no lights out at the wing tips";
    EXPECT_GT(lights.hi.z - lights.lo.z, 0.85f * (all.hi.z - all.lo.z)) << "no lights from the nose to the tail";
}

struct ImageExpectation {
    const char* file;
    int width, height;
};

// Sizes at which the frame drawing shows each picture (one texel per pixel).
const ImageExpectation ImageTable[] = {
    {"title.png", 512, 64},        {"qoxgame.png", 512, 32},     {"credits.png", 640, 480},
    {"briefing.png", 640, 480},    {"options.png", 256, 32},     {"halloffame.png", 256, 32},
    {"paused.png", 256, 32},       {"gameover.png", 256, 32},    {"wavecleared.png", 256, 32},
    {"spacejunk.png", 256, 32},    {"wavefailed.png", 256, 32},  {"glimbox.png", 256, 32},
    {"intermission.png", 256, 32}, {"nodamage.png", 256, 16},    {"score.png", 128, 16},
    {"timeremaining.png", 256, 16}, {"lives0.png", 128, 16},     {"lives3.png", 128, 16},
    {"wave1.png", 256, 32},        {"wave8.png", 256, 32},       {"radar.png", 128, 128},
    {"shiph.png", 128, 64},        {"health-full.png", 128, 64}, {"health-lose.png", 128, 64},
};

TEST_F(DataSetTest, PicturesDecodeAtTheSizesTheirUsersAssume) {
    for (const ImageExpectation& expected : ImageTable) {
        test::DecodedImage image = test::decodeImageFile(path(expected.file).string());
        ASSERT_TRUE(image.ok()) << expected.file;
        EXPECT_EQ(image.width, expected.width) << expected.file;
        EXPECT_EQ(image.height, expected.height) << expected.file;
    }
    test::DecodedImage first = test::decodeImageFile(path("explosion1.jpg").string());
    ASSERT_TRUE(first.ok());
    for (int i = 2; i <= 60; ++i) {
        test::DecodedImage frame = test::decodeImageFile(path("explosion" + std::to_string(i) + ".jpg").string());
        ASSERT_TRUE(frame.ok()) << i;
        EXPECT_EQ(frame.width, first.width);
    }
}

// An explosion up close fills the screen: its frames are at least 256 pixels across (a
// power of two, as the texture loader likes), while the whole data set stays a sensible download.
TEST_F(DataSetTest, ExplosionFramesHoldUpAtFullScreenAndTheDataSetStaysSmall) {
    test::DecodedImage frame = test::decodeImageFile(path("explosion10.jpg").string());
    ASSERT_TRUE(frame.ok());
    EXPECT_GE(frame.width, 256);
    EXPECT_EQ(frame.width, frame.height);
    EXPECT_EQ(frame.width & (frame.width - 1), 0);
    uintmax_t explosions = 0, total = 0;
    for (const auto& [name, bytes] : store_->files()) {
        total += bytes.size();
        if (name.rfind("explosion", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".jpg")
            explosions += bytes.size();
    }
    EXPECT_LT(explosions, 3u << 20) << "the explosion frames";
    EXPECT_LT(total, 24u << 20) << "the whole data set";
}

// Brightness of a picture: mean of r + g + b.
double brightness(const test::DecodedImage& image) {
    double sum = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        sum += image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2];
    }
    return sum / (image.rgba.size() / 4);
}

TEST_F(DataSetTest, ExplosionBloomsThenFadesToBlack) {
    std::vector<double> levels;
    for (int i = 1; i <= 60; ++i) {
        levels.push_back(brightness(test::decodeImageFile(path("explosion" + std::to_string(i) + ".jpg").string())));
    }
    auto brightest = std::max_element(levels.begin(), levels.end()) - levels.begin();
    EXPECT_LT(brightest, 20) << "the fireball should bloom in its first two thirds of a second";
    EXPECT_LT(levels.front(), levels[brightest] * 0.5);
    EXPECT_LT(levels.back(), 3.0) << "the last frame should be nearly black (it is drawn additively)";
}

// The wave number sits 16 pixels above the spare-ship counter in the wave introduction, and
// "WAVE CLEARED" as far above the no-damage line: their lower rows lie under those pictures,
// so their ink must end above them while still filling most of the banner.
TEST_F(DataSetTest, BannersShownAboveAnotherPictureKeepTheirLowerRowsClear) {
    std::vector<std::string> files = {"wavecleared.png"};
    for (int wave = 1; wave <= 8; ++wave) files.push_back("wave" + std::to_string(wave) + ".png");
    for (const std::string& file : files) {
        test::DecodedImage image = test::decodeImageFile(path(file).string());
        ASSERT_TRUE(image.ok()) << file;
        ASSERT_EQ(image.height, 32) << file;
        int firstInk = image.height, lastInk = -1, lowerAlpha = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const int alpha = image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + 3];
                if (y >= 27) lowerAlpha = std::max(lowerAlpha, alpha);
                if (alpha > 128) {
                    firstInk = std::min(firstInk, y);
                    lastInk = std::max(lastInk, y);
                }
            }
        }
        EXPECT_LT(lowerAlpha, 16) << file << ": ink in the rows under the picture below";
        EXPECT_GE(lastInk - firstInk, 12) << file << ": the line is too small to read";
    }
}

// Every message picture is drawn at its own size in pixels (the pages at 640 x 480 screen units
// at every resolution): nothing of it may be cut off by its edge, so no ink reaches the border.
TEST_F(DataSetTest, PicturesKeepTheirInkOffTheirEdges) {
    for (std::string_view file : MessageImageFiles) {
        const std::string name(file);
        test::DecodedImage image = test::decodeImageFile(path(name).string());
        ASSERT_TRUE(image.ok()) << name;
        // Faint at the border, and nothing solid (letters, lines) within two pixels of it.
        int border = 0, nearBorder = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const int d = std::min({x, y, image.width - 1 - x, image.height - 1 - y});
                const int alpha = pixelOf(image, x, y)[3];
                if (d == 0) border = std::max(border, alpha);
                if (d <= 2) nearBorder = std::max(nearBorder, alpha);
            }
        EXPECT_LT(border, 8) << name << " is cut off at its edge";
        EXPECT_LT(nearBorder, 160) << name << ": letters or lines reach its edge";
    }
}

// The credits and the briefing set their text inside the framed panel: nothing beyond the
// frame, and a clear margin inside it where only the dark panel shows.
TEST_F(DataSetTest, PagesKeepTheirTextInsideTheFrame) {
    for (const char* name : {"credits.png", "briefing.png"}) {
        test::DecodedImage image = test::decodeImageFile(path(name).string());
        ASSERT_TRUE(image.ok()) << name;
        ASSERT_EQ(image.width, 640) << name;
        ASSERT_EQ(image.height, 480) << name;
        int outside = 0, inMargin = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = pixelOf(image, x, y);
                if (x < 22 || x >= 618 || y < 14 || y >= 466) {
                    outside = std::max(outside, int(p[3]));
                } else if (y >= 34 && y < 446 && ((x >= 33 && x < 42) || (x >= 598 && x < 607))) {
                    // The inner frame line runs at 30 and 610: the strip inside it holds no text.
                    inMargin = std::max(inMargin, int(std::max({p[0], p[1], p[2]})));
                }
            }
        EXPECT_LT(outside, 8) << name << ": ink outside the frame";
        EXPECT_LT(inMargin, 64) << name << ": text runs into the frame";
    }
}

// The pictures drawn straight over the moving scene (the titles, the title flight's caption and
// the HUD labels) must read over a bright hull as over black space: laid over white, the ring
// just around their bright letters is dark.
TEST_F(DataSetTest, CaptionsOverTheSceneReadOnAnyBackground) {
    for (const char* name : {"title.png", "qoxgame.png", "score.png", "timeremaining.png", "lives0.png", "lives1.png",
                             "lives2.png", "lives3.png"}) {
        test::DecodedImage image = test::decodeImageFile(path(name).string());
        ASSERT_TRUE(image.ok()) << name;
        auto core = [&](int x, int y) {
            const uint8_t* p = pixelOf(image, x, y);
            return p[3] >= 242 && luminanceOver(p, 0.0) >= 0.5;
        };
        double ring = 0.0;
        int ringCount = 0, coreCount = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                if (core(x, y)) {
                    ++coreCount;
                    continue;
                }
                bool nearCore = false;
                for (int dy = -1; dy <= 1 && !nearCore; ++dy)
                    for (int dx = -1; dx <= 1 && !nearCore; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        nearCore = nx >= 0 && ny >= 0 && nx < image.width && ny < image.height && core(nx, ny);
                    }
                if (!nearCore) continue;
                ring += luminanceOver(pixelOf(image, x, y), 1.0);
                ++ringCount;
            }
        ASSERT_GT(coreCount, 20) << name << " has no bright letters";
        ASSERT_GT(ringCount, 0) << name;
        EXPECT_LT(ring / ringCount, 0.35) << name << ": the letters' edge does not stand out from a bright scene";
    }
}

// The shade quads carry their darkening in alpha, black2.png the stronger.
TEST_F(DataSetTest, ShadePanelsDarkenByAlpha) {
    auto meanAlpha = [](const test::DecodedImage& image) {
        double sum = 0;
        for (size_t i = 3; i < image.rgba.size(); i += 4) {
            sum += image.rgba[i];
        }
        return sum / (image.rgba.size() / 4) / 255.0;
    };
    test::DecodedImage shade = test::decodeImageFile(path("black.png").string());
    test::DecodedImage menuShade = test::decodeImageFile(path("black2.png").string());
    ASSERT_TRUE(shade.ok() && menuShade.ok());
    EXPECT_GT(meanAlpha(shade), 0.3);
    EXPECT_LT(meanAlpha(shade), 0.8);
    EXPECT_GT(meanAlpha(menuShade), meanAlpha(shade) + 0.1);
}

TEST_F(DataSetTest, FontSheetAndWidthsMatch) {
    test::DecodedImage font = test::decodeImageFile(path("font.png").string());
    ASSERT_TRUE(font.ok());
    ASSERT_EQ(font.width, font.height);
    ASSERT_EQ(font.width % 16, 0);
    const int cell = font.width / 16;
    std::vector<uint8_t> widths = readAll(path("font.dat"));
    ASSERT_EQ(widths.size(), 256u);
    auto width = [&](int c) { return static_cast<int>(static_cast<int8_t>(widths[static_cast<size_t>(c)])); };
    for (int c = 33; c < 127; ++c) {
        EXPECT_GT(width(c), 0) << "code " << c;
        EXPECT_LE(width(c), cell) << "code " << c;
        // Some ink within the glyph's width, none to the right of it.
        int inkInside = 0, inkOutside = 0;
        for (int y = 0; y < cell; ++y) {
            for (int x = 0; x < cell; ++x) {
                int px = (c % 16) * cell + x, py = (c / 16) * cell + y;
                uint8_t alpha = font.rgba[(static_cast<size_t>(py) * font.width + px) * 4 + 3];
                (x < width(c) ? inkInside : inkOutside) += alpha > 32 ? 1 : 0;
            }
        }
        EXPECT_GT(inkInside, 3) << "code " << c;
        EXPECT_EQ(inkOutside, 0) << "code " << c;
    }
    EXPECT_GT(width(' '), 0);
    for (int c = 'a'; c <= 'z'; ++c) {
        EXPECT_EQ(width(c), width(c - 'a' + 'A')) << "the highlighted capital keeps the capital's width";
    }
    for (int c = 0; c < 32; ++c) {
        EXPECT_EQ(width(c), 0);
    }
}

// The hall of fame prints its scores right-aligned in eight characters padded with spaces: every
// such number ends at the same pixel. The space is no wider than an average capital, so words
// do not fall apart.
TEST_F(DataSetTest, PaddedNumbersLineUpAndSpacesStayNarrow) {
    std::vector<uint8_t> widths = readAll(path("font.dat"));
    ASSERT_EQ(widths.size(), 256u);
    auto width = [&](char c) { return static_cast<int>(static_cast<int8_t>(widths[static_cast<uint8_t>(c)])); };
    auto advance = [&](const std::string& text) {
        int sum = 0;
        for (char c : text) sum += width(c);
        return sum;
    };
    const unsigned scores[] = {0, 7, 10000, 90000, 100000, 1234567, 99999999};
    char text[16];
    std::snprintf(text, sizeof text, "%8u", scores[0]);
    const int end = advance(text);
    for (unsigned score : scores) {
        std::snprintf(text, sizeof text, "%8u", score);
        EXPECT_EQ(advance(text), end) << text;
    }
    double capitals = 0.0;
    for (char c = 'A'; c <= 'Z'; ++c) capitals += width(c);
    EXPECT_LE(width(' '), capitals / 26.0) << "a space wider than a letter makes words fall apart";
    EXPECT_GE(width(' '), 5);
}

// "?" is the slider's knob and the initials of an empty hall-of-fame row: a round button as
// wide as its advance at the track's height (so the track runs into it), with a dark question
// mark on it: a hook and, below it, a separate dot.
TEST_F(DataSetTest, KnobCellCarriesAQuestionMark) {
    test::DecodedImage font = test::decodeImageFile(path("font.png").string());
    ASSERT_TRUE(font.ok());
    std::vector<uint8_t> widths = readAll(path("font.dat"));
    ASSERT_EQ(widths.size(), 256u);
    const int cell = font.width / 16, w = widths['?'];
    const int cx = ('?' % 16) * cell, cy = ('?' / 16) * cell;
    auto px = [&](int x, int y) { return font.rgba.data() + ((static_cast<size_t>(cy + y) * font.width) + cx + x) * 4; };
    // The knob's widest row, and how far it reaches.
    int row = -1, reach = 0;
    for (int y = 0; y < cell; ++y) {
        int opaque = 0;
        for (int x = 0; x < w; ++x) opaque += px(x, y)[3] > 200 ? 1 : 0;
        if (opaque > reach) reach = opaque, row = y;
    }
    ASSERT_GE(row, 0);
    EXPECT_GE(reach, w - 1) << "the knob does not reach the track on both sides";
    // Dark ink inside the knob's rim: parts found by flood fill.
    std::vector<int> part(static_cast<size_t>(cell * cell), 0);
    const float inner = reach * 0.5f - 1.5f;
    auto dark = [&](int x, int y) {
        const uint8_t* p = px(x, y);
        const float dx = x + 0.5f - w * 0.5f, dy = y + 0.5f - (row + 0.5f);
        return p[3] > 200 && p[0] + p[1] + p[2] < 200 && dx * dx + dy * dy < inner * inner;
    };
    struct Part { int size = 0, top = 1 << 20, bottom = -1; };
    std::vector<Part> parts;
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < w; ++x) {
            if (!dark(x, y) || part[static_cast<size_t>(y * cell + x)] != 0) continue;
            parts.push_back({});
            std::vector<std::pair<int, int>> todo = {{x, y}};
            part[static_cast<size_t>(y * cell + x)] = static_cast<int>(parts.size());
            while (!todo.empty()) {
                auto [tx, ty] = todo.back();
                todo.pop_back();
                Part& p = parts.back();
                ++p.size, p.top = std::min(p.top, ty), p.bottom = std::max(p.bottom, ty);
                for (auto [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                    int nx = tx + dx, ny = ty + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= cell || !dark(nx, ny)) continue;
                    int& seen = part[static_cast<size_t>(ny * cell + nx)];
                    if (seen == 0) seen = static_cast<int>(parts.size()), todo.push_back({nx, ny});
                }
            }
        }
    std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.size > b.size; });
    ASSERT_GE(parts.size(), 2u) << "no question mark on the knob";
    EXPECT_GT(parts[0].size, 2 * parts[1].size) << "the hook should be the bigger part";
    EXPECT_GT(parts[1].top, parts[0].bottom - 1) << "the dot should sit below the hook";
}

TEST_F(DataSetTest, CubeMapHasSixUncompressedFaces) {
    std::vector<uint8_t> dds = readAll(path("cubemap.dds"));
    ASSERT_GE(dds.size(), 128u);
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(dds[at]) | static_cast<uint32_t>(dds[at + 1]) << 8 |
               static_cast<uint32_t>(dds[at + 2]) << 16 | static_cast<uint32_t>(dds[at + 3]) << 24;
    };
    EXPECT_EQ(std::memcmp(dds.data(), "DDS ", 4), 0);
    EXPECT_EQ(u32(4), 124u);
    uint32_t height = u32(12), width = u32(16);
    EXPECT_EQ(width, height);
    EXPECT_EQ(u32(76), 32u);             // pixel format size
    EXPECT_EQ(u32(88), 32u);             // bits per pixel
    EXPECT_EQ(u32(92), 0x00FF0000u);     // red mask
    EXPECT_EQ(u32(108) & 0x1000u, 0x1000u);  // DDSCAPS_TEXTURE
    EXPECT_EQ(u32(112), 0xFE00u);        // cube map with all six faces
    ASSERT_EQ(dds.size(), 128u + 6u * width * height * 4u);
    // The hull mirrors this map and shows nothing else, so the map is what makes it read as
    // polished metal: lit overall but with deep darks and bright highlights, and nearly
    // neutral in colour (not one tint). No face is black or washed out.
    const size_t faceBytes = static_cast<size_t>(width) * height * 4u;
    std::vector<double> luminance;
    double chroma = 0.0;
    for (int face = 0; face < 6; ++face) {
        double sum = 0.0;
        for (size_t i = 0; i < faceBytes; i += 4) {
            const uint8_t* px = dds.data() + 128 + face * faceBytes + i;  // B, G, R, A
            sum += px[0] + px[1] + px[2];
            luminance.push_back((0.0722 * px[0] + 0.7152 * px[1] + 0.2126 * px[2]) / 255.0);
            chroma += (std::max({px[0], px[1], px[2]}) - std::min({px[0], px[1], px[2]})) / 255.0;
        }
        double mean = sum / (3.0 * (faceBytes / 4)) / 255.0;
        EXPECT_GT(mean, 0.03) << "cube face " << face << " is black";
        EXPECT_LT(mean, 0.75) << "cube face " << face << " is washed out";
    }
    std::sort(luminance.begin(), luminance.end());
    const double mean = std::accumulate(luminance.begin(), luminance.end(), 0.0) / luminance.size();
    EXPECT_GT(mean, 0.15) << "too dark to reflect";
    EXPECT_LT(mean, 0.5) << "too bright for contrast";
    EXPECT_LT(luminance[luminance.size() / 50], 0.1) << "no deep darks: the hull reads as flat";
    EXPECT_GT(luminance[luminance.size() * 995 / 1000], 0.85) << "no highlights";
    EXPECT_LT(chroma / luminance.size(), 0.1) << "the reflection is tinted";
}

// The player's ship next to the enemy's: smooth (its normals bend across its faces, so the mirror
// hull shades and reflects smoothly), detailed, and marked (its hull picture's plan view carries
// the roundels, the dark blue spine and the red bands on light plating).
TEST_F(DataSetTest, ThePlayersShipIsSmoothDetailedAndMarked) {
    const Mesh ship(path("ship.x"));
    ASSERT_TRUE(ship.ok());
    double bend = 0.0;
    size_t corners = 0, faces = 0;
    for (DWORD f = 0; f < ship.decoded().faceCount(); ++f) {
        const Vector3 a = ship.position(ship.corner(f, 0));
        const Vector3 geometric = cross(ship.position(ship.corner(f, 1)) - a, ship.position(ship.corner(f, 2)) - a);
        if (geometric.length() < 1e-9f) continue;
        ++faces;
        for (int k = 0; k < 3; ++k, ++corners)
            bend += std::acos(std::clamp(static_cast<double>(dot(geometric.normalized(), ship.normal(ship.corner(f, k)))), -1.0, 1.0));
    }
    ASSERT_GT(corners, 0u);
    EXPECT_GT(bend / corners * 180.0 / 3.14159265, 3.0) << "the hull is faceted: its normals are its faces'";
    EXPECT_GE(faces, 1000u) << "the hull is plain";
    test::DecodedImage hull = test::decodeImageFile(path("shiphull.jpg").string());
    ASSERT_TRUE(hull.ok());
    size_t navy = 0, red = 0, light = 0, count = 0;
    for (int y = 0; y < hull.height; ++y)
        for (int x = 0; x < hull.width / 2; ++x, ++count) {
            const uint8_t* p = pixelOf(hull, x, y);
            navy += p[2] > 80 && p[2] > p[0] + 50 ? 1 : 0;
            red += p[0] > 140 && p[0] > p[1] + 80 ? 1 : 0;
            light += p[0] > 160 && p[1] > 160 && p[2] > 160 ? 1 : 0;
        }
    EXPECT_GT(navy, count / 100) << "no blue markings";
    EXPECT_GT(red, count / 200) << "no red markings";
    EXPECT_GT(light, count / 3) << "the plating is not light";
}

struct Wave {
    int channels = 0, rate = 0, bits = 0, format = 0;
    std::vector<int16_t> samples;
};

// Reads a RIFF WAVE file chunk by chunk; fails the test on anything malformed.
Wave parseWave(const std::vector<uint8_t>& bytes, const std::string& name) {
    Wave wave;
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_GE(bytes.size(), 44u) << name;
    if (bytes.size() < 44) {
        return wave;
    }
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0) << name;
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVE", 4), 0) << name;
    EXPECT_EQ(u32(4) + 8, bytes.size()) << name;
    size_t at = 12;
    bool haveFormat = false, haveData = false;
    while (at + 8 <= bytes.size()) {
        uint32_t size = u32(at + 4);
        EXPECT_LE(at + 8 + size, bytes.size()) << name;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
            wave.format = static_cast<int>(u16(at + 8));
            wave.channels = static_cast<int>(u16(at + 10));
            wave.rate = static_cast<int>(u32(at + 12));
            EXPECT_EQ(u32(at + 16), static_cast<uint32_t>(wave.rate * wave.channels * 2)) << name;
            EXPECT_EQ(u16(at + 20), static_cast<uint32_t>(wave.channels * 2)) << name;
            wave.bits = static_cast<int>(u16(at + 22));
            haveFormat = true;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && at + 8 + size <= bytes.size()) {
            wave.samples.reserve(size / 2);
            for (uint32_t i = 0; i + 1 < size; i += 2) {
                wave.samples.push_back(static_cast<int16_t>(u16(at + 8 + i)));
            }
            haveData = true;
        }
        at += 8 + size + (size & 1);
    }
    EXPECT_TRUE(haveFormat && haveData) << name;
    return wave;
}

TEST_F(DataSetTest, SoundsAre16BitPcmWithHeadroom) {
    for (std::string_view file : SoundFiles) {
        std::string name(file);
        Wave wave = parseWave(readAll(path(name)), name);
        EXPECT_EQ(wave.format, 1) << name;
        EXPECT_EQ(wave.bits, 16) << name;
        EXPECT_EQ(wave.rate, 22050) << name;
        EXPECT_TRUE(wave.channels == 1 || wave.channels == 2) << name;
        ASSERT_FALSE(wave.samples.empty()) << name;
        int peak = 0;
        double sum = 0;
        for (int16_t s : wave.samples) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
            sum += static_cast<double>(s) * s;
        }
        double rms = std::sqrt(sum / wave.samples.size()) / 32767.0;
        EXPECT_LT(peak, 32767 * 0.9) << name << " peaks too close to full scale";
        EXPECT_GT(peak, 32767 * 0.3) << name << " is too quiet next to the others";
        EXPECT_GT(rms, 0.02) << name;
    }
}

// The menu music plays once through: it lasts minutes, and no stretch of it comes back as a
// copy (a tune padded out by repeating itself would sound like a loop). Stretches of three
// seconds spread over the piece are compared at every offset up to half a second apart.
TEST_F(DataSetTest, MenuMusicLastsMinutesAndKeepsChanging) {
    Wave music = parseWave(readAll(path("menuloop.wav")), "menuloop.wav");
    ASSERT_GT(music.channels, 0);
    ASSERT_GT(music.rate, 0);
    const size_t frames = music.samples.size() / static_cast<size_t>(music.channels);
    EXPECT_GE(frames, 180u * static_cast<size_t>(music.rate)) << "the menu music lasts at least three minutes";
    // Mono at a twentieth of the rate (the bass, chords and tunes) is plenty to tell passages apart.
    std::vector<float> coarse;
    const size_t step = 20 * static_cast<size_t>(music.channels);
    for (size_t i = 0; i + step <= music.samples.size(); i += step) {
        float sum = 0.0f;
        for (size_t k = 0; k < step; ++k) sum += music.samples[i + k];
        coarse.push_back(sum / static_cast<float>(step));
    }
    const size_t rate = static_cast<size_t>(music.rate) / 20, span = 3 * rate, reach = rate / 2;
    auto similarity = [&](size_t a, size_t b) {
        double best = 0.0;
        for (size_t lag = 0; lag <= 2 * reach; lag += 3) {
            const size_t at = b + lag - reach;
            if (at + span > coarse.size()) break;
            double xy = 0, xx = 0, yy = 0;
            for (size_t i = 0; i < span; ++i) {
                xy += static_cast<double>(coarse[a + i]) * coarse[at + i];
                xx += static_cast<double>(coarse[a + i]) * coarse[a + i];
                yy += static_cast<double>(coarse[at + i]) * coarse[at + i];
            }
            best = std::max(best, xy / std::sqrt(xx * yy + 1e-9));
        }
        return best;
    };
    std::vector<size_t> starts;
    for (size_t k = 1; k < 8; ++k) starts.push_back(coarse.size() * k / 8);
    for (size_t i = 0; i < starts.size(); ++i)
        for (size_t j = i + 1; j < starts.size(); ++j)
            EXPECT_LT(similarity(starts[i], starts[j]), 0.8) << "the stretches at " << i << "/8 and " << j
                                                             << "/8 of the piece are copies";
}

// A loop's last sample leads into its first as smoothly as its neighbours follow each other:
// continuing the slope at the end predicts the first sample about as well as it does anywhere.
TEST_F(DataSetTest, LoopsJoinWithoutAClick) {
    for (std::string_view file : LoopingSoundFiles) {
        std::string name(file);
        Wave wave = parseWave(readAll(path(name)), name);
        ASSERT_EQ(wave.channels, 1) << name;
        const std::vector<int16_t>& s = wave.samples;
        ASSERT_GT(s.size(), 100u) << name;
        const size_t n = s.size();
        auto at = [&](size_t i) { return static_cast<int>(s[i % n]); };
        // Largest prediction error anywhere inside the take.
        int inside = 0;
        for (size_t i = 2; i < n; ++i) {
            inside = std::max(inside, std::abs(at(i) - (2 * at(i - 1) - at(i - 2))));
        }
        int acrossSeam = std::max(std::abs(at(n) - (2 * at(n - 1) - at(n - 2))),
                                  std::abs(at(n + 1) - (2 * at(n) - at(n - 1))));
        EXPECT_LE(acrossSeam, inside + 64) << name << " clicks where it loops";
        EXPECT_LE(std::abs(at(0) - at(n - 1)), std::max(1024, 2 * inside)) << name;
    }
}

// Loudness in decibels (full scale) of consecutive 50 ms windows of a loop, from its start.
std::vector<double> windowLevels(const std::vector<int16_t>& s, size_t window) {
    std::vector<double> levels;
    for (size_t start = 0; start + window <= s.size(); start += window) {
        double sum = 0.0;
        for (size_t i = start; i < start + window; ++i) sum += static_cast<double>(s[i]) * s[i];
        levels.push_back(10.0 * std::log10(std::max(sum / window, 1.0) / (32768.0 * 32768.0)));
    }
    return levels;
}

// Where a loop starts again its loudness steps no more than it does between any two
// neighbouring windows inside it; the engine, which plays all through a wave, also keeps an
// even level (a slow swell or a beat would be heard as a drift, and as a jump at every repeat).
TEST_F(DataSetTest, LoopsKeepTheirLoudnessAcrossTheSeam) {
    for (std::string_view file : LoopingSoundFiles) {
        std::string name(file);
        Wave wave = parseWave(readAll(path(name)), name);
        const size_t window = static_cast<size_t>(wave.rate) / 20;
        std::vector<double> levels = windowLevels(wave.samples, window);
        ASSERT_GE(levels.size(), 4u) << name;
        double largestStep = 0.0;
        for (size_t i = 1; i < levels.size(); ++i) largestStep = std::max(largestStep, std::fabs(levels[i] - levels[i - 1]));
        // The window that ends the loop against the one that starts it.
        std::vector<int16_t> last(wave.samples.end() - static_cast<std::ptrdiff_t>(window), wave.samples.end());
        const double seamStep = std::fabs(windowLevels(last, window)[0] - levels.front());
        EXPECT_LE(seamStep, largestStep + 0.25) << name << " jumps in loudness where it loops";
        if (name == "engine.wav") {
            auto [quietest, loudest] = std::minmax_element(levels.begin(), levels.end());
            EXPECT_LT(*loudest - *quietest, 1.0) << name << " drifts in loudness";
            EXPECT_LT(seamStep, 0.5) << name;
        }
    }
}

TEST_F(DataSetTest, GenerationIsDeterministic) {
    AssetStore again;
    std::string error;
    ASSERT_TRUE(DataSet::generate(again, ZARNITH_FONT_DIR, error)) << error;
    ASSERT_EQ(again.files().size(), store_->files().size());
    for (const auto& [name, bytes] : store_->files()) {
        const std::vector<uint8_t>* other = again.find(name);
        ASSERT_NE(other, nullptr) << name;
        EXPECT_TRUE(*other == bytes) << name << " differs between two runs";
        EXPECT_TRUE(readAll(path(name)) == bytes) << name << " on disk differs from what was generated";
    }
}

}  // namespace
}  // namespace zarnith::assetgen
