// Bytes typed on a terminal turned into the PC keyboard's character and
// scan codes. The decoder knows the sequences of the common terminals
// (xterm and its kin, VT220, the Linux console, tmux and screen, rxvt),
// whatever the terminal's type says, with their Shift, Ctrl and Alt forms
// and the keypad in application mode. A key held with Alt (the terminal
// sends Esc before it) gives the PC's Alt code; an Esc alone is Esc once
// no further byte has come within the short delay.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace tb::platform {

class KeyDecoder {
  public:
    // Takes the next bytes; every key they complete goes to keys.
    void Take(std::string_view bytes, std::deque<KeyStroke>& keys);
    // True while the bytes taken end in an unfinished sequence.
    bool Pending() const { return !pending_.empty() || discarding_; }
    // No byte came within the delay: what is pending is read as it stands
    // (an Esc alone is Esc, Esc and one character are Alt with it), and the
    // rest of an overlong sequence is no longer awaited.
    void TimeOut(std::deque<KeyStroke>& keys);

  private:
    void Decode(bool timedOut, std::deque<KeyStroke>& keys);

    std::string pending_;
    // The front of a sequence too long to hold was dropped: the bytes that
    // follow up to its final byte are dropped with it.
    bool discarding_ = false;
};

}  // namespace tb::platform
