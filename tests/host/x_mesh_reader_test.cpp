// The .x reader on small files written here: the three forms of the file, materials and
// their subsets, frames, vertex formats, shared vertices, and files built to hurt.
#include "host/files/x_mesh_reader.h"

#include "host/binary_x_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace zarnith {
namespace {

HRESULT readText(const std::string& text, DecodedMesh& mesh) {
    return XMeshReader::read(reinterpret_cast<const BYTE*>(text.data()), text.size(), mesh);
}

HRESULT readBytes(const std::vector<BYTE>& bytes, DecodedMesh& mesh) {
    return XMeshReader::read(bytes.data(), bytes.size(), mesh);
}

std::vector<BYTE> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<BYTE> corpusFile(const std::string& name) {
    std::ifstream in(std::string(ZARNITH_SOURCE_DIR "/tests/fuzz/corpus/x_mesh/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A refused file leaves the mesh empty.
void expectRefused(const std::vector<BYTE>& file) {
    DecodedMesh mesh;
    mesh.vertexCount = 99;
    EXPECT_EQ(readBytes(file, mesh), D3DXERR_INVALIDDATA);
    EXPECT_EQ(mesh.vertexCount, 0u);
    EXPECT_TRUE(mesh.indices.empty());
    EXPECT_TRUE(mesh.materials.empty());
}

// Three faces (a triangle, a triangle, a quad) over three materials; the middle material is
// used by no face.
const char* const MultiMaterial = R"(xof 0303txt 0032
Mesh quads {
 6;
 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;, 2.0;0.0;0.0;, 2.0;1.0;0.0;;
 3;
 3;0,1,2;, 3;0,2,3;, 4;1,4,5,2;;
 MeshMaterialList {
  3;
  3;
  2,0,2;;
  Material red { 1.0;0.0;0.0;0.5;; 12.5; 0.25;0.25;0.25;; 0.1;0.2;0.3;; TextureFilename { "hull_a.jpg"; } }
  Material unused { 0.0;1.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
  Material { 0.0;0.0;1.0;1.0;; 4.0; 1.0;1.0;1.0;; 0.0;0.0;0.0;; TextureFilename { "Tex\\Blue Hull.PNG"; } }
 }
}
)";

// The corners of every face, as positions.
std::vector<std::vector<float>> facePositions(const DecodedMesh& mesh, DWORD subset) {
    const UINT floats = fvfVertexSize(mesh.fvf) / 4;
    std::vector<std::vector<float>> faces;
    for (DWORD f = 0; f < mesh.faceCount(); ++f) {
        if (mesh.faceSubsets[f] != subset) continue;
        std::vector<float> corners;
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = mesh.indices[f * 3 + k];
            for (int c = 0; c < 3; ++c) corners.push_back(mesh.vertices[v * floats + c]);
        }
        faces.push_back(corners);
    }
    return faces;
}

TEST(XMeshReaderTest, SubsetsAreTheMaterialIndicesOfTheFile) {
    DecodedMesh mesh;
    ASSERT_EQ(readText(MultiMaterial, mesh), S_OK);
    ASSERT_EQ(mesh.materials.size(), 3u);
    EXPECT_EQ(mesh.fvf, D3DFVF_XYZ);
    // Face 1 (material 0) and faces 0 and 2 (material 2; the quad as a fan of two).
    using Faces = std::vector<std::vector<float>>;
    EXPECT_EQ(facePositions(mesh, 0), (Faces{{0, 0, 0, 1, 1, 0, 0, 1, 0}}));
    EXPECT_EQ(facePositions(mesh, 1), Faces{});
    EXPECT_EQ(facePositions(mesh, 2),
              (Faces{{0, 0, 0, 1, 0, 0, 1, 1, 0}, {1, 0, 0, 2, 0, 0, 2, 1, 0}, {1, 0, 0, 2, 1, 0, 1, 1, 0}}));

    const D3DMATERIAL8& red = mesh.materials[0].material;
    EXPECT_FLOAT_EQ(red.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(red.Diffuse.g, 0.0f);
    EXPECT_FLOAT_EQ(red.Diffuse.a, 0.5f);
    EXPECT_FLOAT_EQ(red.Power, 12.5f);
    EXPECT_FLOAT_EQ(red.Specular.r, 0.25f);
    EXPECT_FLOAT_EQ(red.Emissive.r, 0.1f);
    EXPECT_FLOAT_EQ(red.Emissive.g, 0.2f);
    EXPECT_FLOAT_EQ(red.Emissive.b, 0.3f);
    for (const DecodedMaterial& m : mesh.materials) {
        EXPECT_EQ(m.material.Ambient.r, 0.0f);
        EXPECT_EQ(m.material.Ambient.g, 0.0f);
        EXPECT_EQ(m.material.Ambient.b, 0.0f);
        EXPECT_EQ(m.material.Ambient.a, 0.0f);
    }
    EXPECT_TRUE(mesh.materials[0].hasTexture);
    EXPECT_EQ(mesh.materials[0].textureFileName, "hull_a.jpg");
    EXPECT_FALSE(mesh.materials[1].hasTexture);
    EXPECT_FLOAT_EQ(mesh.materials[1].material.Diffuse.g, 1.0f);
    EXPECT_TRUE(mesh.materials[2].hasTexture);
    EXPECT_EQ(mesh.materials[2].textureFileName, "Tex\\Blue Hull.PNG");
    EXPECT_FLOAT_EQ(mesh.materials[2].material.Power, 4.0f);
}

TEST(XMeshReaderTest, AFileWithoutMaterialsHasNone) {
    DecodedMesh mesh;
    ASSERT_EQ(readText("xof 0303txt 0032\nMesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }\n", mesh),
              S_OK);
    EXPECT_TRUE(mesh.materials.empty());
    EXPECT_EQ(mesh.faceCount(), 1u);
    EXPECT_EQ(mesh.faceSubsets[0], 0u);
}

// Nested frames: the inner one turns x into y and moves by (0, 5, 0), the outer one moves by
// (10, 0, 0); positions and normals come out in the outermost space.
const char* const NestedFrames = R"(xof 0303txt 0032
Frame outer {
 FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 10.0,0.0,0.0,1.0;; }
 Frame inner {
  FrameTransformMatrix { 0.0,1.0,0.0,0.0, -1.0,0.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,5.0,0.0,1.0;; }
  Mesh tri {
   3; 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;0.0;1.0;;
   1; 3;0,1,2;;
   MeshNormals { 1; 1.0;0.0;0.0;; 1; 3;0,0,0;; }
   MeshTextureCoords { 3; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;; }
  }
 }
}
)";

TEST(XMeshReaderTest, FrameTransformsAreAppliedToPositionsAndNormals) {
    DecodedMesh mesh;
    ASSERT_EQ(readText(NestedFrames, mesh), S_OK);
    ASSERT_EQ(mesh.fvf, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    ASSERT_EQ(mesh.faceCount(), 1u);
    const float expected[3][8] = {
        {10, 6, 0, 0, 1, 0, 0, 0},
        {9, 5, 0, 0, 1, 0, 1, 0},
        {10, 5, 1, 0, 1, 0, 0, 1},
    };
    for (int k = 0; k < 3; ++k) {
        const uint32_t v = mesh.indices[k];
        for (int c = 0; c < 8; ++c) EXPECT_NEAR(mesh.vertices[v * 8 + c], expected[k][c], 1e-6f) << k << "," << c;
    }
}

struct VertexFormatCase {
    std::string file;
    DWORD fvf;
};

std::vector<VertexFormatCase> vertexFormatCases() {
    const std::string head = "xof 0303txt 0032\nMesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;\n";
    const std::string normals = " MeshNormals { 1; 0.0;0.0;-1.0;; 1; 3;0,0,0;; }\n";
    const std::string uvs = " MeshTextureCoords { 3; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;; }\n";
    return {
        {head + "}\n", D3DFVF_XYZ},
        {head + normals + "}\n", D3DFVF_XYZ | D3DFVF_NORMAL},
        {head + uvs + "}\n", D3DFVF_XYZ | D3DFVF_TEX1},
        {head + normals + uvs + "}\n", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1},
    };
}

TEST(XMeshReaderTest, VertexFormatFollowsWhatTheFileHas) {
    for (const VertexFormatCase& test : vertexFormatCases()) {
        SCOPED_TRACE(test.fvf);
        DecodedMesh mesh;
        ASSERT_EQ(readText(test.file, mesh), S_OK);
        EXPECT_EQ(mesh.fvf, test.fvf);
        EXPECT_EQ(mesh.vertices.size(), mesh.vertexCount * fvfVertexSize(test.fvf) / 4);
        if (test.fvf & D3DFVF_NORMAL) {
            EXPECT_FLOAT_EQ(mesh.vertices[5], -1.0f);
        }
    }
}

// The binary form of the multi-material file's essentials: two faces, two materials.
using BinaryWriter = test::BinaryXFile;

std::vector<BYTE> binaryMesh() {
    BinaryWriter w;
    w.name("Mesh").name("pair").open();
    w.ints({4}).floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    w.ints({2, 3, 0, 1, 2, 3, 0, 2, 3});
    w.name("MeshMaterialList").open().ints({2, 2, 1, 0});
    w.name("Material").name("first").open().floats({1, 0, 0, 1, 8, 0, 0, 0, 0, 0, 0});
    w.name("TextureFilename").open().string("first.png").close();
    w.close();
    w.name("Material").name("second").open().floats({0, 1, 0, 1, 2, 0, 0, 0, 0, 0, 0}).close();
    w.close().close();
    return w.bytes;
}

TEST(XMeshReaderTest, ReadsTheBinaryForm) {
    DecodedMesh mesh;
    ASSERT_EQ(readBytes(binaryMesh(), mesh), S_OK);
    ASSERT_EQ(mesh.faceCount(), 2u);
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(facePositions(mesh, 1), (std::vector<std::vector<float>>{{0, 0, 0, 1, 0, 0, 1, 1, 0}}));
    EXPECT_EQ(facePositions(mesh, 0), (std::vector<std::vector<float>>{{0, 0, 0, 1, 1, 0, 0, 1, 0}}));
    EXPECT_EQ(mesh.materials[0].textureFileName, "first.png");
    EXPECT_FLOAT_EQ(mesh.materials[0].material.Power, 8.0f);
    EXPECT_FALSE(mesh.materials[1].hasTexture);
}

// The compressed forms: the plain file's body in MSZIP blocks of at most blockSize bytes,
// each able to refer back into the previous one.
std::vector<BYTE> compress(const std::vector<BYTE>& plain, const char* format, size_t blockSize) {
    std::vector<BYTE> out(plain.begin(), plain.begin() + 16);
    std::memcpy(out.data() + 8, format, 4);
    const uint32_t total = static_cast<uint32_t>(plain.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(total >> (8 * i)));
    for (size_t at = 16; at < plain.size(); at += blockSize) {
        const size_t length = std::min(blockSize, plain.size() - at);
        z_stream stream{};
        EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        const size_t history = std::min<size_t>(at - 16, 32768);
        if (history > 0) deflateSetDictionary(&stream, plain.data() + at - history, static_cast<uInt>(history));
        std::vector<BYTE> packed(deflateBound(&stream, static_cast<uLong>(length)) + 16);
        stream.next_in = const_cast<Bytef*>(plain.data() + at);
        stream.avail_in = static_cast<uInt>(length);
        stream.next_out = packed.data();
        stream.avail_out = static_cast<uInt>(packed.size());
        EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
        const size_t size = packed.size() - stream.avail_out;
        deflateEnd(&stream);
        out.push_back(static_cast<BYTE>(length));
        out.push_back(static_cast<BYTE>(length >> 8));
        out.push_back(static_cast<BYTE>(size + 2));
        out.push_back(static_cast<BYTE>((size + 2) >> 8));
        out.push_back('C');
        out.push_back('K');
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
    }
    return out;
}

TEST(XMeshReaderTest, CompressedFormsReadAsTheirPlainForms) {
    DecodedMesh plainText;
    DecodedMesh plainBinary;
    ASSERT_EQ(readText(MultiMaterial, plainText), S_OK);
    ASSERT_EQ(readBytes(binaryMesh(), plainBinary), S_OK);
    const struct {
        std::vector<BYTE> file;
        const DecodedMesh* expected;
    } cases[] = {
        {compress(bytesOf(MultiMaterial), "tzip", 32768), &plainText},
        {compress(bytesOf(MultiMaterial), "tzip", 100), &plainText},  // many blocks
        {compress(binaryMesh(), "bzip", 64), &plainBinary},
    };
    for (const auto& test : cases) {
        DecodedMesh mesh;
        ASSERT_EQ(readBytes(test.file, mesh), S_OK);
        EXPECT_EQ(mesh.vertices, test.expected->vertices);
        EXPECT_EQ(mesh.indices, test.expected->indices);
        EXPECT_EQ(mesh.faceSubsets, test.expected->faceSubsets);
        ASSERT_EQ(mesh.materials.size(), test.expected->materials.size());
        for (size_t i = 0; i < mesh.materials.size(); ++i)
            EXPECT_EQ(mesh.materials[i].textureFileName, test.expected->materials[i].textureFileName);
    }
}

TEST(XMeshReaderTest, RefusesDamagedAndHostileFiles) {
    const std::string header = "xof 0303txt 0032\n";
    std::string deep = header;
    for (int i = 0; i < 1000; ++i) deep += "Frame f" + std::to_string(i) + " {\n";
    std::vector<BYTE> compressed = compress(bytesOf(MultiMaterial), "tzip", 100);
    std::vector<BYTE> lyingTotal = compressed;
    lyingTotal[16] = 0xFF, lyingTotal[17] = 0xFF, lyingTotal[18] = 0xFF, lyingTotal[19] = 0x7F;
    std::vector<BYTE> badBlock = compressed;
    badBlock[24] ^= 0xFF;  // inside the first block's deflate data
    std::vector<BYTE> shortTotal = compressed;
    shortTotal[16] = 20, shortTotal[17] = 0, shortTotal[18] = 0, shortTotal[19] = 0;
    const std::vector<BYTE> binary = binaryMesh();
    std::vector<BYTE> binaryHugeList = binary;
    binaryHugeList[16 + 2 + 4 + 4 + 2 + 4 + 4 + 2 + 2] = 0xFF;  // the first list's count
    BinaryWriter bigCount;
    bigCount.name("Mesh").open().ints({0xFFFFFFF0u}).floats({0, 0, 0}).close();
    const struct {
        const char* name;
        std::vector<BYTE> file;
    } cases[] = {
        {"empty", {}},
        {"header only", bytesOf(header)},
        {"wrong magic", bytesOf("xog 0303txt 0032\nMesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }")},
        {"unknown float size", bytesOf("xof 0303txt 0016\nMesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }")},
        {"truncated", bytesOf(std::string(MultiMaterial).substr(0, 120))},
        {"huge vertex count", bytesOf(header + "Mesh { 4000000000; 0.0;0.0;0.0;; 1; 3;0,0,0;; }")},
        {"huge face count", bytesOf(header + "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 2000000000; 3;0,1,2;; }")},
        {"huge corner count", bytesOf(header + "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 900000;0,1,2;; }")},
        {"index out of range", bytesOf(header + "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,7;; }")},
        {"no faces", bytesOf(header + "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 0;; }")},
        {"deep frames", bytesOf(deep)},
        {"empty material list", bytesOf(header + "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;\n"
                                                  " MeshMaterialList { 1; 1; 0;; } }")},
        {"material list of an unknown object", bytesOf(header + "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; "
                                                  "1; 3;0,1,2;;\n MeshMaterialList { 1; 1; 0;; Foo } }")},
        {"compressed, lying total", lyingTotal},
        {"compressed, damaged block", badBlock},
        {"compressed, short total", shortTotal},
        {"compressed, truncated", std::vector<BYTE>(compressed.begin(), compressed.end() - 10)},
        {"binary, list past the end", binaryHugeList},
        {"binary, huge count", bigCount.bytes},
        {"binary, truncated", std::vector<BYTE>(binary.begin(), binary.begin() + 40)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        expectRefused(test.file);
    }
}

// The binary form lets the counts and arrays of a mesh be split into lists at any point and a
// count be a single integer; written so, with normals, texture coordinates and vertex colours,
// the file reads as its one-list form does.
std::vector<BYTE> splitListsMesh() {
    BinaryWriter w;
    w.name("Mesh").open();
    w.token(3).word(3).floats({0, 0, 0, 1, 0}).floats({0, 0, 1, 0});
    w.ints({1, 3}).ints({0, 1}).token(3).word(2);
    w.name("MeshNormals").open().ints({1}).floats({0, 0, -1}).ints({1, 3, 0, 0, 0}).close();
    w.name("MeshTextureCoords").open().ints({3}).floats({0, 0, 1, 0}).floats({0, 1}).close();
    w.name("MeshVertexColors").open().ints({3, 0}).floats({1, 1, 1, 1}).ints({1}).floats({1, 1, 1, 1});
    w.token(3).word(2).floats({1, 1, 1, 1}).close();
    w.close();
    return w.bytes;
}

TEST(XMeshReaderTest, BinaryListsMaySplitAtAnyValue) {
    DecodedMesh mesh;
    ASSERT_EQ(readBytes(splitListsMesh(), mesh), S_OK);
    ASSERT_EQ(mesh.fvf, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    ASSERT_EQ(mesh.faceCount(), 1u);
    EXPECT_EQ(facePositions(mesh, 0), (std::vector<std::vector<float>>{{0, 0, 0, 1, 0, 0, 0, 1, 0}}));
}

// Files the fuzzer found when a guard stood in front of another parser, kept in its corpus:
// - a binary mesh whose float list swallows a name so that a string stands where the face
//   count belongs;
// - compressed text whose quoted strings hide braces (a material list left without materials);
// - text with "-10" for a face count: once as a mesh after an odd name, once inside what a
//   stray "template" would make a template, once after a template with a brace inside;
// - material lists holding another object among their materials, once as a name glued to
//   another character;
// - faces of one corner, which leave nothing to draw.
TEST(XMeshReaderTest, RefusesFilesFoundByFuzzing) {
    for (const char* name : {"oom_binary_mesh_count.x", "crash_text_quoted_braces.x", "oom_text_negative_count.x",
                             "oom_text_mesh_after_odd_name.x", "oom_text_stray_template.x",
                             "crash_binary_list_with_other_object.x", "crash_compressed_list.x",
                             "crash_compressed_glued_material_name.x", "abort_text_one_corner_faces.x",
                             "oom_text_brace_in_template.x"}) {
        SCOPED_TRACE(name);
        const std::vector<BYTE> file = corpusFile(name);
        ASSERT_FALSE(file.empty());
        expectRefused(file);
    }
}

// Well-formed files with what the game's own files lack: skinning data and vertex
// declarations, template declarations (whose bodies name the objects they describe), and
// names with dots and leading digits, as exporters write them.
struct WellFormedCase {
    const char* name;
    std::vector<BYTE> file;
    size_t materials;
};

std::vector<WellFormedCase> unusualWellFormedFiles() {
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::string triangle = "3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;\n";
    BinaryWriter skin;
    skin.name("Mesh").open().ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).ints({1, 3, 0, 1, 2});
    skin.name("SkinWeights").open().string("bone").ints({2, 0, 2}).floats({0.5f, 1.0f}).floats(identity).close();
    skin.name("DeclData").open().ints({1, 2, 0, 3, 0}).ints({3, 7, 8, 9}).close();
    skin.close();
    BinaryWriter templates;
    templates.token(31).name("Mesh").open().name("DWORD").name("nVertices").token(20).close();
    templates.token(31).name("MeshMaterialList").open().name("DWORD").name("nMaterials").token(20).close();
    templates.name("Mesh").open().ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).ints({1, 3, 0, 1, 2}).close();
    return {
        {"binary skin weights and declaration", skin.bytes, 0},
        {"text skin weights and declaration",
         bytesOf("xof 0303txt 0032\nMesh { " + triangle +
                 " SkinWeights { \"bone\"; 2; 0, 2; 0.5, 1.0;"
                 " 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }\n"
                 " DeclData { 1; 2;0;3;0;; 3; 7,8,9; }\n}\n"),
         0},
        {"binary templates", templates.bytes, 0},
        {"text templates",
         bytesOf("xof 0303txt 0032\ntemplate Mesh {\n <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n DWORD nVertices;\n"
                 " array Vector vertices[nVertices];\n DWORD nFaces;\n array MeshFace faces[nFaces];\n [...]\n}\n"
                 "template MeshMaterialList {\n <F6F23F42-7686-11cf-8F52-0040333594A3>\n DWORD nMaterials;\n"
                 " DWORD nFaceIndexes;\n array DWORD faceIndexes[nFaceIndexes];\n"
                 " [Material <3D82AB4D-62DA-11cf-AB39-0020AF71E433>]\n}\n"
                 "Mesh { " + triangle + "}\n"),
         0},
        {"dotted names and leading digits",
         bytesOf("xof 0303txt 0032\nFrame Cube.001 {\n Mesh 01_Body {\n  " + triangle +
                 "  MeshMaterialList { 1; 1; 0;; Material Mat.002 { 1.0;0.0;0.0;1.0;; 1.0;"
                 " 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n }\n}\n"),
         1},
    };
}

TEST(XMeshReaderTest, WellFormedFilesWithUnusedObjectsTemplatesAndOddNamesRead) {
    for (const WellFormedCase& test : unusualWellFormedFiles()) {
        SCOPED_TRACE(test.name);
        DecodedMesh decoded;
        ASSERT_EQ(readBytes(test.file, decoded), S_OK);
        EXPECT_EQ(decoded.vertexCount, 3u);
        EXPECT_EQ(decoded.faceCount(), 1u);
        EXPECT_EQ(decoded.materials.size(), test.materials);
    }
}

// A file as exporters write it: the standard templates first, a header, a material shared by
// reference, a frame with its transform and a mesh with normals, coordinates and materials.
TEST(XMeshReaderTest, ReadsAFileWithTheStandardTemplates) {
    const std::vector<BYTE> file = corpusFile("exporter_templates.x");
    ASSERT_FALSE(file.empty());
    DecodedMesh decoded;
    ASSERT_EQ(readBytes(file, decoded), S_OK);
    EXPECT_EQ(decoded.faceCount(), 2u);
    ASSERT_EQ(decoded.materials.size(), 1u);
    EXPECT_EQ(decoded.materials[0].textureFileName, "hull.png");
    EXPECT_EQ(decoded.fvf, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
}

// Every count and index is read where the layout puts it and must be one: a whole number
// without sign or point, within what it counts or indexes, followed by just as many values;
// after the data only objects may follow.
TEST(XMeshReaderTest, RefusesObjectsOffTheirLayout) {
    const std::vector<float> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // A mesh of four vertices whose body after the vertices is given.
    auto mesh = [&](const std::function<void(BinaryWriter&)>& body) {
        BinaryWriter w;
        w.name("Mesh").name("pair").open().ints({4}).floats(square);
        body(w);
        w.close();
        return w.bytes;
    };
    const std::string text = "xof 0303txt 0032\nMesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n ";
    auto faces = [](BinaryWriter& w) { w.ints({2, 3, 0, 1, 2, 3, 0, 2, 3}); };

    const struct {
        const char* name;
        std::vector<BYTE> file;
    } cases[] = {
        {"text, negative face count", bytesOf(text + "-1; 3;0,1,2;; }")},
        {"text, fraction for the face count", bytesOf(text + "1.5; 3;0,1,2;; }")},
        {"text, signed corner count", bytesOf(text + "1; +3;0,1,2;; }")},
        {"text, name inside the data", bytesOf(text + "1; 3;0,1,x;; }")},
        {"text, float that reads as two", bytesOf(text + "1; 3;0,1,2;; MeshNormals { 1; 0.0;0.0.1;; 1; 3;0,0,0;; } }")},
        {"text, numbers after the data", bytesOf(text + "1; 3;0,1,2;; 7; }")},
        {"string for the face count", mesh([](BinaryWriter& w) { w.string("x"); })},
        {"floats for the face count", mesh([](BinaryWriter& w) { w.floats({2, 3, 0, 1, 2}); })},
        {"brace before the faces", mesh([](BinaryWriter& w) { w.name("MeshNormals").open().close(); })},
        {"too few face indices", mesh([](BinaryWriter& w) { w.ints({2, 3, 0, 1, 2, 3, 0, 2}); })},
        {"list running past the data", mesh([](BinaryWriter& w) { w.ints({2, 3, 0, 1, 2, 3, 0, 2, 3, 7}); })},
        {"numbers after the data", mesh([&](BinaryWriter& w) { faces(w); w.ints({1}); })},
        {"mesh without a brace", [] {
             BinaryWriter w;
             w.name("Mesh").name("a").name("b").open().close();
             return w.bytes;
         }()},
        {"too many vertices", [&] {
             BinaryWriter w;
             w.name("Mesh").open().ints({5}).floats(square).ints({1, 3, 0, 1, 2}).close();
             return w.bytes;
         }()},
        {"short normals", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshNormals").open().ints({2}).floats({0, 0, 1}).ints({1, 3, 0, 0, 0}).close();
         })},
        {"normals for fewer faces than the mesh has", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshNormals").open().ints({1}).floats({0, 0, 1}).ints({1, 3, 0, 0, 0}).close();
         })},
        {"a normals face of other corners than the mesh's", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshNormals").open().ints({1}).floats({0, 0, 1}).ints({2, 3, 0, 0, 0, 4, 0, 0, 0, 0}).close();
         })},
        {"normal index past the normals", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshNormals").open().ints({1}).floats({0, 0, 1}).ints({2, 3, 0, 0, 0, 3, 0, 1, 0}).close();
         })},
        {"texture coordinates count from a string", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshTextureCoords").open().string("4").floats({0, 0, 1, 0, 1, 1, 0, 1}).close();
         })},
        {"fewer texture coordinates than vertices", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshTextureCoords").open().ints({3}).floats({0, 0, 1, 0, 1, 1}).close();
         })},
        {"two sets of normals", mesh([&](BinaryWriter& w) {
             faces(w);
             for (int i = 0; i < 2; ++i)
                 w.name("MeshNormals").open().ints({1}).floats({0, 0, 1}).ints({2, 3, 0, 0, 0, 3, 0, 0, 0}).close();
         })},
        {"material list short of indices", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshMaterialList").open().ints({1, 2, 0});
             w.name("Material").open().floats({1, 0, 0, 1, 8, 0, 0, 0, 0, 0, 0}).close().close();
         })},
        {"material list with more indices than faces", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshMaterialList").open().ints({1, 3, 0, 0, 0});
             w.name("Material").open().floats({1, 0, 0, 1, 8, 0, 0, 0, 0, 0, 0}).close().close();
         })},
        {"material list without indices for its faces", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshMaterialList").open().ints({1, 0});
             w.name("Material").open().floats({1, 0, 0, 1, 8, 0, 0, 0, 0, 0, 0}).close().close();
         })},
        {"face on a vertex the mesh lacks", mesh([](BinaryWriter& w) { w.ints({2, 3, 0, 1, 2, 3, 0, 2, 4}); })},
        {"material list with another object among its materials", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshMaterialList").open().ints({2, 2, 1, 0});
             w.name("Mterial").name("first").open().floats({1, 0, 0, 1, 8, 0, 0, 0, 0, 0, 0}).close();
             w.name("Material").name("second").open().floats({0, 1, 0, 1, 2, 0, 0, 0, 0, 0, 0}).close().close();
         })},
        {"material list short of its declared materials", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshMaterialList").open().ints({2, 2, 0, 0});
             w.name("Material").open().floats({1, 0, 0, 1, 8, 0, 0, 0, 0, 0, 0}).close().close();
         })},
        {"face of a material the list lacks", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshMaterialList").open().ints({1, 2, 0, 1});
             w.name("Material").open().floats({1, 0, 0, 1, 8, 0, 0, 0, 0, 0, 0}).close().close();
         })},
        {"material short of its emissive colour", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshMaterialList").open().ints({1, 2, 0, 0});
             w.name("Material").open().floats({1, 0, 0, 1, 8, 0, 0, 0, 0, 0}).close().close();
         })},
        {"reference to a material the file lacks", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshMaterialList").open().ints({1, 2, 0, 0}).open().name("nowhere").close().close();
         })},
        {"reference of neither name nor class id", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshMaterialList").open().ints({1, 2, 0, 0}).open().close().close();
         })},
        {"frame with two transforms", [] {
             const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
             BinaryWriter w;
             w.name("Frame").open();
             for (int i = 0; i < 2; ++i) w.name("FrameTransformMatrix").open().floats(identity).close();
             w.name("Mesh").open().ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).ints({1, 3, 0, 1, 2}).close();
             w.close();
             return w.bytes;
         }()},
        {"text, a material name glued to another character",
         bytesOf(text + "1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;;"
                        " Material$red { 1.0;0.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } }")},
        {"text, a mesh inside a template", bytesOf("xof 0303txt 0032\ntemplate Box {\n <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n"
                                                   " tra { }\n Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n"
                                                   " 1; 3;0,1,2;; }\n}\n")},
        {"text, a face of two corners", bytesOf(text + "1; 2;0,1;; }")},
        {"text, a material name glued to a number",
         bytesOf(text + "1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;;"
                        " 1Material red { 1.0;0.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } }")},
        {"text, a stray template keyword",
         bytesOf("xof 0303txt 0032\ntemplate ;\nFrame inner {\n Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n"
                 " 1; 3;0,1,2;; }\n}\n")},
        {"text, a template left open", bytesOf("xof 0303txt 0032\ntemplate Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n")},
        {"text, a number where an object belongs", bytesOf("xof 0303txt 0032\n12 { }\n" + text + "1; 3;0,1,2;; }")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        expectRefused(test.file);
    }
}

// Objects the game does not draw (skin weights, vertex colours, declarations) are skipped
// whole, whatever they hold, and a separator or an empty list may stand between any values.
TEST(XMeshReaderTest, SkipsWhatItDoesNotDrawWhateverItHolds) {
    const std::vector<float> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    auto mesh = [&](const std::function<void(BinaryWriter&)>& body) {
        BinaryWriter w;
        w.name("Mesh").name("pair").open().ints({4}).floats(square);
        body(w);
        w.close();
        return w.bytes;
    };
    auto faces = [](BinaryWriter& w) { w.ints({2, 3, 0, 1, 2, 3, 0, 2, 3}); };
    const std::string text = "xof 0303txt 0032\nMesh { 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;\n "
                             "2; 3;0,1,2;, 3;0,2,3;;\n";
    const struct {
        const char* name;
        std::vector<BYTE> file;
        DWORD faces = 2;
    } cases[] = {
        {"a separator before the faces", mesh([&](BinaryWriter& w) {
             w.token(20);
             faces(w);
         })},
        {"an empty list before the faces", mesh([&](BinaryWriter& w) {
             w.ints({});
             faces(w);
         })},
        {"vertex colour without its colour", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshVertexColors").open().ints({1, 0}).ints({2}).floats({1, 1, 1, 1}).close();
         })},
        {"vertex colour of a vertex the mesh lacks", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshVertexColors").open().ints({1, 4}).floats({1, 1, 1, 1}).close();
         })},
        {"skin weights counted from a float", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("SkinWeights").open().string("bone").floats({2.5f}).ints({0}).floats({1}).close();
         })},
        {"skin weights on a vertex the mesh lacks", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("SkinWeights").open().string("bone").ints({1, 4}).floats({1});
             w.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).close();
         })},
        {"declaration short of its elements", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("DeclData").open().ints({2, 2, 0, 3, 0}).ints({0}).close();
         })},
        {"text, skin weights without the frame name",
         bytesOf(text + " SkinWeights { 1; 0; 1.0; " + std::string(16 * 5, ' ') + "} }")},
        {"text, skin weights outside a mesh",
         bytesOf(text + "}\nSkinWeights { \"bone\"; 0; ; ; 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,"
                        "0.0,1.0;; }\n")},
        {"text, a material list's unknown object besides its material",
         bytesOf(text + " MeshMaterialList { 1; 1; 0;; EffectInstance { \"glow.fx\"; } "
                        "Material { 1.0;0.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n}\n")},
        {"found by fuzzing: skin weights on a vertex the mesh lacks", corpusFile("heap_text_skin_index.x"), 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        DecodedMesh decoded;
        ASSERT_EQ(readBytes(test.file, decoded), S_OK);
        EXPECT_EQ(decoded.faceCount(), test.faces);
    }
}

// A comment runs to the end of its line, and a lone carriage return ends a line as a line
// feed does. Behind the former guard such a comment hid the rest of its line from every
// check but not from the library: a normal index far past the normals (the library crashed)
// and a vertex count of 300 million (the library filled 3.6 GB). Now what follows is read,
// and refused.
TEST(XMeshReaderTest, ACommentEndsAtACarriageReturn) {
    for (const char* name : {"crash_text_comment_cr.x", "oom_text_comment_cr.x"}) {
        SCOPED_TRACE(name);
        const std::vector<BYTE> file = corpusFile(name);
        ASSERT_FALSE(file.empty());
        expectRefused(file);
    }
    // A file with old Mac line ends and comments reads whole.
    DecodedMesh mesh;
    ASSERT_EQ(readText("xof 0303txt 0032\r// a triangle\rMesh { // counts\r3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;"
                       "\r# one face\r1; 3;0,1,2;;\r}\r",
                       mesh),
              S_OK);
    EXPECT_EQ(mesh.faceCount(), 1u);
}

// A count larger than the rest of the file could hold is refused before anything is allocated
// for it: read with no more than 64 MiB of address space to spare, each of these files is
// refused without an allocation failing (the former reader asked for gigabytes for some).
TEST(XMeshReaderTest, CountsBeyondTheFileAreRefusedBeforeAllocating) {
    BinaryWriter vertices;
    vertices.name("Mesh").open().ints({4000000000u}).floats({0, 0, 0});
    BinaryWriter faces;
    faces.name("Mesh").open().ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).ints({3999999999u, 3, 0, 1, 2});
    BinaryWriter corners;
    corners.name("Mesh").open().ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).ints({1, 3999999999u, 0, 1, 2});
    BinaryWriter normals;
    normals.name("Mesh").open().ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).ints({1, 3, 0, 1, 2});
    normals.name("MeshNormals").open().ints({1431655765u}).floats({0, 0, 1});
    BinaryWriter materials;
    materials.name("Mesh").open().ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).ints({1, 3, 0, 1, 2});
    materials.name("MeshMaterialList").open().ints({4000000000u, 1, 0});
    const struct {
        const char* name;
        std::vector<BYTE> file;
    } cases[] = {
        {"text vertex count behind a comment", corpusFile("oom_text_comment_cr.x")},
        {"text vertex count", bytesOf("xof 0303txt 0032\nMesh { 4000000000; 0.0;0.0;0.0;; }")},
        {"binary vertex count", vertices.bytes},
        {"binary face count", faces.bytes},
        {"binary corner count", corners.bytes},
        {"binary normal count", normals.bytes},
        {"binary material count", materials.bytes},
        {"found by fuzzing: a binary face count read from a string", corpusFile("oom_binary_mesh_count.x")},
        {"found by fuzzing: a negative text face count", corpusFile("oom_text_negative_count.x")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_FALSE(test.file.empty());
        EXPECT_EXIT(
            {
                std::ifstream statm("/proc/self/statm");
                unsigned long pages = 0;
                statm >> pages;
                rlimit limit{};
                getrlimit(RLIMIT_AS, &limit);
                const rlim_t spare = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
                if (limit.rlim_max == RLIM_INFINITY || spare < limit.rlim_max) limit.rlim_cur = spare;
                setrlimit(RLIMIT_AS, &limit);
                // An allocation the limit refuses ends the child as a failure too.
                std::set_new_handler([] { std::_Exit(2); });
                DecodedMesh mesh;
                const HRESULT hr = readBytes(test.file, mesh);
                std::_Exit(hr == D3DXERR_INVALIDDATA ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// Meshes come in file order, each moved by the frames it stands in, those outside frames as
// they are; the former library reader dropped the meshes outside frames once the file had one.
TEST(XMeshReaderTest, ReadsEveryMeshInFileOrderWithItsFrames) {
    const char* text = R"(xof 0303txt 0032
Mesh first { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }
Frame moved {
 FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 5.0,0.0,0.0,1.0;; }
 Mesh second { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }
 Frame turned {
  FrameTransformMatrix { 0.0,1.0,0.0,0.0, -1.0,0.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }
  Mesh third { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }
 }
 Mesh fourth { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,2,1;; }
}
Mesh fifth { 3; 0.0;0.0;2.0;, 1.0;0.0;2.0;, 0.0;1.0;2.0;; 1; 3;0,1,2;; }
)";
    DecodedMesh mesh;
    ASSERT_EQ(readText(text, mesh), S_OK);
    EXPECT_TRUE(mesh.materials.empty());
    EXPECT_EQ(facePositions(mesh, 0), (std::vector<std::vector<float>>{
                                          {0, 0, 0, 1, 0, 0, 0, 1, 0},
                                          {5, 0, 0, 6, 0, 0, 5, 1, 0},
                                          {5, 0, 0, 5, 1, 0, 4, 0, 0},  // turned, then moved
                                          {5, 0, 0, 5, 1, 0, 6, 0, 0},  // wound as written
                                          {0, 0, 2, 1, 0, 2, 0, 1, 2},
                                      }));
}

// Each list's materials join one table in order; a material referred to by name is one entry
// however many lists refer to it; a list shorter than the faces gives its last material to the
// rest; a mesh without a list draws in subset 0.
TEST(XMeshReaderTest, MaterialListsOfSeveralMeshesShareOneTable) {
    const char* text = R"(xof 0303txt 0032
Material shared { 0.5;0.5;0.5;1.0;; 7.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "shared.png"; } }
Mesh a {
 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;; 2; 3;0,1,2;, 3;0,2,3;;
 MeshMaterialList { 2; 1; 1;; { shared } Material own { 1.0;0.0;0.0;1.0;; 2.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }
}
Mesh b {
 3; 0.0;0.0;1.0;, 1.0;0.0;1.0;, 0.0;1.0;1.0;; 1; 3;0,1,2;;
 MeshMaterialList { 1; 1; 0;; { shared } }
}
Mesh c { 3; 0.0;0.0;2.0;, 1.0;0.0;2.0;, 0.0;1.0;2.0;; 1; 3;0,1,2;; }
)";
    DecodedMesh mesh;
    ASSERT_EQ(readText(text, mesh), S_OK);
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(mesh.materials[0].textureFileName, "shared.png");
    EXPECT_FLOAT_EQ(mesh.materials[0].material.Power, 7.0f);
    EXPECT_FALSE(mesh.materials[1].hasTexture);
    EXPECT_FLOAT_EQ(mesh.materials[1].material.Diffuse.r, 1.0f);
    EXPECT_EQ(mesh.faceSubsets, (std::vector<DWORD>{1, 1, 0, 0}));
}

// Corners at one position whose normals and texture coordinates differ by less than 1e-5 (as
// numbers written to six decimals do) share the vertex they are nearest in the file to; a
// larger difference makes a vertex of its own.
TEST(XMeshReaderTest, CornersAlikeToWithinAHairShareAVertex) {
    const char* text = R"(xof 0303txt 0032
Mesh fan {
 5; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, -1.0;0.0;0.0;, 0.0;-1.0;0.0;;
 4; 3;0,1,2;, 3;0,2,3;, 3;0,3,4;, 3;0,4,1;;
 MeshNormals {
  4; 0.0;0.0;1.0;, 0.000001;0.0;1.0;, 0.0;0.00002;1.0;, 0.0;0.000021;1.0;;
  4; 3;0,0,0;, 3;1,0,0;, 3;2,0,0;, 3;3,0,0;;
 }
}
)";
    DecodedMesh mesh;
    ASSERT_EQ(readText(text, mesh), S_OK);
    ASSERT_EQ(mesh.faceCount(), 4u);
    // The centre: shared by the first two faces, its own in the third, and the third's in the
    // fourth, which lies within a hair of it but not of the first.
    EXPECT_EQ(mesh.indices[0], mesh.indices[3]);
    EXPECT_NE(mesh.indices[6], mesh.indices[0]);
    EXPECT_EQ(mesh.indices[9], mesh.indices[6]);
    EXPECT_EQ(mesh.vertexCount, 6u);
    // The shared vertex keeps the values of its first corner.
    EXPECT_EQ(mesh.vertices[mesh.indices[3] * 6 + 3], 0.0f);
}

// A corner is compared with the latest 64 vertices at its position only, so that a point
// shared by thousands of corners costs no more; an earlier vertex is still shared by a corner
// exactly equal to it, not by one within a hair of it.
TEST(XMeshReaderTest, CrowdedPointsShareOnlyExactlyEqualCornersBeyondTheLatestVertices) {
    const int crowd = 70;
    std::string faces, normals, normalFaces;
    for (int i = 0; i < crowd; ++i) {
        faces += "3;0,1,2;,";
        normals += "0.0;" + std::to_string(i) + ".0;1.0;,";
        normalFaces += "3;" + std::to_string(i) + "," + std::to_string(i) + "," + std::to_string(i) + ";,";
    }
    normals += "0.0;0.000001;1.0;;";                 // a hair from the first normal
    faces += "3;0,1,2;, 3;0,1,2;;";                     // again with the first normal, then with that one
    normalFaces += "3;0,0,0;, 3;" + std::to_string(crowd) + "," + std::to_string(crowd) + "," +
                   std::to_string(crowd) + ";;";
    const std::string text = "xof 0303txt 0032\nMesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; " +
                             std::to_string(crowd + 2) + "; " + faces + " MeshNormals { " + std::to_string(crowd + 1) +
                             "; " + normals + " " + std::to_string(crowd + 2) + "; " + normalFaces + " } }\n";
    DecodedMesh mesh;
    ASSERT_EQ(readText(text, mesh), S_OK);
    ASSERT_EQ(mesh.faceCount(), static_cast<DWORD>(crowd + 2));
    const auto face = [&](int f) {
        return std::vector<uint32_t>(mesh.indices.begin() + f * 3, mesh.indices.begin() + f * 3 + 3);
    };
    EXPECT_EQ(face(crowd), face(0));
    EXPECT_EQ(mesh.vertexCount, static_cast<UINT>(3 * crowd + 3));
}

// Polygons are fans from their first corner, whatever their shape.
TEST(XMeshReaderTest, PolygonsAreFansFromTheirFirstCorner) {
    DecodedMesh mesh;
    ASSERT_EQ(readText("xof 0303txt 0032\nMesh { 5; 0.0;0.0;0.0;, 2.0;0.0;0.0;, 0.5;0.5;0.0;, 0.0;2.0;0.0;, "
                       "-1.0;1.0;0.0;; 1; 5;0,1,2,3,4;; }\n",
                       mesh),
              S_OK);
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
}

// Texture file names as the file writes them: in text a doubled backslash stands for one;
// either spelling of the object names one; the first of a material is its texture.
TEST(XMeshReaderTest, TextureFileNames) {
    const std::string head = "xof 0303txt 0032\nMesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;\n"
                             " MeshMaterialList { 1; 1; 0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;";
    const struct {
        std::string texture;
        const char* expected;
    } cases[] = {
        {" TextureFilename { \"maps\\\\hull 1.png\"; }", "maps\\hull 1.png"},
        {" TextureFileName { \"a\\b.png\"; }", "a\\b.png"},
        {" TextureFilename { \"first.png\"; } TextureFilename { \"second.png\"; }", "first.png"},
        {" TextureFilename { \"\"; }", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.texture);
        DecodedMesh mesh;
        ASSERT_EQ(readText(head + test.texture + " } } }\n", mesh), S_OK);
        ASSERT_EQ(mesh.materials.size(), 1u);
        EXPECT_TRUE(mesh.materials[0].hasTexture);
        EXPECT_EQ(mesh.materials[0].textureFileName, test.expected);
    }
}

// The binary form with 64-bit floats reads as with 32-bit ones.
TEST(XMeshReaderTest, ReadsBinaryFilesOfDoubles) {
    std::vector<BYTE> wide = bytesOf("xof 0303bin 0064");
    const auto token = [&](uint16_t t) {
        wide.push_back(static_cast<BYTE>(t));
        wide.push_back(static_cast<BYTE>(t >> 8));
    };
    const auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) wide.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    token(1), word(4), wide.insert(wide.end(), {'M', 'e', 's', 'h'});
    token(10), token(6), word(1), word(3), token(7), word(9);
    for (double value : {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0}) {
        BYTE raw[8];
        std::memcpy(raw, &value, 8);
        wide.insert(wide.end(), raw, raw + 8);
    }
    token(6), word(5), word(1), word(3), word(0), word(1), word(2);
    token(11);
    DecodedMesh mesh;
    ASSERT_EQ(readBytes(wide, mesh), S_OK);
    EXPECT_EQ(facePositions(mesh, 0), (std::vector<std::vector<float>>{{0, 0, 0, 1, 0, 0, 0, 1, 0}}));
}

}  // namespace
}  // namespace zarnith
