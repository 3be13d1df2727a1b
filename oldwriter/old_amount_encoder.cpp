/*
 * Turns decimal text into the 10-byte amount in three steps: it collects the digits and notes
 * where the point stood, trims zeros at both ends, then packs what is left behind a sign and
 * exponent byte. Text that cannot be held exactly gives an empty result, never a rounded one.
 */
#include "oldwriter/old_amount_encoder.h"

#include <cstddef>
#include <string>

namespace tb::oldwriter {
namespace {

constexpr std::size_t MaxDigits = 18;
// The value is 0.d1d2...d18 times 10^(E - 63); E = 0 would read as zero.
constexpr long ExponentBias = 63;
constexpr long MinExponent = 1;
constexpr long MaxExponent = 127;
constexpr uint8_t SignBit = 0x80;

}  // namespace

std::optional<OldAmountBytes> EncodeOldAmount(std::string_view decimalText) {
    std::size_t i = 0;
    bool negative = false;
    if (i < decimalText.size() && (decimalText[i] == '+' || decimalText[i] == '-')) {
        negative = decimalText[i] == '-';
        ++i;
    }
    std::string digits;
    std::optional<std::size_t> integerDigits;  // digits before the point
    for (; i < decimalText.size(); ++i) {
        const char ch = decimalText[i];
        if (ch >= '0' && ch <= '9') {
            digits += ch;
        } else if (ch == '.' && !integerDigits) {
            // A second point fails the condition above and is refused as a stray character.
            integerDigits = digits.size();
        } else {
            return std::nullopt;
        }
    }
    if (digits.empty()) return std::nullopt;
    if (!integerDigits) integerDigits = digits.size();

    const std::size_t first = digits.find_first_not_of('0');
    // Zero loses its sign here, so "-0.00" also becomes ten 0 bytes.
    if (first == std::string::npos) return OldAmountBytes{};
    const std::size_t last = digits.find_last_not_of('0');
    const std::size_t count = last - first + 1;
    if (count > MaxDigits) return std::nullopt;

    // Leading zeros lower the exponent: "00042.100" has 5 digits before the point and 3 leading
    // zeros, giving 2 + 63 = 65, or 0x41.
    const long exponent =
        static_cast<long>(*integerDigits) - static_cast<long>(first) + ExponentBias;
    if (exponent < MinExponent || exponent > MaxExponent) return std::nullopt;

    OldAmountBytes bytes{};
    bytes[0] = static_cast<uint8_t>(exponent | (negative ? SignBit : 0));
    for (std::size_t k = 0; k < count; ++k) {
        const auto digit = static_cast<uint8_t>(digits[first + k] - '0');
        uint8_t& pair = bytes[9 - k / 2];
        // An even k assigns the whole byte and clears its low half, so an odd count of digits ends
        // in a 0 half-byte.
        pair = static_cast<uint8_t>(k % 2 == 0 ? digit << 4 : pair | digit);
    }
    return bytes;
}

}  // namespace tb::oldwriter
