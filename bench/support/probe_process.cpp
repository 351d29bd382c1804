/*
 * Helpers for probes that measure a fresh process. runProbeProcess starts the running program
 * again with its output on a pipe, reads until the child closes it, reaps the child and hands back
 * the text after the last "probe " marker for the caller to parse.
 */
#include "support/probe_process.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <sys/wait.h>
#include <unistd.h>

namespace zarnith::bench {

// The monotonic clock is shared by all processes, so a child can subtract a time its parent took.
int64_t nowNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// An even count gives the upper middle value: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

bool runProbeProcess(const std::vector<std::string>& arguments, bool cold, std::string* figures) {
    if (arguments.empty()) return false;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return false;
    }
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (cold) setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    // While the parent held this write end open, read would never report end of file.
    close(pipeEnds[1]);
    std::string output;
    char chunk[512];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], chunk, sizeof chunk)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        output.append(chunk, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes after draining, since a child blocked on a full pipe would never exit.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string marker = "probe ";
    const size_t line = output.rfind(marker);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || line == std::string::npos) return false;
    const size_t end = output.find('\n', line);
    *figures = output.substr(line + marker.size(),
                             end == std::string::npos ? std::string::npos : end - line - marker.size());
    return true;
}

}  // namespace zarnith::bench
