// A headless host whose file reader serves pictures of chosen sizes by name, and a working
// folder of its own, so tests can give the font any font.png and font.dat.
#pragma once

#include "host/headless/headless_host.h"
#include "render/recording_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace zarnith::test {

// Answers from the sizes map instead of the disk: a listed name yields one level of that size with
// every byte 0xFF, opaque white, and an unlisted name fails as a missing file would. Meshes are
// refused.
class PictureReader : public AssetReader {
public:
    HRESULT readMesh(const char*, DecodedMesh&) override { return E_FAIL; }
    HRESULT readImage(const char* fileName, DecodedImage& image) override {
        const auto found = sizes.find(fileName);
        if (found == sizes.end()) return E_FAIL;
        const UINT w = found->second.first;
        const UINT h = found->second.second;
        image.format = D3DFMT_A8R8G8B8;
        image.width = w;
        image.height = h;
        image.levelCount = 1;
        image.faceCount = 1;
        ImageLevel level;
        level.width = w;
        level.height = h;
        level.pitch = w * 4;
        // Four bytes per pixel, so 256 by 128 takes 131072 bytes. The cast makes the product
        // size_t before it is multiplied out.
        level.bytes.assign(static_cast<size_t>(w) * h * 4, 0xFF);
        image.levels.push_back(std::move(level));
        return S_OK;
    }
    std::map<std::string, std::pair<UINT, UINT>> sizes;
};

// Hands out a pointer to its own member, so the reader lives exactly as long as the host.
class PictureHost : public HeadlessHost {
public:
    AssetReader* assetReader() override { return &reader; }
    PictureReader reader;
};

class TextFixture : public RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        host.install();
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zarnith-text-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous = here;
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
    // Undoes SetUp in reverse. The old folder is restored first, and font.dat is removed before
    // rmdir, which only deletes an empty folder; a test that wrote no font.dat loses nothing by
    // the failed remove.
    void TearDown() override {
        EXPECT_EQ(chdir(previous.c_str()), 0);
        std::remove((folder + "/font.dat").c_str());
        rmdir(folder.c_str());
        host.uninstall();
        RecordingFixture::TearDown();
    }

    // The relative name puts the file in the test's own folder. An empty list still creates the
    // file, with length zero, which is a different case from no file.
    void writeFontWidths(const std::vector<signed char>& bytes) {
        std::FILE* file = std::fopen("font.dat", "wb");
        ASSERT_NE(file, nullptr);
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    PictureHost host;
    std::string folder;
    std::string previous;
};

// One vertex of the font's buffer.
struct TextVertex {
    float x, y, z, rhw, u, v;
};

}  // namespace zarnith::test
