// Runs a call in a child process and tells whether it ended well within the time given, so
// that a test of something that must never block fails when it blocks instead of hanging.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace zarnith::test {

// True when call returned true in the child within `seconds`.
inline bool finishesPromptly(const std::function<bool()>& call, int seconds = 10) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) ::_exit(call() ? 0 : 1);
    for (int waited = 0; waited < seconds * 100; ++waited) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return false;
}

}  // namespace zarnith::test
