// The folder the game reads its data from when the command line names none.
#pragma once

#include <string>

namespace zarnith {

// installedDataDir when this program is the one installed in installedGameDir (its own file
// lies in that folder), else empty: the working directory stays the data folder.
std::string installedDataFolder(const std::string& installedGameDir, const std::string& installedDataDir);

// The program's own folder, symbolic links resolved; empty when the system does not say.
std::string programFolder();

}  // namespace zarnith
