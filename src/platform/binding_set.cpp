/*
 * Turns the control names of a setting into codes, action by action, and keeps the device's
 * bindings free of clashes. The constructor gives each action its default, `propose` replaces one
 * action's binding as a whole or leaves it untouched, and `resolve`, meant to follow the last
 * proposal, puts clashing proposals back to their defaults. `proposed_` links the two steps: it
 * marks the bindings that `resolve` may still take back.
 */
#include "platform/binding_set.h"

#include "platform/warning_sink.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace zarnith {

void BindingSet::warn(const char* format, ...) const {
    if (quiet_) return;
    char text[400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes through "%s", so a percent sign in a player's setting is not read as
    // a format. Text past 399 characters is cut.
    reportWarning("%s", text);
}

bool Binding::has(uint8_t code) const {
    for (int i = 0; i < count; ++i)
        if (codes[i] == code) return true;
    return false;
}

BindingSet::BindingSet(const BindingAction* actions, int count, CodeByName lookup)
    : actions_(actions), count_(count < MaxActions ? count : MaxActions), lookup_(lookup) {
    for (int i = 0; i < count_; ++i) bindings_[i] = actions_[i].fallback;
}

void BindingSet::propose(int action, const char* value) {
    if (action < 0 || action >= count_ || value == nullptr) return;
    const char* setting = actions_[action].settingName;
    Binding wanted;
    const char* rest = value;
    // Codes gather in `wanted`, so a bad later name cannot leave half a binding. "PAUSE,P" gives
    // lengths 5 and 1; "P," fails on its empty second name.
    for (;;) {
        const char* comma = std::strchr(rest, ',');
        const size_t length = comma != nullptr ? static_cast<size_t>(comma - rest) : std::strlen(rest);
        char name[32];
        if (length == 0 || length >= sizeof name) {
            warn("binding %s=\"%s\" ignored: %s; keeping the default", setting, value,
                          length == 0 ? "no control named" : "unknown control");
            return;
        }
        std::memcpy(name, rest, length);
        name[length] = '\0';
        const uint8_t code = lookup_(name);
        if (code == 0) {
            warn("binding %s=\"%s\" ignored: unknown control \"%s\"; keeping the default", setting, value,
                          name);
            return;
        }
        if (wanted.count == Binding::MaxCodes) {
            warn("binding %s=\"%s\" ignored: at most %d controls; keeping the default", setting, value,
                          Binding::MaxCodes);
            return;
        }
        if (!wanted.has(code)) wanted.codes[wanted.count++] = code;
        if (comma == nullptr) break;
        rest = comma + 1;
    }
    bindings_[action] = wanted;
    proposed_[action] = true;
}

bool BindingSet::conflicts(int action, int* other) const {
    for (int j = 0; j < count_; ++j) {
        if (j == action) continue;
        for (int c = 0; c < bindings_[action].count; ++c) {
            if (bindings_[j].has(bindings_[action].codes[c])) {
                *other = j;
                return true;
            }
        }
    }
    return false;
}

void BindingSet::resolve() {
    // Each pass takes back one proposal; the defaults never share a control, so this ends.
    for (int pass = 0; pass < count_; ++pass) {
        bool changed = false;
        // The highest action gives way first. If its restored default then clashes with another
        // proposal, the next pass takes that one back too.
        for (int i = count_ - 1; i >= 0 && !changed; --i) {
            int other = 0;
            if (!proposed_[i] || !conflicts(i, &other)) continue;
            warn("binding %s ignored: its control is already bound to %s; keeping the default",
                          actions_[i].settingName, actions_[other].settingName);
            bindings_[i] = actions_[i].fallback;
            proposed_[i] = false;
            changed = true;
        }
        if (!changed) return;
    }
}

}  // namespace zarnith
