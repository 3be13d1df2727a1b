/*
 * Builds shell words for printed commands, quoting only where needed.
 */
#include "app/program_commands.h"

#include <filesystem>

namespace tb {

std::string ShellWord(std::string_view text) {
    constexpr std::string_view plain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./=:,+@%";
    // Empty text needs quotes too, or the word would vanish from the command.
    if (!text.empty() && text.find_first_not_of(plain) == std::string_view::npos) {
        return std::string(text);
    }
    std::string word = "'";
    for (char ch : text) {
        if (ch == '\'') {
            // Single quotes cannot hold a single quote, so it closes them, adds an escaped one and
            // reopens: it's becomes 'it'\''s'.
            word += "'\\''";
        } else {
            word += ch;
        }
    }
    return word + "'";
}

std::string ProgramAsStarted(const char* argv0) {
    const std::string given = argv0 != nullptr ? argv0 : "";
    if (given.find('/') == std::string::npos) return ShellWord(given);
    return ShellWord(std::filesystem::absolute(given).lexically_normal().string());
}

}  // namespace tb
