// The machine on a real terminal: video memory shown with ncursesw, keys
// read from the terminal as PC character and scan codes, the host's clock,
// the terminal bell as the speaker.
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
#include <string>

#include "platform/machine.h"

namespace platform {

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

    void Flush();
    void FlushIfDue();
    void DrawCells();
    void DrawNotice();
    void PlaceCursor();
    // Reads what input is there without waiting, or waits up to timeoutMs
    // (-1: until something comes) for one input event.
    void DrainInput();
    void WaitInput(int timeoutMs);
    void TakeInput(int status, uint32_t code);
    void OnResize();

    bool console_;  // a Linux console: the lock keys can be read
    std::array<uint8_t, VideoBytes> drawn_{};
    bool drawnValid_ = false;
    bool tooSmall_ = false;
    bool noticeShown_ = false;
    int cursorMode_ = -1;  // as last given to curs_set
    Clock::time_point lastFlush_;
    std::deque<KeyStroke> keys_;
};

}  // namespace platform
