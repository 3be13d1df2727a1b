// Inside the DOS layer: letter case of DOS names. DOS knows only ASCII
// letters; other bytes are left as they are.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline bool IsAsciiLetter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

inline char UpperAscii(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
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

}  // namespace platform
