// The generated data set: every file the game opens exists and is what its user expects.
#include "assetgen/data_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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
    // Texture v of a mesh with normals and texture coordinates.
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

TEST_F(DataSetTest, EveryTextureAMeshNamesExistsAndDecodes) {
    for (std::string_view file : MeshFiles) {
        const Mesh mesh(path(std::string(file)));
        ASSERT_TRUE(mesh.ok()) << file;
        for (size_t m = 0; m < mesh.decoded().materials.size(); ++m) {
            const DecodedMaterial& material = mesh.decoded().materials[m];
            ASSERT_TRUE(material.hasTexture) << file << " material " << m << " names no texture";
            EXPECT_TRUE(testing::decodeImageFile(path(material.textureFileName).string()).ok())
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

// On a 640 x 480 screen the read-outs and the later waves' dials fill the rows from 415
// down, the lives, health gauge and radar the rows down to 140. The photograph (subset 1),
// seen from the cockpit camera with its 45-degree view, must sit in the band between.
TEST_F(DataSetTest, CockpitPhotographStaysClearOfTheReadOutsAndInstruments) {
    const Mesh cockpit(path("cockpit.x"));
    ASSERT_TRUE(cockpit.ok());
    float top = 1e9f, bottom = -1e9f;
    int corners = 0;
    for (uint32_t v : cockpit.verticesOf(1)) {
        const Vector3 p = cockpit.position(v);
        float depth = p.z + 0.3f;
        ASSERT_GT(depth, 1.0f);
        float sy = (p.y - 0.4f) / (0.41421356f * depth);
        float y = (1.0f - sy) * 0.5f * 480.0f;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        ++corners;
    }
    ASSERT_GE(corners, 4) << "the photograph is missing";
    EXPECT_GT(top, 140.0f) << "the photograph reaches the gauges at the top";
    EXPECT_LT(bottom, 415.0f) << "the photograph reaches the read-outs and dials at the bottom";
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
        testing::DecodedImage image = testing::decodeImageFile(path(expected.file).string());
        ASSERT_TRUE(image.ok()) << expected.file;
        EXPECT_EQ(image.width, expected.width) << expected.file;
        EXPECT_EQ(image.height, expected.height) << expected.file;
    }
    testing::DecodedImage first = testing::decodeImageFile(path("explosion1.jpg").string());
    ASSERT_TRUE(first.ok());
    for (int i = 2; i <= 60; ++i) {
        testing::DecodedImage frame = testing::decodeImageFile(path("explosion" + std::to_string(i) + ".jpg").string());
        ASSERT_TRUE(frame.ok()) << i;
        EXPECT_EQ(frame.width, first.width);
    }
}

// Brightness of a picture: mean of r + g + b.
double brightness(const testing::DecodedImage& image) {
    double sum = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        sum += image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2];
    }
    return sum / (image.rgba.size() / 4);
}

TEST_F(DataSetTest, ExplosionBloomsThenFadesToBlack) {
    std::vector<double> levels;
    for (int i = 1; i <= 60; ++i) {
        levels.push_back(brightness(testing::decodeImageFile(path("explosion" + std::to_string(i) + ".jpg").string())));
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
        testing::DecodedImage image = testing::decodeImageFile(path(file).string());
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

// The shade quads carry their darkening in alpha, black2.png the stronger.
TEST_F(DataSetTest, ShadePanelsDarkenByAlpha) {
    auto meanAlpha = [](const testing::DecodedImage& image) {
        double sum = 0;
        for (size_t i = 3; i < image.rgba.size(); i += 4) {
            sum += image.rgba[i];
        }
        return sum / (image.rgba.size() / 4) / 255.0;
    };
    testing::DecodedImage shade = testing::decodeImageFile(path("black.png").string());
    testing::DecodedImage menuShade = testing::decodeImageFile(path("black2.png").string());
    ASSERT_TRUE(shade.ok() && menuShade.ok());
    EXPECT_GT(meanAlpha(shade), 0.3);
    EXPECT_LT(meanAlpha(shade), 0.8);
    EXPECT_GT(meanAlpha(menuShade), meanAlpha(shade) + 0.1);
}

TEST_F(DataSetTest, FontSheetAndWidthsMatch) {
    testing::DecodedImage font = testing::decodeImageFile(path("font.png").string());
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
    // The hull mirrors this map: each face must be lit (not the near-black sky), none washed out.
    const size_t faceBytes = static_cast<size_t>(width) * height * 4u;
    for (int face = 0; face < 6; ++face) {
        double sum = 0.0;
        for (size_t i = 0; i < faceBytes; i += 4) {
            const uint8_t* px = dds.data() + 128 + face * faceBytes + i;
            sum += px[0] + px[1] + px[2];
        }
        double mean = sum / (3.0 * (faceBytes / 4)) / 255.0;
        EXPECT_GT(mean, 0.2) << "cube face " << face << " is too dark to reflect";
        EXPECT_LT(mean, 0.75) << "cube face " << face << " is washed out";
    }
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
    Wave music = parseWave(readAll(path("menuloop.wav")), "menuloop.wav");
    ASSERT_GT(music.channels, 0);
    EXPECT_GE(music.samples.size() / music.channels, 60u * 22050u) << "the menu music lasts at least a minute";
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
