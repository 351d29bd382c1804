// Reads the objects of a .x file over the scanner's tokens: frames and their transforms,
// meshes with their normals, texture coordinates and material lists, and materials with their
// texture names. Every count and index is checked as it is read, against what it counts or
// indexes and against what the rest of the file can hold, before anything is allocated for
// it. Templates and objects of other kinds are skipped whole; separators may stand anywhere
// between values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/files/x_file_content.h"
#include "host/files/x_file_scanner.h"

namespace zarnith {

class XFileParser {
public:
    // Deepest nesting of braces accepted.
    static constexpr int MaxDepth = 64;

    // False for a file that breaks the format or the reader's limits; content is then partial.
    static bool parse(const XPlainForm& form, XFileContent& content);

private:
    enum class Child { Read, Skip, Failed };

    XFileParser(const XPlainForm& form, XFileContent& content) : scanner_(form), content_(content) {}

    // A reader of one kind of object inside another: which kinds each object reads, and how,
    // is a table per object kind (frameChildren, meshChildren, materialChildren).
    template <typename Reader>
    struct ChildReader {
        std::string_view kind;
        Reader read;
    };
    using FrameChildReader = ChildReader<bool (XFileParser::*)(const std::string& name, size_t frame, int depth)>;
    using MeshChildReader = ChildReader<bool (XFileParser::*)(XMeshData& mesh, int depth)>;
    using MaterialChildReader = ChildReader<bool (XFileParser::*)(DecodedMaterial& material, int depth)>;
    static const FrameChildReader frameChildren[];
    static const MeshChildReader meshChildren[];
    static const MaterialChildReader materialChildren[];

    bool file();
    Child frameChild(std::string_view kind, const std::string& name, int depth, size_t parent);
    bool frameIn(const std::string& name, size_t parent, int depth);
    bool meshIn(const std::string& name, size_t frame, int depth);
    bool namedMaterial(const std::string& name, size_t frame, int depth);
    bool frame(size_t parent, int depth);
    bool frameTransform(size_t frame, int depth);
    bool mesh(size_t frame, int depth);
    bool normals(XMeshData& mesh, int depth);
    bool coordinates(XMeshData& mesh, int depth);
    bool materialList(XMeshData& mesh, int depth);
    bool material(DecodedMaterial& material, int depth);
    bool textureFileName(DecodedMaterial& material, int depth);

    // After an object's kind: its optional name, the opening brace and an optional class id.
    bool openBody(int depth, std::string& name);
    // What follows an object's data up to its closing brace: each child object is offered to
    // onObject (read by it or skipped), each reference "{ name }" to onReference.
    template <typename OnObject, typename OnReference>
    bool children(int depth, OnObject onObject, OnReference onReference);
    template <typename OnObject>
    bool children(int depth, OnObject onObject);
    bool endOfObject(int depth);
    // Skips an object's body up to its closing brace, the opening brace already read.
    bool skipBody(int depth);
    bool skipTemplate();

    bool count(uint64_t limit, uint32_t& value);
    bool index(uint32_t bound, uint32_t& value);
    bool real(float& value);
    bool reals(std::vector<float>& values, size_t count);
    bool colour(D3DCOLORVALUE& value, bool alpha);
    bool string(std::string& value);

    void advance() { token_ = scanner_.next(); }
    void skipSeparators() {
        while (token_ == XToken::Separator) advance();
    }
    size_t numbersLeft() const { return scanner_.numbersLeftAtMost(); }

    XFileScanner scanner_;
    XFileContent& content_;
    XToken token_ = XToken::End;
    // What all meshes of the file hold so far, against the reader's limits.
    uint64_t vertexTotal_ = 0;
    uint64_t normalTotal_ = 0;
    uint64_t faceTotal_ = 0;
    uint64_t cornerTotal_ = 0;
};

}  // namespace zarnith
