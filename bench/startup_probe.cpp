// Start-up probe: the time from process start to the first presented frame of the game on the
// OpenGL device, the frame rate and the longest frame of the frames after it, and the peak
// resident memory, each beside a bare SDL2 + OpenGL 3.3 clear-and-present program measured the
// same way in the same run: the game with the driver's shader cache as it is (warm after the
// first round) and with it disabled (cold), in alternating rounds, medians reported. Needs a
// display; run it under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/startup_probe
// [ROUNDS]
//
// The parent records the clock, then starts itself again as the measured process, so the figure
// includes loading the program and its libraries. The game runs windowed at 640 x 480 from the
// generated data set with settings of its own, so a player's settings are never touched.
#include "app/game_app.h"
#include "host/desktop_host.h"
#include "platform/host.h"
#include "platform/windowing.h"
#include "support/probe_process.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int MeasuredFrames = 200;

using zarnith::bench::median;
using zarnith::bench::nowNanoseconds;

// The game, noting when its first frame has been presented (the shell presents right after
// a frame's drawing, so the second frame's update starts after the first present) and closing
// after the measured frames.
class ProbeGame : public zarnith::GameApp {
public:
    explicit ProbeGame(int64_t processStart) : processStart_(processStart) {}

    zarnith::HRESULT frameUpdate() override {
        ++frames_;
        const int64_t now = nowNanoseconds();
        if (frames_ > 2) longestFrame_ = std::max(longestFrame_, now - lastUpdate_);
        lastUpdate_ = now;
        if (frames_ == 2) firstPresent_ = now;
        if (frames_ == 2 + MeasuredFrames) {
            lastFrame_ = nowNanoseconds();
            zarnith::PostMessageA(window, zarnith::WM_CLOSE, 0, 0);
        }
        return GameApp::frameUpdate();
    }

    void report() const {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        if (frames_ < 2) {
            std::printf("startup_probe: the game presented no frame\n");
            return;
        }
        std::printf("first presented frame: %.1f ms after process start\n",
                    static_cast<double>(firstPresent_ - processStart_) / 1e6);
        if (lastFrame_ > firstPresent_) {
            std::printf("frame rate after it: %.1f frames per second over %d frames\n",
                        MeasuredFrames / (static_cast<double>(lastFrame_ - firstPresent_) / 1e9), MeasuredFrames);
        }
        std::printf("longest frame after it: %.1f ms\n", static_cast<double>(longestFrame_) / 1e6);
        std::printf("peak resident memory: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
        std::printf("probe %.3f %.3f %.1f\n", static_cast<double>(firstPresent_ - processStart_) / 1e6,
                    static_cast<double>(longestFrame_) / 1e6, static_cast<double>(usage.ru_maxrss) / 1024.0);
    }

private:
    int64_t processStart_;
    int frames_ = 0;
    int64_t firstPresent_ = 0;
    int64_t lastFrame_ = 0;
    int64_t lastUpdate_ = 0;
    int64_t longestFrame_ = 0;
};

// The bare program: a 640 x 480 window with an OpenGL 3.3 core context, cleared and presented
// MeasuredFrames + 1 times.
int runBare(int64_t processStart) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                                          SDL_WINDOW_OPENGL);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        SDL_Quit();
        return 1;
    }
    int64_t firstPresent = 0, last = 0, longest = 0;
    for (int frame = 0; frame <= MeasuredFrames; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        glClearColor(0.0f, 0.0f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        const int64_t now = nowNanoseconds();
        if (frame == 0) firstPresent = now;
        else longest = std::max(longest, now - last);
        last = now;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("probe %.3f %.3f %.1f\n", static_cast<double>(firstPresent - processStart) / 1e6,
                static_cast<double>(longest) / 1e6, static_cast<double>(usage.ru_maxrss) / 1024.0);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

bool writeProbeSettings(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    std::fputs("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Zarnith]\n"
               "\"Windowed\"=dword:00000001\n\"Width\"=dword:00000280\n\"Height\"=dword:000001e0\n",
               file);
    return std::fclose(file) == 0;
}

int runMeasured(int64_t processStart) {
    char folder[] = "/tmp/zarnith-probe-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::perror("startup_probe: mkdtemp");
        return 1;
    }
    const std::string settings = std::string(folder) + "/settings.reg";
    if (!writeProbeSettings(settings) || chdir(ZARNITH_DATA_DIR) != 0) {
        std::fprintf(stderr, "startup_probe: cannot prepare settings or enter %s\n", ZARNITH_DATA_DIR);
        return 1;
    }
    int result = 1;
    {
        zarnith::DesktopHost host(settings);
        zarnith::installHost(&host);
        {
            ProbeGame game(processStart);
            if (zarnith::SUCCEEDED(game.create(zarnith::GetModuleHandleA(nullptr)))) {
                game.run();
                result = 0;
            }
            game.report();
        }
        zarnith::installHost(nullptr);
    }
    std::remove(settings.c_str());
    rmdir(folder);
    return result;
}

struct Figures {
    double firstPresentMs = 0;
    double longestFrameMs = 0;
    double peakMiB = 0;
};

// Starts this program again as the measured process (mode --measured or --bare), with the
// driver's shader cache disabled when cold; false when it failed or printed no figures.
bool measure(const char* self, const char* mode, bool cold, Figures* figures) {
    std::string line;
    if (!zarnith::bench::runProbeProcess({self, mode, std::to_string(nowNanoseconds())}, cold, &line)) return false;
    return std::sscanf(line.c_str(), "%lf %lf %lf", &figures->firstPresentMs, &figures->longestFrameMs,
                       &figures->peakMiB) == 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--measured") == 0) {
        return runMeasured(std::strtoll(argv[2], nullptr, 10));
    }
    if (argc == 3 && std::strcmp(argv[1], "--bare") == 0) return runBare(std::strtoll(argv[2], nullptr, 10));
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "startup_probe: no display; run it under xvfb-run -a -s \"-screen 0 1280x1024x24\"\n");
        return 1;
    }
    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 5;
    struct Series {
        const char* name;
        const char* mode;
        bool cold;
        std::vector<double> first, longest, peak;
    } series[] = {{"bare program", "--bare", false, {}, {}, {}},
                  {"game, warm shader cache", "--measured", false, {}, {}, {}},
                  {"game, cold shader cache", "--measured", true, {}, {}, {}}};
    for (int round = 0; round < rounds; ++round) {
        for (Series& s : series) {
            Figures figures;
            if (!measure(argv[0], s.mode, s.cold, &figures)) {
                std::fprintf(stderr, "startup_probe: the %s did not run\n", s.name);
                return 1;
            }
            s.first.push_back(figures.firstPresentMs);
            s.longest.push_back(figures.longestFrameMs);
            s.peak.push_back(figures.peakMiB);
        }
    }
    const double bareFirst = median(series[0].first);
    const double barePeak = median(series[0].peak);
    std::printf("medians of %d alternating rounds (%d frames after the first presented one)\n", rounds,
                MeasuredFrames);
    for (const Series& s : series) {
        std::printf("%-24s first presented frame %7.1f ms (%.2f x bare), longest frame after it %6.1f ms, "
                    "peak RSS %6.1f MiB (%+.1f MiB over bare)\n",
                    s.name, median(s.first), median(s.first) / bareFirst, median(s.longest), median(s.peak),
                    median(s.peak) - barePeak);
    }
    return 0;
}
