/*
 * Turns free text into names and descriptions that each export format can hold. NameComponent
 * picks a cleaner by format: one keeps single blanks and swaps separators for dashes, the other
 * keeps only ASCII letters and digits and bytes beyond ASCII, joined by dashes. DescriptionText
 * and NeedsDescriptionText work as a pair, since a writer can ask the second whether it has to
 * call the first. Nothing here keeps state between calls.
 */
#include "export/ledger_names.h"

#include <cctype>

namespace tb::exports {

namespace {

// Takes an unsigned char because, where char is signed, bytes from 0x80 up would be negative and
// count as control characters, which would break UTF-8 letters.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

bool IsAsciiAlphanumeric(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Runs of blanks become one, leading and trailing blanks go.
std::string SingleBlanks(std::string_view text, std::string_view separators) {
    std::string result;
    bool blank = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ' || IsControl(c)) {
            blank = true;
            continue;
        }
        // Written only once another character follows, so trailing blanks never get here; the
        // check for an empty result drops leading ones.
        if (blank && !result.empty()) result += ' ';
        blank = false;
        // Each separator gives a dash of its own, so "::" becomes "--" and does not count as
        // empty.
        result += separators.find(ch) != std::string_view::npos ? '-' : ch;
    }
    return result;
}

std::string BeancountComponent(std::string_view name) {
    std::string result;
    bool dash = false;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass, which keeps UTF-8 letters whole. Other characters only note a
        // dash: "Car/Bike [old]" gives "Car-Bike-old", with " [" as one dash and the last "]" as
        // none.
        if (c < 0x80 && !IsAsciiAlphanumeric(c)) {
            dash = true;
            continue;
        }
        if (dash && !result.empty()) result += '-';
        dash = false;
        result += ch;
    }
    if (!result.empty()) result[0] = static_cast<char>(std::toupper(result[0]));
    return result;
}

}  // namespace

std::string NameComponent(ExportFormat format, std::string_view name, std::string_view whenEmpty) {
    std::string result;
    switch (format) {
        case ExportFormat::Hledger:
        case ExportFormat::Ledger:
            result = SingleBlanks(name, ":;");
            break;
        case ExportFormat::Beancount:
            result = BeancountComponent(name);
            break;
        case ExportFormat::Qif:
            result = SingleBlanks(name, ":/[]");
            break;
        case ExportFormat::GnuCash:
            result = SingleBlanks(name, ":");
            break;
    }
    // The substitute goes through the same rule. This call leaves whenEmpty at its default, so the
    // recursion is one level deep at most and ends in "Unnamed" if the substitute maps to nothing
    // too.
    if (result.empty() && whenEmpty != "Unnamed") return NameComponent(format, whenEmpty);
    return result.empty() ? "Unnamed" : result;
}

std::string TopLevelName(ExportFormat format, TopLevel top) {
    // Indexed by the value of TopLevel, so the order must stay that of the enum.
    static constexpr const char* Names[] = {"assets", "liabilities", "equity", "income",
                                            "expenses"};
    std::string name = Names[static_cast<int>(top)];
    if (format == ExportFormat::Beancount || format == ExportFormat::GnuCash)
        name[0] = static_cast<char>(std::toupper(name[0]));
    return name;
}

std::string AccountTypeName(int accountType) {
    static constexpr const char* Names[] = {"Checking", "Regular", "Loan", "Credit Card"};
    if (accountType >= 0 && accountType <= 3) return Names[accountType];
    return "Type " + std::to_string(accountType);
}

bool IsLiabilityType(int accountType) {
    return accountType == 2 || accountType == 3;
}

std::string DescriptionText(ExportFormat format, std::string_view description) {
    std::string result;
    for (const char ch : description) {
        const auto c = static_cast<unsigned char>(ch);
        // Leading and inner blanks stay, unlike in names. Trailing ones are cut after this loop,
        // so a final tab goes too.
        if (IsControl(c)) {
            result += ' ';
        } else if (ch == ';' &&
                   (format == ExportFormat::Hledger || format == ExportFormat::Ledger)) {
            result += ',';
        } else {
            result += ch;
        }
    }
    while (!result.empty() && result.back() == ' ') result.pop_back();
    return result;
}

// Must find exactly what DescriptionText changes, or a caller would write the raw text. A trailing
// tab needs no case of its own, as the loop finds control characters anywhere.
bool NeedsDescriptionText(ExportFormat format, std::string_view description) {
    if (!description.empty() && description.back() == ' ') return true;
    const bool semicolon = format == ExportFormat::Hledger || format == ExportFormat::Ledger;
    for (const char ch : description) {
        if (IsControl(static_cast<unsigned char>(ch)) || (semicolon && ch == ';')) return true;
    }
    return false;
}

std::string QuotedText(std::string_view text) {
    std::string result = "\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\') result += '\\';
        result += ch;
    }
    result += '"';
    return result;
}

}  // namespace tb::exports
