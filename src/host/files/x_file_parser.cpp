/*
 * Builds the frames, meshes and named materials of a file by recursive descent, with one token of
 * lookahead in token_. Each reader starts with token_ on the first token it has not consumed and,
 * on success, leaves it just past what it read. An object goes through openBody(), then the reader
 * found for its kind in a table, which reads the fixed data and hands the rest to children(); that
 * calls back for nested objects. A false result passes straight up and ends the parse. The running
 * totals are shared by all meshes, so the limits hold for the file as a whole.
 */
#include "host/files/x_file_parser.h"

#include <algorithm>

#include "host/files/x_mesh_reader.h"

namespace zarnith {

namespace {

// Every corner of a face is one more number, and a face of n corners makes n - 2 triangles.
constexpr uint64_t MaxCorners = 3ull * XMeshReader::MaxFaces;

}  // namespace

bool XFileParser::parse(const XPlainForm& form, XFileContent& content) {
    // Starts from a fresh content so that frame 0 exists before any object names it as parent and
    // nothing of an earlier parse remains.
    content = XFileContent{};
    XFileParser parser(form, content);
    return parser.file();
}

bool XFileParser::file() {
    // Loads the first token; everything below looks at token_ before it advances.
    advance();
    for (;;) {
        skipSeparators();
        if (token_ == XToken::End) return true;
        if (token_ == XToken::Template) {
            if (!skipTemplate()) return false;
            continue;
        }
        if (token_ != XToken::Name) return false;
        const std::string_view kind = scanner_.text();
        advance();
        std::string name;
        if (!openBody(1, name)) return false;
        // The file itself is frame 0; a transform outside a frame moves nothing.
        const Child child = kind == "FrameTransformMatrix" ? Child::Skip : frameChild(kind, name, 1, 0);
        // Skip means the body is still unread, so it has to be passed over here; a reader that
        // returned Read has already consumed the closing brace.
        if (child == Child::Failed || (child == Child::Skip && !skipBody(1))) return false;
    }
}

// The objects read inside a frame (and at the top of the file), each by its reader; any
// other kind is skipped.
const XFileParser::FrameChildReader XFileParser::frameChildren[] = {
    {"Frame", &XFileParser::frameIn},
    {"Mesh", &XFileParser::meshIn},
    {"Material", &XFileParser::namedMaterial},
};

// The objects read inside a mesh.
const XFileParser::MeshChildReader XFileParser::meshChildren[] = {
    {"MeshNormals", &XFileParser::normals},
    {"MeshTextureCoords", &XFileParser::coordinates},
    {"MeshMaterialList", &XFileParser::materialList},
};

// The objects read inside a material: both spellings of the texture's file name are found in
// files.
const XFileParser::MaterialChildReader XFileParser::materialChildren[] = {
    {"TextureFilename", &XFileParser::textureFileName},
    {"TextureFileName", &XFileParser::textureFileName},
};

// Looks the kind up in the table and runs its reader. Skip is returned without consuming a token,
// which leaves the caller to call skipBody().
XFileParser::Child XFileParser::frameChild(std::string_view kind, const std::string& name, int depth,
                                           size_t parent) {
    for (const FrameChildReader& child : frameChildren)
        if (kind == child.kind) return (this->*child.read)(name, parent, depth) ? Child::Read : Child::Failed;
    return Child::Skip;
}

// Drops the name, which frames don't keep, to fit the table's signature.
bool XFileParser::frameIn(const std::string&, size_t parent, int depth) { return frame(parent, depth); }

bool XFileParser::meshIn(const std::string&, size_t frame, int depth) { return mesh(frame, depth); }

// A material of its own, for material lists to refer to by name.
bool XFileParser::namedMaterial(const std::string& name, size_t, int depth) {
    DecodedMaterial named;
    if (!material(named, depth)) return false;
    // emplace leaves an existing entry alone, so the first material of a name wins. A nameless one
    // is still read, and can still fail the file, but nothing could refer to it.
    if (!name.empty()) content_.namedMaterials.emplace(name, std::move(named));
    return true;
}

// Adds the frame before reading its children, so a parent's index is lower than its children's.
// Frame A holding B, followed by C at the top, gives A index 1 with parent 0, B index 2 with
// parent 1 and C index 3 with parent 0.
bool XFileParser::frame(size_t parent, int depth) {
    // Kept as an index, not a reference: nested frames grow the vector and may move its elements.
    const size_t index = content_.frames.size();
    XFrameData data;
    data.parent = parent;
    content_.frames.push_back(data);
    bool transformed = false;
    return children(depth, [&](std::string_view kind, const std::string& name, int inner) {
        // The transform is handled here and not through the table because it needs this frame's
        // index and the transformed flag.
        if (kind != "FrameTransformMatrix") return frameChild(kind, name, inner, index);
        // One transform a frame.
        if (transformed || !frameTransform(index, inner)) return Child::Failed;
        transformed = true;
        return Child::Read;
    });
}

bool XFileParser::frameTransform(size_t frame, int depth) {
    // The pointer holds because no frame is added while the numbers are read, and objects nested
    // in the transform are skipped.
    float* matrix = content_.frames[frame].transform;
    for (int i = 0; i < 16; ++i)
        if (!real(matrix[i])) return false;
    return endOfObject(depth);
}

// Vertex count, positions, face count, faces of (corner count, vertex indices), then the
// mesh's normals, texture coordinates and material list among any other objects.
bool XFileParser::mesh(size_t frame, int depth) {
    // Filled locally and moved into the content only when the whole mesh has been read.
    XMeshData mesh;
    mesh.frame = frame;
    uint32_t vertices = 0;
    // The limit is the smaller of what the file may still add and what its remaining bytes can
    // hold: with at most 30 numbers left, no more than 10 vertices. The subtraction can't wrap, as
    // each accepted count is within the room left and is added to the total at once.
    if (!count(std::min<uint64_t>(XMeshReader::MaxVertices - vertexTotal_, numbersLeft() / 3), vertices)) return false;
    vertexTotal_ += vertices;
    if (!reals(mesh.positions, static_cast<size_t>(vertices) * 3)) return false;

    uint32_t faces = 0;
    // Each face takes at least one number, its corner count, so the numbers left bound the faces
    // too.
    if (!count(std::min<uint64_t>(XMeshReader::MaxFaces - faceTotal_, numbersLeft()), faces)) return false;
    faceTotal_ += faces;
    mesh.faceStarts.reserve(static_cast<size_t>(faces) + 1);
    // With the leading 0, face f spans faceStarts[f] to faceStarts[f + 1]: faces of 4 and 3
    // corners give 0, 4, 7.
    mesh.faceStarts.push_back(0);
    for (uint32_t f = 0; f < faces; ++f) {
        uint32_t corners = 0;
        if (!count(std::min<uint64_t>(MaxCorners - cornerTotal_, numbersLeft()), corners)) return false;
        cornerTotal_ += corners;
        for (uint32_t c = 0; c < corners; ++c) {
            uint32_t vertex = 0;
            // Checked against this mesh's own vertices; with none, every index fails.
            if (!index(vertices, vertex)) return false;
            mesh.corners.push_back(vertex);
        }
        mesh.faceStarts.push_back(static_cast<uint32_t>(mesh.corners.size()));
    }

    const bool ok = children(depth, [&](std::string_view kind, const std::string&, int inner) {
        for (const MeshChildReader& child : meshChildren)
            if (kind == child.kind) return (this->*child.read)(mesh, inner) ? Child::Read : Child::Failed;
        return Child::Skip;
    });
    if (!ok) return false;
    content_.meshes.push_back(std::move(mesh));
    return true;
}

// Normal count, normals, then one face for each face of the mesh with as many corners,
// each corner an index of a normal.
bool XFileParser::normals(XMeshData& mesh, int depth) {
    // A second set of normals in one mesh fails the file rather than adding to the first.
    if (mesh.hasNormals) return false;
    uint32_t normals = 0;
    if (!count(std::min<uint64_t>(XMeshReader::MaxVertices - normalTotal_, numbersLeft() / 3), normals)) return false;
    normalTotal_ += normals;
    if (!reals(mesh.normals, static_cast<size_t>(normals) * 3)) return false;
    uint32_t faces = 0;
    // The count has to match exactly; the limit alone would let a smaller one through.
    if (!count(mesh.faceCount(), faces) || faces != mesh.faceCount()) return false;
    mesh.normalCorners.reserve(mesh.corners.size());
    for (size_t f = 0; f < faces; ++f) {
        const uint32_t corners = mesh.faceStarts[f + 1] - mesh.faceStarts[f];
        uint32_t given = 0;
        // Equal corner counts keep normalCorners parallel to corners, so one offset serves both
        // and faceStarts applies to either.
        if (!count(corners, given) || given != corners) return false;
        for (uint32_t c = 0; c < corners; ++c) {
            uint32_t normal = 0;
            if (!index(normals, normal)) return false;
            mesh.normalCorners.push_back(normal);
        }
    }
    mesh.hasNormals = true;
    return endOfObject(depth);
}

// One pair of coordinates for each vertex.
bool XFileParser::coordinates(XMeshData& mesh, int depth) {
    if (mesh.hasCoordinates) return false;
    // Three floats were stored for each vertex, so the vertex count comes back from the positions.
    const size_t vertices = mesh.positions.size() / 3;
    uint32_t given = 0;
    if (!count(std::min<uint64_t>(vertices, numbersLeft() / 2), given) || given != vertices) return false;
    if (!reals(mesh.coordinates, vertices * 2)) return false;
    mesh.hasCoordinates = true;
    return endOfObject(depth);
}

// Material count, face count, the material of each face, then the materials, each inline or
// by reference. A list shorter than the faces gives its last material to the rest.
bool XFileParser::materialList(XMeshData& mesh, int depth) {
    if (mesh.hasMaterialList) return false;
    uint32_t materials = 0;
    uint32_t faces = 0;
    // The material count reserves nothing. It only bounds the face indices below, and is compared
    // at the end with the materials actually found.
    if (!count(numbersLeft(), materials) || !count(std::min<uint64_t>(mesh.faceCount(), numbersLeft()), faces))
        return false;
    // An empty list has no last entry to extend to the faces. With 5 faces and the list 0, 1,
    // faces 2 to 4 take material 1.
    if (faces == 0 && mesh.faceCount() > 0) return false;
    mesh.faceMaterials.reserve(faces);
    for (uint32_t f = 0; f < faces; ++f) {
        uint32_t material = 0;
        if (!index(materials, material)) return false;
        mesh.faceMaterials.push_back(material);
    }
    const bool ok = children(
        depth,
        [&](std::string_view kind, const std::string& name, int inner) {
            if (kind != "Material") return Child::Skip;
            XMaterialUse use;
            if (!material(use.material, inner)) return Child::Failed;
            // Copies the material before use is moved away: a named inline material can also be
            // referred to from other lists.
            if (!name.empty()) content_.namedMaterials.emplace(name, use.material);
            mesh.materials.push_back(std::move(use));
            return Child::Read;
        },
        [&](std::string_view name) {
            // Only the name is recorded, with no lookup, so the material may be defined later in
            // the file. The name is empty when the reference holds just a class id.
            XMaterialUse use;
            use.reference = true;
            use.name = name;
            mesh.materials.push_back(std::move(use));
            return true;
        });
    mesh.hasMaterialList = true;
    // The face indices were checked against the declared count before the materials were read;
    // this equality is what makes them valid for the vector.
    return ok && mesh.materials.size() == materials;
}

// Face colour with alpha, power, specular colour, emissive colour, then an optional texture
// file name among any other objects.
bool XFileParser::material(DecodedMaterial& material, int depth) {
    D3DMATERIAL8& m = material.material;
    // Eleven numbers: 4, 1, 3 and 3. The || operators run left to right, so the order of the calls
    // is the order in the file.
    if (!colour(m.Diffuse, true) || !real(m.Power) || !colour(m.Specular, false) || !colour(m.Emissive, false))
        return false;
    return children(depth, [&](std::string_view kind, const std::string&, int inner) {
        for (const MaterialChildReader& child : materialChildren)
            if (kind == child.kind) return (this->*child.read)(material, inner) ? Child::Read : Child::Failed;
        return Child::Skip;
    });
}

// The first texture file name of a material is its texture.
bool XFileParser::textureFileName(DecodedMaterial& material, int depth) {
    std::string fileName;
    if (!string(fileName)) return false;
    // A later name is still read and checked, then dropped.
    if (!material.hasTexture) {
        material.hasTexture = true;
        material.textureFileName = std::move(fileName);
    }
    return endOfObject(depth);
}

bool XFileParser::openBody(int depth, std::string& name) {
    // This check also bounds the recursion, since nested objects come through here before their
    // reader runs.
    if (depth > MaxDepth) return false;
    // Names are words; a word that reads as a number can only be a name here.
    if (token_ == XToken::Name || token_ == XToken::Integer || token_ == XToken::Float) {
        name = scanner_.text();
        advance();
    }
    if (token_ != XToken::OpenBrace) return false;
    advance();
    // The class id is passed over; kinds are told apart by name alone.
    if (token_ == XToken::Guid) advance();
    return true;
}

// Runs from the end of an object's data through its closing brace. onObject is called with the
// child's body open; it must consume that body and its brace before returning Read, and nothing
// before returning Skip.
template <typename OnObject, typename OnReference>
bool XFileParser::children(int depth, OnObject onObject, OnReference onReference) {
    for (;;) {
        skipSeparators();
        if (token_ == XToken::CloseBrace) {
            advance();
            return true;
        }
        if (token_ == XToken::OpenBrace) {
            // A reference: a name, a class id or both.
            advance();
            std::string_view name;
            if (token_ == XToken::Name || token_ == XToken::Integer || token_ == XToken::Float) {
                name = scanner_.text();
                advance();
            }
            const bool guid = token_ == XToken::Guid;
            if (guid) advance();
            // An empty pair of braces names nothing and is refused.
            if (token_ != XToken::CloseBrace || (name.empty() && !guid)) return false;
            advance();
            if (!onReference(name)) return false;
            continue;
        }
        if (token_ != XToken::Name) return false;  // numbers after the data, a stray keyword
        const std::string_view kind = scanner_.text();
        advance();
        std::string name;
        if (!openBody(depth + 1, name)) return false;
        const Child child = onObject(kind, name, depth + 1);
        if (child == Child::Failed || (child == Child::Skip && !skipBody(depth + 1))) return false;
    }
}

template <typename OnObject>
bool XFileParser::children(int depth, OnObject onObject) {
    // For objects where references have no meaning: they are checked for form and ignored.
    return children(depth, onObject, [](std::string_view) { return true; });
}

// Ends an object whose data is complete. Nested objects are skipped, but a surplus number still
// fails.
bool XFileParser::endOfObject(int depth) {
    return children(depth, [](std::string_view, const std::string&, int) { return Child::Skip; });
}

// Counts braces instead of recursing, and takes any other valid token as it comes. Like
// children(), it leaves token_ after the closing brace.
bool XFileParser::skipBody(int depth) {
    int level = 1;
    for (;;) {
        switch (token_) {
            case XToken::End:
            case XToken::Invalid:
                return false;
            case XToken::OpenBrace:
                // A brace opened here would be depth + level deep. When skipping at depth 63, one
                // more level makes 64 and passes; the next would make 65 and fails.
                if (depth + level >= MaxDepth + 1) return false;
                ++level;
                break;
            case XToken::CloseBrace:
                if (--level == 0) {
                    advance();
                    return true;
                }
                break;
            default:
                break;
        }
        advance();
    }
}

bool XFileParser::skipTemplate() {
    advance();
    if (token_ != XToken::Name) return false;
    advance();
    if (token_ != XToken::OpenBrace) return false;
    advance();
    // The template's class id and member declarations are ordinary tokens to skipBody().
    return skipBody(1);
}

// Reads an integer of at most limit, the limit itself included, whereas index() excludes its
// bound. The value is taken before advance(), which overwrites it in the scanner.
bool XFileParser::count(uint64_t limit, uint32_t& value) {
    skipSeparators();
    if (token_ != XToken::Integer || scanner_.integer() > limit) return false;
    value = static_cast<uint32_t>(scanner_.integer());
    advance();
    return true;
}

bool XFileParser::index(uint32_t bound, uint32_t& value) {
    skipSeparators();
    if (token_ != XToken::Integer || scanner_.integer() >= bound) return false;
    // Below a 32-bit bound, so the cast loses nothing.
    value = static_cast<uint32_t>(scanner_.integer());
    advance();
    return true;
}

bool XFileParser::real(float& value) {
    skipSeparators();
    // A whole number may be written without a decimal point, so integers count as reals.
    if (token_ != XToken::Integer && token_ != XToken::Float) return false;
    value = scanner_.real();
    advance();
    return true;
}

bool XFileParser::reals(std::vector<float>& values, size_t count) {
    // Callers have already held count against the numbers left, so a false count can't cause a
    // huge reservation.
    values.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        float value = 0.0f;
        if (!real(value)) return false;
        values.push_back(value);
    }
    return true;
}

bool XFileParser::colour(D3DCOLORVALUE& value, bool alpha) {
    if (!real(value.r) || !real(value.g) || !real(value.b)) return false;
    // Without alpha only three numbers are read and the colour is opaque.
    value.a = 1.0f;
    return !alpha || real(value.a);
}

bool XFileParser::string(std::string& value) {
    skipSeparators();
    if (token_ != XToken::String) return false;
    value = scanner_.stringValue();
    advance();
    return true;
}

}  // namespace zarnith
