#include "host/settings/registry_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarnith {

namespace {

constexpr std::string_view FileHeader = "Windows Registry Editor Version 5.00";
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

// A quoted text with \\ and \" escapes starting at text[0] == '"'. Sets `end` to the index
// after the closing quote; false when the quote is not closed or the text is longer than
// limit. A backslash before any other character is kept as it is.
bool parseQuoted(std::string_view text, size_t limit, std::string* out, size_t* end) {
    out->clear();
    size_t i = 1;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            *end = i + 1;
            return true;
        }
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            c = text[i + 1];
            ++i;
        }
        if (out->size() == limit) return false;
        out->push_back(c);
        ++i;
    }
    return false;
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
        if (out->size() == limit) return false;
        out->push_back(static_cast<BYTE>(high * 16 + low));
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
        // A trailing comma ends the list.
        if (trim(text).empty()) return true;
    }
}

// Turns a UTF-16 little-endian file (as the registry editor itself writes) into UTF-8.
std::string fromUtf16(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const uint32_t next = static_cast<unsigned char>(bytes[i + 2]) |
                                  (static_cast<unsigned char>(bytes[i + 3]) << 8);
            if (next >= 0xDC00 && next <= 0xDFFF) {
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
    std::fprintf(stderr, "zarnith: could not save settings to %s: %s%s%s\n", path.c_str(), what,
                 error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
}

// mkdir -p with mode 0700 for every folder it has to make.
int makeFolders(const std::string& folder) {
    if (folder.empty()) return 0;
    size_t position = 0;
    while (position != std::string::npos) {
        position = folder.find('/', position + 1);
        const std::string prefix = folder.substr(0, position);
        if (prefix.empty()) continue;
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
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

RegistryStore::RegistryStore(std::string path) : path_(std::move(path)) {}

RegistryStore::Value* RegistryStore::find(std::string_view name) {
    for (Value& value : values_)
        if (equalsIgnoringCase(value.name, name)) return &value;
    return nullptr;
}

bool RegistryStore::store(std::string_view name, DWORD type, const BYTE* data, size_t size, bool markDirty) {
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
    if (existing == nullptr) {
        if (values_.size() >= MaxValues) return false;
        values_.push_back(Value{std::string(name), type, std::move(bytes)});
        if (markDirty) dirty_ = true;
        return true;
    }
    if (existing->type != type || existing->data != bytes) {
        existing->type = type;
        existing->data = std::move(bytes);
        if (markDirty) dirty_ = true;
    }
    return true;
}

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
    const Value* value = find(name);
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    if (type != nullptr) *type = value->type;
    const DWORD needed = static_cast<DWORD>(value->data.size());
    if (data != nullptr) {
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
    return store(name, type, data, size, true) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

LONG RegistryStore::close() {
    if (!open_) return ERROR_INVALID_HANDLE;
    open_ = false;
    if (path_.empty()) {
        dirty_ = false;
        return ERROR_SUCCESS;
    }
    if (!dirty_) return ERROR_SUCCESS;
    if (unreadable_) {
        reportSaveFailure(path_, "the existing file could not be read, so it is left as it is", 0);
        return ERROR_ACCESS_DENIED;
    }
    if (!save()) return ERROR_ACCESS_DENIED;
    dirty_ = false;
    return ERROR_SUCCESS;
}

void RegistryStore::load() {
    values_.clear();
    dirty_ = false;
    unreadable_ = false;
    if (path_.empty()) return;
    // Non-blocking, so that a pipe at the path cannot stall the start.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return;
        std::fprintf(stderr, "zarnith: cannot read settings file %s: %s; using defaults\n", path_.c_str(),
                     std::strerror(errno));
        unreadable_ = true;
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "zarnith: settings path %s is not a regular file; using defaults\n", path_.c_str());
        unreadable_ = true;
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
            std::fprintf(stderr, "zarnith: cannot read settings file %s: %s; using defaults\n", path_.c_str(),
                         std::strerror(errno));
            unreadable_ = true;
            ::close(fd);
            return;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    text.resize(done);
    parse(text, subKey_);
}

void RegistryStore::parse(std::string_view text, std::string_view subKey) {
    values_.clear();
    dirty_ = false;
    if (subKey_ != subKey) subKey_ = std::string(subKey);
    loaded_ = true;

    std::string decoded;
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE) {
        decoded = fromUtf16(text.substr(2));
        text = decoded;
    } else if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }

    bool inSection = false;
    std::string name;
    std::string joined;
    std::vector<BYTE> bytes;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(text.substr(position, end - position));
        position = end + 1;

        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            inSection = line.back() == ']' && line.size() > RootName.size() + 2 &&
                        equalsIgnoringCase(line.substr(1, RootName.size()), RootName) &&
                        equalsIgnoringCase(line.substr(1 + RootName.size(), line.size() - 2 - RootName.size()),
                                           subKey);
            continue;
        }
        if (!inSection || line.front() != '"') continue;

        size_t nameEnd = 0;
        if (!parseQuoted(line, MaxNameLength, &name, &nameEnd)) continue;
        std::string_view rest = trim(line.substr(nameEnd));
        if (rest.empty() || rest.front() != '=') continue;
        rest = trim(rest.substr(1));

        // Hex values may go on over several lines, each but the last ending in a backslash.
        if (rest.substr(0, 3) == "hex" && !rest.empty() && rest.back() == '\\') {
            joined.assign(rest.substr(0, rest.size() - 1));
            while (position < text.size() && joined.size() <= 4 * (MaxBinaryLength + 16)) {
                end = text.find('\n', position);
                if (end == std::string_view::npos) end = text.size();
                std::string_view next = trim(text.substr(position, end - position));
                position = end + 1;
                const bool more = !next.empty() && next.back() == '\\';
                joined.append(more ? next.substr(0, next.size() - 1) : next);
                if (!more) break;
            }
            rest = joined;
        }

        if (rest.empty()) continue;
        if (rest == "-") {
            for (size_t i = 0; i < values_.size(); ++i) {
                if (equalsIgnoringCase(values_[i].name, name)) {
                    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
        } else if (rest.front() == '"') {
            std::string value;
            size_t valueEnd = 0;
            if (!parseQuoted(rest, MaxStringLength, &value, &valueEnd) || !trim(rest.substr(valueEnd)).empty())
                continue;
            store(name, REG_SZ, reinterpret_cast<const BYTE*>(value.data()), value.size(), false);
        } else if (rest.substr(0, 6) == "dword:") {
            const std::string_view digits = trim(rest.substr(6));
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
            store(name, REG_DWORD, raw, 4, false);
        } else if (rest.substr(0, 3) == "hex") {
            DWORD type = REG_BINARY;
            std::string_view list = rest.substr(3);
            if (!list.empty() && list.front() == '(') {
                const size_t close = list.find(')');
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
            if (!parseHexBytes(list.substr(1), limit, &bytes)) continue;
            store(name, type, bytes.data(), bytes.size(), false);
        }
    }
}

std::string RegistryStore::format() const {
    std::string out;
    out.append(FileHeader);
    out.append("\n\n[");
    out.append(RootName);
    out.append(subKey_);
    out.append("]\n");
    char number[16];
    for (const Value& value : values_) {
        appendQuoted(&out, value.name);
        out.push_back('=');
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

bool RegistryStore::save() {
    const size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path_.substr(0, slash));
    const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);

    if (const int error = makeFolders(folder); error != 0) {
        reportSaveFailure(path_, "cannot create the folder", error);
        return false;
    }

    std::string temporary = folder + "/." + base + ".XXXXXX";
    int fd = -1;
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
        if (::fsync(folderFd) != 0 && errno != EINVAL && errno != EROFS)
            std::fprintf(stderr, "zarnith: settings saved to %s, but the folder could not be flushed: %s\n",
                         path_.c_str(), std::strerror(errno));
        ::close(folderFd);
    }
    return true;
}

std::string defaultSettingsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config) + "/zarnith/settings.reg";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/zarnith/settings.reg";
    return {};
}

}  // namespace zarnith
