// The player's bindings read from the settings: which stored strings are taken, and which
// are ignored with a warning while the action keeps its default.
#include "host/headless/headless_host.h"
#include "platform/input_device.h"
#include "platform/key_bindings.h"
#include "platform/warning_sink.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zarnith {
namespace {

// Feeds stored strings to KeyBindings::load through a headless host's registry and checks which
// keys each action ends up with. The fixture's load writes the given values, opens the same key
// again with the Win32 call and reads the bindings from it, so a test only lists value names and
// texts. Warnings arrive through the installed sink in this file-wide list, which outlives a
// single test and is therefore cleared in SetUp. The parameterised test covers one action on its
// own; the tests after it cover actions that compete for a key.
std::vector<std::string> warnings;

class BindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.install();
        warnings.clear();
        // The lambda captures nothing: it reaches the list only because the list is at namespace
        // scope.
        setWarningSink([](const char* text) { warnings.emplace_back(text); });
    }
    void TearDown() override {
        setWarningSink(nullptr);
        host.uninstall();
    }

    // Stores the values and returns the bindings read from them. An action with no stored value is
    // simply absent from the key, so load({}) shows the plain defaults.
    KeyBindings load(const std::vector<std::pair<const char*, std::string>>& values) {
        RegistryStore& store = host.settingsStore();
        EXPECT_EQ(store.open("Software\\Zarnith"), ERROR_SUCCESS);
        // The length counts the terminating zero, as REG_SZ data does: SPACE is stored as 6 bytes.
        for (const auto& [name, text] : values)
            store.set(name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
        store.close();
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zarnith", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        KeyBindings bindings;
        bindings.load(key);
        RegCloseKey(key);
        return bindings;
    }

    HeadlessHost host;
};

// Copies only the first count entries, so a comparison checks the number of keys and their order
// too.
std::vector<BYTE> codes(const Binding& b) { return std::vector<BYTE>(b.codes, b.codes + b.count); }

struct StoredBindingCase {
    const char* name;
    const char* value;
    std::vector<BYTE> fire;  // the keys of KeyFire afterwards
    // Whether there was a warning at all; the number of warnings is not compared.
    bool warned;
};

// Each row stores KeyFire alone, so the other actions hold their defaults and can clash with it. A
// value is taken whole or not at all: RCONTROL,UP leaves fire on LCONTROL, not on RCONTROL.
const StoredBindingCase storedBindingCases[] = {
    {"a key", "RCONTROL", {DIK_RCONTROL}, false},
    {"case ignored", "rcontrol", {DIK_RCONTROL}, false},
    {"two keys", "F,RCONTROL", {DIK_F, DIK_RCONTROL}, false},
    {"its own default again", "LCONTROL", {DIK_LCONTROL}, false},
    {"named twice is one key", "RCONTROL,RCONTROL", {DIK_RCONTROL}, false},
    {"unknown name", "CTRL", {DIK_LCONTROL}, true},
    {"empty", "", {DIK_LCONTROL}, true},
    {"empty second name", "RCONTROL,", {DIK_LCONTROL}, true},
    {"more than two keys", "A,B,C", {DIK_LCONTROL}, true},
    {"brake's key", "SPACE", {DIK_LCONTROL}, true},
    {"one of them is taken", "RCONTROL,UP", {DIK_LCONTROL}, true},
    {"a very long name", "AVERYLONGNAMEOFNOKEYATALLTHATGOESONANDONANDONANDONFOREVERANDEVER", {DIK_LCONTROL}, true},
};

class StoredBinding : public BindingsTest, public testing::WithParamInterface<StoredBindingCase> {};

TEST_P(StoredBinding, IsTakenOrIgnored) {
    const StoredBindingCase& c = GetParam();
    SCOPED_TRACE(std::string("KeyFire=\"") + c.value + "\"");
    const KeyBindings bindings = load({{"KeyFire", c.value}});
    EXPECT_EQ(codes(bindings.binding(KeyAction::Fire)), c.fire);
    EXPECT_EQ(!warnings.empty(), c.warned);
    // EXPECT_EQ carries on after a failure, so the list may still be empty here and warnings[0]
    // must be guarded.
    if (c.warned && !warnings.empty()) {
        EXPECT_NE(warnings[0].find("KeyFire"), std::string::npos) << warnings[0];
    }
    // Nothing else moved.
    EXPECT_EQ(codes(bindings.binding(KeyAction::Brake)), std::vector<BYTE>{DIK_SPACE});
}

INSTANTIATE_TEST_SUITE_P(Values, StoredBinding, testing::ValuesIn(storedBindingCases), test::CaseName());

TEST_F(BindingsTest, DefaultsPauseWithPauseAndP) {
    const KeyBindings bindings = load({});
    EXPECT_EQ(codes(bindings.binding(KeyAction::Pause)), (std::vector<BYTE>{DIK_PAUSE, DIK_P}));
    EXPECT_EQ(codes(bindings.binding(KeyAction::Fire)), std::vector<BYTE>{DIK_LCONTROL});
    EXPECT_TRUE(warnings.empty());
}

// Both strings are good on their own; only the clash decides. Fire keeps RCONTROL and brake goes
// back to SPACE, with one warning that names brake's value.
TEST_F(BindingsTest, TwoActionsOnOneNewKeyKeepTheFirstAndWarnAboutTheSecond) {
    const KeyBindings bindings = load({{"KeyFire", "RCONTROL"}, {"KeyBrake", "RCONTROL"}});
    EXPECT_EQ(codes(bindings.binding(KeyAction::Fire)), std::vector<BYTE>{DIK_RCONTROL});
    EXPECT_EQ(codes(bindings.binding(KeyAction::Brake)), std::vector<BYTE>{DIK_SPACE});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("KeyBrake"), std::string::npos) << warnings[0];
}

TEST_F(BindingsTest, SwappedKeysAreBothTaken) {
    // Each takes the other's default: no key is shared once both are read.
    const KeyBindings bindings = load({{"KeyFire", "SPACE"}, {"KeyBrake", "LCONTROL"}});
    EXPECT_EQ(codes(bindings.binding(KeyAction::Fire)), std::vector<BYTE>{DIK_SPACE});
    EXPECT_EQ(codes(bindings.binding(KeyAction::Brake)), std::vector<BYTE>{DIK_LCONTROL});
    EXPECT_TRUE(warnings.empty());
}

TEST_F(BindingsTest, TakingBackOneBindingCanTakeBackTheOneItCollidesWith) {
    // Brake's new key is unknown, so brake keeps SPACE, which fire wanted.
    const KeyBindings bindings = load({{"KeyFire", "SPACE"}, {"KeyBrake", "NOSUCHKEY"}});
    EXPECT_EQ(codes(bindings.binding(KeyAction::Fire)), std::vector<BYTE>{DIK_LCONTROL});
    EXPECT_EQ(codes(bindings.binding(KeyAction::Brake)), std::vector<BYTE>{DIK_SPACE});
    // One warning is for the unknown name, the other for fire: once brake is back on SPACE, fire's
    // SPACE clashes and fire returns to LCONTROL.
    EXPECT_EQ(warnings.size(), 2u);
}

// Pause holds PAUSE and P by default. Storing PAUSE alone gives up P, so view may have it without
// a warning.
TEST_F(BindingsTest, FreeingAKeyLetsAnotherActionTakeIt) {
    const KeyBindings bindings = load({{"KeyPause", "PAUSE"}, {"KeyView", "P"}});
    EXPECT_EQ(codes(bindings.binding(KeyAction::Pause)), std::vector<BYTE>{DIK_PAUSE});
    EXPECT_EQ(codes(bindings.binding(KeyAction::View)), std::vector<BYTE>{DIK_P});
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace zarnith
