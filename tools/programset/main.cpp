// zarnith-programset DATA_DIR OUTPUT: runs the game through every screen and wave (the
// whole-game script) on the recording device and writes the shape of every draw it makes
// (GlDrawShape: the states that decide the OpenGL device's program and the driver's code) to
// OUTPUT (GlProgramSet's file). The build runs it
// into the data set, so the set always comes from the game as it is built. Exit status 0
// when written, 1 when the game failed to run or the set could not be written, 2 for a
// wrong command line. `zarnith-programset --script DATA_DIR [gl]` prints the script instead
// (with gl: on the OpenGL device), to watch or time the same run with zarnith-sim.
#include "host/gl/gl_program_key.h"
#include "host/gl/gl_program_set.h"
#include "host/recording/recording_device.h"
#include "programset/whole_game_script.h"
#include "sim/sim_script.h"
#include "sim/simulator.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace zarnith {
namespace {

struct Recorder {
    GlProgramSet set;
    bool overflowed = false;

    static GlDrawShape::Texture describe(IDirect3DBaseTexture8* texture) {
        GlDrawShape::Texture t;
        if (texture == nullptr) return t;
        D3DSURFACE_DESC desc{};
        if (texture->GetType() == D3DRTYPE_TEXTURE) {
            if (FAILED(static_cast<IDirect3DTexture8*>(texture)->GetLevelDesc(0, &desc))) return t;
            t.kind = GlProgramKey::Texture2D;
        } else if (texture->GetType() == D3DRTYPE_CUBETEXTURE) {
            if (FAILED(static_cast<IDirect3DCubeTexture8*>(texture)->GetLevelDesc(0, &desc))) return t;
            t.kind = GlProgramKey::TextureCube;
        } else {
            return t;
        }
        t.format = desc.Format;
        t.mipmapped = texture->GetLevelCount() > 1 ? 1 : 0;
        auto powerOfTwo = [](UINT n) { return n != 0 && (n & (n - 1)) == 0; };
        t.powerOfTwo = (powerOfTwo(desc.Width) ? GlDrawShape::PowerOfTwoWidth : 0u) |
                       (powerOfTwo(desc.Height) ? GlDrawShape::PowerOfTwoHeight : 0u);
        return t;
    }

    static void drawn(void* context, const RecordingDevice& device) {
        auto* self = static_cast<Recorder*>(context);
        GlDrawShape::Texture textures[D3DTEXTURESTAGES];
        for (DWORD stage = 0; stage < D3DTEXTURESTAGES; ++stage) textures[stage] = describe(device.texture(stage));
        const GlDrawShape shape = GlDrawShape::of(device.stateBlock(), device.vertexShader(), textures);
        if (!self->set.add(shape)) self->overflowed = true;
    }
};

bool writeAtomically(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

int run(const std::string& dataDir, const std::string& output) {
    SimScript script;
    const SimParseResult parsed = parseSimScript(wholeGameScript(dataDir, "", ""), &script);
    if (!parsed.ok) {
        std::cerr << "zarnith-programset: the whole-game script: " << parsed.error() << "\n";
        return 1;
    }
    auto recorder = std::make_unique<Recorder>();
    std::ostringstream dumps;
    Simulator simulator(script, dumps, std::cerr);
    // A device may be made again (a display change); hand the recorder to whichever is there.
    simulator.observeDirectives([&recorder](size_t, GameApp& game) {
        if (auto* device = dynamic_cast<RecordingDevice*>(game.device))
            device->observeDraws(&Recorder::drawn, recorder.get());
    });
    if (simulator.run() != Simulator::Done) {
        std::cerr << "zarnith-programset: the whole-game script did not run through\n";
        return 1;
    }
    if (recorder->overflowed || recorder->set.size() == 0) {
        const char* problem = recorder->overflowed ? "more programs than a set holds" : "nothing drawn";
        std::cerr << "zarnith-programset: " << problem << "\n";
        return 1;
    }
    const std::string text = "# The shapes of the game's draws, one a line; made by zarnith-programset.\n" +
                             recorder->set.format();
    if (!writeAtomically(output, text)) {
        std::cerr << "zarnith-programset: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace zarnith

int main(int argc, char** argv) {
    const bool printScript = argc >= 3 && std::string(argv[1]) == "--script";
    if (printScript && (argc == 3 || (argc == 4 && std::string(argv[3]) == "gl"))) {
        std::cout << zarnith::wholeGameScript(argv[2], "", argc == 4 ? "device gl" : "");
        return 0;
    }
    if (argc != 3 || printScript) {
        std::cerr << "usage: zarnith-programset DATA_DIR OUTPUT\n       zarnith-programset --script DATA_DIR [gl]\n";
        return 2;
    }
    return zarnith::run(argv[1], argv[2]);
}
