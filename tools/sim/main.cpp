// zarnith-sim [SCRIPT]: runs the game headless under a script read from SCRIPT or from
// standard input. Exit status 0 when the script ran through, 1 when the game could not
// start, 2 for an error in the script ("line N: message" on standard error).
#include "sim/sim_script.h"
#include "sim/simulator.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    using namespace zarnith;
    if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
        std::cerr << "usage: zarnith-sim [SCRIPT]   (the script is read from standard input without SCRIPT)\n";
        return Simulator::ScriptFailed;
    }

    SimScript script;
    SimParseResult parsed;
    if (argc == 2 && std::strcmp(argv[1], "-") != 0) {
        std::ifstream file(argv[1], std::ios::binary);
        if (!file) {
            std::cerr << "zarnith-sim: cannot open " << argv[1] << ": " << std::strerror(errno) << "\n";
            return Simulator::ScriptFailed;
        }
        parsed = parseSimScript(file, &script);
    } else {
        parsed = parseSimScript(std::cin, &script);
    }
    if (!parsed.ok) {
        std::cerr << parsed.error() << "\n";
        return Simulator::ScriptFailed;
    }

    Simulator simulator(script, std::cout, std::cerr);
    return simulator.run();
}
