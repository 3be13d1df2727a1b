// Letter case as the suite and DOS know it: ASCII letters only, every other
// byte left as it is. It depends on nothing, so the DOS layer below uses it
// too.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace tb {

inline bool IsAsciiLetter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

// For char and for the 8-bit key and character codes.
template <std::integral Ch>
constexpr Ch UpperAscii(Ch ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<Ch>(ch - 'a' + 'A') : ch;
}

inline std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& ch : upper) ch = UpperAscii(ch);
    return upper;
}

inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    }
    return true;
}

}  // namespace tb
