// The .x reader on small files written here: the three forms of the file, materials and
// their subsets, frames, vertex formats, and files built to hurt.
#include "host/files/x_mesh_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/files/x_file_scanner.h"

namespace zarnith {
namespace {

HRESULT readText(const std::string& text, DecodedMesh& mesh) {
    return XMeshReader::read(reinterpret_cast<const BYTE*>(text.data()), text.size(), mesh);
}

HRESULT readBytes(const std::vector<BYTE>& bytes, DecodedMesh& mesh) {
    return XMeshReader::read(bytes.data(), bytes.size(), mesh);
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
TEST(XMeshReaderTest, FrameTransformsAreAppliedToPositionsAndNormals) {
    const char* text = R"(xof 0303txt 0032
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
    DecodedMesh mesh;
    ASSERT_EQ(readText(text, mesh), S_OK);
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

TEST(XMeshReaderTest, VertexFormatFollowsWhatTheFileHas) {
    const std::string head = "xof 0303txt 0032\nMesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;\n";
    const std::string normals = " MeshNormals { 1; 0.0;0.0;-1.0;; 1; 3;0,0,0;; }\n";
    const std::string uvs = " MeshTextureCoords { 3; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;; }\n";
    const struct {
        std::string body;
        DWORD fvf;
    } cases[] = {
        {"", D3DFVF_XYZ},
        {normals, D3DFVF_XYZ | D3DFVF_NORMAL},
        {uvs, D3DFVF_XYZ | D3DFVF_TEX1},
        {normals + uvs, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.fvf);
        DecodedMesh mesh;
        ASSERT_EQ(readText(head + test.body + "}\n", mesh), S_OK);
        EXPECT_EQ(mesh.fvf, test.fvf);
        EXPECT_EQ(mesh.vertices.size(), mesh.vertexCount * fvfVertexSize(test.fvf) / 4);
        if (test.fvf & D3DFVF_NORMAL) {
            EXPECT_FLOAT_EQ(mesh.vertices[5], -1.0f);
        }
    }
}

// The binary form of the multi-material file's essentials: two faces, two materials.
class BinaryWriter {
public:
    BinaryWriter() { append("xof 0303bin 0032"); }
    BinaryWriter& token(uint16_t t) {
        bytes.push_back(static_cast<BYTE>(t));
        bytes.push_back(static_cast<BYTE>(t >> 8));
        return *this;
    }
    BinaryWriter& word(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
        return *this;
    }
    BinaryWriter& name(const std::string& n) {
        token(1).word(static_cast<uint32_t>(n.size()));
        append(n);
        return *this;
    }
    BinaryWriter& string(const std::string& s) {
        token(2).word(static_cast<uint32_t>(s.size()));
        append(s);
        return token(20);  // the terminator, as the mesh library reads it
    }
    BinaryWriter& ints(const std::vector<uint32_t>& values) {
        token(6).word(static_cast<uint32_t>(values.size()));
        for (uint32_t v : values) word(v);
        return *this;
    }
    BinaryWriter& floats(const std::vector<float>& values) {
        token(7).word(static_cast<uint32_t>(values.size()));
        for (float f : values) {
            uint32_t v;
            std::memcpy(&v, &f, 4);
            word(v);
        }
        return *this;
    }
    BinaryWriter& open() { return token(10); }
    BinaryWriter& close() { return token(11); }

    std::vector<BYTE> bytes;

private:
    void append(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
};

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

std::vector<BYTE> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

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
        DecodedMesh mesh;
        mesh.vertexCount = 99;
        EXPECT_EQ(readBytes(test.file, mesh), D3DXERR_INVALIDDATA);
        EXPECT_EQ(mesh.vertexCount, 0u);
        EXPECT_TRUE(mesh.indices.empty());
        EXPECT_TRUE(mesh.materials.empty());
    }
}

// The binary form lets the counts and arrays of a mesh be split into lists at any point and a
// count be a single integer; written so, with normals, texture coordinates and vertex colours,
// the file reads as its one-list form does.
TEST(XMeshReaderTest, BinaryListsMaySplitAtAnyValue) {
    BinaryWriter w;
    w.name("Mesh").open();
    w.token(3).word(3).floats({0, 0, 0, 1, 0}).floats({0, 0, 1, 0});
    w.ints({1, 3}).ints({0, 1}).token(3).word(2);
    w.name("MeshNormals").open().ints({1}).floats({0, 0, -1}).ints({1, 3, 0, 0, 0}).close();
    w.name("MeshTextureCoords").open().ints({3}).floats({0, 0, 1, 0}).floats({0, 1}).close();
    w.name("MeshVertexColors").open().ints({3, 0}).floats({1, 1, 1, 1}).ints({1}).floats({1, 1, 1, 1});
    w.token(3).word(2).floats({1, 1, 1, 1}).close();
    w.close();
    DecodedMesh mesh;
    ASSERT_EQ(readBytes(w.bytes, mesh), S_OK);
    ASSERT_EQ(mesh.fvf, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    ASSERT_EQ(mesh.faceCount(), 1u);
    EXPECT_EQ(facePositions(mesh, 0), (std::vector<std::vector<float>>{{0, 0, 0, 1, 0, 0, 0, 1, 0}}));
}

// Files the fuzzer found, kept in its corpus:
// - a binary mesh whose float list swallows a name so that a string stands where the face
//   count belongs (the library took the bytes after it for a count of about 2^31);
// - compressed text whose quoted strings hide braces from the scan but not from the library
//   (a material list it saw empty);
// - text with "-10" for a face count: once as a mesh the scan took for another object's name,
//   once inside what a stray "template" made the scan take for a template, once after a
//   template that the library ended at its first closing brace;
// - material lists holding another object among their materials (the library skipped it and
//   read a missing material), once as a name glued to another character, which the library
//   reads as one unknown word;
// - skin weights on a vertex the mesh lacks (the library wrote past its table);
// - faces of one corner (the library's triangulation aborts on them).
TEST(XMeshReaderTest, RefusesFilesFoundByFuzzing) {
    for (const char* name : {"oom_binary_mesh_count.x", "crash_text_quoted_braces.x", "oom_text_negative_count.x",
                             "oom_text_mesh_after_odd_name.x", "oom_text_stray_template.x",
                             "crash_binary_list_with_other_object.x", "crash_compressed_list.x",
                             "heap_text_skin_index.x", "crash_compressed_glued_material_name.x",
                             "abort_text_one_corner_faces.x", "oom_text_brace_in_template.x"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(ZARNITH_SOURCE_DIR "/tests/fuzz/corpus/x_mesh/") + name, std::ios::binary);
        const std::vector<BYTE> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(file.empty());
        DecodedMesh mesh;
        mesh.vertexCount = 99;
        EXPECT_EQ(readBytes(file, mesh), D3DXERR_INVALIDDATA);
        EXPECT_EQ(mesh.vertexCount, 0u);
        EXPECT_TRUE(mesh.materials.empty());
    }
}

// Well-formed files with what the game's own files lack: skinning data and vertex
// declarations, template declarations (whose bodies name the objects they describe), and
// names with dots and leading digits, as exporters write them.
TEST(XMeshReaderTest, WellFormedFilesWithUnusedObjectsTemplatesAndOddNamesRead) {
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
    const struct {
        const char* name;
        std::vector<BYTE> file;
        size_t materials;
    } cases[] = {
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
    for (const auto& test : cases) {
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
    std::ifstream in(ZARNITH_SOURCE_DIR "/tests/fuzz/corpus/x_mesh/exporter_templates.x", std::ios::binary);
    const std::vector<BYTE> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(file.empty());
    DecodedMesh decoded;
    ASSERT_EQ(readBytes(file, decoded), S_OK);
    EXPECT_EQ(decoded.faceCount(), 2u);
    ASSERT_EQ(decoded.materials.size(), 1u);
    EXPECT_EQ(decoded.materials[0].textureFileName, "hull.png");
    EXPECT_EQ(decoded.fvf, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
}

// Where the layout wants a count the mesh library reads one from whatever lies there (in text,
// the integer part of any number, sign included), so anything but the prescribed integers and
// lists there is refused by the scan; the library alone may give up only after allocating for
// such a count.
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
        {"separator inside the data", mesh([&](BinaryWriter& w) { w.token(20);
             faces(w);
         })},
        {"empty list inside the data", mesh([&](BinaryWriter& w) { w.ints({});
             faces(w);
         })},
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
        {"texture coordinates count from a string", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshTextureCoords").open().string("4").floats({0, 0, 1, 0, 1, 1, 0, 1}).close();
         })},
        {"material list short of indices", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshMaterialList").open().ints({1, 2, 0});
             w.name("Material").open().floats({1, 0, 0, 1, 8, 0, 0, 0, 0, 0, 0}).close().close();
         })},
        {"vertex colour without its colour", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshVertexColors").open().ints({1, 0}).ints({2}).floats({1, 1, 1, 1}).close();
         })},
        {"text, skin weights without the frame name", bytesOf(text + "1; 3;0,1,2;; SkinWeights { 1; 0; 1.0; " +
                                                               std::string(16 * 5, ' ') + "} }")},
        {"skin weights counted from a float", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("SkinWeights").open().string("bone").floats({2.5f}).ints({0}).floats({1}).close();
         })},
        {"skin weights short of the offset matrix", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("SkinWeights").open().string("bone").ints({1, 0}).floats({1, 1, 0, 0, 0}).close();
         })},
        {"skin weights with two separators after the frame name", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("SkinWeights").open().string("bone").token(20).ints({1, 0}).floats({1});
             w.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).close();
         })},
        {"skin weights on a vertex the mesh lacks", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("SkinWeights").open().string("bone").ints({1, 4}).floats({1});
             w.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).close();
         })},
        {"text, skin weights outside a mesh", bytesOf(text + "1; 3;0,1,2;; }\nSkinWeights { \"bone\"; 0; ; ; "
                                                            "1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }\n")},
        {"face on a vertex the mesh lacks", mesh([](BinaryWriter& w) { w.ints({2, 3, 0, 1, 2, 3, 0, 2, 4}); })},
        {"vertex colour of a vertex the mesh lacks", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshVertexColors").open().ints({1, 4}).floats({1, 1, 1, 1}).close();
         })},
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
        {"text, a material name glued to another character",
         bytesOf(text + "1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;;"
                        " Material$red { 1.0;0.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } }")},
        {"text, a brace inside a template", bytesOf("xof 0303txt 0032\ntemplate Box {\n <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n"
                                                    " tra { }\n Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n"
                                                    " -1; 3;0,1,2;; }\n}\n")},
        {"text, a face of two corners", bytesOf(text + "1; 2;0,1;; }")},
        {"a normals face of no corners", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("MeshNormals").open().ints({1}).floats({0, 0, 1}).ints({2, 3, 0, 0, 0, 0}).close();
         })},
        {"text, a material name glued to a number",
         bytesOf(text + "1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;;"
                        " 1Material red { 1.0;0.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } }")},
        {"text, a stray template keyword hides nothing",
         bytesOf("xof 0303txt 0032\ntemplate ;\nFrame inner {\n Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n"
                 " -1; 3;0,1,2;; }\n}\n")},
        {"declaration short of its elements", mesh([&](BinaryWriter& w) {
             faces(w);
             w.name("DeclData").open().ints({2, 2, 0, 3, 0}).ints({0}).close();
         })},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<BYTE> plain;
        EXPECT_FALSE(XFileScanner::prepare(test.file.data(), test.file.size(), plain));
        DecodedMesh decoded;
        decoded.vertexCount = 99;
        EXPECT_EQ(readBytes(test.file, decoded), D3DXERR_INVALIDDATA);
        EXPECT_EQ(decoded.vertexCount, 0u);
        EXPECT_TRUE(decoded.materials.empty());
    }
}

}  // namespace
}  // namespace zarnith
