// Names each data file that could not be used, once per run however often the game asks
// for it again (every device reset reloads meshes and textures): a file that is there but
// refused as a warning for the player, a missing one in the run's log only, since a missing
// file has its documented fallback and a missing data folder would otherwise fill a screen.
#pragma once

#include <cstddef>
#include <set>
#include <string>

namespace zarnith {

class DataFileLog {
public:
    // Files named at most, missing and refused ones each; after them one line says that
    // further ones go unnamed, so a hostile mesh naming thousands of textures cannot flood
    // the terminal.
    static constexpr size_t MaxNamed = 64;
    // Longest file name shown; longer ones are cut.
    static constexpr size_t MaxShownName = 200;

    void missing(const char* fileName);
    void refused(const char* fileName, const char* reason);

private:
    struct Mentions {
        std::set<std::string> names;
        bool limitTold = false;
    };
    enum class Mention { First, Again, OverLimit, LimitReached };
    // First for a file not named before, LimitReached for the first one over the limit.
    static Mention mention(Mentions& mentions, const std::string& shownName);

    Mentions missing_;
    Mentions refused_;
};

}  // namespace zarnith
