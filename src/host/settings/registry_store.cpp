/*
 * Keeps one registry key's values in memory and mirrors them in a text file in the registry
 * editor's format. The first open decodes the file to UTF-8 and walks it line by line; later opens
 * reuse what is in memory. query and set work between open and close, and close writes the file
 * when something changed, through a temporary file that replaces the old one. Values beyond the
 * limit are left out but can still be fetched by name. A file that could not be read in full or
 * understood sets a reason that stops close from overwriting it.
 */
#include "host/settings/registry_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/run_log.h"

namespace zarnith {

namespace {

constexpr std::string_view FileHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view OldFileHeader = "REGEDIT4";
constexpr std::string_view RootName = "HKEY_CURRENT_USER\\";

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool isPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

bool isPrintableText(std::string_view text) {
    for (char c : text)
        if (!isPrintable(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

enum class Quoted { Read, Unclosed, TooLong };

// A quoted text with \\ and \" escapes starting at text[0] == '"'. Sets `end` to the index
// after the closing quote. A backslash before any other character is kept as it is.
Quoted parseQuoted(std::string_view text, size_t limit, std::string* out, size_t* end) {
    // The six characters "a\"b" yield a"b and set end to 6. The limit counts characters after
    // unescaping, and end is written on Read alone, so callers must check the result before using
    // it.
    out->clear();
    size_t i = 1;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            *end = i + 1;
            return Quoted::Read;
        }
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            c = text[i + 1];
            ++i;
        }
        if (out->size() == limit) return Quoted::TooLong;
        out->push_back(c);
        ++i;
    }
    return Quoted::Unclosed;
}

// The line at position, without its end (LF, CR LF or a lone CR); position moves past it.
std::string_view nextLine(std::string_view text, size_t& position) {
    const size_t start = position;
    size_t end = start;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    // Takes CR LF as one end but LF LF as two, so blank lines survive: in a, CR, LF, LF, b the
    // position goes to 3, 4 and 5. Each call with text left moves at least one character on, which
    // ends the callers' loops.
    position = end;
    if (position < text.size() && text[position] == '\r') ++position;
    if (position < text.size() && text[position] == '\n' && (position == end || text[end] == '\r')) ++position;
    return text.substr(start, end - start);
}

// Comma-separated two-digit hex bytes, spaces allowed around them; false on anything else
// or beyond limit bytes.
bool parseHexBytes(std::string_view text, size_t limit, std::vector<BYTE>* out) {
    out->clear();
    text = trim(text);
    if (text.empty()) return true;
    while (true) {
        size_t comma = text.find(',');
        std::string_view token = trim(text.substr(0, comma));
        if (token.size() != 2) return false;
        const int high = hexDigit(token[0]);
        const int low = hexDigit(token[1]);
        if (high < 0 || low < 0) return false;
        // Stopping here leaves out with exactly limit bytes, which is how readValues tells an
        // overlong list from a malformed one.
        if (out->size() == limit) return false;
        out->push_back(static_cast<BYTE>(high * 16 + low));
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
        // A trailing comma ends the list.
        if (trim(text).empty()) return true;
    }
}

uint32_t utf16Unit(std::string_view bytes, size_t at, bool bigEndian) {
    const uint32_t first = static_cast<unsigned char>(bytes[at]);
    const uint32_t second = static_cast<unsigned char>(bytes[at + 1]);
    return bigEndian ? (first << 8 | second) : (second << 8 | first);
}

// Turns UTF-16 text (as the registry editor itself writes it, little-endian) into UTF-8.
std::string fromUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t unit = utf16Unit(bytes, i, bigEndian);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const uint32_t next = utf16Unit(bytes, i + 2, bigEndian);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra step skips the second half, which the loop would otherwise
                // drop as unpaired.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                i += 2;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;  // an unpaired half
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else if (unit < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else if (unit < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
            out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (unit >> 18)));
            out.push_back(static_cast<char>(0x80 | ((unit >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
    }
    return out;
}

enum class Encoding { Utf8, Utf16Little, Utf16Big };

// UTF-16 without a byte-order mark: a settings file's text is nearly all ASCII, so one byte
// of every pair is zero, the high one. UTF-8 text holds no zero bytes at all.
Encoding guessEncoding(std::string_view bytes) {
    // Up to 512 pairs are sampled. One side must be zero in at least half of them and the other
    // side's zeros must stay below an eighth of that: with 100 pairs, 90 odd zeros and 2 even ones
    // pass as little-endian (180 >= 100, 16 < 90), while a block of zeros matches neither and
    // stays UTF-8.
    const size_t pairs = std::min<size_t>(bytes.size() / 2, 512);
    size_t evenZeros = 0;
    size_t oddZeros = 0;
    for (size_t i = 0; i < pairs; ++i) {
        if (bytes[2 * i] == '\0') ++evenZeros;
        if (bytes[2 * i + 1] == '\0') ++oddZeros;
    }
    if (pairs == 0) return Encoding::Utf8;
    if (oddZeros * 2 >= pairs && evenZeros * 8 < oddZeros) return Encoding::Utf16Little;
    if (evenZeros * 2 >= pairs && oddZeros * 8 < evenZeros) return Encoding::Utf16Big;
    return Encoding::Utf8;
}

// The file's text as UTF-8, its byte-order mark taken off; storage holds a conversion.
std::string_view decodeText(std::string_view bytes, std::string& storage) {
    // The result views either bytes or storage, so both must outlive it. Byte-order marks are
    // checked before the guess, since they settle the encoding and must not reach the parser as
    // text.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return bytes.substr(3);
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        storage = fromUtf16(bytes.substr(2), false);
        return storage;
    }
    if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        storage = fromUtf16(bytes.substr(2), true);
        return storage;
    }
    const Encoding guess = guessEncoding(bytes);
    if (guess == Encoding::Utf8) return bytes;
    storage = fromUtf16(bytes, guess == Encoding::Utf16Big);
    return storage;
}

void appendQuoted(std::string* out, std::string_view text) {
    out->push_back('"');
    for (char c : text) {
        if (c == '\\' || c == '"') out->push_back('\\');
        out->push_back(c);
    }
    out->push_back('"');
}

void appendHexBytes(std::string* out, const std::vector<BYTE>& data) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0) out->push_back(',');
        out->push_back(digits[data[i] >> 4]);
        out->push_back(digits[data[i] & 0xF]);
    }
}

// Brackets are refused because format writes the key between [ and ] and readValues finds the
// section by them; a line break in the key would split that line.
bool validSubKey(const char* subKey) {
    if (subKey == nullptr || subKey[0] == '\0') return false;
    const std::string_view key(subKey);
    if (key.size() > RegistryStore::MaxNameLength) return false;
    for (char c : key)
        if (!isPrintable(static_cast<unsigned char>(c)) || c == '[' || c == ']') return false;
    return true;
}

bool validName(std::string_view name) {
    return !name.empty() && name.size() <= RegistryStore::MaxNameLength && isPrintableText(name);
}

void reportSaveFailure(const std::string& path, const char* what, int error) {
    logWarning("could not save settings to %s: %s%s%s", path.c_str(), what, error != 0 ? ": " : "",
               error != 0 ? std::strerror(error) : "");
}

// What an interrupted save leaves: ".<base>." and mkostemp's six letters or digits.
bool isTemporaryOf(std::string_view entry, std::string_view base) {
    // The eight extra characters are two dots and six random ones: with the base settings.reg,
    // .settings.reg.Ab12Cd has 12 + 8 = 20.
    if (entry.size() != base.size() + 8 || entry[0] != '.' || entry.substr(1, base.size()) != base ||
        entry[base.size() + 1] != '.')
        return false;
    for (char c : entry.substr(base.size() + 2))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Removes the temporaries of earlier saves that never reached their rename (the game was
// killed or the machine stopped): our own regular files of exactly that name, nothing else.
void removeStaleTemporaries(const std::string& folder, const std::string& base) {
    // Best effort: a folder that cannot be read or an entry that cannot be removed is passed over.
    // save calls this before it makes its own temporary, which would match the same pattern.
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const int folderFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(entry->d_name, base)) continue;
        struct stat info {};
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// mkdir -p with mode 0700 for every folder it has to make.
int makeFolders(const std::string& folder) {
    if (folder.empty()) return 0;
    size_t position = 0;
    while (position != std::string::npos) {
        // The search starts after the previous slash, so /a/b makes /a and then /a/b, and the
        // leading slash alone is not tried.
        position = folder.find('/', position + 1);
        const std::string prefix = folder.substr(0, position);
        if (prefix.empty()) continue;
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    // EEXIST also comes back for an ordinary file, so the finished path is checked to be a folder;
    // stat follows links, which lets a linked folder pass.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    return 0;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

RegistryStore::RegistryStore(std::string path, size_t valueLimit) : path_(std::move(path)), valueLimit_(valueLimit) {}

namespace {

std::string lowerCase(std::string_view name) {
    std::string key(name);
    for (char& c : key) c = lowerAscii(c);
    return key;
}

}  // namespace

// The pointer goes into values_ and holds until a value is appended or removed.
RegistryStore::Value* RegistryStore::find(std::string_view name) {
    const auto found = index_.find(lowerCase(name));
    return found != index_.end() ? &values_[found->second] : nullptr;
}

// The name must not be in the store yet, or the index would lose its way to the older entry. The
// position is taken before the push, when size() is the new element's index.
void RegistryStore::append(Value value) {
    index_[lowerCase(value.name)] = values_.size();
    values_.push_back(std::move(value));
}

void RegistryStore::remove(std::string_view name) {
    const auto found = index_.find(lowerCase(name));
    if (found == index_.end()) return;
    const size_t position = found->second;
    index_.erase(found);
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(position));
    // Values after the gap moved down by one, and their positions must follow: removing B from A
    // 0, B 1, C 2 leaves C at 1. Erasing in place keeps the order that format writes.
    for (auto& entry : index_)
        if (entry.second > position) --entry.second;
}

void RegistryStore::clearValues() {
    values_.clear();
    index_.clear();
}

// Values from the file and from set both come in here. Everything is checked before anything
// changes, so false leaves the store as it was. dirty_ is set when a value is new or its type or
// bytes really differ, so setting the same value again causes no save.
bool RegistryStore::store(std::string_view name, DWORD type, const BYTE* data, size_t size, bool markDirty,
                          Origin origin) {
    if (!validName(name)) return false;
    std::vector<BYTE> bytes(data, data + size);
    if (type == REG_SZ) {
        // A string always carries its terminator, so that what is read is terminated.
        if (bytes.empty() || bytes.back() != 0) bytes.push_back(0);
        if (bytes.size() > MaxStringLength + 1) return false;
    } else if (bytes.size() > MaxBinaryLength) {
        return false;
    }
    Value* existing = find(name);
    // A new name counts against the limit; an existing one is replaced in place even when the
    // store is full. With a limit of 100 the file fills 100 places and the program can go on to
    // 200.
    if (existing == nullptr) {
        // The program's values may go beyond the file's limit, but not without end.
        if (values_.size() >= (origin == Origin::File ? valueLimit_ : 2 * valueLimit_)) return false;
        append(Value{std::string(name), type, std::move(bytes), origin == Origin::Program});
        if (markDirty) dirty_ = true;
        return true;
    }
    // The mark stays once set and is made even when the value is unchanged, because format
    // reserves room for program values before it admits the others.
    if (origin == Origin::Program) existing->program = true;
    if (existing->type != type || existing->data != bytes) {
        existing->type = type;
        existing->data = std::move(bytes);
        if (markDirty) dirty_ = true;
    }
    return true;
}

// Loads on the first call; a later open after close goes on with the values in memory. A file that
// cannot be read does not fail the open, it leaves the store empty and the caller on its defaults.
LONG RegistryStore::open(const char* subKey) {
    if (!validSubKey(subKey)) return ERROR_INVALID_PARAMETER;
    if (loaded_) {
        // One store holds one key.
        if (!equalsIgnoringCase(subKey_, subKey)) return ERROR_ACCESS_DENIED;
    } else {
        subKey_ = subKey;
        load();
        loaded_ = true;
    }
    open_ = true;
    return ERROR_SUCCESS;
}

LONG RegistryStore::query(const char* name, DWORD* type, BYTE* data, DWORD* size) {
    if (!open_) return ERROR_INVALID_HANDLE;
    if (name == nullptr || (data != nullptr && size == nullptr)) return ERROR_INVALID_PARAMETER;
    Value* value = find(name);
    if (value == nullptr) value = findLeftOut(name);
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    if (type != nullptr) *type = value->type;
    const DWORD needed = static_cast<DWORD>(value->data.size());
    if (data != nullptr) {
        // type is already set and *size gets the needed bytes, so the caller can retry with a
        // larger buffer. A null data asks for the size alone; for a REG_SZ it counts the
        // terminator.
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (needed > 0) std::memcpy(data, value->data.data(), needed);
    }
    if (size != nullptr) *size = needed;
    return ERROR_SUCCESS;
}

LONG RegistryStore::set(const char* name, DWORD type, const BYTE* data, DWORD size) {
    if (!open_) return ERROR_INVALID_HANDLE;
    if (name == nullptr || (data == nullptr && size != 0)) return ERROR_INVALID_PARAMETER;
    return store(name, type, data, size, true, Origin::Program) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

// The key counts as closed whatever the save does. dirty_ stays set after a failure, so the next
// open and close try again. With an empty path there is nowhere to write, and the values simply
// stay in memory.
LONG RegistryStore::close() {
    if (!open_) return ERROR_INVALID_HANDLE;
    open_ = false;
    if (path_.empty()) {
        dirty_ = false;
        return ERROR_SUCCESS;
    }
    if (!dirty_) return ERROR_SUCCESS;
    if (keepReason_ != nullptr) {
        reportSaveFailure(path_, keepReason_, 0);
        return ERROR_ACCESS_DENIED;
    }
    if (!save()) return ERROR_ACCESS_DENIED;
    dirty_ = false;
    return ERROR_SUCCESS;
}

// Runs the parser again over the kept text, storing just the wanted name. It comes in as a program
// value, so it may use the room above the file's limit and format will write it.
RegistryStore::Value* RegistryStore::findLeftOut(std::string_view name) {
    if (leftOutText_.empty() || !validName(name)) return nullptr;
    const std::string wanted(name);
    readValues(leftOutText_, &wanted);
    return find(name);
}

void RegistryStore::load() {
    clearValues();
    dirty_ = false;
    keepReason_ = nullptr;
    if (path_.empty()) return;
    // Non-blocking, so that a pipe at the path cannot stall the start.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // A file that does not exist yet is the normal first start: no warning and no keepReason_,
        // so close may create it.
        if (errno == ENOENT || errno == ENOTDIR) return;
        logWarning("cannot read settings file %s: %s; using defaults", path_.c_str(), std::strerror(errno));
        keepReason_ = "the existing file could not be read, so it is left as it is";
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        logWarning("settings path %s is not a regular file; using defaults", path_.c_str());
        keepReason_ = "the existing file could not be read, so it is left as it is";
        ::close(fd);
        return;
    }
    std::string text;
    text.resize(MaxFileSize);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            logWarning("cannot read settings file %s: %s; using defaults", path_.c_str(), std::strerror(errno));
            keepReason_ = "the existing file could not be read, so it is left as it is";
            ::close(fd);
            return;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    char probe = 0;
    // A file of exactly MaxFileSize bytes is read in full and still counts as complete; one more
    // byte that can be read marks it as larger.
    const bool larger = done == MaxFileSize && ::read(fd, &probe, 1) == 1;
    ::close(fd);
    text.resize(done);
    parse(text, subKey_);

    if (larger) {
        logWarning("settings file %s is larger than %zu KiB; only its beginning is read, and the file is left as it is",
                   path_.c_str(), MaxFileSize >> 10);
        keepReason_ = "the existing file is too large to be read in full, so it is left as it is";
    } else if (!madeSense_) {
        logWarning("settings file %s is not in the registry editor's format; using defaults, and the file is left "
                   "as it is",
                   path_.c_str());
        keepReason_ = "the existing file is not in the registry editor's format, so it is left as it is";
    }
    if (dropped_ > 0)
        logWarning("settings file %s holds more values than the %zu kept, or values too long; the game's own values "
                   "are kept, the other values left out will be missing from the next save",
                   path_.c_str(), valueLimit_);
}

void RegistryStore::parse(std::string_view bytes, std::string_view subKey) {
    clearValues();
    dirty_ = false;
    if (subKey_ != subKey) subKey_ = std::string(subKey);
    // Set here as well as in open, so that after a direct call open keeps these values and does
    // not read the file.
    loaded_ = true;
    leftOutText_.clear();
    dropped_ = 0;

    std::string decoded;
    const std::string_view text = decodeText(bytes, decoded);
    readValues(text, nullptr);
    // The left-out values are looked up in the text when the program asks for one.
    if (dropped_ > 0) leftOutText_.assign(text);
}

// Works in two ways. With a null onlyName it stores the values of the key's section, counts those
// left out and decides madeSense_. With a name it stores that one value and touches neither the
// count nor madeSense_. No value stored here makes the store dirty, so loading alone causes no
// save.
void RegistryStore::readValues(std::string_view text, const std::string* onlyName) {
    const Origin origin = onlyName != nullptr ? Origin::Program : Origin::File;
    bool inSection = false;
    bool anyContent = false;
    bool recognised = false;
    std::string name;
    std::string joined;
    std::vector<BYTE> bytes;
    size_t position = 0;
    while (position < text.size()) {
        std::string_view line = trim(nextLine(text, position));

        if (line.empty() || line.front() == ';') continue;
        anyContent = true;
        if (equalsIgnoringCase(line, FileHeader) || equalsIgnoringCase(line, OldFileHeader)) {
            recognised = true;
            continue;
        }
        // Each section line decides anew whether the following values count, so the key's section
        // may appear several times and later values replace earlier ones.
        if (line.front() == '[') {
            recognised = recognised || line.back() == ']';
            inSection = line.back() == ']' && line.size() > RootName.size() + 2 &&
                        equalsIgnoringCase(line.substr(1, RootName.size()), RootName) &&
                        equalsIgnoringCase(line.substr(1 + RootName.size(), line.size() - 2 - RootName.size()),
                                           subKey_);
            continue;
        }
        if (!inSection || line.front() != '"') continue;

        size_t nameEnd = 0;
        const Quoted quotedName = parseQuoted(line, MaxNameLength, &name, &nameEnd);
        if (quotedName == Quoted::TooLong && onlyName == nullptr) ++dropped_;
        if (quotedName != Quoted::Read || !validName(name)) continue;
        // Worked out early but acted on after the continuation lines below, which have to be
        // consumed even for a value that is not wanted.
        const bool wanted = onlyName == nullptr || equalsIgnoringCase(name, *onlyName);
        std::string_view rest = trim(line.substr(nameEnd));
        if (rest.empty() || rest.front() != '=') continue;
        rest = trim(rest.substr(1));

        // Hex values may go on over several lines, each but the last ending in a backslash.
        if (rest.substr(0, 3) == "hex" && !rest.empty() && rest.back() == '\\') {
            joined.assign(rest.substr(0, rest.size() - 1));
            // The cap allows four characters for each byte, two digits, a comma and a space, so a
            // file of endless continuations cannot grow joined without bound.
            while (position < text.size() && joined.size() <= 4 * (MaxBinaryLength + 16)) {
                std::string_view next = trim(nextLine(text, position));
                const bool more = !next.empty() && next.back() == '\\';
                joined.append(more ? next.substr(0, next.size() - 1) : next);
                if (!more) break;
            }
            rest = joined;
        }

        if (rest.empty() || !wanted) continue;
        bool kept = true;
        // A lone minus deletes the value, so it also undoes a line read earlier from the same
        // file.
        if (rest == "-") {
            remove(name);
        } else if (rest.front() == '"') {
            std::string value;
            size_t valueEnd = 0;
            const Quoted quotedValue = parseQuoted(rest, MaxStringLength, &value, &valueEnd);
            if (quotedValue == Quoted::TooLong) {
                kept = false;
            } else {
                if (quotedValue != Quoted::Read || !trim(rest.substr(valueEnd)).empty()) continue;
                kept = store(name, REG_SZ, reinterpret_cast<const BYTE*>(value.data()), value.size(), false, origin);
            }
        } else if (rest.substr(0, 6) == "dword:") {
            const std::string_view digits = trim(rest.substr(6));
            // Eight hex digits fill 32 bits exactly, so more would overflow; dword:1f gives 1 * 16
            // + 15 = 31.
            if (digits.empty() || digits.size() > 8) continue;
            uint32_t number = 0;
            bool good = true;
            for (char c : digits) {
                const int digit = hexDigit(c);
                if (digit < 0) good = false;
                number = number * 16 + static_cast<uint32_t>(digit < 0 ? 0 : digit);
            }
            if (!good) continue;
            BYTE raw[4];
            std::memcpy(raw, &number, 4);
            kept = store(name, REG_DWORD, raw, 4, false, origin);
        } else if (rest.substr(0, 3) == "hex") {
            DWORD type = REG_BINARY;
            std::string_view list = rest.substr(3);
            if (!list.empty() && list.front() == '(') {
                const size_t close = list.find(')');
                // The position of the bracket bounds the digits: 2 means one digit and 9 means
                // eight, the most 32 bits hold. hex(2): gives type 2, and plain hex: stays
                // REG_BINARY.
                if (close == std::string_view::npos || close < 2 || close > 9) continue;
                uint32_t number = 0;
                bool good = true;
                for (char c : list.substr(1, close - 1)) {
                    const int digit = hexDigit(c);
                    if (digit < 0) good = false;
                    number = number * 16 + static_cast<uint32_t>(digit < 0 ? 0 : digit);
                }
                if (!good) continue;
                type = number;
                list.remove_prefix(close + 1);
            }
            if (list.empty() || list.front() != ':') continue;
            const size_t limit = type == REG_SZ ? MaxStringLength + 1 : MaxBinaryLength;
            // A list longer than the limit is left out; any other damage skips the line.
            if (!parseHexBytes(list.substr(1), limit, &bytes)) {
                if (bytes.size() == limit) kept = false;
                else continue;
            } else {
                kept = store(name, type, bytes.data(), bytes.size(), false, origin);
            }
        }
        if (!kept && onlyName == nullptr) ++dropped_;
    }
    // An empty file, or one with comments alone, makes sense too and may be replaced by a save.
    if (onlyName == nullptr) madeSense_ = recognised || !anyContent;
}

std::string RegistryStore::format() const {
    std::string out;
    out.append(FileHeader);
    out.append("\n\n[");
    out.append(RootName);
    out.append(subKey_);
    out.append("]\n");
    char number[16];
    size_t programValues = 0;
    for (const Value& value : values_)
        if (value.program) ++programValues;
    // Program values are all written, and the others share what is left in stored order: with a
    // limit of 100 and 30 program values the first 70 others stay. If the program holds as many as
    // the limit or more, none of the others does.
    size_t othersLeft = programValues < valueLimit_ ? valueLimit_ - programValues : 0;
    for (const Value& value : values_) {
        if (!value.program) {
            if (othersLeft == 0) continue;
            --othersLeft;
        }
        appendQuoted(&out, value.name);
        out.push_back('=');
        // A DWORD whose data is not four bytes long falls through to the hex form with its type,
        // as does a string with characters outside printable ASCII. store gives every REG_SZ a
        // terminator, so size() - 1 below cannot go under zero.
        if (value.type == REG_DWORD && value.data.size() == 4) {
            uint32_t word = 0;
            std::memcpy(&word, value.data.data(), 4);
            std::snprintf(number, sizeof number, "dword:%08x", word);
            out.append(number);
        } else if (value.type == REG_SZ &&
                   isPrintableText(std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                                    value.data.size() - 1))) {
            appendQuoted(&out, std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                                value.data.size() - 1));
        } else if (value.type == REG_BINARY) {
            out.append("hex:");
            appendHexBytes(&out, value.data);
        } else {
            std::snprintf(number, sizeof number, "hex(%x):", value.type);
            out.append(number);
            appendHexBytes(&out, value.data);
        }
        out.push_back('\n');
    }
    out.push_back('\n');
    return out;
}

// Writes beside the target and renames over it, so a reader finds the old file or the new one, not
// a half-written mix. The flush has to come before the rename: otherwise a crash could leave the
// new name on unwritten data. A failure up to the rename removes the temporary and leaves the old
// file alone.
bool RegistryStore::save() {
    const size_t slash = path_.rfind('/');
    // The temporary must lie in the same folder, since rename does not cross file systems. A bare
    // name gives the folder . and /x gives /.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path_.substr(0, slash));
    const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);

    if (const int error = makeFolders(folder); error != 0) {
        reportSaveFailure(path_, "cannot create the folder", error);
        return false;
    }

    removeStaleTemporaries(folder, base);
    std::string temporary = folder + "/." + base + ".XXXXXX";
    int fd = -1;
    // fault_ makes the chosen step fail with a fixed error, so each of these failure paths can be
    // run without a broken disk.
    if (fault_ == SaveFault::CreateTemporary) {
        errno = ENOSPC;
    } else {
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    }
    if (fd < 0) {
        reportSaveFailure(path_, "cannot create a temporary file", errno);
        return false;
    }

    const char* failure = nullptr;
    int error = 0;
    if (fault_ == SaveFault::Write) {
        failure = "cannot write";
        error = ENOSPC;
    } else if (!writeAll(fd, format())) {
        failure = "cannot write";
        error = errno;
    } else if (fault_ == SaveFault::Sync) {
        failure = "cannot flush";
        error = EIO;
    } else if (::fsync(fd) != 0) {
        failure = "cannot flush";
        error = errno;
    }
    if (::close(fd) != 0 && failure == nullptr) {
        failure = "cannot close";
        error = errno;
    }
    if (failure == nullptr) {
        if (fault_ == SaveFault::Rename) {
            failure = "cannot replace the old file";
            error = EXDEV;
        } else if (::rename(temporary.c_str(), path_.c_str()) != 0) {
            failure = "cannot replace the old file";
            error = errno;
        }
    }
    if (failure != nullptr) {
        ::unlink(temporary.c_str());
        reportSaveFailure(path_, failure, error);
        return false;
    }

    // The new name is in place; make the folder entry durable as well. Some file systems
    // cannot sync a folder (EINVAL), which leaves nothing to do.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        // A failed flush here is logged and still counts as saved, since the new file is already
        // in place.
        if (::fsync(folderFd) != 0 && errno != EINVAL && errno != EROFS)
            logWarning("settings saved to %s, but the folder could not be flushed: %s", path_.c_str(),
                       std::strerror(errno));
        ::close(folderFd);
    }
    return true;
}

// Relative paths in either variable are ignored. With neither usable the result is empty, and a
// store given an empty path reads and writes no file.
std::string defaultSettingsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config) + "/zarnith/settings.reg";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/zarnith/settings.reg";
    return {};
}

}  // namespace zarnith
