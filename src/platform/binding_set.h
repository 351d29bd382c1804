// The controls a player has bound to the actions of one device, read from the settings: each
// action takes one or two control names ("LCONTROL", or "PAUSE,P"). A value that is empty,
// names an unknown control, or takes a control another action already has is ignored with a
// warning, and the action keeps its default.
#pragma once

#include <cstdint>

namespace zarnith {

struct Binding {
    static constexpr int MaxCodes = 2;
    uint8_t codes[MaxCodes] = {};
    int count = 0;

    bool has(uint8_t code) const;
};

struct BindingAction {
    const char* settingName;  // "KeyFire"
    Binding fallback;
};

class BindingSet {
public:
    using CodeByName = uint8_t (*)(const char* name);  // 0 for an unknown name

    // actions outlives the set; at most MaxActions of them.
    BindingSet(const BindingAction* actions, int count, CodeByName lookup);

    // Without warnings (for a second reader of the same values).
    void setQuiet(bool quiet) { quiet_ = quiet; }

    // The stored value of action i; warns and keeps the default when it cannot be used.
    void propose(int action, const char* value);
    // Takes back every proposal that shares a control with another action, with a warning.
    void resolve();

    const Binding& binding(int action) const { return bindings_[action]; }
    int count() const { return count_; }

    static constexpr int MaxActions = 24;

private:
    bool conflicts(int action, int* other) const;
    void warn(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    const BindingAction* actions_;
    int count_;
    CodeByName lookup_;
    Binding bindings_[MaxActions];
    bool proposed_[MaxActions] = {};
    bool quiet_ = false;
};

}  // namespace zarnith
