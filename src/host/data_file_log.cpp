/*
 * Logs data files that are missing or cannot be used, naming a file once in each of the two
 * groups. Names are first made printable and shortened, then looked up in the group's own set, and
 * the answer decides whether to log the name, a single closing line or nothing.
 */
#include "host/data_file_log.h"

#include "host/run_log.h"

namespace zarnith {

namespace {

// File names come from inside data files too: control bytes and escape sequences must not
// reach the terminal.
std::string shown(const char* text, size_t limit) {
    std::string out;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        // Tested before adding, so text of exactly limit characters gets no dots, and cut text
        // ends up three longer.
        if (out.size() == limit) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    return out;
}

}  // namespace

DataFileLog::Mention DataFileLog::mention(Mentions& mentions, const std::string& shownName) {
    // Looked up before the limit, so a file already named stays Again when the set is full. Names
    // that look the same once shortened count as one.
    if (mentions.names.count(shownName) != 0) return Mention::Again;
    if (mentions.names.size() >= MaxNamed) {
        if (mentions.limitTold) return Mention::OverLimit;
        // Set once and not cleared here, so further new names give OverLimit and are not logged.
        mentions.limitTold = true;
        return Mention::LimitReached;
    }
    mentions.names.insert(shownName);
    return Mention::First;
}

void DataFileLog::missing(const char* fileName) {
    if (fileName == nullptr) return;
    const std::string name = shown(fileName, MaxShownName);
    const Mention said = mention(missing_, name);
    if (said == Mention::First) logInfo("data file %s is missing; the game goes on without it", name.c_str());
    if (said == Mention::LimitReached) logInfo("more data files are missing; they are not named one by one");
}

void DataFileLog::refused(const char* fileName, const char* reason) {
    if (fileName == nullptr || reason == nullptr) return;
    const std::string name = shown(fileName, MaxShownName);
    const Mention said = mention(refused_, name);
    if (said == Mention::First)
        logWarning("data file %s is not used: %s", name.c_str(), shown(reason, 2 * MaxShownName).c_str());
    if (said == Mention::LimitReached) logWarning("more data files cannot be used; they are not named one by one");
}

}  // namespace zarnith
