// The machine on a real terminal: video memory shown with ncursesw, keys
// read from the terminal as PC character and scan codes, the host's clock,
// the terminal bell as the speaker. What needs no terminal lives in files
// of its own: the key decoder, the looks of attributes and cursor, the
// cell diff and the texts written after the run; this one moves bytes.
//
// Drawing is batched: the machine keeps a copy of what it last drew and
// sends only the cells that changed, when the program waits for a key,
// waits, sounds a tone or ends, and otherwise at most about 30 times a
// second.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/display_looks.h"
#include "platform/machine/key_decoder.h"
#include "platform/machine/machine.h"
#include "platform/machine/screen_diff.h"

namespace tb::platform {

class TerminalMachine : public Machine {
  public:
    // Takes over the terminal on standard input and output. Returns null,
    // with the reason in error, when there is no usable terminal or
    // TBUPGRADE_ADAPTER holds an unknown value. Only one may be open.
    static std::unique_ptr<TerminalMachine> Open(std::string& error);
    ~TerminalMachine() override;

    bool KeyWaiting() override;
    KeyStroke ReadKey() override;
    uint8_t KeyboardFlags() override;
    void IdleWait() override;
    DateTime Now() override;
    void Tone(uint16_t hz, uint16_t ms) override;
    void Wait(uint16_t ms) override;
    [[noreturn]] void Exit(int code) override;

  protected:
    void VideoActivity() override;

  private:
    using Clock = std::chrono::steady_clock;

    TerminalMachine(DisplayAdapter adapter, bool console);

    // Shows what changed; behind the notice of a small window the run
    // waits here until the window is large enough.
    void Flush();
    void FlushIfDue();
    void Draw();
    void DrawCells();
    void DrawNotice();
    void PlaceCursor();
    void ShowCursor(CursorLook look);
    // Reads what input is there without waiting (an unfinished key
    // sequence waits the short delay for its rest), or waits up to
    // timeoutMs (-1: until something comes) for input first.
    void DrainInput();
    void WaitInput(int timeoutMs);
    int ReadInput(int timeoutMs);
    void TakeInput(int code);
    // Waits ms while reading what is typed: keys wait for the program,
    // except Ctrl-C, which ends it at once, also in the middle of a tone.
    void WaitReadingInput(uint16_t ms);
    // Keys typed behind the notice of a small window never reach the
    // program; Ctrl-C there ends it.
    void AcceptDecodedKeys();
    void OnResize();

    bool console_;  // a Linux console: the lock keys can be read
    VideoCells drawn_{};
    bool drawnValid_ = false;
    std::vector<CellRun> runs_;
    bool tooSmall_ = false;
    bool noticeShown_ = false;
    bool ending_ = false;  // Exit has begun: a further Ctrl-C is just a key
    std::optional<CursorLook> cursorShown_;
    const std::string* cursorStyle_ = nullptr;  // a shape to send after drawing
    Clock::time_point lastFlush_;
    KeyDecoder decoder_;
    std::deque<KeyStroke> decoded_;  // keys just decoded, not yet accepted
    std::deque<KeyStroke> keys_;
};

}  // namespace tb::platform
