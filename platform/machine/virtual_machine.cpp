/*
 * Turns key notation into script entries and runs a program against them in memory. Entries from
 * ParseKeyScript go in through SetKeys; KeyWaiting applies the lock toggles, ReadKey takes out the
 * keys, and IdleWait calls the hook or ends the process once the script is empty. Time is a single
 * millisecond counter moved by Tone and Wait, from which Now works out date and time. ReadKey,
 * Tone, Wait and Exit report through LogEvent, while the text and hash methods read the screen for
 * comparison.
 */
#include "platform/machine/virtual_machine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/machine/cp437.h"

namespace tb::platform {

namespace {

// Non-zero ToggleFlags mark a lock key: KeyWaiting applies the flags and drops the entry, so its
// Stroke is never typed.
struct NamedKey {
    std::string_view Name;
    KeyStroke Stroke;
    uint8_t ToggleFlags;
};

// The names of the notation other than the families F1..F10, C-A..C-Z and
// xHH, which are worked out.
constexpr NamedKey NamedKeys[] = {
    {"Enter", {13, 0}, 0},
    {"Esc", {27, 0}, 0},
    {"BS", {8, 0}, 0},
    {"Tab", {9, 0}, 0},
    {"Break", {3, 0}, 0},
    {"Home", {0, 0x47}, 0},
    {"Up", {0, 0x48}, 0},
    {"PgUp", {0, 0x49}, 0},
    {"Left", {0, 0x4B}, 0},
    {"Right", {0, 0x4D}, 0},
    {"End", {0, 0x4F}, 0},
    {"Down", {0, 0x50}, 0},
    {"PgDn", {0, 0x51}, 0},
    {"Ins", {0, 0x52}, 0},
    {"Del", {0, 0x53}, 0},
    {"S-F1", {0, 0x54}, 0},
    {"C-Left", {0, 0x73}, 0},
    {"C-Right", {0, 0x74}, 0},
    {"C-End", {0, 0x75}, 0},
    {"C-PgDn", {0, 0x76}, 0},
    {"C-Home", {0, 0x77}, 0},
    {"C-PgUp", {0, 0x84}, 0},
    {"Caps", {0, 0}, CapsLockFlag},
    {"Num", {0, 0}, NumLockFlag},
    {"Scroll", {0, 0}, ScrollLockFlag},
};

bool IsPrintable(uint8_t ch) {
    return ch >= 0x20 && ch < 0x7F;
}

// Gives -1 for anything but a hex digit; LookUpName tests for that before it does arithmetic with
// the result.
int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

std::string Hex2(uint8_t value) {
    constexpr char digits[] = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 15]};
}

// A character key as the log writes it: itself when that is one visible
// token, else {xHH}.
ScriptKey CharacterKey(uint8_t ch) {
    ScriptKey key;
    key.Stroke.Char = ch;
    // A space would not be seen in the log and "{" would read as the start of a name, so both are
    // written as {xHH}. Each logged name can thus be parsed again to the same key.
    bool plain = IsPrintable(ch) && ch != ' ' && ch != '{';
    key.Name = plain ? std::string(1, static_cast<char>(ch)) : "{x" + Hex2(ch) + "}";
    return key;
}

// The key a name between braces stands for; false for an unknown name.
bool LookUpName(std::string_view name, ScriptKey& key) {
    // Goes through CharacterKey so that the log has one spelling per character: {x41} is logged as
    // A and {x0d} as {x0D}.
    if (name.size() == 3 && name[0] == 'x' && HexDigit(name[1]) >= 0 && HexDigit(name[2]) >= 0) {
        key = CharacterKey(static_cast<uint8_t>(HexDigit(name[1]) * 16 + HexDigit(name[2])));
        return true;
    }
    // Set even when the name turns out unknown; the caller then drops the key.
    key.Name = "{" + std::string(name) + "}";
    for (const NamedKey& named : NamedKeys) {
        if (named.Name == name) {
            key.Stroke = named.Stroke;
            key.ToggleFlags = named.ToggleFlags;
            return true;
        }
    }
    if (name.size() == 3 && name.substr(0, 2) == "C-" && name[2] >= 'A' && name[2] <= 'Z') {
        // Control letters count from 1: C-P gives 'P' - 'A' + 1 = 16.
        key.Stroke = {static_cast<uint8_t>(name[2] - 'A' + 1), 0};
        return true;
    }
    static constexpr std::string_view FunctionKeys[] = {"F1", "F2", "F3", "F4", "F5",
                                                        "F6", "F7", "F8", "F9", "F10"};
    for (uint8_t i = 0; i < 10; ++i) {
        if (FunctionKeys[i] == name) {
            // Scan codes run on from F1 at 0x3B, so F5 (i = 4) gives 0x3F and F10 gives 0x44.
            key.Stroke = {0, static_cast<uint8_t>(0x3B + i)};
            return true;
        }
    }
    return false;
}

}  // namespace

bool ParseKeyScript(std::string_view text, std::vector<ScriptKey>& keys, std::string& error) {
    // Entries are gathered here first, so that an error halfway leaves the caller's keys
    // untouched.
    std::vector<ScriptKey> parsed;
    for (size_t at = 0; at < text.size(); ++at) {
        auto ch = static_cast<uint8_t>(text[at]);
        if (!IsPrintable(ch)) {
            error = "byte 0x" + Hex2(ch) + " at offset " + std::to_string(at) +
                    " of the keys is not a printable character (write it as {x" + Hex2(ch) + "})";
            return false;
        }
        if (ch != '{') {
            parsed.push_back(CharacterKey(ch));
            continue;
        }
        // The first "}" closes the name, so "{Num}}" is the lock key followed by a plain "}".
        size_t close = text.find('}', at);
        if (close == std::string_view::npos) {
            error = "unclosed \"{\" at offset " + std::to_string(at) + " of the keys";
            return false;
        }
        ScriptKey key;
        std::string_view name = text.substr(at + 1, close - at - 1);
        if (!LookUpName(name, key)) {
            error = "unknown key name \"{" + std::string(name) + "}\"";
            return false;
        }
        parsed.push_back(std::move(key));
        // The loop's own step then moves past the brace: in "1{x7B}" the name starts after offset
        // 1, at becomes 5 and reading ends at 6.
        at = close;
    }
    keys.insert(keys.end(), parsed.begin(), parsed.end());
    return true;
}

VirtualMachine::VirtualMachine(DisplayAdapter adapter) : Machine(adapter) {}

void VirtualMachine::SetKeys(std::vector<ScriptKey> keys) {
    keys_.assign(keys.begin(), keys.end());
    // A pass owed for a toggle of the former script must not hold back the end of the new one.
    idlePassOwed_ = false;
}

void VirtualMachine::SetClock(DateTime start) {
    start_ = start;
    elapsedMs_ = 0;
}

bool VirtualMachine::KeyWaiting() {
    // The owed pass lasts until the next call at the latest, so a program that polls without
    // idling cannot save it up.
    idlePassOwed_ = false;
    if (!keys_.empty() && keys_.front().ToggleFlags != 0) {
        // Exclusive or, so a second {Caps} in the script switches the lock off again. One toggle
        // is applied per call, which gives each its own idle pass.
        flags_ ^= keys_.front().ToggleFlags;
        keys_.pop_front();
        idlePassOwed_ = true;
        return false;
    }
    return !keys_.empty();
}

// When the loop ends the front entry is a key and not a toggle, as KeyWaiting has removed the
// toggles before it. If OnKeysExhausted returns without supplying keys, it is called again on the
// next turn.
KeyStroke VirtualMachine::ReadKey() {
    while (!KeyWaiting()) IdleWait();
    ScriptKey key = std::move(keys_.front());
    keys_.pop_front();
    LogEvent("key " + key.Name);
    return key.Stroke;
}

void VirtualMachine::IdleWait() {
    // After a toggle at the very end the script is already empty; this pass lets the program show
    // the new lock state before the run is declared out of keys.
    if (idlePassOwed_) {
        idlePassOwed_ = false;
        return;
    }
    if (!keys_.empty()) return;
    if (OnKeysExhausted) {
        OnKeysExhausted();
        return;
    }
    std::fputs("the program waits for a key and the script has none left\n", stderr);
    std::exit(3);
}

DateTime VirtualMachine::Now() {
    namespace chrono = std::chrono;
    constexpr uint64_t SecondsPerDay = 24 * 60 * 60;
    // Seconds since midnight of the start date; part seconds are dropped, so 59999 ms count as 59.
    // From 23:59:00 a wait of 60000 ms gives 86340 + 60 = 86400, which is one day and time 0:00.
    uint64_t seconds =
        start_.Hour * 3600u + start_.Minute * 60u + start_.Second + elapsedMs_ / 1000;
    chrono::year_month_day startDate{chrono::year{start_.Year}, chrono::month{start_.Month},
                                     chrono::day{start_.Day}};
    // Adding to a day count and converting back takes care of month ends and leap years.
    chrono::sys_days today =
        chrono::sys_days{startDate} + chrono::days{static_cast<int64_t>(seconds / SecondsPerDay)};
    chrono::year_month_day date{today};
    uint64_t timeOfDay = seconds % SecondsPerDay;

    DateTime now;
    now.Year = static_cast<uint16_t>(static_cast<int>(date.year()));
    now.Month = static_cast<uint8_t>(static_cast<unsigned>(date.month()));
    now.Day = static_cast<uint8_t>(static_cast<unsigned>(date.day()));
    // c_encoding counts from Sunday as 0, so a Thursday gives 4.
    now.DayOfWeek = static_cast<uint8_t>(chrono::weekday{today}.c_encoding());
    now.Hour = static_cast<uint8_t>(timeOfDay / 3600);
    now.Minute = static_cast<uint8_t>(timeOfDay / 60 % 60);
    now.Second = static_cast<uint8_t>(timeOfDay % 60);
    return now;
}

void VirtualMachine::Advance(uint32_t ms) {
    elapsedMs_ += ms;
}

void VirtualMachine::Tone(uint16_t hz, uint16_t ms) {
    LogEvent("tone " + std::to_string(hz) + " " + std::to_string(ms));
    Advance(ms);
}

void VirtualMachine::Wait(uint16_t ms) {
    LogEvent("wait " + std::to_string(ms));
    Advance(ms);
}

void VirtualMachine::Exit(int code) {
    LogEvent("exit " + std::to_string(code));
    // The event is logged first so that the hook can find it; a hook that returns still leads to
    // the exit below, as Exit must not return.
    if (OnExit) OnExit(code);
    std::exit(code);
}

void VirtualMachine::LogEvent(std::string line) {
    // A sink takes precedence and gets events even when KeepEvents(false) was called.
    if (EventSink) {
        EventSink(line);
    } else if (keepEvents_) {
        events_.push_back(std::move(line));
    }
}

std::string VirtualMachine::Row(int row) {
    std::string text;
    if (row < 0 || row >= ScreenRows) return text;
    for (int col = 0; col < ScreenCols; ++col) {
        // A cell is two bytes, character then attribute, so the even offset is the character.
        text += Cp437ToUtf8(Cells()[(row * ScreenCols + col) * 2]);
    }
    return text;
}

std::string VirtualMachine::ScreenText() {
    std::string text;
    for (int row = 0; row < ScreenRows; ++row) text += Row(row) + "\n";
    return text;
}

std::string VirtualMachine::AttributeText() {
    std::string text;
    for (int row = 0; row < ScreenRows; ++row) {
        for (int col = 0; col < ScreenCols; ++col) {
            text += Hex2(Cells()[(row * ScreenCols + col) * 2 + 1]);
        }
        text += '\n';
    }
    return text;
}

void VirtualMachine::WatchScreens(uint32_t stride, std::function<void(uint64_t)> sink) {
    screenSink_ = std::move(sink);
    // The stride decides how often VideoActivity runs, and each run hashes the whole screen, so a
    // small stride costs time.
    SetActivityStride(stride);
}

void VirtualMachine::VideoActivity() {
    if (screenSink_) screenSink_(ScreenHash());
}

uint64_t VirtualMachine::ScreenHash() {
    // FNV-1a over the cells, then the cursor.
    uint64_t hash = 0xCBF29CE484222325u;
    auto add = [&hash](uint8_t byte) { hash = (hash ^ byte) * 0x100000001B3u; };
    for (uint8_t byte : Cells()) add(byte);
    // With the cursor included, a move or a change of shape shows in the hash although no cell
    // changed.
    for (uint8_t byte : {CursorRow(), CursorCol(), CursorStart(), CursorEnd()}) add(byte);
    return hash;
}

}  // namespace tb::platform
