/*
 * Builds command text that a user can paste into a POSIX shell. ShellWord does the quoting;
 * ProgramAsStarted uses it for the program, and PrintedCommand for the action's words and the data
 * directory before it lays everything out in lines. The words in ProgramStart go in as they stand,
 * so the caller must have quoted them already. CommandHint puts a lead line above the result.
 */
#include "app/program_commands.h"

#include <filesystem>

namespace tb {

std::string ShellWord(std::string_view text) {
    constexpr std::string_view plain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./=:,+@%";
    // Empty text falls through to the quotes, since an unquoted empty word would vanish from the
    // command.
    if (!text.empty() && text.find_first_not_of(plain) == std::string_view::npos) {
        return std::string(text);
    }
    std::string word = "'";
    for (char ch : text) {
        if (ch == '\'') {
            // Nothing can be escaped inside single quotes, so this closes them, adds an escaped
            // quote and opens them again.
            word += "'\\''";
        } else {
            word += ch;
        }
    }
    return word + "'";
}

std::string ProgramAsStarted(const char* argv0) {
    const std::string given = argv0 != nullptr ? argv0 : "";
    // absolute() starts from the current directory, so a relative argv0 comes out right only while
    // the process is still in the directory it was started from.
    if (given.find('/') == std::string::npos) return ShellWord(given);
    return ShellWord(std::filesystem::absolute(given).lexically_normal().string());
}

std::string PrintedCommand(const ProgramStart& start, const std::vector<std::string>& action,
                           const std::string& dataDir, size_t width) {
    std::vector<std::string> words = start.Words;
    for (const std::string& word : action) words.push_back(ShellWord(word));
    if (!dataDir.empty()) {
        words.push_back("--data-dir");
        words.push_back(ShellWord(dataDir));
    }
    constexpr std::string_view Indent = "  ";
    constexpr std::string_view ContinuedIndent = "      ";
    constexpr std::string_view Continued = " \\";
    std::string text(Indent);
    size_t column = Indent.size();
    bool lineEmpty = true;
    for (size_t at = 0; at < words.size(); ++at) {
        const std::string& word = words[at];
        // A word goes on the line when it fits with the " \" that a word
        // after it would need; a line holds at least one word.
        const size_t after = at + 1 < words.size() ? Continued.size() : 0;
        if (!lineEmpty && width != 0 && column + 1 + word.size() + after > width) {
            text += std::string(Continued) + "\n" + std::string(ContinuedIndent);
            column = ContinuedIndent.size();
            lineEmpty = true;
        }
        if (!lineEmpty) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        lineEmpty = false;
    }
    return text + "\n";
}

std::string CommandHint(const std::string& what, const ProgramStart& start,
                        const std::vector<std::string>& action, const std::string& dataDir,
                        size_t width) {
    return what + ":\n" + PrintedCommand(start, action, dataDir, width);
}

}  // namespace tb
