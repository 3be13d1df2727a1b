/*
 * Feeds byte strings, as terminals send them, to KeyDecoder and compares the character and scan
 * codes that come out. The table tests go through ExpectKeys and Decode, which give each case a
 * new decoder, call Take once with all the bytes and then TimeOut. No clock runs: the delay has
 * passed when TimeOut is called. The last two tests drive the decoder themselves, because they
 * check what it holds back before the delay and what it does when a sequence is split over several
 * Take calls.
 */
#include "platform/machine/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tb::platform {
namespace {

// Decode copies each KeyStroke into this form so that whole vectors can be compared by EXPECT_EQ.
// A character key has Scan 0 and an extended key has Char 0, so both fields are needed to tell
// them apart.
struct Key {
    uint8_t Char;
    uint8_t Scan;
    bool operator==(const Key&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup when a comparison fails, so it must
// stay in the namespace of Key. The casts to int make the bytes print as numbers and not as raw
// characters.
void PrintTo(const Key& key, std::ostream* out) {
    *out << "{" << int(key.Char) << ", 0x" << std::hex << int(key.Scan) << "}";
}

// The keys of the bytes, taken in one piece; with timedOut, the short
// delay then passes without another byte.
std::vector<Key> Decode(std::string_view bytes, bool timedOut = true) {
    // A decoder keeps unfinished bytes between calls, so a new one for each call stops one case
    // from affecting the next.
    KeyDecoder decoder;
    std::deque<KeyStroke> strokes;
    decoder.Take(bytes, strokes);
    // Take alone leaves "\033" undecided and gives no key; TimeOut then reads it as {27, 0}. For
    // bytes that Take has used up, this call changes nothing.
    if (timedOut) decoder.TimeOut(strokes);
    std::vector<Key> keys;
    for (KeyStroke stroke : strokes) keys.push_back({stroke.Char, stroke.Scan});
    return keys;
}

// Bytes is a std::string so that a case can hold a NUL, built with a count; made from a plain
// literal it would end at the NUL.
struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<Key> Keys;
};

// Each case is decoded with the delay passed. EXPECT_EQ lets the remaining cases run after a
// failure, and the name tells which one failed.
void ExpectKeys(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Decode(c.Bytes), c.Keys) << c.Name;
}

constexpr Key Esc{27, 0};

// "\xC3\xA9" decodes to 0x03 << 6 | 0x29 = 0xE9, which the code page holds as 0x82. In "\xC3x" the
// second byte is no continuation byte, so only the first is dropped and the x is read afresh. The
// letter is x because a hex escape would swallow a following a to f.
TEST(KeyDecoderTest, OrdinaryBytesAreTheirCharacters) {
    ExpectKeys({
        {"letter", "a", {{'a', 0}}},
        {"digits", "19", {{'1', 0}, {'9', 0}}},
        {"Enter", "\r", {{13, 0}}},
        {"line feed as Enter", "\n", {{13, 0}}},
        {"Backspace as ^H", "\b", {{8, 0}}},
        {"Delete byte as Backspace", "\x7f", {{8, 0}}},
        {"Tab", "\t", {{9, 0}}},
        {"Ctrl-C as Ctrl-Break", "\x03", {{3, 0}}},
        {"Ctrl-P", "\x10", {{16, 0}}},
        {"NUL is no key", std::string(1, '\0'), {}},
        {"UTF-8 e acute as code page byte", "\xC3\xA9", {{0x82, 0}}},
        {"UTF-8 box line", "\xE2\x95\x90", {{0xCD, 0}}},
        {"character outside the code page", "\xE2\x82\xAC", {}},
        {"stray continuation byte", "\x80x", {{'x', 0}}},
        {"cut UTF-8 then a letter", "\xC3x", {{'x', 0}}},
    });
}

TEST(KeyDecoderTest, CursorAndEditingKeysOfEveryCommonTerminal) {
    ExpectKeys({
        {"xterm Up", "\033[A", {{0, 0x48}}},
        {"xterm Down", "\033[B", {{0, 0x50}}},
        {"xterm Right", "\033[C", {{0, 0x4D}}},
        {"xterm Left", "\033[D", {{0, 0x4B}}},
        {"cursor application Up", "\033OA", {{0, 0x48}}},
        {"cursor application Left", "\033OD", {{0, 0x4B}}},
        {"xterm Home", "\033[H", {{0, 0x47}}},
        {"xterm End", "\033[F", {{0, 0x4F}}},
        {"application Home", "\033OH", {{0, 0x47}}},
        {"application End", "\033OF", {{0, 0x4F}}},
        {"VT220 Home", "\033[1~", {{0, 0x47}}},
        {"Ins", "\033[2~", {{0, 0x52}}},
        {"Del", "\033[3~", {{0, 0x53}}},
        {"VT220 End", "\033[4~", {{0, 0x4F}}},
        {"PgUp", "\033[5~", {{0, 0x49}}},
        {"PgDn", "\033[6~", {{0, 0x51}}},
        {"rxvt Home", "\033[7~", {{0, 0x47}}},
        {"rxvt End", "\033[8~", {{0, 0x4F}}},
        {"keypad 5", "\033[E", {{0, 0x4C}}},
        {"Linux console keypad 5", "\033[G", {{0, 0x4C}}},
        {"Shift-Tab", "\033[Z", {{0, 0x0F}}},
        {"two keys in one read", "\033[1~\033[4~", {{0, 0x47}, {0, 0x4F}}},
    });
}

// An xterm modifier parameter is 1 plus the bits: 7 gives 6, Ctrl and Alt, where Alt wins; 6 gives
// 5, Ctrl and Shift, where Ctrl wins. Before '~' the first number names the key and the second
// holds the modifiers, so "5;5" is PgUp with Ctrl. Before a letter, a lone number is the modifier.
TEST(KeyDecoderTest, ModifiedKeysGiveTheirPcCodes) {
    ExpectKeys({
        {"xterm Ctrl-Left", "\033[1;5D", {{0, 0x73}}},
        {"xterm Ctrl-Right", "\033[1;5C", {{0, 0x74}}},
        {"xterm Ctrl-Up", "\033[1;5A", {{0, 0x8D}}},
        {"xterm Ctrl-Home", "\033[1;5H", {{0, 0x77}}},
        {"xterm Ctrl-End", "\033[1;5F", {{0, 0x75}}},
        {"xterm Ctrl-PgUp", "\033[5;5~", {{0, 0x84}}},
        {"xterm Ctrl-PgDn", "\033[6;5~", {{0, 0x76}}},
        {"xterm Ctrl-Del", "\033[3;5~", {{0, 0x93}}},
        {"xterm Shift-Left is Left", "\033[1;2D", {{0, 0x4B}}},
        {"xterm Alt-Left", "\033[1;3D", {{0, 0x9B}}},
        {"xterm Ctrl-Alt-Left: Alt wins", "\033[1;7D", {{0, 0x9B}}},
        {"xterm Shift-Ctrl-End: Ctrl wins", "\033[1;6F", {{0, 0x75}}},
        {"older xterm Ctrl-Left", "\033[5D", {{0, 0x73}}},
        {"older xterm Ctrl-Left after ESC O", "\033O5D", {{0, 0x73}}},
        {"rxvt Ctrl-Left", "\033Od", {{0, 0x73}}},
        {"rxvt Ctrl-Right", "\033Oc", {{0, 0x74}}},
        {"rxvt Shift-Up is Up", "\033[a", {{0, 0x48}}},
        {"rxvt Ctrl-Home", "\033[7^", {{0, 0x77}}},
        {"rxvt Ctrl-End", "\033[8^", {{0, 0x75}}},
        {"rxvt Ctrl-PgUp", "\033[5^", {{0, 0x84}}},
        {"rxvt Ctrl-PgDn", "\033[6^", {{0, 0x76}}},
        {"rxvt Shift-Home is Home", "\033[7$", {{0, 0x47}}},
        {"rxvt Alt-Up, Esc before the sequence", "\033\033[A", {{0, 0x98}}},
    });
}

// The numbers skip 16: 11 to 15 are F1 to F5 and 17 to 21 are F6 to F10, so 21 gives 0x3B + 9 =
// 0x44. Shift-F3 to Shift-F10 have a list of numbers with gaps; 34 is its last and gives 0x54 + 9
// = 0x5D.
TEST(KeyDecoderTest, FunctionKeysInEachFamilysForm) {
    ExpectKeys({
        {"xterm F1", "\033OP", {{0, 0x3B}}},
        {"xterm F4", "\033OS", {{0, 0x3E}}},
        {"VT220 and rxvt F1", "\033[11~", {{0, 0x3B}}},
        {"VT220 and rxvt F4", "\033[14~", {{0, 0x3E}}},
        {"F5", "\033[15~", {{0, 0x3F}}},
        {"F6", "\033[17~", {{0, 0x40}}},
        {"F10", "\033[21~", {{0, 0x44}}},
        {"F11", "\033[23~", {{0, 0x85}}},
        {"F12", "\033[24~", {{0, 0x86}}},
        {"Linux console F1", "\033[[A", {{0, 0x3B}}},
        {"Linux console F5", "\033[[E", {{0, 0x3F}}},
        {"xterm Shift-F1", "\033[1;2P", {{0, 0x54}}},
        {"xterm Ctrl-F1", "\033[1;5P", {{0, 0x5E}}},
        {"xterm Alt-F1", "\033[1;3P", {{0, 0x68}}},
        {"xterm Shift-F5", "\033[15;2~", {{0, 0x58}}},
        {"xterm Ctrl-F10", "\033[21;5~", {{0, 0x67}}},
        {"older xterm Shift-F1", "\033O2P", {{0, 0x54}}},
        {"Linux console and rxvt Shift-F3", "\033[25~", {{0, 0x56}}},
        {"Linux console and rxvt Shift-F10", "\033[34~", {{0, 0x5D}}},
        {"rxvt Ctrl-F1", "\033[11^", {{0, 0x5E}}},
        {"xterm Shift-F12", "\033[24;2~", {{0, 0x88}}},
    });
}

// These keys carry a character and no scan code, the same as the typed characters. The letters
// count only after "ESC O": "ESC m" is Alt-M.
TEST(KeyDecoderTest, KeypadInApplicationModeTypesItsCharacters) {
    ExpectKeys({
        {"keypad 0", "\033Op", {{'0', 0}}},
        {"keypad 9", "\033Oy", {{'9', 0}}},
        {"keypad point", "\033On", {{'.', 0}}},
        {"keypad Enter", "\033OM", {{13, 0}}},
        {"keypad plus", "\033Ok", {{'+', 0}}},
        {"keypad minus", "\033Om", {{'-', 0}}},
        {"keypad star", "\033Oj", {{'*', 0}}},
        {"keypad slash", "\033Oo", {{'/', 0}}},
    });
}

// A code is the first scan code of the keyboard row plus the place in it: x is at 2 in the row
// from 0x2B, giving 0x2D. "[" and "O" also introduce sequences, so they become Alt keys only after
// the delay. An octal escape takes at most three digits, so "\0331" is Esc and then 1.
TEST(KeyDecoderTest, AltWithAKeyGivesThePcAltCode) {
    ExpectKeys({
        {"Alt-X", "\033x", {{0, 0x2D}}},
        {"Alt-Shift-X is Alt-X", "\033X", {{0, 0x2D}}},
        {"Alt-Q", "\033q", {{0, 0x10}}},
        {"Alt-A", "\033a", {{0, 0x1E}}},
        {"Alt-M", "\033m", {{0, 0x32}}},
        {"Alt-1", "\0331", {{0, 0x78}}},
        {"Alt-0", "\0330", {{0, 0x81}}},
        {"Alt-minus", "\033-", {{0, 0x82}}},
        {"Alt-equals", "\033=", {{0, 0x83}}},
        {"Alt-[ alone after the delay", "\033[", {{0, 0x1A}}},
        {"Alt-O alone after the delay", "\033O", {{0, 0x18}}},
        {"Alt-Enter", "\033\r", {{0, 0x1C}}},
        {"Alt-Backspace", "\033\x7f", {{0, 0x0E}}},
        {"Alt-Ctrl-A gives nothing", "\033\x01", {}},
    });
}

// What follows a dropped sequence must survive, so the trailing letters check that exactly the
// right number of bytes is taken. In "\033\033x" the x introduces no sequence, so the two Esc
// bytes are settled as Alt-Esc at once.
TEST(KeyDecoderTest, EscIsEscOnceTheDelayHasPassed) {
    ExpectKeys({
        {"Esc alone", "\033", {Esc}},
        {"Alt-Esc", "\033\033", {{0, 0x01}}},
        {"Alt-Esc, then a letter", "\033\033x", {{0, 0x01}, {'x', 0}}},
        {"Alt with a character beyond ASCII gives nothing", "\033\xC3\xA9x", {{'x', 0}}},
        {"a sequence cut short is dropped", "\033[1;", {}},
        {"unknown sequence dropped, the next key kept", "\033[200~a", {{'a', 0}}},
        {"private reply dropped", "\033[?1;2cb", {{'b', 0}}},
        {"unknown SS3 final dropped", "\033O~z", {{'z', 0}}},
    });
}

TEST(KeyDecoderTest, AnUnfinishedSequenceWaitsForItsBytes) {
    // Before the delay has passed nothing is decided.
    for (std::string_view start : {"\033", "\033[", "\033[1;5", "\033O", "\033\033", "\033\033[1",
                                   "\033[[", "\xE2\x95", "\033\xC3"}) {
        // TimeOut is not called here: each start must give no key and leave Pending true, which
        // tells the caller that the delay still matters.
        KeyDecoder decoder;
        std::deque<KeyStroke> keys;
        decoder.Take(start, keys);
        EXPECT_TRUE(keys.empty()) << "after " << testing::PrintToString(std::string(start));
        EXPECT_TRUE(decoder.Pending());
    }
    // Bytes that come one by one read as they do together.
    KeyDecoder decoder;
    std::deque<KeyStroke> keys;
    // Each Take appends its byte to the pending ones and reads them again from the front. The
    // closing x completes the last key, so nothing is pending even without TimeOut.
    for (char byte : std::string_view("\033[1;5D\033[3~x")) decoder.Take({&byte, 1}, keys);
    EXPECT_FALSE(decoder.Pending());
    // ASSERT stops the test here on a wrong count, before the indexing below could run past the
    // end.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].Scan, 0x73);
    EXPECT_EQ(keys[1].Scan, 0x53);
    EXPECT_EQ(keys[2].Char, 'x');
}

TEST(KeyDecoderTest, ASequenceTooLongToHoldIsDroppedWhole) {
    // Both texts are longer than the 32 bytes the decoder holds, and contain only digits and
    // semicolons, so length is what rules them out.
    const std::string parameters40 = std::string(40, '1');
    const std::string repeated = "1" + std::string(20, ';') + ";1;1;1;1;1;1;1;1;1;1;1;1";
    for (const std::string& sequence :
         {"\033[" + parameters40 + "~", "\033[" + repeated + "~", "\033O" + parameters40 + "P",
          "\033\033[" + repeated + "A", "\033[" + repeated + " q"}) {
        // The two ways take different paths. In one piece the final byte is already in sight and
        // the sequence is dropped at once; byte by byte the front is dropped at the 33rd body byte
        // and the rest is discarded up to the final byte. In the last sequence the space must not
        // end the discarding, only the q.
        for (bool byteByByte : {false, true}) {
            KeyDecoder decoder;
            std::deque<KeyStroke> keys;
            const std::string bytes = sequence + "x";
            if (byteByByte) {
                for (char byte : bytes) decoder.Take({&byte, 1}, keys);
            } else {
                decoder.Take(bytes, keys);
            }
            // The final byte must have ended the discarding, or Pending would stay true and the x
            // could be lost.
            EXPECT_FALSE(decoder.Pending());
            ASSERT_EQ(keys.size(), 1u) << testing::PrintToString(sequence) << byteByByte;
            EXPECT_EQ(keys[0].Char, 'x');
        }
    }
    // The tail of an overlong sequence is awaited only until the delay has
    // passed: a digit typed after it is a key.
    KeyDecoder decoder;
    std::deque<KeyStroke> keys;
    // No final byte comes: the first 33 digits are dropped together and the other 7 are discarded
    // one by one. Pending is then true although no bytes are held.
    for (char byte : "\033[" + parameters40) decoder.Take({&byte, 1}, keys);
    EXPECT_TRUE(decoder.Pending());
    decoder.TimeOut(keys);
    // A digit may stand inside a sequence, so without the TimeOut before it this one would be
    // discarded as part of the tail.
    decoder.Take("1", keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].Char, '1');
}

}  // namespace
}  // namespace tb::platform
