// First-frames probe: the longest frame of the game on the OpenGL device after its first
// presented frame, with the driver's shader cache disabled (cold, as on a player's first
// start), through the title, the menus and the wave introduction and over the first 20 s of
// play (firing and steering, the outside view for a while), and how many programs the
// device compiled before and after that first frame. Needs a display; run it under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/first_frames [ROUNDS] [--warm]
//
// Each round is a fresh process (the measured run is this program started again), run
// through the simulator on the OpenGL device with one frame a directive, so the time
// between two directives is one whole frame: update, drawing and present. The game's clock
// is the simulator's (0.02 s a frame), so every round plays the same frames.
#include "host/gl/gl_device.h"
#include "sim/sim_script.h"
#include "sim/simulator.h"
#include "support/probe_process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace zarnith;

constexpr int PlayFrames = 1000;  // 20 s at 0.02 s a frame
// With ZARNITH_FIRST_FRAMES_LIST set, every frame longer than this is listed on standard error.
constexpr double SlowFrameMs = 50.0;

using bench::median;
using bench::nowNanoseconds;

std::string frames(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "frames 1\n";
    return s;
}

std::string press(const char* key) { return std::string("hold ") + key + "\nframes 1\nrelease\n" + frames(14); }

// Title, main menu, difficulty, briefing and the wave's introduction (5 s), then 20 s of play.
std::string probeScript(const std::string& settings) {
    std::string s = "data " ZARNITH_DATA_DIR "\nsettings " + settings + "\nsize 640 480\ndevice gl\n";
    s += frames(100) + press("RETURN") + press("RETURN") + press("RETURN") + frames(20) + press("RETURN");
    s += frames(260) + "hold LCONTROL RIGHT\n" + frames(PlayFrames / 2) + "release\n";
    s += press("F1") + "hold LCONTROL UP\n" + frames(PlayFrames / 4) + "release\n";
    s += press("F1") + "hold LCONTROL LEFT\n" + frames(PlayFrames / 4) + "release\nquit\n";
    return s;
}

// The measured process: prints "probe MENU_MS PLAY_MS PROGRAMS_AT_FIRST PROGRAMS_AFTER".
int runMeasured() {
    char folder[] = "/tmp/zarnith-first-frames-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    const std::string settings = std::string(folder) + "/settings.reg";
    if (FILE* file = std::fopen(settings.c_str(), "w")) {
        std::fputs(
            "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Zarnith]\n"
            "\"Windowed\"=dword:00000001\n",
            file);
        std::fclose(file);
    }
    SimScript script;
    const SimParseResult parsed = parseSimScript(probeScript(settings), &script);
    if (!parsed.ok) {
        std::fprintf(stderr, "first_frames: %s\n", parsed.error().c_str());
        return 1;
    }
    struct Seen {
        size_t directive;
        int64_t time;
        GameState state;
    };
    std::vector<Seen> seen;
    seen.reserve(script.directives.size());
    std::ostringstream out, err;
    Simulator simulator(script, out, err);
    UINT programsAtFirst = 0, programsAtEnd = 0;
    size_t framesSeen = 0;
    simulator.observeDirectives([&](size_t index, GameApp& game) {
        seen.push_back(Seen{index, nowNanoseconds(), game.gameState});
        if (script.directives[index].op == SimOp::Frames) ++framesSeen;
        if (auto* device = dynamic_cast<GlDevice*>(game.device)) {
            // Reached before the second frame: the first has been presented.
            if (framesSeen == 2 && programsAtFirst == 0) programsAtFirst = device->programCount();
            programsAtEnd = device->programCount();
        }
    });
    const int status = simulator.run();
    std::remove(settings.c_str());
    rmdir(folder);
    if (status != Simulator::Done) {
        std::fprintf(stderr, "first_frames: the game did not run: %s\n", err.str().c_str());
        return 1;
    }
    // A frame directive runs one frame, from its turn to the next directive's (hold and
    // release between frames take no time). The first frame, which loads, is not counted.
    double menuLongest = 0, playLongest = 0;
    int playCounted = 0;
    bool first = true;
    for (size_t i = 0; i + 1 < seen.size(); ++i) {
        if (script.directives[seen[i].directive].op != SimOp::Frames) continue;
        if (first) {
            first = false;
            continue;
        }
        const double ms = static_cast<double>(seen[i + 1].time - seen[i].time) / 1e6;
        if (std::getenv("ZARNITH_FIRST_FRAMES_LIST") != nullptr && ms > SlowFrameMs)
            std::fprintf(stderr, "first_frames: directive %zu, game state %u: %.1f ms\n", seen[i].directive,
                         static_cast<unsigned>(seen[i].state), ms);
        if (seen[i].state != GameState::Playing) {
            if (playCounted == 0) menuLongest = std::max(menuLongest, ms);
        } else if (playCounted < PlayFrames) {
            playLongest = std::max(playLongest, ms);
            ++playCounted;
        }
    }
    if (playCounted < PlayFrames) {
        std::fprintf(stderr, "first_frames: only %d frames of play\n", playCounted);
        return 1;
    }
    std::printf("probe %.3f %.3f %u %u\n", menuLongest, playLongest, programsAtFirst, programsAtEnd - programsAtFirst);
    return 0;
}

struct Figures {
    double menuMs = 0, playMs = 0;
    unsigned programsAtFirst = 0, programsAfter = 0;
};

bool measure(bool cold, Figures* figures) {
    std::string line;
    if (!bench::runProbeProcess({"first_frames", "--measured"}, cold, &line)) return false;
    return std::sscanf(line.c_str(), "%lf %lf %u %u", &figures->menuMs, &figures->playMs, &figures->programsAtFirst,
                       &figures->programsAfter) == 4;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--measured") == 0) return runMeasured();
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "first_frames: no display; run it under xvfb-run -a -s \"-screen 0 1280x1024x24\"\n");
        return 1;
    }
    int rounds = 3;
    bool cold = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--warm") == 0)
            cold = false;
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    std::vector<double> menu, play, first, after;
    for (int round = 0; round < rounds; ++round) {
        Figures f;
        if (!measure(cold, &f)) {
            std::fprintf(stderr, "first_frames: round %d did not run\n", round + 1);
            return 1;
        }
        menu.push_back(f.menuMs);
        play.push_back(f.playMs);
        first.push_back(f.programsAtFirst);
        after.push_back(f.programsAfter);
        std::printf(
            "round %d: longest frame after the first, title to play %.1f ms, first 20 s of play %.1f ms; "
            "programs by the first frame %u, compiled after it %u\n",
            round + 1, f.menuMs, f.playMs, f.programsAtFirst, f.programsAfter);
    }
    std::printf(
        "medians of %d rounds, %s shader cache: longest frame after the first presented one %.1f ms "
        "(title to play), %.1f ms (first 20 s of play); programs by the first frame %.0f, after it %.0f\n",
        rounds, cold ? "cold" : "warm", median(menu), median(play), median(first), median(after));
    return 0;
}
