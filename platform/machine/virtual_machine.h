// A machine in memory: keys from a script, a clock that moves only when the
// program waits or sounds a tone, and a log of what happened. Used by the
// tests and by tbupgrade-headless.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace tb::platform {

// One entry of a key script: a key to type, or a lock key to toggle.
struct ScriptKey {
    KeyStroke Stroke;
    uint8_t ToggleFlags = 0;  // non-zero: toggle these keyboard flags, type nothing
    std::string Name;         // as written in the log: "a", "{Enter}", "{x20}"
};

// Parses the key notation ("ab{Enter}{C-P}{x7B}{Caps}") and appends the
// entries to keys. On an unknown name or a byte that is not printable ASCII
// returns false, sets error and leaves keys as it was.
bool ParseKeyScript(std::string_view text, std::vector<ScriptKey>& keys, std::string& error);

class VirtualMachine : public Machine {
  public:
    explicit VirtualMachine(DisplayAdapter adapter = DisplayAdapter::Ega);

    void SetKeys(std::vector<ScriptKey> keys);
    // The clock starts at this date and time; the weekday is worked out
    // from the date, whatever start.DayOfWeek says.
    void SetClock(DateTime start);
    void SetKeyboardFlags(uint8_t flags) { flags_ = flags; }
    // OnKeysExhausted is called when the program waits for a key and the
    // script is empty; when it is not set the process ends with code 3.
    // OnExit is called by Exit after the exit is logged; when it is not set
    // or returns, the process ends with the code. Tests replace them to
    // stay in-process or to look at the machine before the end.
    std::function<void()> OnKeysExhausted;
    std::function<void(int)> OnExit;

    // A lock toggle at the front of the script is applied here and the
    // answer is false, so that the program runs one more idle pass and
    // shows the new lock state before the key that follows.
    bool KeyWaiting() override;
    KeyStroke ReadKey() override;
    uint8_t KeyboardFlags() override { return flags_; }
    void IdleWait() override;
    DateTime Now() override;
    void Tone(uint16_t hz, uint16_t ms) override;
    void Wait(uint16_t ms) override;
    [[noreturn]] void Exit(int code) override;

    // Appends "file OP NAME STATUS" and the like to the event log.
    void LogEvent(std::string line);
    const std::vector<std::string>& Events() const { return events_; }
    // When set, events go to the sink as they happen instead of into
    // Events(), so that a long run keeps no log in memory.
    std::function<void(const std::string&)> EventSink;
    // Whether events are wanted at all; a run whose log nobody reads can
    // skip composing them.
    bool LogWanted() const { return keepEvents_ || EventSink != nullptr; }
    void KeepEvents(bool keep) { keepEvents_ = keep; }

    // The screen as 25 lines of 80 characters (UTF-8, code page 437 glyphs,
    // 0 and 255 as blanks), and the attributes as 25 lines of 80 two-digit
    // upper-case hex numbers. Each line ends in "\n".
    std::string ScreenText();
    std::string AttributeText();
    // One row (0-based) of the screen text, without its line end; empty
    // for a row off the screen.
    std::string Row(int row);

    // Calls sink with ScreenHash() after every stride video writes, so that
    // a test can compare the screens a run passes through.
    void WatchScreens(uint32_t stride, std::function<void(uint64_t)> sink);
    // A hash of video memory, the cursor position and the cursor lines.
    uint64_t ScreenHash();

  private:
    void VideoActivity() override;
    void Advance(uint32_t ms);

    std::deque<ScriptKey> keys_;
    uint8_t flags_ = 0;
    bool idlePassOwed_ = false;
    DateTime start_;
    uint64_t elapsedMs_ = 0;
    std::vector<std::string> events_;
    bool keepEvents_ = true;
    std::function<void(uint64_t)> screenSink_;
};

}  // namespace tb::platform
