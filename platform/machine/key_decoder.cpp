#include "platform/machine/key_decoder.h"

#include <optional>

#include "platform/machine/cp437.h"

namespace tb::platform {

namespace {

constexpr char Esc = 27;
// A sequence longer than this without its final byte is not one we know.
constexpr size_t LongestSequence = 32;

// Modifier bits as xterm numbers them (its parameter is 1 + these).
constexpr int ShiftBit = 1;
constexpr int AltBit = 2;
constexpr int CtrlBit = 4;

// An extended key's scan codes alone and with Shift, Ctrl and Alt; 0 where
// the PC keyboard gives nothing.
struct ExtendedKey {
    uint8_t Plain, Shift, Ctrl, Alt;
};

constexpr ExtendedKey Up{0x48, 0x48, 0x8D, 0x98};
constexpr ExtendedKey Down{0x50, 0x50, 0x91, 0xA0};
constexpr ExtendedKey Left{0x4B, 0x4B, 0x73, 0x9B};
constexpr ExtendedKey Right{0x4D, 0x4D, 0x74, 0x9D};
constexpr ExtendedKey Home{0x47, 0x47, 0x77, 0x97};
constexpr ExtendedKey End{0x4F, 0x4F, 0x75, 0x9F};
constexpr ExtendedKey PgUp{0x49, 0x49, 0x84, 0x99};
constexpr ExtendedKey PgDn{0x51, 0x51, 0x76, 0xA1};
constexpr ExtendedKey Ins{0x52, 0x52, 0x92, 0xA2};
constexpr ExtendedKey Del{0x53, 0x53, 0x93, 0xA3};
constexpr ExtendedKey Centre{0x4C, 0x4C, 0x8F, 0};  // keypad 5 without Num Lock
constexpr ExtendedKey BackTab{0x0F, 0x0F, 0x94, 0xA5};
constexpr ExtendedKey F11{0x85, 0x87, 0x89, 0x8B};
constexpr ExtendedKey F12{0x86, 0x88, 0x8A, 0x8C};

// F1 to F10 (n from 1).
constexpr ExtendedKey FunctionKey(int n) {
    auto at = [n](int first) { return static_cast<uint8_t>(first + n - 1); };
    return {at(0x3B), at(0x54), at(0x5E), at(0x68)};
}

// Alt over Ctrl over Shift, as the PC keyboard ranks them.
std::optional<KeyStroke> WithModifiers(const ExtendedKey& key, int modifiers) {
    uint8_t scan = (modifiers & AltBit) != 0     ? key.Alt
                   : (modifiers & CtrlBit) != 0  ? key.Ctrl
                   : (modifiers & ShiftBit) != 0 ? key.Shift
                                                 : key.Plain;
    if (scan == 0) return std::nullopt;
    return KeyStroke{0, scan};
}

// The keys of "ESC [ n ~": the VT220 editing keys, xterm's and rxvt's
// function keys, rxvt's Home and End, and Shift-F3 to Shift-F10 as the
// Linux console and rxvt send them.
std::optional<ExtendedKey> TildeKey(int number, int& modifiers) {
    switch (number) {
        case 1:
        case 7:
            return Home;
        case 2:
            return Ins;
        case 3:
            return Del;
        case 4:
        case 8:
            return End;
        case 5:
            return PgUp;
        case 6:
            return PgDn;
        case 23:
            return F11;
        case 24:
            return F12;
        default:
            break;
    }
    if (number >= 11 && number <= 15) return FunctionKey(number - 10);
    if (number >= 17 && number <= 21) return FunctionKey(number - 11);
    constexpr int ShiftedFunctionKeys[] = {25, 26, 28, 29, 31, 32, 33, 34};  // Shift-F3 on
    for (int i = 0; i < 8; ++i) {
        if (ShiftedFunctionKeys[i] == number) {
            modifiers |= ShiftBit;
            return FunctionKey(i + 3);
        }
    }
    return std::nullopt;
}

// The keys named by the final letter of "ESC [ ... X" or "ESC O X".
std::optional<ExtendedKey> LetterKey(char final, int& modifiers) {
    switch (final) {
        case 'A':
            return Up;
        case 'B':
            return Down;
        case 'C':
            return Right;
        case 'D':
            return Left;
        case 'H':
            return Home;
        case 'F':
            return End;
        case 'E':
        case 'G':
            return Centre;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return FunctionKey(final - 'P' + 1);
        case 'Z':
            modifiers |= ShiftBit;
            return BackTab;
        default:
            return std::nullopt;
    }
}

// What the keypad sends in application mode ("ESC O p" for 0 and so on),
// read as the characters it has on the PC with Num Lock on.
std::optional<KeyStroke> KeypadKey(char final) {
    if (final >= 'p' && final <= 'y') return KeyStroke{static_cast<uint8_t>('0' + final - 'p'), 0};
    constexpr std::string_view Finals = "nMkmjoXl";
    constexpr std::string_view Characters = ".\r+-*/=,";
    size_t at = Finals.find(final);
    if (at == std::string_view::npos) return std::nullopt;
    return KeyStroke{static_cast<uint8_t>(Characters[at]), 0};
}

// rxvt's lower-case arrows: "ESC [ a" is Shift-Up, "ESC O a" Ctrl-Up.
std::optional<ExtendedKey> RxvtArrow(char final) {
    constexpr ExtendedKey Arrows[] = {Up, Down, Right, Left};
    if (final < 'a' || final > 'd') return std::nullopt;
    return Arrows[final - 'a'];
}

// The Alt code of the key that types this character on a US keyboard.
std::optional<KeyStroke> AltKey(uint8_t ch) {
    struct KeyRow {
        std::string_view Plain, Shifted;
        uint8_t FirstScan;
    };
    constexpr KeyRow Rows[] = {
        {"1234567890-=", "!@#$%^&*()_+", 0x78},  // the top row has Alt codes of its own
        {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
        {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
    };
    for (const KeyRow& row : Rows) {
        size_t at = row.Plain.find(static_cast<char>(ch));
        if (at == std::string_view::npos) at = row.Shifted.find(static_cast<char>(ch));
        if (at != std::string_view::npos)
            return KeyStroke{0, static_cast<uint8_t>(row.FirstScan + at)};
    }
    switch (ch) {
        case ' ':
            return KeyStroke{' ', 0};
        case '\r':
            return KeyStroke{0, 0x1C};
        case '\t':
            return KeyStroke{0, 0xA5};
        case 8:
        case 127:
            return KeyStroke{0, 0x0E};
        default:
            return std::nullopt;
    }
}

enum class Outcome : uint8_t { NeedMore, Done };

// One piece of input read from the front of the pending bytes: how many
// bytes it took and the key it gave, if any.
struct Piece {
    Outcome What = Outcome::Done;
    size_t Length = 0;
    std::optional<KeyStroke> Key;
    // A sequence too long to hold: the bytes that follow, up to its final
    // byte, belong to it too.
    bool Overlong = false;
};

constexpr Piece NeedMore{Outcome::NeedMore, 0, std::nullopt};

Piece Dropped(size_t length) {
    return {Outcome::Done, length, std::nullopt};
}

Piece Taken(size_t length, std::optional<KeyStroke> key) {
    return {Outcome::Done, length, key};
}

// An unfinished sequence of body bytes: more are awaited while it is short
// enough to hold, else what has come is dropped and the rest after it.
Piece Unfinished(std::string_view body) {
    if (body.size() <= LongestSequence) return NeedMore;
    return {Outcome::Done, body.size(), std::nullopt, true};
}

// The bytes that may stand inside a sequence (parameters and
// intermediates) and the one that ends it.
bool IsInsideSequence(char ch) {
    return ch >= 0x20 && ch <= 0x3F;
}
bool IsFinalByte(char ch) {
    return ch >= 0x40 && ch <= 0x7E;
}

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The numbers of a parameter text such as "1;5"; absent ones are 0.
void ReadParameters(std::string_view text, int& first, int& second) {
    first = second = 0;
    int* target = &first;
    for (char ch : text) {
        if (ch == ';') {
            if (target == &second) break;
            target = &second;
        } else if (*target < 1000) {
            *target = *target * 10 + (ch - '0');
        }
    }
}

// The modifier bits of an xterm parameter (2 is Shift, 5 Ctrl, 3 Alt).
int ModifierBits(int parameter) {
    return parameter > 1 ? (parameter - 1) & (ShiftBit | AltBit | CtrlBit) : 0;
}

std::optional<KeyStroke> ControlSequenceKey(std::string_view parameters, char final,
                                            int modifiers) {
    int first = 0;
    int second = 0;
    ReadParameters(parameters, first, second);
    std::optional<ExtendedKey> key;
    switch (final) {
        case '~':
        case '^':
        case '$':
        case '@':
            modifiers |= ModifierBits(second);
            if (final == '^' || final == '@') modifiers |= CtrlBit;
            if (final == '$' || final == '@') modifiers |= ShiftBit;
            key = TildeKey(first, modifiers);
            break;
        default:
            // "ESC [ 1 ; 5 D", or the older "ESC [ 5 D".
            modifiers |=
                ModifierBits(parameters.find(';') != std::string_view::npos ? second : first);
            key = LetterKey(final, modifiers);
            if (!key && (key = RxvtArrow(final))) modifiers |= ShiftBit;
            break;
    }
    if (!key) return std::nullopt;
    return WithModifiers(*key, modifiers);
}

// "ESC [" has been read; body is what follows.
Piece ReadControlSequence(std::string_view body, int modifiers) {
    if (body.empty()) return NeedMore;
    if (body[0] == '[') {  // the Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E"
        if (body.size() < 2) return NeedMore;
        if (body[1] < 'A' || body[1] > 'E') return Dropped(2);
        return Taken(2, WithModifiers(FunctionKey(body[1] - 'A' + 1), modifiers));
    }
    size_t at = 0;
    while (at < body.size() && body[at] >= 0x30 && body[at] <= 0x3F) ++at;
    size_t parametersEnd = at;
    std::string_view parameters = body.substr(0, parametersEnd);
    bool plainNumbers = parameters.find_first_not_of("0123456789;") == std::string_view::npos;
    // rxvt ends Shift forms in '$', which is otherwise an intermediate byte.
    bool rxvtShift = at < body.size() && body[at] == '$' && parametersEnd > 0 && plainNumbers;
    while (!rxvtShift && at < body.size() && body[at] >= 0x20 && body[at] <= 0x2F) ++at;
    if (at == body.size()) return Unfinished(body);
    char final = body[at];
    if (!rxvtShift && (final < 0x40 || final > 0x7E)) return Dropped(at);  // read on its own
    // A sequence too long for any key is no key, however it ends.
    if (!plainNumbers || at != parametersEnd || at >= LongestSequence) return Dropped(at + 1);
    return Taken(at + 1, ControlSequenceKey(parameters, final, modifiers));
}

// "ESC O" has been read; body is what follows: an optional modifier
// parameter (older xterms) and one final byte.
Piece ReadShiftedSequence(std::string_view body, int modifiers) {
    size_t at = 0;
    while (at < body.size() && IsDigit(body[at])) ++at;
    if (at == body.size()) return Unfinished(body);
    char final = body[at];
    if (final < 0x40 || final > 0x7E) return Dropped(at);
    if (at >= LongestSequence) return Dropped(at + 1);  // too long for any key
    int first = 0;
    int second = 0;
    ReadParameters(body.substr(0, at), first, second);
    modifiers |= ModifierBits(first);
    if (auto key = KeypadKey(final)) return Taken(at + 1, key);
    std::optional<ExtendedKey> extended = LetterKey(final, modifiers);
    if (!extended && (extended = RxvtArrow(final))) modifiers |= CtrlBit;
    if (!extended) return Dropped(at + 1);
    return Taken(at + 1, WithModifiers(*extended, modifiers));
}

// text starts with "[" or "O" after an Esc; the length includes that byte.
Piece ReadIntroducedSequence(std::string_view text, int modifiers) {
    std::string_view body = text.substr(1);
    Piece piece = text[0] == '[' ? ReadControlSequence(body, modifiers)
                                 : ReadShiftedSequence(body, modifiers);
    if (piece.What == Outcome::Done) ++piece.Length;
    return piece;
}

bool Introduces(char ch) {
    return ch == '[' || ch == 'O';
}

// An ordinary byte: a control code or ASCII character.
std::optional<KeyStroke> ByteKey(uint8_t byte) {
    switch (byte) {
        case 0:
            return std::nullopt;
        case '\n':  // some terminals send a line feed for Enter
            return KeyStroke{13, 0};
        case 127:  // the Backspace of most terminals
            return KeyStroke{8, 0};
        default:
            return KeyStroke{byte, 0};
    }
}

// A character in UTF-8, shown by its code page 437 byte.
Piece ReadCharacter(std::string_view text, bool timedOut) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(0);
    if (lead < 0x80) return Taken(1, ByteKey(lead));
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0) return Dropped(1);
    uint32_t code = lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        if (i == text.size()) return timedOut ? Dropped(i) : NeedMore;
        if ((byte(i) & 0xC0) != 0x80) return Dropped(i);
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    uint8_t ch = 0;
    if (!Cp437FromUnicode(code, ch)) return Dropped(length);
    return Taken(length, KeyStroke{ch, 0});
}

// text starts with Esc and at least one more byte.
Piece ReadAfterEsc(std::string_view text, bool timedOut) {
    char next = text[1];
    if (Introduces(next)) {
        Piece piece = ReadIntroducedSequence(text.substr(1), 0);
        if (piece.What == Outcome::Done) {
            ++piece.Length;
            return piece;
        }
        if (!timedOut) return NeedMore;
        // Alt with "[" or "O", or the remains of a sequence cut short.
        return text.size() == 2 ? Taken(2, AltKey(static_cast<uint8_t>(next)))
                                : Dropped(text.size());
    }
    if (next == Esc) {
        // Esc before a whole sequence is Alt with its key (rxvt); before
        // anything else it is Alt-Esc.
        const Piece altEsc = Taken(2, KeyStroke{0, 0x01});
        if (text.size() == 2) return timedOut ? altEsc : NeedMore;
        if (!Introduces(text[2])) return altEsc;
        Piece piece = ReadIntroducedSequence(text.substr(2), AltBit);
        if (piece.What == Outcome::Done) {
            piece.Length += 2;
            return piece;
        }
        return timedOut ? altEsc : NeedMore;
    }
    if (static_cast<uint8_t>(next) < 0x80) return Taken(2, AltKey(static_cast<uint8_t>(next)));
    // Alt with a character beyond ASCII has no PC code: nothing.
    Piece character = ReadCharacter(text.substr(1), timedOut);
    if (character.What == Outcome::NeedMore) return NeedMore;
    return Dropped(character.Length + 1);
}

Piece ReadPiece(std::string_view text, bool timedOut) {
    if (text[0] != Esc) return ReadCharacter(text, timedOut);
    if (text.size() == 1) return timedOut ? Taken(1, KeyStroke{27, 0}) : NeedMore;
    return ReadAfterEsc(text, timedOut);
}

}  // namespace

void KeyDecoder::Take(std::string_view bytes, std::deque<KeyStroke>& keys) {
    pending_.append(bytes);
    Decode(false, keys);
}

void KeyDecoder::TimeOut(std::deque<KeyStroke>& keys) {
    Decode(true, keys);
    discarding_ = false;
}

void KeyDecoder::Decode(bool timedOut, std::deque<KeyStroke>& keys) {
    size_t done = 0;
    while (done < pending_.size()) {
        if (discarding_) {
            const char ch = pending_[done];
            if (IsInsideSequence(ch) || IsFinalByte(ch)) ++done;
            discarding_ = IsInsideSequence(ch);
            continue;
        }
        Piece piece = ReadPiece(std::string_view(pending_).substr(done), timedOut);
        if (piece.What == Outcome::NeedMore) break;
        if (piece.Key) keys.push_back(*piece.Key);
        discarding_ = piece.Overlong;
        done += piece.Length;
    }
    pending_.erase(0, done);
}

}  // namespace tb::platform
