#include "host/run_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarnith {

namespace {

// Longer messages are cut; a warning is one line, never a page.
constexpr size_t MaxLineLength = 1024;
// A run that warns without end (a damaged data set read at every device reset) still leaves
// a log of bounded size.
constexpr int MaxLogLines = 2000;

struct RunLog {
    FILE* file = nullptr;
    std::string path;
    int lines = 0;
};

RunLog& runLog() {
    static RunLog log;
    return log;
}

// One line of text: control characters (a line break inside a file name, say) are shown as
// '?', so one message can never pass for several; trailing line breaks are dropped.
void formatLine(char (&line)[MaxLineLength], const char* format, va_list arguments) {
    const int written = std::vsnprintf(line, sizeof(line), format, arguments);
    if (written < 0) line[0] = '\0';
    size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) line[i] = '?';
    }
}

void writeToLog(const char* prefix, const char* text) {
    RunLog& log = runLog();
    if (log.file == nullptr) return;
    if (log.lines == MaxLogLines) {
        std::fputs("(further messages of this run are not logged)\n", log.file);
        ++log.lines;
    }
    if (log.lines > MaxLogLines) return;
    std::fprintf(log.file, "%s%s\n", prefix, text);
    ++log.lines;
}

// Makes every missing folder of path's parent, private to the user as the XDG base
// directories ask.
bool makeParentFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::string absoluteOrEmpty(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

void logWarning(const char* format, ...) {
    char line[MaxLineLength];
    va_list arguments;
    va_start(arguments, format);
    formatLine(line, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "zarnith: %s\n", line);
    writeToLog("warning: ", line);
}

void logInfo(const char* format, ...) {
    if (runLog().file == nullptr) return;
    char line[MaxLineLength];
    va_list arguments;
    va_start(arguments, format);
    formatLine(line, format, arguments);
    va_end(arguments);
    writeToLog("", line);
}

bool openRunLog(const std::string& path) {
    closeRunLog();
    if (path.empty() || path[0] != '/') {
        logWarning("no folder for the run log (neither XDG_STATE_HOME nor HOME is an absolute path)");
        return false;
    }
    if (!makeParentFolders(path)) {
        logWarning("cannot make the folder of the run log %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // Never through a symbolic link: the log replaces what it finds.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (file == nullptr) {
        const int error = errno;
        if (fd >= 0) close(fd);
        logWarning("cannot write the run log %s: %s", path.c_str(), std::strerror(error));
        return false;
    }
    // Each line reaches the file at once, so a crash keeps everything said before it.
    std::setvbuf(file, nullptr, _IOLBF, 0);
    RunLog& log = runLog();
    log.file = file;
    log.path = path;
    log.lines = 0;

    char started[64] = "unknown time";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) std::strftime(started, sizeof(started), "%Y-%m-%d %H:%M:%S %z", &local);
    logInfo("zarnith run log, started %s", started);
    return true;
}

void closeRunLog() {
    RunLog& log = runLog();
    if (log.file != nullptr) std::fclose(log.file);
    log.file = nullptr;
    log.path.clear();
    log.lines = 0;
}

const std::string& runLogPath() { return runLog().path; }

std::string defaultRunLogPath() {
    const std::string state = absoluteOrEmpty("XDG_STATE_HOME");
    if (!state.empty()) return state + "/zarnith/zarnith.log";
    const std::string home = absoluteOrEmpty("HOME");
    if (!home.empty()) return home + "/.local/state/zarnith/zarnith.log";
    return {};
}

}  // namespace zarnith
