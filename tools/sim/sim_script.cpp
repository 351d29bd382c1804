/*
 * Reads a simulator script line by line and turns it into a list of directives plus the set-up
 * values for the run. Each line is cut into tokens, held by a LineParser that keeps the first
 * error, and read by parseLine, which also checks the line against what came before it. Set-up
 * directives are written straight into the script, so later lines can be checked against the
 * chosen device. The first bad line ends the parse, clears the script and is reported by its
 * number.
 */
#include "sim/sim_script.h"

#include "app/game_types.h"
#include "host/gamepad_state.h"
#include "platform/input_device.h"
#include "platform/windowing.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace zarnith {

namespace {

struct NamedKey {
    const char* name;
    uint8_t code;
};

// Matched exactly, upper case included. Single letters are not listed here; simInputByName finds
// them through letterKeys.
constexpr NamedKey namedKeys[] = {
    {"RETURN", DIK_RETURN},     {"ESCAPE", DIK_ESCAPE},   {"UP", DIK_UP},       {"DOWN", DIK_DOWN},
    {"LEFT", DIK_LEFT},         {"RIGHT", DIK_RIGHT},     {"LCONTROL", DIK_LCONTROL},
    {"NUMPAD0", DIK_NUMPAD0},   {"F12", DIK_F12},         {"LSHIFT", DIK_LSHIFT},
    {"F1", DIK_F1},             {"PAUSE", DIK_PAUSE},     {"SPACE", DIK_SPACE}, {"BACK", DIK_BACK},
};

// The letters in alphabetical order; their scan codes follow the keyboard rows.
constexpr uint8_t letterKeys[26] = {
    DIK_A, DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H, DIK_I, DIK_J, DIK_K, DIK_L, DIK_M,
    DIK_N, DIK_O, DIK_P, DIK_Q, DIK_R, DIK_S, DIK_T, DIK_U, DIK_V, DIK_W, DIK_X, DIK_Y, DIK_Z,
};

struct NamedValue {
    const char* name;
    WPARAM value;
};

constexpr NamedValue sizeKinds[] = {
    {"SIZE_RESTORED", SIZE_RESTORED}, {"SIZE_MINIMIZED", SIZE_MINIMIZED}, {"SIZE_MAXIMIZED", SIZE_MAXIMIZED},
    {"SIZE_MAXSHOW", SIZE_MAXSHOW},   {"SIZE_MAXHIDE", SIZE_MAXHIDE},
};

// Whole-token integer in [low, high]; decimal digits with an optional sign only.
bool parseInteger(const std::string& token, int64_t low, int64_t high, int64_t* out) {
    size_t i = 0;
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
    // Refuses an empty token and a lone sign. Nineteen digits are enough for the largest int64_t;
    // leading zeros count towards them.
    if (i == token.size() || token.size() - i > 19) return false;
    for (size_t j = i; j < token.size(); ++j)
        if (token[j] < '0' || token[j] > '9') return false;
    // strtoll sets errno only on failure, so an old value must be cleared first. A 19-digit number
    // can still overflow, as 9999999999999999999 does, and is then refused through errno.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(token.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0') return false;
    if (value < low || value > high) return false;
    *out = value;
    return true;
}

// Whole-token finite decimal float ("0.02", "-1.5e3"); no hex, inf or nan.
bool parseFloat(const std::string& token, float* out) {
    if (token.empty()) return false;
    bool digit = false;
    for (const char c : token) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') return false;
    }
    // Stops tokens made of permitted characters without a digit, such as "-." or "e".
    if (!digit) return false;
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(token.c_str(), &end);
    // The character check lets "1-2" through, but strtof stops at the second sign, so *end is not
    // the terminator and the token is refused. "1e99" overflows a float and is refused as well.
    if (end == nullptr || *end != '\0' || errno == ERANGE || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

// A number in [low, high] for a pad axis.
bool inRange(float value, float low, float high) { return value >= low && value <= high; }

// The tokens of one line and the first error found in them. After an error every further
// check fails quietly, so a directive can be read straight through and judged at the end.
class LineParser {
public:
    // Needs at least one token: name() reads the first without a check, and argCount() would wrap
    // round on an empty list. parseSimScript skips lines without tokens for this reason.
    explicit LineParser(std::vector<std::string> tokens) : tokens_(std::move(tokens)) {}

    const std::string& name() const { return tokens_[0]; }
    size_t argCount() const { return tokens_.size() - 1; }
    // Arguments are counted from 0 after the directive's name. A missing one reads as an empty
    // string, so parseLine can go on reading after a failed count check without leaving the
    // vector.
    const std::string& arg(size_t i) const {
        static const std::string none;
        return i + 1 < tokens_.size() ? tokens_[i + 1] : none;
    }

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Later messages are dropped, so the report names the first thing wrong and not its
    // consequences. The message must not be empty, since failed() tests just for that.
    void fail(const std::string& message) {
        if (error_.empty()) error_ = message;
    }

    // Both bounds are inclusive. The result is also false when an earlier check has failed, even
    // if this count is right.
    bool expectArgs(size_t low, size_t high, const std::string& usage) {
        if (argCount() < low || argCount() > high) fail("usage: " + usage);
        return !failed();
    }

    // Gives 0 after any failure, which callers may store because a failed line's directive is
    // thrown away. Both bounds are inclusive and appear in the message.
    int64_t integer(size_t i, int64_t low, int64_t high, const char* what) {
        int64_t value = 0;
        if (!failed() && !parseInteger(arg(i), low, high, &value)) {
            fail(std::string("bad ") + what + " '" + arg(i) + "' (a whole number from " + std::to_string(low) +
                 " to " + std::to_string(high) + ")");
        }
        return value;
    }

    float number(size_t i, const char* what) {
        float value = 0.0f;
        if (!failed() && !parseFloat(arg(i), &value)) fail(std::string("bad ") + what + " '" + arg(i) + "'");
        return value;
    }

    float frameTime(size_t i) {
        const float dt = number(i, "frame time");
        // Zero is allowed, as is the maximum itself. NaN cannot slip past these comparisons,
        // because parseFloat accepts finite values only.
        if (!failed() && (dt < 0.0f || dt > SimMaxFrameTime)) {
            fail("frame time '" + arg(i) + "' out of range (0 to " +
                 std::to_string(static_cast<int>(SimMaxFrameTime)) + " seconds)");
        }
        return dt;
    }

private:
    std::vector<std::string> tokens_;
    std::string error_;
};

std::vector<std::string> tokenize(const std::string& line) {
    // Without a '#', find gives npos and substr keeps the whole line. The cut is made wherever the
    // sign stands, even inside a word: "shot a#b.png" leaves "shot" and "a". There is no quoting,
    // so a path can hold neither '#' nor a blank.
    const std::string code = line.substr(0, line.find('#'));
    std::vector<std::string> tokens;
    size_t i = 0;
    // '\r' counts as blank so that scripts with CRLF line ends leave no stray character on the
    // last token.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (i < code.size()) {
        while (i < code.size() && blank(code[i])) ++i;
        const size_t start = i;
        while (i < code.size() && !blank(code[i])) ++i;
        // Trailing blanks end the loop with an empty stretch, which must not become a token.
        if (i > start) tokens.push_back(code.substr(start, i - start));
    }
    return tokens;
}

bool isSetup(SimOp op) {
    return op == SimOp::Data || op == SimOp::Settings || op == SimOp::Size || op == SimOp::Device;
}

// What parseLine has to remember from one line to the next to enforce the order of directives. It
// changes only for lines that are otherwise valid.
struct ParseState {
    bool running = false;  // a directive other than set-up has been seen
    bool quit = false;
    bool seen[4] = {};     // data, settings, size, device
};

// pad connect | remove | button NAME... | release [NAME...] | axis NAME VALUE
void parsePad(LineParser& p, SimPad* pad) {
    const std::string usage = "pad connect|remove|button NAME...|release [NAME...]|axis NAME VALUE";
    if (!p.expectArgs(1, SIZE_MAX, usage)) return;
    const std::string& what = p.arg(0);
    if (what == "connect" || what == "remove") {
        pad->op = what == "connect" ? SimPadOp::Connect : SimPadOp::Remove;
        p.expectArgs(1, 1, "pad " + what);
    } else if (what == "button" || what == "release") {
        pad->op = what == "button" ? SimPadOp::Button : SimPadOp::Release;
        // A release may come without names and then leaves the list empty, while a button press
        // needs at least one.
        if (pad->op == SimPadOp::Button) p.expectArgs(2, SIZE_MAX, "pad button NAME...");
        // Starts at 1, because argument 0 is the word button or release. An unknown name still
        // pushes the initial button, which does no harm as the line has failed.
        for (size_t i = 1; i < p.argCount(); ++i) {
            PadButton button = PadButton::A;
            if (!padButtonByName(p.arg(i).c_str(), &button)) p.fail("unknown pad button '" + p.arg(i) + "'");
            pad->buttons.push_back(static_cast<int>(button));
        }
    } else if (what == "axis") {
        pad->op = SimPadOp::Axis;
        if (!p.expectArgs(3, 3, "pad axis NAME VALUE")) return;
        PadAxis axis = PadAxis::LeftX;
        if (!padAxisByName(p.arg(1).c_str(), &axis)) {
            p.fail("unknown pad axis '" + p.arg(1) + "'");
            return;
        }
        pad->axis = static_cast<int>(axis);
        pad->value = p.number(2, "axis value");
        // Triggers run from 0 to 1 and the other axes from -1 to 1, so -0.5 is refused for a
        // trigger but accepted for a stick.
        const bool trigger = axis == PadAxis::TriggerLeft || axis == PadAxis::TriggerRight;
        if (!p.failed() && !inRange(pad->value, trigger ? 0.0f : -1.0f, 1.0f))
            p.fail("axis value '" + p.arg(2) + "' out of range (" + (trigger ? "0" : "-1") + " to 1)");
    } else {
        p.fail("usage: " + usage);
    }
}

// Reads one line in two stages: the chain of names fills d and records errors in p, then the tail
// checks the order of directives and applies set-up values to the script. On failure the returned
// directive may be half filled, so the caller must test p.failed() before using it.
SimDirective parseLine(LineParser& p, SimScript* script, ParseState* state) {
    SimDirective d;
    const std::string& name = p.name();
    if (name == "data") {
        d.op = SimOp::Data;
        p.expectArgs(1, 1, "data DIR");
        d.path = p.arg(0);
    } else if (name == "settings") {
        d.op = SimOp::Settings;
        p.expectArgs(1, 1, "settings FILE");
        d.path = p.arg(0);
    } else if (name == "size") {
        d.op = SimOp::Size;
        p.expectArgs(2, 2, "size W H");
        d.width = static_cast<int>(p.integer(0, SimMinSize, SimMaxSize, "width"));
        d.height = static_cast<int>(p.integer(1, SimMinSize, SimMaxSize, "height"));
    } else if (name == "device") {
        d.op = SimOp::Device;
        p.expectArgs(1, 1, "device recording|gl");
        if (p.arg(0) == "recording") {
            d.device = SimDevice::Recording;
        } else if (p.arg(0) == "gl") {
            d.device = SimDevice::Gl;
        } else {
            p.fail("unknown device '" + p.arg(0) + "' (recording or gl)");
        }
    } else if (name == "hold" || name == "release") {
        d.op = name == "hold" ? SimOp::Hold : SimOp::Release;
        // Only hold insists on a key; a bare release is accepted and yields an empty input list.
        if (d.op == SimOp::Hold) p.expectArgs(1, SIZE_MAX, "hold KEY...");
        for (size_t i = 0; i < p.argCount(); ++i) {
            SimInput input;
            if (!simInputByName(p.arg(i), &input)) p.fail("unknown key '" + p.arg(i) + "'");
            d.inputs.push_back(input);
        }
    } else if (name == "mouse") {
        d.op = SimOp::Mouse;
        p.expectArgs(2, 2, "mouse DX DY");
        d.dx = static_cast<LONG>(p.integer(0, -1000000, 1000000, "mouse motion"));
        d.dy = static_cast<LONG>(p.integer(1, -1000000, 1000000, "mouse motion"));
    } else if (name == "pad") {
        d.op = SimOp::Pad;
        parsePad(p, &d.pad);
    } else if (name == "frames") {
        d.op = SimOp::Frames;
        p.expectArgs(1, 2, "frames N [DT]");
        // The upper bound makes the cast to uint32_t lossless. A count of 0 is accepted.
        d.frames = static_cast<uint32_t>(p.integer(0, 0, UINT32_MAX, "frame count"));
        d.dt = p.argCount() > 1 ? p.frameTime(1) : SimDefaultFrameTime;
    } else if (name == "until") {
        d.op = SimOp::Until;
        p.expectArgs(1, 3, "until STATE [MAXFRAMES [DT]]");
        if (!simStateByName(p.arg(0), &d.state)) p.fail("unknown state '" + p.arg(0) + "'");
        d.frames = p.argCount() > 1 ? static_cast<uint32_t>(p.integer(1, 0, UINT32_MAX, "frame count"))
                                    : SimDefaultMaxFrames;
        d.dt = p.argCount() > 2 ? p.frameTime(2) : SimDefaultFrameTime;
    } else if (name == "set") {
        d.op = SimOp::Set;
        // A first, loose check that fits the longest form, ship.position with its three
        // coordinates. Each field then demands its own exact count.
        p.expectArgs(1, 4, "set FIELD VALUE...");
        const std::string& field = p.arg(0);
        if (field == "ship.position") {
            d.field = SimField::ShipPosition;
            p.expectArgs(4, 4, "set ship.position X Y Z");
            for (size_t i = 0; i < 3; ++i) d.values[i] = p.number(1 + i, "coordinate");
        } else if (field == "ship.health" || field == "ship.speed") {
            d.field = field == "ship.health" ? SimField::ShipHealth : SimField::ShipSpeed;
            p.expectArgs(2, 2, field == "ship.health" ? "set ship.health H" : "set ship.speed S");
            d.values[0] = p.number(1, field == "ship.health" ? "health" : "speed");
        } else if (field == "lives") {
            d.field = SimField::Lives;
            p.expectArgs(2, 2, "set lives N");
            // Negative lives are accepted on purpose of the range, which is the whole of a 32-bit
            // signed integer; score below starts at 0 and uses the unsigned range.
            d.integer = p.integer(1, INT32_MIN, INT32_MAX, "lives");
        } else if (field == "score") {
            d.field = SimField::Score;
            p.expectArgs(2, 2, "set score N");
            d.integer = p.integer(1, 0, UINT32_MAX, "score");
        } else if (field == "wave") {
            // Only the waves of the wave table: a wave start indexes it.
            d.field = SimField::Wave;
            p.expectArgs(2, 2, "set wave N");
            d.integer = p.integer(1, 1, 8, "wave");
        } else {
            p.fail("unknown field '" + field + "' (ship.position, ship.health, ship.speed, lives, score, wave)");
        }
    } else if (name == "message") {
        d.op = SimOp::Message;
        p.expectArgs(1, 2, "message NAME [WPARAM]");
        const std::string& message = p.arg(0);
        if (message == "WM_CLOSE" || message == "WM_ENTERSIZEMOVE" || message == "WM_EXITSIZEMOVE") {
            p.expectArgs(1, 1, "message " + message);
            d.message = message == "WM_CLOSE" ? WM_CLOSE
                        : message == "WM_ENTERSIZEMOVE" ? WM_ENTERSIZEMOVE
                                                        : WM_EXITSIZEMOVE;
        } else if (message == "WM_SIZE") {
            d.message = WM_SIZE;
            p.expectArgs(2, 2, "message WM_SIZE SIZE_MINIMIZED|SIZE_RESTORED");
            bool found = false;
            // The names are compared exactly, and a number in place of a name is refused.
            for (const NamedValue& kind : sizeKinds) {
                if (p.arg(1) == kind.name) {
                    d.wParam = kind.value;
                    found = true;
                }
            }
            if (!found) p.fail("unknown WM_SIZE kind '" + p.arg(1) + "'");
        } else if (message == "WM_ACTIVATEAPP") {
            // 0: the player switched to another window, 1: back to the game.
            d.message = WM_ACTIVATEAPP;
            p.expectArgs(2, 2, "message WM_ACTIVATEAPP 0|1");
            d.wParam = static_cast<WPARAM>(p.integer(1, 0, 1, "focus"));
        } else if (message == "WM_COMMAND") {
            d.message = WM_COMMAND;
            p.expectArgs(2, 2, "message WM_COMMAND ID");
            // The limit keeps the value within the low word of wParam, where WM_COMMAND carries
            // the command id.
            d.wParam = static_cast<WPARAM>(p.integer(1, 0, 0xFFFF, "command id"));
        } else {
            p.fail("unknown message '" + message +
                   "' (WM_CLOSE, WM_SIZE, WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE, WM_ACTIVATEAPP, WM_COMMAND)");
        }
    } else if (name == "dump") {
        d.op = SimOp::Dump;
        p.expectArgs(0, 0, "dump");
    } else if (name == "transitions") {
        d.op = SimOp::Transitions;
        p.expectArgs(0, 0, "transitions");
    } else if (name == "calls") {
        d.op = SimOp::Calls;
        p.expectArgs(0, 0, "calls");
        // The device is final by now: a device line after this one would be refused, because
        // set-up must come before every other directive.
        if (script->device != SimDevice::Recording)
            p.fail("calls needs device recording (the OpenGL device keeps no call log)");
    } else if (name == "shot") {
        d.op = SimOp::Shot;
        p.expectArgs(1, 1, "shot FILE");
        if (script->device != SimDevice::Gl) p.fail("shot needs device gl");
        d.path = p.arg(0);
    } else if (name == "quit") {
        d.op = SimOp::Quit;
        p.expectArgs(0, 0, "quit");
    } else {
        p.fail("unknown directive '" + name + "'");
    }

    // Checked after the line has been read, so a faulty line after quit is reported for its own
    // fault first.
    if (state->quit) p.fail("nothing may follow quit");
    // From here on the script and the state are changed, so a failed line must leave before this
    // point.
    if (p.failed()) return d;
    if (isSetup(d.op)) {
        if (state->running) {
            p.fail(name + " must come before every other directive (before the first frame)");
            return d;
        }
        // The index is the op's distance from Data, so the four set-up ops must stay consecutive
        // in SimOp with Data first, in the order of seen.
        bool& seen = state->seen[static_cast<int>(d.op) - static_cast<int>(SimOp::Data)];
        if (seen) {
            p.fail(name + " given twice");
            return d;
        }
        seen = true;
        switch (d.op) {
            case SimOp::Data: script->dataDir = d.path; break;
            case SimOp::Settings: script->settingsFile = d.path; break;
            case SimOp::Size:
                script->width = d.width;
                script->height = d.height;
                break;
            // Only Device can arrive here, since isSetup lets through just four ops and the other
            // three have their own case.
            default: script->device = d.device; break;
        }
    } else {
        // Any directive that is not set-up closes the set-up part, even one such as dump that runs
        // no frame.
        state->running = true;
        if (d.op == SimOp::Quit) state->quit = true;
    }
    return d;
}

}  // namespace

std::string SimParseResult::error() const { return "line " + std::to_string(line) + ": " + message; }

// Tries the named keys, then a single capital letter, then MOUSE0 to MOUSE2. The flag in the
// result tells a mouse button (true) from a key, and the second value is the button number or the
// scan code: "MOUSE1" gives true and 1. On failure *input is left as it was.
bool simInputByName(const std::string& name, SimInput* input) {
    for (const NamedKey& key : namedKeys) {
        if (name == key.name) {
            *input = SimInput{false, key.code};
            return true;
        }
    }
    // The letter's distance from 'A' picks the entry, so "C" reads index 2. Lower-case letters are
    // not accepted.
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        *input = SimInput{false, letterKeys[name[0] - 'A']};
        return true;
    }
    if (name.size() == 6 && name.compare(0, 5, "MOUSE") == 0 && name[5] >= '0' && name[5] <= '2') {
        *input = SimInput{true, static_cast<uint8_t>(name[5] - '0')};
        return true;
    }
    return false;
}

// Accepts a state's name or its number from 0 to 14. Names are tried first, and a value without a
// name is skipped. On failure *state is left as it was.
bool simStateByName(const std::string& name, uint32_t* state) {
    for (uint32_t value = 0; value <= 14; ++value) {
        const char* known = gameStateName(static_cast<GameState>(value));
        if (known != nullptr && name == known) {
            *state = value;
            return true;
        }
    }
    int64_t number = 0;
    // parseInteger would take a sign, so "+3" is refused here. Reading name[0] is fine because an
    // empty name has already failed.
    if (parseInteger(name, 0, 14, &number) && name[0] != '+' && name[0] != '-') {
        *state = static_cast<uint32_t>(number);
        return true;
    }
    return false;
}

// Replaces whatever *script held. Directives are stored in file order, set-up ones included, each
// with its line number. A script with no directives at all is accepted.
SimParseResult parseSimScript(std::istream& in, SimScript* script) {
    *script = SimScript{};
    ParseState state;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so that the numbers match the lines
        // of the file.
        ++number;
        std::vector<std::string> tokens = tokenize(line);
        if (tokens.empty()) continue;
        LineParser parser(std::move(tokens));
        SimDirective d = parseLine(parser, script, &state);
        if (parser.failed()) {
            *script = SimScript{};
            return SimParseResult{false, number, parser.error()};
        }
        d.line = number;
        script->directives.push_back(std::move(d));
    }
    // getline ends the loop at the end of input and on a read error alike; bad() tells the two
    // apart. The error is placed on the line after the last one read.
    if (in.bad()) return SimParseResult{false, number + 1, "cannot read the script"};
    return SimParseResult{};
}

SimParseResult parseSimScript(const std::string& text, SimScript* script) {
    std::istringstream in(text);
    return parseSimScript(in, script);
}

}  // namespace zarnith
