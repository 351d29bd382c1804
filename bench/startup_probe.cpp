// Start-up probe: the time from process start to the first presented frame of the game on the
// OpenGL device, the frame rate of the frames after it, and the peak resident memory. Needs a
// display; run it under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/startup_probe
//
// The parent records the clock, then starts itself again as the measured process, so the figure
// includes loading the program and its libraries. The game runs windowed at 640 x 480 from the
// generated data set with settings of its own, so a player's settings are never touched.
#include "app/game_app.h"
#include "host/desktop_host.h"
#include "platform/host.h"
#include "platform/windowing.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int MeasuredFrames = 200;

int64_t nowNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The game, noting when its first frame has been presented (the shell presents right after
// a frame's drawing, so the second frame's update starts after the first present) and closing
// after the measured frames.
class ProbeGame : public zarnith::GameApp {
public:
    explicit ProbeGame(int64_t processStart) : processStart_(processStart) {}

    zarnith::HRESULT frameUpdate() override {
        ++frames_;
        if (frames_ == 2) firstPresent_ = nowNanoseconds();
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
        std::printf("peak resident memory: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    }

private:
    int64_t processStart_;
    int frames_ = 0;
    int64_t firstPresent_ = 0;
    int64_t lastFrame_ = 0;
};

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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--measured") == 0) {
        return runMeasured(std::strtoll(argv[2], nullptr, 10));
    }
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "startup_probe: no display; run it under xvfb-run -a -s \"-screen 0 1280x1024x24\"\n");
        return 1;
    }
    const std::string start = std::to_string(nowNanoseconds());
    const pid_t child = fork();
    if (child < 0) {
        std::perror("startup_probe: fork");
        return 1;
    }
    if (child == 0) {
        execl("/proc/self/exe", argv[0], "--measured", start.c_str(), static_cast<char*>(nullptr));
        std::perror("startup_probe: exec");
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
