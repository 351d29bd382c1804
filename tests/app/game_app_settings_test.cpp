// Settings load and save through the registry key, the hall-of-fame insertion and the
// typing of initials.
#include "app/game_app.h"
#include "host/headless/headless_host.h"
#include "platform/random.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace zarnith {
namespace {

// Checks that a GameApp built on a headless host takes its settings from the registry store and
// writes them back, and that its score table and initials entry behave at their limits. Values are
// planted in the store before the GameApp is constructed, because construction is when they are
// read. Saving takes an explicit saveSettings call, after which a second GameApp on the same store
// or file shows what was kept. The SettingsFileTest cases run their own host on a temporary file;
// the others use the fixture's host.
constexpr const char* Key = "Software\\Zarnith";

// The store helpers work beside GameApp, on the raw registry calls, so a test can check loading
// without relying on saving and the reverse. They open the key and close it again themselves, so
// tests call them with the key closed.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host has to be installed before a test constructs its GameApp, or there is no
        // settings store to load from.
        host.install();
        Random::reset();
    }
    void TearDown() override { host.uninstall(); }

    RegistryStore& store() { return host.settingsStore(); }

    void storeDword(const char* name, DWORD value) {
        ASSERT_EQ(store().open(Key), ERROR_SUCCESS);
        ASSERT_EQ(store().set(name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), ERROR_SUCCESS);
        store().close();
    }
    void storeString(const char* name, const std::string& text) {
        ASSERT_EQ(store().open(Key), ERROR_SUCCESS);
        ASSERT_EQ(store().set(name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
        store().close();
    }
    // Answers true only for a value that exists, has the DWORD type and is four bytes long, so a
    // save under the wrong type fails the test instead of being reinterpreted.
    bool storedDword(const char* name, DWORD* value) {
        if (store().open(Key) != ERROR_SUCCESS) return false;
        DWORD type = 0;
        DWORD size = sizeof *value;
        const LONG result = store().query(name, &type, reinterpret_cast<BYTE*>(value), &size);
        store().close();
        return result == ERROR_SUCCESS && type == REG_DWORD && size == 4;
    }
    std::string storedString(const char* name) {
        if (store().open(Key) != ERROR_SUCCESS) return "<no key>";
        char text[64] = {};
        DWORD type = 0;
        // One byte less than the buffer is offered. The last byte keeps its zero from the
        // initialisation, so the text ends inside the buffer even if the stored data has no
        // terminator.
        DWORD size = sizeof text - 1;
        const LONG result = store().query(name, &type, reinterpret_cast<BYTE*>(text), &size);
        store().close();
        // The two marker texts differ from one another, so a failed comparison tells a missing key
        // from a missing or wrongly typed value.
        return result == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : "<missing>";
    }

    static void expectDefaultHallOfFame(const GameApp& app) {
        for (int i = 0; i < HallOfFameSize; ++i) {
            EXPECT_STREQ(app.hallOfFame[i].initials, "???") << "row " << i;
            // The defaults fall by 10000 a row: row 0 holds 100000, row 3 holds 70000 and row 9
            // holds 10000.
            EXPECT_EQ(app.hallOfFame[i].score, 100000u - 10000u * static_cast<uint32_t>(i)) << "row " << i;
        }
    }

    HeadlessHost host;
};

TEST_F(SettingsTest, FirstStartWithoutKeyTakesEveryDefault) {
    GameApp app;
    EXPECT_EQ(app.windowed, FALSE);
    EXPECT_EQ(app.startWindowed, 0);
    EXPECT_EQ(app.preferredMode.Width, 640u);
    EXPECT_EQ(app.preferredMode.Height, 480u);
    EXPECT_EQ(app.preferredMode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(app.creationWidth, 640u);
    EXPECT_EQ(app.creationHeight, 480u);
    EXPECT_EQ(app.invertPitch, 1);
    EXPECT_EQ(app.headlightOn, 1);
    EXPECT_EQ(app.reflectionsOn, 1);
    EXPECT_EQ(app.zephyraOn, 1);
    EXPECT_EQ(app.sensitivity, 5u);
    expectDefaultHallOfFame(app);
    EXPECT_STREQ(app.windowTitle, "Zarnith");
    EXPECT_EQ(app.useDepthBuffer, TRUE);
}

TEST_F(SettingsTest, KeyThatCannotBeOpenedMeansDefaultsAndNothingSaved) {
    host.uninstall();  // no settings store at all
    {
        // The inner block destroys this GameApp before a host is installed again, so its whole
        // life is spent without a store.
        GameApp app;
        EXPECT_EQ(app.preferredMode.Width, 640u);
        EXPECT_EQ(app.sensitivity, 5u);
        expectDefaultHallOfFame(app);
        // A changed value makes the later check meaningful: had the save reached a store, the key
        // would not be empty.
        app.sensitivity = 9;
        app.saveSettings();  // must not fail loudly
    }
    // Installing again lets the store be inspected and also pairs with the uninstall in TearDown.
    host.install();
    EXPECT_EQ(store().open(Key), ERROR_SUCCESS);
    EXPECT_EQ(store().valueCount(), 0u);
    store().close();
}

// The planted values differ from the defaults, so a value that was skipped on loading shows up.
// Row 1 has nothing stored and must keep its default, which shows that rows are filled
// independently.
TEST_F(SettingsTest, StoredValuesAreRead) {
    storeDword("Windowed", 1);
    storeDword("Width", 1024);
    storeDword("Height", 768);
    storeDword("Format", D3DFMT_X8R8G8B8);
    storeDword("SteeringSensitivity", 8);
    storeString("Name0", "ZAR");
    storeDword("Score0", 123456);
    GameApp app;
    EXPECT_EQ(app.windowed, TRUE);
    EXPECT_EQ(app.startWindowed, 1);
    EXPECT_EQ(app.preferredMode.Width, 1024u);
    EXPECT_EQ(app.preferredMode.Height, 768u);
    EXPECT_EQ(app.preferredMode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(app.creationWidth, 1024u);
    EXPECT_EQ(app.creationHeight, 768u);
    EXPECT_EQ(app.sensitivity, 8u);
    EXPECT_STREQ(app.hallOfFame[0].initials, "ZAR");
    EXPECT_EQ(app.hallOfFame[0].score, 123456u);
    EXPECT_STREQ(app.hallOfFame[1].initials, "???");
    EXPECT_EQ(app.hallOfFame[1].score, 90000u);
}

TEST_F(SettingsTest, NameTooLongForItsRowReadsAsQuestionMarks) {
    // A row holds three letters and a terminator, four bytes in all. "ABCD" needs five and is
    // refused whole rather than cut to "ABC", while "XY" needs three and fits.
    storeString("Name3", "ABCD");
    storeString("Name4", "XY");
    storeString("Name5", std::string(500, 'Q'));
    GameApp app;
    EXPECT_STREQ(app.hallOfFame[3].initials, "???");
    EXPECT_STREQ(app.hallOfFame[4].initials, "XY");
    EXPECT_STREQ(app.hallOfFame[5].initials, "???");
    // The row before the refused names is checked too, since an overrun or a shifted index would
    // show in the neighbours.
    EXPECT_STREQ(app.hallOfFame[2].initials, "???");
    EXPECT_EQ(app.hallOfFame[3].score, 70000u);
}

TEST_F(SettingsTest, ValueOfAnotherTypeIsReadAsItsBytes) {
    // A four-byte binary value under a DWORD name is taken as the number its bytes make; a
    // DWORD under a name slot gives text that is still terminated within the row.
    ASSERT_EQ(store().open(Key), ERROR_SUCCESS);
    // Read in little-endian order these bytes make 0x320, which is 3 * 256 + 32 = 800.
    const BYTE blob[4] = {0x20, 0x03, 0, 0};
    ASSERT_EQ(store().set("Width", REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    // Four letters fill the row and leave no room for a terminator, so the expected text is the
    // first three.
    const BYTE letters[4] = {'A', 'B', 'C', 'D'};
    ASSERT_EQ(store().set("Name1", REG_DWORD, letters, sizeof letters), ERROR_SUCCESS);
    store().close();
    GameApp app;
    EXPECT_EQ(app.preferredMode.Width, 800u);
    EXPECT_EQ(std::strlen(app.hallOfFame[1].initials), 3u);
    EXPECT_STREQ(app.hallOfFame[1].initials, "ABC");
}

// The first pair of numbers is what the registry holds, the second the window size the game should
// derive from it by limiting both sides to 320 through 16384.
struct AbsurdSizeCase {
    const char* name;
    DWORD width, height;
    UINT windowWidth, windowHeight;
};

// The rows sit on the limits and one step outside them: 319 rises to 320 and 16385 drops to 16384.
// The width 0xFFFFFFFF must come out as 16384, so the comparison has to be unsigned; taken as -1
// it would end at 320.
const AbsurdSizeCase absurdSizeCases[] = {
    {"no width, too tall", 0, 100000, 320, 16384}, {"just outside both bounds", 319, 16385, 320, 16384},
    {"at both bounds", 320, 16384, 320, 16384},    {"the widest width, one line", 0xFFFFFFFFu, 1, 16384, 320},
    {"an ordinary size", 800, 600, 800, 600},
};

class AbsurdSize : public SettingsTest, public testing::WithParamInterface<AbsurdSizeCase> {};

TEST_P(AbsurdSize, KeepsTheWantedModeButNotTheWindowSize) {
    const AbsurdSizeCase& c = GetParam();
    storeDword("Width", c.width);
    storeDword("Height", c.height);
    GameApp app;
    // The wanted mode stays exactly as stored, even when it is absurd; the limits apply to the
    // creation size alone.
    EXPECT_EQ(app.preferredMode.Width, c.width);
    EXPECT_EQ(app.preferredMode.Height, c.height);
    EXPECT_EQ(app.creationWidth, c.windowWidth) << c.width;
    EXPECT_EQ(app.creationHeight, c.windowHeight) << c.height;
}

INSTANTIATE_TEST_SUITE_P(Sizes, AbsurdSize, testing::ValuesIn(absurdSizeCases), test::CaseName());

// Pairs a stored DWORD with the byte-sized option it should become.
struct StoredOptionCase {
    const char* name;
    DWORD stored;
    BYTE option;
};

// Loading keeps the low eight bits and does not reduce them to 0 or 1. So 256, which is 0x100,
// reads as off although it is not zero, 0x101 reads as 1, and all bits set reads as 0xFF.
const StoredOptionCase storedOptionCases[] = {
    {"0", 0, 0}, {"1", 1, 1}, {"256", 256, 0}, {"0x101", 0x101, 1}, {"all bits", 0xFFFFFFFFu, 0xFF},
};

class StoredOption : public SettingsTest, public testing::WithParamInterface<StoredOptionCase> {};

TEST_P(StoredOption, TakesTheLowestByteAndSensitivityIsUsedAsStored) {
    const StoredOptionCase& c = GetParam();
    storeDword("InvertPitchControl", c.stored);
    storeDword("Headlight", c.stored);
    storeDword("Reflection", c.stored);
    storeDword("Zephyra", c.stored);
    // This value is above the signed 32-bit maximum of 2147483647, so it survives only if the
    // sensitivity stays unsigned and is not limited on loading.
    storeDword("SteeringSensitivity", 4000000000u);
    GameApp app;
    EXPECT_EQ(app.invertPitch, c.option) << c.stored;
    EXPECT_EQ(app.headlightOn, c.option) << c.stored;
    EXPECT_EQ(app.reflectionsOn, c.option) << c.stored;
    EXPECT_EQ(app.zephyraOn, c.option) << c.stored;
    EXPECT_EQ(app.sensitivity, 4000000000u);
}

INSTANTIATE_TEST_SUITE_P(Values, StoredOption, testing::ValuesIn(storedOptionCases), test::CaseName());

TEST_F(SettingsTest, OptionsAndTableRoundTripThroughSaveAndRestart) {
    struct Case {
        BYTE invertPitch, headlight, reflections, zephyra;
        uint32_t sensitivity;
        BOOL windowed;
    };
    const Case cases[] = {
        {0, 1, 0, 1, 0, TRUE},
        {1, 0, 1, 0, 10, FALSE},
        {0, 0, 0, 0, 3, TRUE},
        {1, 1, 1, 1, 5, FALSE},
    };
    // One store through all the cases in turn: each save lands on the one before, so every
    // option is also saved over its opposite.
    for (const Case& c : cases) {
        {
            // This GameApp is gone before the next one is constructed, so what the restarted game
            // shows can have come only from the store.
            GameApp app;
            app.invertPitch = c.invertPitch;
            app.headlightOn = c.headlight;
            app.reflectionsOn = c.reflections;
            app.zephyraOn = c.zephyra;
            app.sensitivity = c.sensitivity;
            app.windowed = c.windowed;
            app.preferredMode = D3DDISPLAYMODE{1280, 720, 60, D3DFMT_X8R8G8B8};
            // The size of 4 covers the three letters and the terminator, which is the full width
            // of a row.
            std::snprintf(app.hallOfFame[7].initials, 4, "KOI");
            // The score fits between the 40000 of row 6 and the 20000 of row 8, so the table stays
            // in descending order.
            app.hallOfFame[7].score = 31337;
            app.saveSettings();
        }
        GameApp restarted;
        EXPECT_EQ(restarted.invertPitch, c.invertPitch);
        EXPECT_EQ(restarted.headlightOn, c.headlight);
        EXPECT_EQ(restarted.reflectionsOn, c.reflections);
        EXPECT_EQ(restarted.zephyraOn, c.zephyra);
        EXPECT_EQ(restarted.sensitivity, c.sensitivity);
        EXPECT_EQ(restarted.windowed, c.windowed);
        // The stored flag feeds two members on loading: the current window state and the state the
        // game started in.
        EXPECT_EQ(restarted.startWindowed, c.windowed ? 1 : 0);
        EXPECT_EQ(restarted.preferredMode.Width, 1280u);
        EXPECT_EQ(restarted.preferredMode.Height, 720u);
        EXPECT_EQ(restarted.preferredMode.Format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(restarted.preferredMode.RefreshRate, 0u);  // never stored
        EXPECT_STREQ(restarted.hallOfFame[7].initials, "KOI");
        EXPECT_EQ(restarted.hallOfFame[7].score, 31337u);
    }
}

TEST_F(SettingsTest, SaveWritesEveryValueInItsOrderAndFlagsAsZeroOrOne) {
    GameApp app;
    // Neither 7 nor 0xFF is a plain flag value, yet both must be stored as 1. This is where saving
    // differs from loading, which passes the low byte of an option through unchanged.
    app.windowed = 7;
    app.headlightOn = 0xFF;
    app.invertPitch = 0;
    app.saveSettings();

    const char* const order[] = {"Windowed", "Width", "Height", "Format", "InvertPitchControl",
                                 "SteeringSensitivity", "Headlight", "Reflection", "Zephyra"};
    ASSERT_EQ(store().open(Key), ERROR_SUCCESS);
    // Nine single settings come first, then a name and a score for each row of the table.
    ASSERT_EQ(store().valueCount(), 9u + 2u * HallOfFameSize);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(store().valueName(i), order[i]);
    for (int i = 0; i < HallOfFameSize; ++i) {
        // The pairs are interleaved after the nine settings: row 3, for example, has its name at
        // index 15 and its score at index 16.
        EXPECT_EQ(store().valueName(9 + 2 * i), "Name" + std::to_string(i));
        EXPECT_EQ(store().valueName(10 + 2 * i), "Score" + std::to_string(i));
    }
    // The key is closed here because the helpers used below open it for themselves.
    store().close();

    // The start value is neither 0 nor 1, so it cannot be mistaken for a stored flag.
    DWORD value = 99;
    ASSERT_TRUE(storedDword("Windowed", &value));
    EXPECT_EQ(value, 1u);
    ASSERT_TRUE(storedDword("Headlight", &value));
    EXPECT_EQ(value, 1u);
    ASSERT_TRUE(storedDword("InvertPitchControl", &value));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(storedString("Name9"), "???");
    ASSERT_TRUE(storedDword("Score9", &value));
    EXPECT_EQ(value, 10000u);
}

// Good and broken entries are mixed to show that one bad line costs just its own value. Width
// 0x320 gives 800 and the name is read, while Height, Score0 and the sensitivity have no usable
// number and fall back to 480, 100000 and 5.
TEST(SettingsFileTest, DamagedFileIsReadAsFarAsItParses) {
    const std::string path = ::testing::TempDir() + "zarnith_app_damaged_settings.reg";
    {
        // The stream is closed at the end of this block, so the text is on disk before the host is
        // given the path. Binary mode keeps the line ends as written.
        std::ofstream file(path, std::ios::binary);
        file << "Windows Registry Editor Version 5.00\r\n\r\n"
             << "[HKEY_CURRENT_USER\\Software\\Zarnith]\r\n"
             << "\"Width\"=dword:00000320\r\n"
             << "\"Height\"=dword:zzzz\r\n"
             << "\"Name0\"=\"ACE\"\r\n";
        const char garbage[] = "\x01\x02\xff\xfe garbage \"Score0\"=dword:\r\n\"SteeringSensitivity\"=dword:\r\n";
        // One is subtracted to leave out the terminator that the compiler adds to the literal.
        file.write(garbage, sizeof garbage - 1);
        // The length is given explicitly because the data begins with zero bytes, at which a plain
        // text insertion would stop.
        file.write("\0\0\0\xff", 4);
    }
    HeadlessHost host(path);
    host.install();
    {
        GameApp app;
        EXPECT_EQ(app.preferredMode.Width, 800u);
        EXPECT_EQ(app.preferredMode.Height, 480u);
        EXPECT_EQ(app.sensitivity, 5u);
        EXPECT_STREQ(app.hallOfFame[0].initials, "ACE");
        EXPECT_EQ(app.hallOfFame[0].score, 100000u);
        for (int i = 1; i < HallOfFameSize; ++i) EXPECT_STREQ(app.hallOfFame[i].initials, "???");
        EXPECT_EQ(app.invertPitch, 1);
    }
    host.uninstall();
    std::remove(path.c_str());
}

// Reads the file byte for byte in binary mode, so two results can be compared exactly. A file that
// cannot be opened gives an empty string.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SettingsFileTest, BinaryGarbageFileGivesDefaultsAndIsLeftAsItIs) {
    const std::string path = ::testing::TempDir() + "zarnith_app_garbage_settings.reg";
    {
        std::ofstream file(path, std::ios::binary);
        // Because 131 is odd, any 256 bytes in a row hold each byte value once, so zeros, control
        // codes and high bytes all occur. The sequence starts 7, 138, 13.
        for (int i = 0; i < 4096; ++i) file.put(static_cast<char>((i * 131 + 7) & 0xFF));
    }
    // The contents are taken before the host sees the path, so any later write by the host or the
    // game would show as a difference.
    const std::string garbage = fileText(path);
    HeadlessHost host(path);
    host.install();
    {
        GameApp app;
        EXPECT_EQ(app.preferredMode.Width, 640u);
        EXPECT_EQ(app.preferredMode.Format, D3DFMT_R5G6B5);
        EXPECT_EQ(app.creationHeight, 480u);
        for (int i = 0; i < HallOfFameSize; ++i) EXPECT_STREQ(app.hallOfFame[i].initials, "???");
        // It may be some other program's file: the game does not write its defaults over it.
        app.saveSettings();
    }
    EXPECT_EQ(fileText(path), garbage);
    host.uninstall();
    std::remove(path.c_str());
}

// The game's own values come after 2000 foreign ones, so they are found only if nothing limits how
// many entries are read. The save must then get the new score into that same crowded file.
TEST(SettingsFileTest, ANewHighScoreIsKeptWhateverElseTheFileHolds) {
    const std::string path = ::testing::TempDir() + "zarnith_app_crowded_settings.reg";
    {
        std::ofstream file(path, std::ios::binary);
        file << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Zarnith]\r\n";
        for (int i = 0; i < 2000; ++i) file << "\"Tool" << i << "\"=dword:00000001\r\n";
        // Hexadecimal 30d40 is 200000, which is above the default best. The pitch option is set to
        // 0 because its default is 1, so reading it is visible.
        file << "\"Name0\"=\"ACE\"\r\n\"Score0\"=dword:00030d40\r\n\"InvertPitchControl\"=dword:00000000\r\n";
    }
    HeadlessHost host(path);
    host.install();
    {
        GameApp app;
        EXPECT_STREQ(app.hallOfFame[0].initials, "ACE");
        EXPECT_EQ(app.hallOfFame[0].score, 200000u);
        EXPECT_EQ(app.invertPitch, 0);
        app.score = 150000;
        std::memcpy(app.initials, "NEW", 4);
        // 150000 lies below the 200000 of row 0 and above the default 90000 of row 1, so the entry
        // lands in row 1.
        app.insertHighScore();
        app.saveSettings();
    }
    host.uninstall();

    // A second host on the same path starts from the file, so the checks below prove that the
    // score reached the disk and not just the first host's memory.
    HeadlessHost again(path);
    again.install();
    {
        GameApp app;
        EXPECT_STREQ(app.hallOfFame[0].initials, "ACE");
        EXPECT_STREQ(app.hallOfFame[1].initials, "NEW");
        EXPECT_EQ(app.hallOfFame[1].score, 150000u);
        EXPECT_EQ(app.invertPitch, 0);
    }
    again.uninstall();
    std::remove(path.c_str());
}

// --- Hall of fame

class HallOfFameTest : public SettingsTest {
protected:
    // The score and initials have to be in place before insertHighScore, which takes them from the
    // GameApp. The copy is always four bytes, so the text passed must be three letters and its
    // terminator.
    void insert(GameApp& app, uint32_t score, const char* initials) {
        app.score = score;
        std::memcpy(app.initials, initials, 4);
        app.insertHighScore();
    }
};

struct NewScoreCase {
    const char* name;
    uint32_t score;
    // Zero-based row where the new score should end up.
    int row;
};

// Against the default table 100000, 90000 ... 10000.
const NewScoreCase newScoreCases[] = {
    {"above the best", 100001, 0},      {"equal to the best goes below it", 100000, 1},
    {"just below the best", 99999, 1},  {"equal to the ninth goes below it", 20000, 9},
    {"just above the ninth", 20001, 8}, {"a huge score", 4000000000u, 0},
};

class NewScore : public HallOfFameTest, public testing::WithParamInterface<NewScoreCase> {};

// Checks the whole table after a single insertion, so a row lost or copied twice is caught along
// with a wrong position. With 99999 in row 1, row 2 must hold the old 90000 and row 9 the old
// 20000.
TEST_P(NewScore, FindsItsRow) {
    const NewScoreCase& c = GetParam();
    GameApp app;
    insert(app, c.score, "NEW");
    for (int i = 0; i < HallOfFameSize; ++i) {
        if (i < c.row) {
            EXPECT_EQ(app.hallOfFame[i].score, 100000u - 10000u * i) << c.score << " row " << i;
        } else if (i == c.row) {
            EXPECT_STREQ(app.hallOfFame[i].initials, "NEW") << c.score;
            EXPECT_EQ(app.hallOfFame[i].score, c.score);
        } else {
            // Every row below moved down by one; the old row 9 is gone.
            EXPECT_EQ(app.hallOfFame[i].score, 100000u - 10000u * (i - 1)) << c.score << " row " << i;
            EXPECT_STREQ(app.hallOfFame[i].initials, "???");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scores, NewScore, testing::ValuesIn(newScoreCases), test::CaseName());

TEST_F(HallOfFameTest, EqualScoreGoesBelowAndRowsMoveWithTheirInitials) {
    GameApp app;
    // The defaults around 55000 are 60000 in row 4 and 50000 in row 5, so the first entry takes
    // row 5 and its equal goes to row 6.
    insert(app, 55000, "AAA");
    insert(app, 55000, "BBB");
    EXPECT_STREQ(app.hallOfFame[5].initials, "AAA");
    EXPECT_STREQ(app.hallOfFame[6].initials, "BBB");
    // 60001 just beats the 60000 in row 4 and pushes both earlier entries down by one. After three
    // insertions the defaults 30000, 20000 and 10000 have dropped out, which leaves 40000 in row
    // 9.
    insert(app, 60001, "CCC");
    EXPECT_STREQ(app.hallOfFame[4].initials, "CCC");
    EXPECT_STREQ(app.hallOfFame[6].initials, "AAA");
    EXPECT_STREQ(app.hallOfFame[7].initials, "BBB");
    EXPECT_EQ(app.hallOfFame[9].score, 40000u);
}

// --- Initials

struct InitialsFrame {
    // Written to the state timer before the step, as the time since the last accepted key.
    float timer;
    char letter;  // 0: no letter held
    bool backspace;
    bool enter;
    const char* expectInitials;
    uint32_t expectLength;
    GameState expectState;
    // Zero means that the step accepted a key and restarted the delay; an unchanged value means
    // that the input was ignored.
    float expectTimer;
};

TEST_F(SettingsTest, InitialsTyping) {
    // The frames form one continuous session in which each starts from the text the previous one
    // left. A key counts only when the timer is above 0.15, and a letter wins over Backspace in
    // the same frame. Enter is ignored until three letters are there.
    const InitialsFrame frames[] = {
        {0.15f, 'K', false, false, "", 0, GameState::EnterInitials, 0.15f},     // not yet: strict
        {0.16f, 'K', false, false, "K", 1, GameState::EnterInitials, 0.0f},
        {0.05f, 'O', false, false, "K", 1, GameState::EnterInitials, 0.05f},    // too soon
        {0.2f, 'O', true, false, "KO", 2, GameState::EnterInitials, 0.0f},     // Backspace waits
        {0.2f, 0, false, true, "KO", 2, GameState::EnterInitials, 0.2f},       // two letters
        {0.2f, 0, true, false, "K", 1, GameState::EnterInitials, 0.0f},
        {0.3f, 'I', false, false, "KI", 2, GameState::EnterInitials, 0.0f},
        {0.3f, 'D', false, false, "KID", 3, GameState::EnterInitials, 0.0f},
        {0.3f, 'X', false, false, "KID", 3, GameState::EnterInitials, 0.3f},   // full
        {0.3f, 0, false, true, "KID", 0, GameState::HallOfFameScreen, 0.0f},
    };
    GameApp app;
    app.gameState = GameState::EnterInitials;
    app.score = 75000;
    app.initialsLength = 0;
    std::memset(app.initials, 0, sizeof app.initials);
    int index = 0;
    for (const InitialsFrame& f : frames) {
        app.stateTimer = f.timer;
        // Clearing the controls releases the keys of the previous frame, so the step sees nothing
        // but what this row asks for.
        app.controls = Controls{};
        if (f.letter != 0) {
            app.controls.letterDown = 1;
            app.controls.letter = static_cast<uint32_t>(f.letter);
        }
        app.controls.backspace = f.backspace;
        app.controls.enter = f.enter;
        app.enterInitialsStep();
        // Accepting the initials resets the length to 0, so after the last frame a comparison over
        // that length would see an empty text.
        if (f.expectState == GameState::EnterInitials) {
            EXPECT_EQ(std::string(app.initials, app.initialsLength), f.expectInitials) << "frame " << index;
        }
        EXPECT_EQ(app.initialsLength, f.expectLength) << "frame " << index;
        EXPECT_EQ(app.gameState, f.expectState) << "frame " << index;
        // Exact comparison works because the step either leaves the timer as it was set or puts it
        // to 0.
        EXPECT_EQ(app.stateTimer, f.expectTimer) << "frame " << index;
        ++index;
    }
    // 75000 belongs between the 80000 of row 2 and the 70000 that was in row 3, which now stands
    // in row 4.
    EXPECT_STREQ(app.hallOfFame[3].initials, "KID");
    EXPECT_EQ(app.hallOfFame[3].score, 75000u);
    EXPECT_EQ(app.hallOfFame[4].score, 70000u);
}

TEST_F(SettingsTest, InitialsLengthOutOfRangeNeverWritesPastTheField) {
    GameApp app;
    // The length is far beyond the three letters a name can have, and the timer is set past the
    // delay so that Backspace is acted on. The expected 2 is a full name less the deleted letter,
    // so the length is brought into range before it is used.
    app.initialsLength = 1000;
    app.stateTimer = 1.0f;
    app.controls.backspace = 1;
    app.enterInitialsStep();
    EXPECT_EQ(app.initialsLength, 2u);
}

}  // namespace
}  // namespace zarnith
