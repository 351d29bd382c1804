// A display for tests that need one. Without DISPLAY the first such test starts a private
// Xvfb server (on a display number the server picks itself where it can, else the first free
// one of a range), waits until it accepts connections and points DISPLAY at it; the server
// ends with the test process. Tests skip only when Xvfb is not installed.
#pragma once

#include <gtest/gtest.h>

// The host library keeps SDL to itself; tests reach its headers through the system path.
#include <SDL2/SDL.h>

#include "platform/windowing.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarnith::test {

class XvfbServer {
public:
    enum class State { NotInstalled, Running, Failed };

    static constexpr int StartTimeoutMs = 20000;
    static constexpr int FirstFallbackDisplay = 90;
    static constexpr int FallbackDisplays = 40;

    // The one server of the process, started at the first call.
    static XvfbServer& instance() {
        static XvfbServer server;
        return server;
    }

    State state() const { return state_; }
    const std::string& error() const { return error_; }
    const std::string& display() const { return display_; }

    ~XvfbServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

private:
    XvfbServer() {
        const std::string path = findExecutable("Xvfb");
        if (path.empty()) {
            state_ = State::NotInstalled;
            return;
        }
        if (!startWithDisplayFd(path)) {
            for (int number = FirstFallbackDisplay; number < FirstFallbackDisplay + FallbackDisplays; ++number)
                if (startOnNumber(path, number)) break;
        }
        if (pid_ <= 0) {
            state_ = State::Failed;
            if (error_.empty()) error_ = "Xvfb did not start";
            return;
        }
        setenv("DISPLAY", display_.c_str(), 1);
        state_ = State::Running;
    }

    static std::string findExecutable(const char* name) {
        const char* pathVariable = std::getenv("PATH");
        std::string paths = pathVariable != nullptr ? pathVariable : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= paths.size()) {
            size_t end = paths.find(':', start);
            if (end == std::string::npos) end = paths.size();
            std::string candidate = paths.substr(start, end - start) + "/" + name;
            if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
        return {};
    }

    // Runs Xvfb with one or two leading arguments; descriptors without close-on-exec stay open in it.
    static pid_t spawn(const std::string& path, const char* first, const char* second) {
        const pid_t pid = fork();
        if (pid != 0) return pid;
        // The server must not outlive a test process that dies.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int quiet = open("/dev/null", O_RDWR);
        if (quiet >= 0) {
            dup2(quiet, STDIN_FILENO);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        if (second != nullptr)
            execl(path.c_str(), "Xvfb", first, second, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                  static_cast<char*>(nullptr));
        else
            execl(path.c_str(), "Xvfb", first, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                  static_cast<char*>(nullptr));
        _exit(127);
    }

    static void stopChild(pid_t pid) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    // The server writes its display number to the descriptor once it accepts connections.
    bool startWithDisplayFd(const std::string& path) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const std::string fdText = std::to_string(fds[1]);
        const pid_t pid = spawn(path, "-displayfd", fdText.c_str());
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        bool complete = false;
        pollfd watch{fds[0], POLLIN, 0};
        while (!complete && poll(&watch, 1, StartTimeoutMs) > 0) {
            char chunk[16];
            const ssize_t got = read(fds[0], chunk, sizeof(chunk));
            if (got <= 0) break;
            for (ssize_t i = 0; i < got; ++i) {
                if (chunk[i] == '\n') complete = true;
                else if (chunk[i] >= '0' && chunk[i] <= '9') number += chunk[i];
            }
        }
        close(fds[0]);
        if (!complete || number.empty()) {
            stopChild(pid);
            return false;
        }
        pid_ = pid;
        display_ = ":" + number;
        return true;
    }

    static bool accepts(int number) {
        const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (sock < 0) return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "/tmp/.X11-unix/X%d", number);
        const bool ok = connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        close(sock);
        return ok;
    }

    bool startOnNumber(const std::string& path, int number) {
        std::string lock = "/tmp/.X";
        lock += std::to_string(number);
        lock += "-lock";
        struct stat info;
        if (stat(lock.c_str(), &info) == 0) return false;
        std::string name = ":";
        name += std::to_string(number);
        const pid_t pid = spawn(path, name.c_str(), nullptr);
        if (pid < 0) return false;
        for (int waited = 0; waited < StartTimeoutMs; waited += 20) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) return false;  // the number was taken after all
            if (accepts(number)) {
                pid_ = pid;
                display_ = name;
                return true;
            }
            usleep(20 * 1000);
        }
        stopChild(pid);
        error_ = "Xvfb on " + name + " never accepted connections";
        return false;
    }

    State state_ = State::Failed;
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

#if defined(__SANITIZE_ADDRESS__)
#define ZARNITH_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARNITH_TEST_ADDRESS_SANITIZER 1
#endif
#endif

// The OpenGL driver unloads its own modules when the last context and display go, and the
// leak checker cannot name a module that is gone, so the driver's own leaks could not be
// told from ours. Under the address sanitizer the first display test therefore makes one
// context and then pins every library loaded by then, so the suppressions can name them.
inline void pinGraphicsLibraries() {
#if defined(ZARNITH_TEST_ADDRESS_SANITIZER)
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    if (SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
        if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
            dl_iterate_phdr(
                [](dl_phdr_info* info, size_t, void*) {
                    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                        if (void* handle = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
                            dlclose(handle);
                    }
                    return 0;
                },
                nullptr);
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
    }
    SDL_GL_ResetAttributes();
    SDL_Quit();
#endif
}

// Tests that need a display: DISPLAY is set (the caller's, or a private server's) and SDL
// will use its X11 driver.
class XvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || display[0] == '\0') {
            XvfbServer& server = XvfbServer::instance();
            if (server.state() == XvfbServer::State::NotInstalled) GTEST_SKIP() << "Xvfb is not installed";
            ASSERT_EQ(server.state(), XvfbServer::State::Running) << server.error();
        }
        setenv("SDL_VIDEODRIVER", "x11", 1);
        pinGraphicsLibraries();
    }
};

// The same with SDL's video running, and a fresh message queue and window table.
class SdlVideoTest : public XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        resetWindowing();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER), 0) << SDL_GetError();
        started_ = true;
    }
    void TearDown() override {
        resetWindowing();
        if (started_) SDL_Quit();
    }

private:
    bool started_ = false;
};

}  // namespace zarnith::test
