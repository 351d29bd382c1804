// Runs the built zarnith-sim on a script in a folder of its own, as a user would, and
// collects what it prints: the exit status, standard error, and each dump line read back.
#pragma once

#include "e2e/json_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace zarnith::test {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

struct SimResult {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<JsonValue> dumps;
};

// A fresh folder for one test: the script, the outputs, settings files, and the folder the
// simulator makes its own working directory in (its TMPDIR), removed at the end.
class SimFolder {
public:
    SimFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zarnith-e2e-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            std::filesystem::create_directory(path_ / "tmp");
        }
    }
    ~SimFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    SimFolder(const SimFolder&) = delete;
    SimFolder& operator=(const SimFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Runs the script from a file (or through standard input) with this folder as the
    // working directory; environment is handed to env(1) first ("-u VAR", "VAR=value").
    SimResult run(const std::string& script, bool viaStdin = false, const std::string& environment = "") const {
        writeFile(path_ / "script.sim", script);
        const std::string binary = std::string(ZARNITH_BINARY_DIR) + "/zarnith-sim";
        const std::string command = "cd '" + path_.string() + "' && env " + environment + " TMPDIR='" +
                                    (path_ / "tmp").string() + "' '" + binary + "' " +
                                    (viaStdin ? "< script.sim" : "script.sim") + " > out.txt 2> err.txt";
        const int raw = std::system(command.c_str());
        SimResult result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readFile(path_ / "out.txt");
        result.err = readFile(path_ / "err.txt");
        std::istringstream lines(result.out);
        std::string line;
        while (std::getline(lines, line)) {
            JsonValue dump;
            size_t at = 0;
            EXPECT_TRUE(JsonReader::parse(line, &dump, &at)) << "bad JSON at " << at << ": " << line;
            result.dumps.push_back(std::move(dump));
        }
        return result;
    }

private:
    std::filesystem::path path_;
};

}  // namespace zarnith::test
