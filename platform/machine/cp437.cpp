/*
 * Converts between code page 437 bytes and Unicode, with one table of UTF-8 glyphs as the source
 * for both directions. Byte to text is a plain lookup, and byte to code point decodes the glyph
 * found. The way back uses a map built from the table's upper half on first use.
 */
#include "platform/machine/cp437.h"

#include <string_view>
#include <unordered_map>

namespace tb::platform {

namespace {

// Rows of 16 bytes. Controls 1 to 31 and 127 have the glyphs the PC shows
// for them in video memory.
// clang-format off
constexpr const char* Glyphs[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",  // 00
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",  // 10
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",  // 20
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",  // 30
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",  // 40
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 50
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",  // 60
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",  // 70
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",  // 80
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",  // 90
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",  // A0
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",  // B0
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",  // C0
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",  // D0
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",  // E0
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",  // F0
};
// clang-format on

uint32_t FirstCodePoint(std::string_view text) {
    // The cast through uint8_t matters where char is signed: 0xC3 would otherwise widen to
    // 0xFFFFFFC3 and fail the range tests. text must hold at least one byte.
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(text[i])); };
    uint32_t first = byte(0);
    if (first < 0x80) return first;
    size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    // Keeps the payload bits of the lead byte. For "é", bytes C3 A9, length is 2 and the mask
    // 0x1F, leaving 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
    uint32_t code = first & (0x7Fu >> length);
    for (size_t i = 1; i < length && i < text.size(); ++i) code = (code << 6) | (byte(i) & 0x3F);
    return code;
}

// The glyphs above 127 by code point, for reading typed characters.
const std::unordered_map<uint32_t, uint8_t>& BytesOfUpperGlyphs() {
    static const std::unordered_map<uint32_t, uint8_t> bytes = [] {
        std::unordered_map<uint32_t, uint8_t> map;
        for (int ch = 0x80; ch < 256; ++ch) {
            uint32_t code = FirstCodePoint(Glyphs[ch]);
            // Byte 0xFF is drawn as a space, whose code is 0x20; skipping it keeps a typed space
            // from turning into 0xFF.
            if (code >= 0x80) map.emplace(code, static_cast<uint8_t>(ch));
        }
        return map;
    }();
    return bytes;
}

}  // namespace

// The pointer is to a string literal, so it stays valid and must not be freed.
const char* Cp437ToUtf8(uint8_t ch) {
    return Glyphs[ch];
}

// Gives the glyph's code, not the control's: byte 1 yields U+263A, and byte 0 yields a space.
uint32_t Cp437ToUnicode(uint8_t ch) {
    return FirstCodePoint(Glyphs[ch]);
}

// ASCII codes and the glyphs of bytes 1 to 31 and 127 are not in the map, so they return false
// with ch untouched; a caller has to handle ASCII itself.
bool Cp437FromUnicode(uint32_t code, uint8_t& ch) {
    const auto& bytes = BytesOfUpperGlyphs();
    auto found = bytes.find(code);
    if (found == bytes.end()) return false;
    ch = found->second;
    return true;
}

}  // namespace tb::platform
