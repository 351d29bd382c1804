/*
 * Checks that RegistryStore keeps registry-style values across open, set, query and close, and
 * what it leaves on disk when a file is damaged or a save fails. A store given a path has the
 * file's values once open returns and saves changes in close; one without a path lives in memory.
 * Tests therefore put a file in a scratch folder, open, change a value, close, and then read the
 * bytes or open a second store on them. The parameterised suites reuse that fixture with tables of
 * cases, while the suite for defaultSettingsPath has its own, which guards the environment
 * variables.
 */
#include "host/settings/registry_store.h"

#include "support/case_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zarnith {
namespace {

// The key is named without its root. In the file its section reads HKEY_CURRENT_USER followed by
// this path.
constexpr const char* Key = "Software\\Zarnith";

// Reads in binary so that line ends and zero bytes compare exactly. A file that cannot be opened
// gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Lists a folder without its two dot entries, in the order readdir gives, which is not defined; a
// comparison of several names has to sort first. A folder that cannot be opened counts as empty.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

void removeTree(const std::string& path) {
    struct stat info {};
    // lstat looks at a link itself, so a symbolic link is unlinked below and what it points to is
    // left alone.
    if (lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        // A test may have taken write permission from the folder, and without it the entries could
        // not be removed.
        chmod(path.c_str(), 0700);
        // The children go first because rmdir only removes an empty folder.
        for (const std::string& name : folderEntries(path)) removeTree(path + "/" + name);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// Gives each test its own scratch folder and typed helpers around the store's byte-level query and
// set. The parameterised suites below inherit it to get the same paths.
class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/zarnith-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // The folders below root are only named here, not made. That lets tests see the store
        // create both levels itself; tests that need a file beforehand make them first.
        folder = root + "/config/zarnith";
        path = folder + "/settings.reg";
    }
    void TearDown() override { removeTree(root); }

    // A file with the standard header and one section holding body.
    void writeSettings(const std::string& body) {
        // The results are ignored because a folder that already exists is fine. The parent comes
        // first, as mkdir makes one level at a time.
        mkdir((root + "/config").c_str(), 0700);
        mkdir(folder.c_str(), 0700);
        writeFile(path, "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Zarnith]\n" + body);
    }

    // Reads a number, or nullopt when the query fails, the type is another one or the size is not
    // 4. A test can thus compare against a number and catch all of these at once.
    static std::optional<uint32_t> dword(RegistryStore& store, const char* name) {
        uint32_t value = 0;
        DWORD size = 4;
        DWORD type = REG_NONE;
        if (store.query(name, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) return std::nullopt;
        if (type != REG_DWORD || size != 4) return std::nullopt;
        return value;
    }

    // Reads a string without its terminator, or nullopt when the query fails, the type differs or
    // the last byte is not zero. The buffer holds the longest text the store accepts plus that
    // terminator.
    static std::optional<std::string> text(RegistryStore& store, const char* name) {
        char buffer[RegistryStore::MaxStringLength + 1] = {};
        DWORD size = sizeof buffer;
        DWORD type = REG_NONE;
        if (store.query(name, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) return std::nullopt;
        // The size is tested before the last byte is looked at, since a size of 0 would index in
        // front of the buffer.
        if (type != REG_SZ || size == 0 || buffer[size - 1] != '\0') return std::nullopt;
        return std::string(buffer, size - 1);
    }

    // A failed ASSERT here leaves only this helper and marks the test as failed; the calling test
    // runs on.
    static void setDword(RegistryStore& store, const char* name, uint32_t value) {
        ASSERT_EQ(store.set(name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
    }
    // The size passed includes the terminator, as the registry counts it: "ABC" is set as 4 bytes.
    static void setText(RegistryStore& store, const char* name, const std::string& value) {
        ASSERT_EQ(store.set(name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1)),
                  ERROR_SUCCESS);
    }

    // TearDown deletes everything below root, so whatever a test creates belongs under it.
    std::string root;
    std::string folder;
    std::string path;
};

TEST_F(RegistryStoreTest, SavesInTheEditorsFormatInWriteOrder) {
    RegistryStore store(path);
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    setDword(store, "Width", 10);
    setText(store, "Name0", "ABC");
    setText(store, "Quote", "a\\b\"c");
    setDword(store, "Score0", 100000);
    ASSERT_EQ(store.close(), ERROR_SUCCESS);

    // The whole file is compared, so order, spacing and escapes are all fixed: 10 becomes
    // 0000000a, 100000 becomes 000186a0, and a backslash or quote gets a backslash in front.
    EXPECT_EQ(readFile(path),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Zarnith]\n"
              "\"Width\"=dword:0000000a\n"
              "\"Name0\"=\"ABC\"\n"
              "\"Quote\"=\"a\\\\b\\\"c\"\n"
              "\"Score0\"=dword:000186a0\n"
              "\n");
    // The store made this folder itself, and it must be open to its owner only.
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // With nothing but settings.reg in the folder, the save has left no temporary file.
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"settings.reg"});
}

TEST_F(RegistryStoreTest, EveryValueReadsBackByteIdentical) {
    const BYTE binary[] = {0x00, 0x01, 0xFE, 0xFF};
    const BYTE shortWord[] = {0x34, 0x12};
    const char oddText[] = "line\nbreak\x01\xC3\xA9";  // control bytes and UTF-8
    // A zero byte inside the string and one at its end: the text must not be cut at the first.
    const BYTE embedded[] = {'a', 0, 'b', 0};
    {
        // The first store closes and goes away at the end of this block, so the values read below
        // can only come from the file.
        RegistryStore store(path);
        ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
        setDword(store, "Windowed", 0);
        setDword(store, "Big", 0xFFFFFFFFu);
        setText(store, "Empty", "");
        setText(store, "Odd", oddText);
        ASSERT_EQ(store.set("Blob", REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
        // A REG_DWORD of two bytes is kept at its own length and not widened to four.
        ASSERT_EQ(store.set("Short", REG_DWORD, shortWord, sizeof shortWord), ERROR_SUCCESS);
        ASSERT_EQ(store.set("Multi", REG_SZ, embedded, sizeof embedded), ERROR_SUCCESS);
        ASSERT_EQ(store.set("None", REG_NONE, nullptr, 0), ERROR_SUCCESS);
        ASSERT_EQ(store.close(), ERROR_SUCCESS);
    }
    RegistryStore reread(path);
    ASSERT_EQ(reread.open(Key), ERROR_SUCCESS);
    ASSERT_EQ(reread.valueCount(), 8u);
    // The names come back in the order they were set.
    const char* order[] = {"Windowed", "Big", "Empty", "Odd", "Blob", "Short", "Multi", "None"};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(reread.valueName(i), order[i]);
    EXPECT_EQ(dword(reread, "Windowed"), 0u);
    EXPECT_EQ(dword(reread, "big"), 0xFFFFFFFFu) << "names are case-insensitive";
    EXPECT_EQ(text(reread, "Empty"), "");
    EXPECT_EQ(text(reread, "Odd"), std::string(oddText));

    // These values do not fit the typed helpers, so type, length and bytes are compared one by
    // one.
    struct Expected {
        const char* name;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    const Expected raw[] = {
        {"Blob", REG_BINARY, {0x00, 0x01, 0xFE, 0xFF}},
        {"Short", REG_DWORD, {0x34, 0x12}},
        {"Multi", REG_SZ, {'a', 0, 'b', 0}},
        {"None", REG_NONE, {}},
    };
    for (const Expected& expected : raw) {
        BYTE buffer[16] = {};
        DWORD size = sizeof buffer;
        // Starts at a type no row expects. REG_NONE would not do, because the "None" row would
        // then pass even if query never wrote the type.
        DWORD type = 99;
        ASSERT_EQ(reread.query(expected.name, &type, buffer, &size), ERROR_SUCCESS) << expected.name;
        EXPECT_EQ(type, expected.type) << expected.name;
        EXPECT_EQ(std::vector<BYTE>(buffer, buffer + size), expected.bytes) << expected.name;
    }
}

// One buffer size offered to query, with the result, the size reported back and the first four
// buffer bytes expected afterwards.
struct QuerySizeCase {
    const char* name;
    DWORD bufferSize;
    LONG result;
    DWORD sizeAfter;
    const char* contents;
};

// "ABCD" needs 5 bytes with its terminator. A buffer of 4 gets ERROR_MORE_DATA and the needed size
// 5, and stays untouched instead of receiving a cut text.
const QuerySizeCase querySizeCases[] = {
    {"the game's 4-byte initials buffer: nothing copied", 4, ERROR_MORE_DATA, 5, "????"},
    {"no room", 0, ERROR_MORE_DATA, 5, "????"},
    {"exactly the text and its terminator", 5, ERROR_SUCCESS, 5, "ABCD"},
    {"room to spare", 64, ERROR_SUCCESS, 5, "ABCD"},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from RegistryStoreTest.
class QuerySize : public RegistryStoreTest, public testing::WithParamInterface<QuerySizeCase> {};

TEST_P(QuerySize, FollowsTheRegistrysSizeRules) {
    const QuerySizeCase& c = GetParam();
    RegistryStore store;  // in memory
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    setText(store, "Name0", "ABCD");  // 5 bytes with the terminator
    char buffer[65];
    // The filler shows whether query wrote anything: a refused query must leave the question marks
    // in place.
    std::memset(buffer, '?', sizeof buffer);
    DWORD size = c.bufferSize;
    DWORD type = REG_NONE;
    EXPECT_EQ(store.query("Name0", &type, reinterpret_cast<BYTE*>(buffer), &size), c.result) << c.bufferSize;
    EXPECT_EQ(size, c.sizeAfter) << c.bufferSize;
    // The type is reported even when the text does not fit.
    EXPECT_EQ(type, REG_SZ);
    // Four bytes are compared and not a C string, as a refused query leaves no terminator in the
    // buffer.
    EXPECT_EQ(std::string(buffer, 4), std::string(c.contents, 4)) << c.bufferSize;
    EXPECT_EQ(store.close(), ERROR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Buffers, QuerySize, testing::ValuesIn(querySizeCases), test::CaseName());

TEST_F(RegistryStoreTest, QueryChecksItsArgumentsAndTerminatesStrings) {
    RegistryStore store;  // in memory
    EXPECT_EQ(store.query("Name0", nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE) << "not open";
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    setText(store, "Name0", "ABCD");

    DWORD size = 0;
    DWORD type = REG_NONE;
    // With no buffer, a size of 0 on entry is no error; the call succeeds and hands back the 5
    // bytes needed.
    EXPECT_EQ(store.query("Name0", &type, nullptr, &size), ERROR_SUCCESS) << "a null buffer asks for the size";
    EXPECT_EQ(size, 5u);
    size = 4;
    BYTE buffer[4];
    EXPECT_EQ(store.query("Missing", &type, buffer, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.query(nullptr, &type, buffer, &size), ERROR_INVALID_PARAMETER);
    // A buffer without a size is refused, since query could not tell how much fits.
    EXPECT_EQ(store.query("Name0", &type, buffer, nullptr), ERROR_INVALID_PARAMETER);

    // A string set without its terminator still reads back terminated.
    ASSERT_EQ(store.set("Bare", REG_SZ, reinterpret_cast<const BYTE*>("XYZ"), 3), ERROR_SUCCESS);
    // The text helper accepts only a terminated string, so this passes only if a terminator came
    // with the three bytes that were set.
    EXPECT_EQ(text(store, "Bare"), "XYZ");
    EXPECT_EQ(store.close(), ERROR_SUCCESS);
    // Closing a store without a file settles its changes too, although nothing is written.
    EXPECT_FALSE(store.hasUnsavedChanges());
}

TEST_F(RegistryStoreTest, SetRefusesWhatTheFileCouldNotHold) {
    RegistryStore store(path);
    EXPECT_EQ(store.set("Width", REG_DWORD, nullptr, 0), ERROR_INVALID_HANDLE) << "not open";
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    // The limit itself is accepted and one character more is refused, which pins both sides of the
    // boundary.
    const std::string longest(RegistryStore::MaxNameLength, 'n');
    const std::string tooLong(RegistryStore::MaxNameLength + 1, 'n');
    const BYTE four[4] = {};
    EXPECT_EQ(store.set(longest.c_str(), REG_DWORD, four, 4), ERROR_SUCCESS);
    EXPECT_EQ(store.set(tooLong.c_str(), REG_DWORD, four, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(store.set("", REG_DWORD, four, 4), ERROR_INVALID_PARAMETER);
    // A value takes one line in the file, so a name with a line break in it could not be read
    // back.
    EXPECT_EQ(store.set("Line\nBreak", REG_DWORD, four, 4), ERROR_INVALID_PARAMETER);
    // Null data is refused when a size is given with it. Null with size 0 is a valid empty value,
    // as the "None" value of the test above shows.
    EXPECT_EQ(store.set("Width", REG_DWORD, nullptr, 4), ERROR_INVALID_PARAMETER);

    // MaxStringLength counts the text without its terminator, so the longest accepted string is
    // set with a size of MaxStringLength + 1.
    const std::string longestText(RegistryStore::MaxStringLength, 's');
    const std::string tooLongText(RegistryStore::MaxStringLength + 1, 's');
    setText(store, "Long", longestText);
    EXPECT_EQ(store.set("TooLong", REG_SZ, reinterpret_cast<const BYTE*>(tooLongText.c_str()),
                        static_cast<DWORD>(tooLongText.size() + 1)),
              ERROR_INVALID_PARAMETER);
    ASSERT_EQ(store.close(), ERROR_SUCCESS);

    RegistryStore reread(path);
    ASSERT_EQ(reread.open(Key), ERROR_SUCCESS);
    EXPECT_EQ(dword(reread, longest.c_str()), 0u);
    EXPECT_EQ(text(reread, "Long"), longestText);
    // Two values were accepted; a count of 2 shows that none of the refused calls left anything
    // behind.
    EXPECT_EQ(reread.valueCount(), 2u);
}

TEST_F(RegistryStoreTest, OneStoreHoldsOneKey) {
    RegistryStore store;
    EXPECT_EQ(store.open(""), ERROR_INVALID_PARAMETER);
    // A bracket and line break in the key would end its section line in the file and start another
    // section.
    EXPECT_EQ(store.open("Software\\Zarnith]\n[Injected"), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    setDword(store, "Width", 800);
    ASSERT_EQ(store.close(), ERROR_SUCCESS);
    // The store stays tied to its first key even after close, so another key is refused and the
    // values of two keys cannot mix.
    EXPECT_EQ(store.open("Software\\Other"), ERROR_ACCESS_DENIED);
    // The same key in other letter case is accepted, because key names compare without regard to
    // case.
    ASSERT_EQ(store.open("software\\zarnith"), ERROR_SUCCESS);
    EXPECT_EQ(dword(store, "Width"), 800u) << "reopening keeps the values in memory";
    EXPECT_EQ(store.close(), ERROR_SUCCESS);
    // Each close needs its own open; a second one in a row finds nothing to close.
    EXPECT_EQ(store.close(), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryStoreTest, MissingFileIsAnEmptyKey) {
    RegistryStore store(path);
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    EXPECT_EQ(store.valueCount(), 0u);
    EXPECT_EQ(store.close(), ERROR_SUCCESS);
    // A close without changes must not even create the file.
    EXPECT_EQ(access(path.c_str(), F_OK), -1) << "nothing changed, nothing written";
}

// A file's bytes with the values that must survive reading it. The count is checked as well, so a
// damaged line that slips in as an extra value is noticed even though no row names it.
struct DamagedFileCase {
    const char* name;
    std::string file;
    std::vector<std::pair<std::string, uint32_t>> dwords;
    std::vector<std::pair<std::string, std::string>> texts;
    size_t count;
};

// Builds the rows at run time because several need long or computed contents. Their sizes lie past
// limits of the store or hold bytes that a plain literal cannot carry.
std::vector<DamagedFileCase> damagedFileCases() {
    const std::string name500(500, 'N');
    const std::string text500(500, 't');
    const std::string hugeLine(300000, 'x');
    // Unreadable bytes around a value whose name holds three zero bytes. They are appended by
    // count, as a string made from a literal would stop at the first zero.
    std::string binaryJunk = "\xFF\xFE\x01garbage\n\"A";
    binaryJunk += std::string(3, '\0');
    binaryJunk += "\"=dword:1\n\x80\x81\n";
    // Filler as long as the store's read limit. Placed behind the header and the first value, it
    // pushes the "Height" line past that limit.
    const std::string pastTheEnd(RegistryStore::MaxFileSize, ';');
    const std::string header = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Zarnith]\n";
    // Numbers are hexadecimal, so 320 is 800 and 258 is 600, and fewer than eight digits are
    // accepted while nine are not. The pairs hex(4):20,03,00,00 are the same 800 with the lowest
    // byte first. A line "name"=- deletes an earlier value, which is why "Gone" is not counted. A
    // backslash escapes a quote or another backslash, but the one in C:\temp stands for itself.
    return {
        {"garbage lines between values",
         header + "\"Width\"=dword:00000320\nthis is not a value\n=\"\"\n\"Bad\"=dword:xyz\n\"Bad2\"=dword:123456789\n"
                  "\"NoEquals\" dword:1\n\"Unclosed=dword:00000001\n\"Bad3\"=\"open\n\"Bad4\"=hex:0g\n"
                  "\"Bad5\"=hex(zz):00\n\"Height\"=dword:258\n",
         {{"Width", 800}, {"Height", 600}},
         {},
         2},
        {"truncated in the middle of a value",
         header + "\"Width\"=dword:00000320\n\"Name0\"=\"AB",
         {{"Width", 800}},
         {},
         1},
        {"truncated in the middle of the header", "Windows Registry Edi", {}, {}, 0},
        {"binary bytes",
         header + "\"Width\"=dword:00000320\n" + binaryJunk + "\"Height\"=dword:00000258\n",
         {{"Width", 800}, {"Height", 600}},
         {},
         2},
        {"a huge line",
         header + "\"Width\"=dword:00000320\n\"Huge\"=\"" + hugeLine + "\"\n" + hugeLine +
             "\n\"Height\"=dword:00000258\n",
         {{"Width", 800}, {"Height", 600}},
         {},
         2},
        {"only the first part of an oversized file is read",
         header + "\"Width\"=dword:00000320\n" + pastTheEnd + "\n\"Height\"=dword:00000258\n",
         {{"Width", 800}},
         {},
         1},
        {"a name of 500 characters is skipped, a text of 500 is kept",
         header + "\"" + name500 + "\"=dword:00000001\n\"Long\"=\"" + text500 + "\"\n",
         {},
         {{"Long", text500}},
         1},
        {"values of other sections and deletions",
         "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"Width\"=dword:1\r\n"
         "[hkey_current_user\\software\\zarnith]\r\n\"Height\"=dword:00000258\r\n\"Gone\"=dword:1\r\n\"Gone\"=-\r\n"
         "[HKEY_CURRENT_USER\\Software\\Zarnith\\Sub]\r\n\"Name0\"=\"XYZ\"\r\n",
         {{"Height", 600}},
         {},
         1},
        {"later duplicates win, escapes and spaces",
         header + "; a comment\n\"Name0\"=\"AAA\"\n  \"Name0\" = \"B\\\\\\\"C\"  \n\"Path\"=\"C:\\temp\"\n",
         {},
         {{"Name0", "B\\\"C"}, {"Path", "C:\\temp"}},
         2},
        {"hex values over several lines",
         header + "\"Name1\"=hex(1):41,42,\\\n  43,00\n\"Width\"=hex(4):20,03,00,00\n",
         {{"Width", 800}},
         {{"Name1", "ABC"}},
         2},
    };
}

// The fixture supplies the folders and helpers, the parameter the file to put there.
class DamagedFile : public RegistryStoreTest, public testing::WithParamInterface<DamagedFileCase> {};

TEST_P(DamagedFile, ReadsAsFarAsItParses) {
    const DamagedFileCase& c = GetParam();
    mkdir((root + "/config").c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    writeFile(path, c.file);
    RegistryStore store(path);
    // Damage in the file is no error for open: lines that do not parse are dropped, and a file cut
    // inside its header gives an empty key.
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    EXPECT_EQ(store.valueCount(), c.count);
    for (const auto& [name, value] : c.dwords) EXPECT_EQ(dword(store, name.c_str()), value) << name;
    for (const auto& [name, value] : c.texts) EXPECT_EQ(text(store, name.c_str()), value) << name;
    // Nothing was set, so close has nothing to save and succeeds.
    EXPECT_EQ(store.close(), ERROR_SUCCESS);
}

// ValuesIn copies the rows, so the vector returned here need not outlive this statement.
INSTANTIATE_TEST_SUITE_P(Files, DamagedFile, testing::ValuesIn(damagedFileCases()), test::CaseName());

TEST_F(RegistryStoreTest, ReadsTheEditorsOwnUtf16Exports) {
    const std::string plain =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Zarnith]\r\n"
        "\"Width\"=dword:00000400\r\n\"Name0\"=\"JOE\"\r\n";
    // The bytes FF FE mark UTF-16 with the low byte first. Every character below is ASCII, so its
    // second byte is zero.
    std::string utf16 = "\xFF\xFE";
    for (char c : plain) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    mkdir((root + "/config").c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    writeFile(path, utf16);
    RegistryStore store(path);
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    EXPECT_EQ(dword(store, "Width"), 1024u);
    EXPECT_EQ(text(store, "Name0"), "JOE");
    store.close();
}

// The same settings in one encoding and line ending; the values expected are the same for every
// row and stand in the test.
struct EncodingCase {
    const char* name;
    std::string file;
};

std::vector<EncodingCase> encodingCases() {
    const std::string lines[] = {"Windows Registry Editor Version 5.00", "",
                                 "[HKEY_CURRENT_USER\\Software\\Zarnith]", "\"Width\"=dword:00000400",
                                 "\"Name0\"=\"JOE\"", "\"Name1\"=hex(1):41,42,\\", "  43,00"};
    // Puts the line end after every line, the last included. The value split by a trailing
    // backslash thus meets each kind of line end in the middle of its bytes.
    const auto joined = [&](const std::string& end) {
        std::string text;
        for (const std::string& line : lines) text += line + end;
        return text;
    };
    // Widens ASCII to two bytes each: 'W' becomes 57 00 with the low byte first and 00 57 with the
    // high byte first.
    const auto utf16 = [](const std::string& text, bool bigEndian) {
        std::string out;
        for (char c : text) {
            out.push_back(bigEndian ? '\0' : c);
            out.push_back(bigEndian ? c : '\0');
        }
        return out;
    };
    // The rows without a mark have to be recognised from where their zero bytes fall, since
    // nothing else tells the two byte orders apart.
    return {
        {"UTF-8, LF", joined("\n")},
        {"UTF-8 with its mark, CR LF", "\xEF\xBB\xBF" + joined("\r\n")},
        {"CR only", joined("\r")},
        {"UTF-16 little-endian with its mark", "\xFF\xFE" + utf16(joined("\r\n"), false)},
        {"UTF-16 little-endian without a mark", utf16(joined("\r\n"), false)},
        {"UTF-16 big-endian with its mark", "\xFE\xFF" + utf16(joined("\r\n"), true)},
        {"UTF-16 big-endian without a mark", utf16(joined("\r\n"), true)},
        {"UTF-16 big-endian without a mark, CR only", utf16(joined("\r"), true)},
    };
}

class Encoding : public RegistryStoreTest, public testing::WithParamInterface<EncodingCase> {};

TEST_P(Encoding, EveryEncodingAndLineEndTheEditorsWriteIsRead) {
    const EncodingCase& c = GetParam();
    mkdir((root + "/config").c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    writeFile(path, c.file);
    RegistryStore store(path);
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    EXPECT_EQ(dword(store, "Width"), 1024u);
    EXPECT_EQ(text(store, "Name0"), "JOE");
    EXPECT_EQ(text(store, "Name1"), "ABC");
    // Width, Name0 and Name1 make three; a stray mark or a line end taken twice must not add a
    // value.
    EXPECT_EQ(store.valueCount(), 3u);
    // What was read is saved over it in the editor's own UTF-8 form.
    setDword(store, "Height", 768);
    ASSERT_EQ(store.close(), ERROR_SUCCESS);
    // The second store shows that a value read from the old encoding and one set afterwards both
    // reach the rewritten file.
    RegistryStore reread(path);
    ASSERT_EQ(reread.open(Key), ERROR_SUCCESS);
    EXPECT_EQ(dword(reread, "Width"), 1024u);
    EXPECT_EQ(dword(reread, "Height"), 768u);
    reread.close();
}

INSTANTIATE_TEST_SUITE_P(Encodings, Encoding, testing::ValuesIn(encodingCases()), test::CaseName());

TEST_F(RegistryStoreTest, TheProgramsValuesOutliveAnyNumberOfOthers) {
    // More values of other origin than the store keeps, before the program's own.
    std::string body;
    // The others fill the store past MaxValues before the program's three values appear, so a
    // reader that simply stopped at the limit would lose them.
    for (size_t i = 0; i < RegistryStore::MaxValues + 100; ++i) body += "\"Other" + std::to_string(i) + "\"=dword:1\n";
    body += "\"Width\"=dword:00000320\n\"Name0\"=\"ACE\"\n\"Score0\"=dword:000186a0\n";
    writeSettings(body);

    RegistryStore store(path);
    testing::internal::CaptureStderr();
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    const std::string said = testing::internal::GetCapturedStderr();
    // However many values are dropped, one line of output reports it.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("left out"), std::string::npos) << said;
    EXPECT_EQ(dword(store, "Width"), 800u);
    EXPECT_EQ(text(store, "Name0"), "ACE");
    EXPECT_EQ(dword(store, "Score0"), 100000u);
    EXPECT_EQ(dword(store, "Other5000"), std::nullopt) << "a value the file never held";
    // A new high score and a value the file did not have yet are both saved.
    setText(store, "Name0", "NEW");
    setDword(store, "Score1", 95000);
    testing::internal::CaptureStderr();
    ASSERT_EQ(store.close(), ERROR_SUCCESS);
    // The loss was reported at open; saving must not repeat it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The file saved holds no more values than the store reads in full: all of the program's
    // and, of the others, the first ones as they were read.
    RegistryStore reread(path);
    // The saved file is within the limit, so reading it has nothing to leave out and prints
    // nothing.
    testing::internal::CaptureStderr();
    ASSERT_EQ(reread.open(Key), ERROR_SUCCESS);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(reread.valueCount(), RegistryStore::MaxValues);
    EXPECT_EQ(text(reread, "Name0"), "NEW");
    EXPECT_EQ(dword(reread, "Score0"), 100000u);
    EXPECT_EQ(dword(reread, "Score1"), 95000u);
    EXPECT_EQ(dword(reread, "Width"), 800u);
    EXPECT_EQ(dword(reread, "Other0"), 1u);
    // Width, Name0, Score0 and Score1 take four of the 1024 places, leaving 1020 for the others:
    // Other0 to Other1019 stay and Other1020 is the first to go.
    EXPECT_EQ(dword(reread, "Other1019"), 1u);
    EXPECT_EQ(dword(reread, "Other1020"), std::nullopt);
    reread.close();
}

// A file the store must not overwrite, with a word that its message at open has to contain.
struct NonsenseFileCase {
    const char* name;
    std::string file;
    const char* said;
};

std::vector<NonsenseFileCase> nonsenseFileCases() {
    // A PNG signature followed by computed bytes, the same on every run.
    std::string png = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 200; ++i) png.push_back(static_cast<char>(i * 37 + 5));
    // Three zero bytes after each character make UTF-32 with the low byte first. It begins like
    // UTF-16 text but must not be taken for it.
    std::string utf32;
    for (char c : std::string("Windows Registry Editor Version 5.00\r\n"))
        utf32 += std::string(1, c) + std::string(3, '\0');
    // The last row has a valid header but more bytes than the store reads. Saving over it would
    // lose the part that was never read, so it is protected like the foreign files.
    return {
        {"a picture", png, "format"},
        {"plain text", "width is 800\nname is ACE\n", "format"},
        {"UTF-32", utf32, "format"},
        {"larger than the store reads",
         "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Zarnith]\n\"Width\"=dword:00000320\n" +
             std::string(RegistryStore::MaxFileSize, ';') + "\n\"Height\"=dword:00000258\n",
         "larger"},
    };
}

class NonsenseFile : public RegistryStoreTest, public testing::WithParamInterface<NonsenseFileCase> {};

// A file that is not the store's own format, or not read in full, still lets the program run:
// values can be set and used, but the save is refused and the file keeps its bytes.
TEST_P(NonsenseFile, IsNeverReplaced) {
    const NonsenseFileCase& c = GetParam();
    mkdir((root + "/config").c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    writeFile(path, c.file);
    RegistryStore store(path);
    testing::internal::CaptureStderr();
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    // The message has to name the file so that the player can find it.
    EXPECT_NE(said.find(path), std::string::npos) << said;
    // Without a change close would have nothing to save, and the refusal would not be reached.
    setDword(store, "Width", 1024);
    testing::internal::CaptureStderr();
    EXPECT_EQ(store.close(), ERROR_ACCESS_DENIED);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("left as it is"), std::string::npos);
    EXPECT_EQ(readFile(path), c.file);
}

INSTANTIATE_TEST_SUITE_P(Files, NonsenseFile, testing::ValuesIn(nonsenseFileCases()), test::CaseName());

TEST_F(RegistryStoreTest, AnEmptyFileOrOneOfCommentsOnlyIsAnEmptyKey) {
    mkdir((root + "/config").c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    // Neither content has the editor's header, yet there is nothing in them to lose, so unlike the
    // foreign files above they may be replaced. Each round overwrites what the one before saved.
    for (const std::string& empty : {std::string(), std::string("\n\n; nothing yet\n")}) {
        writeFile(path, empty);
        RegistryStore store(path);
        ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
        setDword(store, "Width", 1024);
        EXPECT_EQ(store.close(), ERROR_SUCCESS);
    }
}

// A save clears away temporary files that earlier saves left, and this fixes how narrow the match
// is: the exact prefix, six letters or digits, and a regular file.
TEST_F(RegistryStoreTest, ASaveRemovesWhatInterruptedSavesLeft) {
    writeSettings("\"Width\"=dword:00000320\n");
    // Both names are .settings.reg. followed by six letters, or letters and digits.
    const std::string stale[] = {".settings.reg.a1B2c3", ".settings.reg.XXXXXX"};
    // Each name misses the pattern in one way: a suffix of three or seven characters, another base
    // name, no leading dot, or a hyphen. The last two fit the pattern, and only being a folder and
    // a link keeps them.
    const std::string kept[] = {".settings.reg.abc",   ".settings.reg.abcdefg", ".other.reg.a1B2c3",
                                "settings.reg.a1B2c3", ".settings.reg.a-B2c3",  ".settings.reg.folder",
                                ".settings.reg.linked"};
    for (const std::string& name : stale) writeFile(folder + "/" + name, "interrupted");
    for (const std::string& name : kept)
        if (name != ".settings.reg.folder" && name != ".settings.reg.linked") writeFile(folder + "/" + name, "other");
    ASSERT_EQ(mkdir((folder + "/.settings.reg.folder").c_str(), 0700), 0);
    writeFile(root + "/elsewhere", "not ours to remove");
    // The link leads out of the settings folder, so following it would touch a file elsewhere.
    ASSERT_EQ(symlink((root + "/elsewhere").c_str(), (folder + "/.settings.reg.linked").c_str()), 0);
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    // Only the superuser may give a file to another user, so this case is added only when the
    // tests run as root.
    if (geteuid() == 0) {
        // Another user's file of that name is not ours to remove.
        writeFile(folder + "/.settings.reg.Other1", "someone else's");
        ASSERT_EQ(chown((folder + "/.settings.reg.Other1").c_str(), 65534, 65534), 0);
        expected.push_back(".settings.reg.Other1");
    }
    expected.push_back("settings.reg");

    RegistryStore store(path);
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    // The clearing is part of saving, so a value has to change for it to happen.
    setDword(store, "Width", 1024);
    ASSERT_EQ(store.close(), ERROR_SUCCESS);
    std::vector<std::string> left = folderEntries(folder);
    // Both lists are sorted because readdir gives the names in no fixed order.
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(readFile(root + "/elsewhere"), "not ours to remove");
}

TEST_F(RegistryStoreTest, UnchangedValuesDoNotRewriteTheFile) {
    writeSettings("\"Width\"=dword:00000320\n");
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    RegistryStore store(path);
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    // 800 is the 0x320 already in the file, and the name matches in any letter case, so this set
    // changes nothing.
    setDword(store, "WIDTH", 800);
    EXPECT_FALSE(store.hasUnsavedChanges());
    ASSERT_EQ(store.close(), ERROR_SUCCESS);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // A save that renames a new file into place would give the path another inode number.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(RegistryStoreTest, InterruptedSavesKeepTheOldFile) {
    // The comment line would not survive a rewrite, so comparing the bytes also shows that the
    // file was not written again with the same values.
    const std::string old = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Zarnith]\n"
                            "\"Width\"=dword:00000320\n; the player's own note\n";
    // One fault for each stage of a save: making the temporary file, writing it, syncing it and
    // renaming it over the old one.
    const RegistryStore::SaveFault faults[] = {RegistryStore::SaveFault::CreateTemporary,
                                               RegistryStore::SaveFault::Write, RegistryStore::SaveFault::Sync,
                                               RegistryStore::SaveFault::Rename};
    for (RegistryStore::SaveFault fault : faults) {
        mkdir((root + "/config").c_str(), 0700);
        mkdir(folder.c_str(), 0700);
        // Each round starts from the old file again, because the round before ended with a save
        // that worked.
        writeFile(path, old);
        RegistryStore store(path);
        ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
        setDword(store, "Width", 1024);
        // The fault must be set before close, which does the saving.
        store.injectSaveFault(fault);
        testing::internal::CaptureStderr();
        EXPECT_EQ(store.close(), ERROR_ACCESS_DENIED) << static_cast<int>(fault);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(path), std::string::npos) << message;
        // One failed save prints one line, with the path in it.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(readFile(path), old) << static_cast<int>(fault);
        EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"settings.reg"}) << "no temporary left behind";
        // A failed save must leave the change marked as unsaved, or the later close would skip it.
        EXPECT_TRUE(store.hasUnsavedChanges());

        // The values stay in memory; a later save that works writes them.
        store.injectSaveFault(RegistryStore::SaveFault::None);
        // Opening again must not bring back the 800 from the file. No value is set this time, so
        // the 1024 read below comes from what memory kept.
        ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
        EXPECT_EQ(store.close(), ERROR_SUCCESS);
        RegistryStore reread(path);
        ASSERT_EQ(reread.open(Key), ERROR_SUCCESS);
        EXPECT_EQ(dword(reread, "Width"), 1024u);
        reread.close();
    }
}

TEST_F(RegistryStoreTest, ReadOnlyFolderKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const std::string old = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Zarnith]\n"
                            "\"Width\"=dword:00000320\n";
    writeSettings("\"Width\"=dword:00000320\n");
    // Mode 0500 lets the file be found and read but no entry be added, so the store loads its
    // values and then cannot make a temporary file beside the old one.
    ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
    RegistryStore store(path);
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    EXPECT_EQ(dword(store, "Width"), 800u);
    setDword(store, "Width", 1024);
    testing::internal::CaptureStderr();
    EXPECT_EQ(store.close(), ERROR_ACCESS_DENIED);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("settings"), std::string::npos);
    // Write permission is given back so that the folder can be emptied afterwards.
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(readFile(path), old);
}

TEST_F(RegistryStoreTest, FolderThatCannotBeMadeFailsCleanly) {
    // A plain file takes the place of the parent folder, so the settings folder cannot be made
    // below it. Open still succeeds with no values; the failure comes with the save.
    writeFile(root + "/config", "a file where the folder should be");
    RegistryStore store(path);
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    setDword(store, "Width", 640);
    testing::internal::CaptureStderr();
    EXPECT_EQ(store.close(), ERROR_ACCESS_DENIED);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("folder"), std::string::npos);
    EXPECT_EQ(readFile(root + "/config"), "a file where the folder should be");
}

// Something other than a regular file to put at the settings path. The function returns 0 on
// success, as mkdir and mkfifo do.
struct NotAFileCase {
    const char* name;
    int (*make)(const char* path);
};

// The lambdas capture nothing, which is what lets them convert to plain function pointers.
const NotAFileCase notAFileCases[] = {
    {"a folder", [](const char* p) { return mkdir(p, 0700); }},
    {"a pipe", [](const char* p) { return mkfifo(p, 0600); }},  // reading it must not block either
};

class NotAFile : public RegistryStoreTest, public testing::WithParamInterface<NotAFileCase> {};

TEST_P(NotAFile, IsNeverReplaced) {
    const NotAFileCase& c = GetParam();
    mkdir((root + "/config").c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    ASSERT_EQ(c.make(path.c_str()), 0);
    RegistryStore store(path);
    testing::internal::CaptureStderr();
    // Opening a pipe for reading normally waits for a writer, and none ever comes here; a store
    // that did so would hang the test at this call.
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    EXPECT_EQ(store.valueCount(), 0u);
    setDword(store, "Width", 640);
    EXPECT_EQ(store.close(), ERROR_ACCESS_DENIED);
    // The text is not checked, but the capture has to be ended, as googletest allows only one on
    // stderr at a time.
    testing::internal::GetCapturedStderr();
    struct stat info {};
    // The path must still be the folder or pipe it was, not a regular file renamed over it.
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_FALSE(S_ISREG(info.st_mode));
    // One entry, the object itself: the refused save has left no temporary file.
    EXPECT_EQ(folderEntries(folder).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotAFile, testing::ValuesIn(notAFileCases), test::CaseName());

TEST_F(RegistryStoreTest, ParseAndFormatAgree) {
    RegistryStore store;
    ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
    setDword(store, "Windowed", 1);
    setText(store, "Name0", "A\"B");
    const std::string rendered = store.format();
    RegistryStore parsed;
    // Values parsed before open are still there after it, since a store without a path has no file
    // to load over them.
    parsed.parse(rendered, Key);
    ASSERT_EQ(parsed.open(Key), ERROR_SUCCESS);
    // Equal text means that names, types, values and their order all survived the round trip, the
    // escaped quote included.
    EXPECT_EQ(parsed.format(), rendered);
    EXPECT_EQ(text(parsed, "Name0"), "A\"B");
}

// Null and empty are kept apart because an unset variable and one set to nothing are different
// states of the environment.
struct SettingsPathCase {
    const char* name;
    const char* xdg;   // null: unset
    const char* home;  // null: unset
    const char* expected;
};

// An absolute XDG_CONFIG_HOME wins; otherwise an absolute HOME gets .config added. When neither is
// absolute the result is an empty path, so a relative value never makes the location depend on the
// working directory.
const SettingsPathCase settingsPathCases[] = {
    {"an absolute config folder", "/cfg", "/home/p", "/cfg/zarnith/settings.reg"},
    {"a relative config folder is passed over", "relative/cfg", "/home/p", "/home/p/.config/zarnith/settings.reg"},
    {"an empty config folder", "", "/home/p", "/home/p/.config/zarnith/settings.reg"},
    {"no config folder", nullptr, "/home/p", "/home/p/.config/zarnith/settings.reg"},
    {"neither set", nullptr, nullptr, ""},
    {"a relative home", nullptr, "not/absolute", ""},
    {"a relative config folder and an empty home", "relative", "", ""},
};

// Sets the two variables for one case and puts back what the process had.
class DefaultSettingsPathCase : public testing::TestWithParam<SettingsPathCase> {
protected:
    void SetUp() override {
        // The value is copied into a string, as the pointer from getenv may not stay valid once
        // setenv changes the variable.
        if (const char* v = std::getenv("XDG_CONFIG_HOME")) savedXdg = v;
        if (const char* v = std::getenv("HOME")) savedHome = v;
    }
    // Runs after a failed test too, so later tests in the same process find the environment as it
    // was.
    void TearDown() override {
        restore("XDG_CONFIG_HOME", savedXdg);
        restore("HOME", savedHome);
    }
    // An empty optional means the variable was not set, and it is removed again rather than set to
    // nothing.
    static void restore(const char* variable, const std::optional<std::string>& value) {
        if (value)
            setenv(variable, value->c_str(), 1);
        else
            unsetenv(variable);
    }

    std::optional<std::string> savedXdg;
    std::optional<std::string> savedHome;
};

TEST_P(DefaultSettingsPathCase, FollowsTheDesktopsConfigFolder) {
    const SettingsPathCase& c = GetParam();
    // Both variables are set or removed for every row, so nothing from the user's own environment
    // reaches the result.
    if (c.xdg != nullptr)
        setenv("XDG_CONFIG_HOME", c.xdg, 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (c.home != nullptr)
        setenv("HOME", c.home, 1);
    else
        unsetenv("HOME");
    // The message prints a word for a null pointer, which must not be streamed as a C string.
    EXPECT_EQ(defaultSettingsPath(), c.expected) << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

INSTANTIATE_TEST_SUITE_P(Environments, DefaultSettingsPathCase, testing::ValuesIn(settingsPathCases), test::CaseName());

}  // namespace
}  // namespace zarnith
