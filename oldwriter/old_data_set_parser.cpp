/*
 * Turns a text description of old data files, one statement per line, into an OldDataSet, or stops
 * at the first line that cannot be read and names its number. ParseOldDataSet cuts the text into
 * lines, EncodeCp437 converts each one, SplitLine makes tokens of it, and Parser::Line looks up
 * the keyword in Forms and calls that row's reader, which stores values through a Statement. The
 * order of statements matters: an entry needs its account above it, a summary belongs to the last
 * category, and a patch goes to the last record made. Sub-category counts are filled in after the
 * last line.
 */
#include "oldwriter/old_data_set_parser.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layouts/old_amount_layout.h"
#include "layouts/old_bills_layout.h"
#include "layouts/old_codes_layout.h"
#include "layouts/old_control_layout.h"
#include "layouts/old_register_layout.h"
#include "layouts/old_reminder_layout.h"
#include "layouts/phone_layout.h"
#include "platform/machine/cp437.h"

namespace tb::oldwriter {
namespace {

// The MaxValues of a form with no upper limit on its values: no count can exceed the largest
// size_t, so the check in Parser::Line needs no special case.
constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();

// One blank-separated piece of a line. `subs=3` gives Name "subs" and Value "3"; a bare `3` gives
// an empty Name, and that emptiness is how the constructor of Statement tells values from
// settings.
struct Token {
    std::string Name;  // a setting's name; empty for a value in order
    std::string Value;
    // The quotes themselves are not kept in Value, so this flag is what tells `"5"` from `5`.
    // Readers of numbers, dates and byte groups use it to refuse quoted input.
    bool Quoted = false;
};

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

// Returns -1 for a character that is no hex digit, so callers test for a negative result before
// they combine two digits.
int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// The line with each character past ASCII, written in UTF-8, as its code
// page 437 byte. False, with error, for a character the code page does not
// hold or bytes that are not UTF-8.
bool EncodeCp437(std::string_view line, std::string& out, std::string& error) {
    out.clear();
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        if (lead < 0x80) {
            out += line[i++];
            continue;
        }
        // The lead byte gives the length of the sequence. Bytes 0x80 to 0xBF can only continue a
        // character, and 0xC0 and 0xC1 could only start an overlong form, so these get length 0
        // and are refused below.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        // The mask keeps the payload bits of the lead byte, and each following byte adds six more.
        // For é, written C3 A9: 0xC3 & 0x1F is 3, then 3 << 6 | 0x29 is 0xE9.
        uint32_t code = length == 4 ? lead & 0x07u : length == 3 ? lead & 0x0Fu : lead & 0x1Fu;
        // The length is compared with the rest of the line before a following byte is read, so a
        // sequence cut off by the end of the line is refused and not read past its end.
        bool valid = length != 0 && i + length <= line.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(line[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3Fu);
        }
        if (!valid) {
            error = "a byte that is no UTF-8 text; write a byte as \\xHH in a quoted text";
            return false;
        }
        uint8_t byte = 0;
        if (!platform::Cp437FromUnicode(code, byte)) {
            // Room for "U+" and the hex digits of any 32-bit value with the closing zero.
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
            error = std::string("the character ") + name + " has no place in code page 437";
            return false;
        }
        out += static_cast<char>(byte);
        i += length;
    }
    return true;
}

// Reads the quoted text that starts at line[pos]; pos ends past its closing quote.
bool ReadQuoted(std::string_view line, std::size_t& pos, std::string& out, std::string& error) {
    // The caller has seen the opening quote at pos, so it is skipped unread. Text is appended to
    // out, which the caller passes in empty.
    ++pos;
    while (pos < line.size()) {
        const char ch = line[pos++];
        if (ch == '"') return true;
        if (ch != '\\') {
            out += ch;
            continue;
        }
        // A backslash at the very end of the line yields a zero character, which matches no escape
        // and so ends in the error below.
        const char escaped = pos < line.size() ? line[pos++] : '\0';
        if (escaped == '"' || escaped == '\\') {
            out += escaped;
        } else if (escaped == 'x' && pos + 1 < line.size() && HexDigit(line[pos]) >= 0 &&
                   HexDigit(line[pos + 1]) >= 0) {
            // The byte goes into the text as it is, since the line went through EncodeCp437
            // before. This is how a text can hold a byte that has no convenient character: `\x1B`
            // gives 1 * 16 + 11 = 27.
            out += static_cast<char>(HexDigit(line[pos]) * 16 + HexDigit(line[pos + 1]));
            pos += 2;
        } else {
            error = "a quoted text holds an escape other than \\\", \\\\ and \\xHH";
            return false;
        }
    }
    error = "a quoted text has no closing quote";
    return false;
}

// Cuts a line into tokens of four shapes: `word`, `"text"`, `name=word` and `name="text"`. A blank
// line or one with a comment alone succeeds with no tokens. Tokens own their strings, so they do
// not depend on the line afterwards.
bool SplitLine(std::string_view line, std::vector<Token>& tokens, std::string& error) {
    tokens.clear();
    std::size_t pos = 0;
    for (;;) {
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        // A # begins a comment only where a token could begin. Inside a word, as in `a#b`, it is
        // an ordinary character.
        if (pos >= line.size() || line[pos] == '#') return true;
        Token token;
        // A token that opens with a quote skips the search for a name, so a setting's name cannot
        // be quoted. `"a"=1` fails at the check for text after the closing quote.
        if (line[pos] != '"') {
            const std::size_t start = pos;
            while (pos < line.size() && !IsBlank(line[pos]) && line[pos] != '=' &&
                   line[pos] != '"') {
                ++pos;
            }
            token.Value = std::string(line.substr(start, pos - start));
            // What was read so far turns out to be a name, so it moves from Value to Name and the
            // value starts afresh. With `=5` there is nothing to move, which is an error.
            if (pos < line.size() && line[pos] == '=') {
                if (token.Value.empty()) {
                    error = "a setting has no name before its \"=\"";
                    return false;
                }
                token.Name = std::move(token.Value);
                token.Value.clear();
                ++pos;
            }
        }
        // This serves both `"text"` and `name="text"`. A non-empty Value here means that the quote
        // came in the middle of a word, such as `ab"cd"`.
        if (pos < line.size() && line[pos] == '"') {
            if (!token.Value.empty()) {
                error = "a quote inside the word " + token.Value;
                return false;
            }
            token.Quoted = true;
            if (!ReadQuoted(line, pos, token.Value, error)) return false;
        } else if (!token.Name.empty()) {
            // Only a blank or a quote ends a bare setting value, so it may itself contain = or #:
            // `a=b=c` gives the name "a" and the value "b=c". A bare `a=` gives an empty value.
            while (pos < line.size() && !IsBlank(line[pos]) && line[pos] != '"') {
                token.Value += line[pos++];
            }
        }
        // Tokens must be separated by a blank. This catches `"ab"cd` as well as `a=b"c"`, where
        // the loop above stopped at the quote.
        if (pos < line.size() && !IsBlank(line[pos])) {
            error = "a text runs on past its closing quote or value";
            return false;
        }
        tokens.push_back(std::move(token));
    }
}

// Reads a decimal or 0x number with an optional minus sign, and succeeds only if the whole text is
// used. `-0x10` gives -16; `12a`, `+5`, an empty text and a number too large for long long are
// refused. After a failure value may have changed, so callers do not use it.
bool ParseInteger(std::string_view text, long long& value) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    int base = 10;
    // Needs at least one character after the prefix. A bare `0x` stays decimal, where the x is
    // left over and the text is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars accepts a minus sign of its own, which would let `--5` or `0x-5` through. The
    // test stands after both prefixes are removed so that it covers both.
    if (text.empty() || text.front() == '-') return false;
    const auto [end, failure] =
        std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (failure != std::errc{} || end != text.data() + text.size()) return false;
    // The value is zero or positive at this point, so the negation cannot overflow.
    if (negative) value = -value;
    return true;
}

// Hex digit pairs, a group followed by *N repeated N times.
bool ParseBytes(std::string_view text, std::vector<uint8_t>& bytes) {
    // `0AFF*2` splits into the digits 0AFF and the count 2 and appends 0A FF 0A FF. Without a
    // star, find gives npos, substr takes the whole text and the count stays 1. A count of 0 is
    // accepted and appends nothing.
    const std::size_t star = text.find('*');
    const std::string_view digits = text.substr(0, star);
    long long repeat = 1;
    if (star != std::string_view::npos &&
        (!ParseInteger(text.substr(star + 1), repeat) || repeat < 0)) {
        return false;
    }
    if (digits.empty() || digits.size() % 2 != 0) return false;
    // The group is collected apart from bytes, so a bad digit leaves the caller's bytes as they
    // were.
    std::vector<uint8_t> group;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexDigit(digits[i]);
        const int low = HexDigit(digits[i + 1]);
        if (high < 0 || low < 0) return false;
        group.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    // Appends and does not clear, which PatchRecord and Raw rely on to join several values into
    // one run of bytes.
    for (long long i = 0; i < repeat; ++i) bytes.insert(bytes.end(), group.begin(), group.end());
    return true;
}

// Puts a token back into the form it had in the line, for error messages. Escapes are not put
// back, so a quote inside a text appears plain.
std::string Shown(const Token& token) {
    const std::string value = token.Quoted ? "\"" + token.Value + "\"" : token.Value;
    return token.Name.empty() ? value : token.Name + "=" + value;
}

// A value in order named by what it is, a setting by itself: "type savings", "top=x".
std::string Described(const std::string& what, const Token& token) {
    return token.Name.empty() ? what + " " + Shown(token) : Shown(token);
}

// One statement: its keyword, values in order and settings by name. The
// readers store a value into a field, or set error and return false.
class Statement {
  public:
    // The first token must exist and be an unquoted word, which Parser::Line checks beforehand.
    // Its text is copied, while the others are moved out of tokens, so the caller's vector is of
    // no use afterwards.
    Statement(std::vector<Token>& tokens, std::string& error) : error_(error) {
        keyword_ = tokens.front().Value;
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            if (tokens[i].Name.empty()) {
                values_.push_back(std::move(tokens[i]));
            } else {
                settings_.push_back(std::move(tokens[i]));
            }
        }
        // One flag for each setting, at the same index. Setting raises it, and CheckSettings
        // reports those still down.
        used_.assign(settings_.size(), false);
    }

    const std::string& Keyword() const { return keyword_; }
    std::size_t Count() const { return values_.size(); }
    // The index is not checked here. Readers rely on the MinValues of their row in Forms, so a
    // reader that takes one more value needs a higher minimum there.
    const Token& Value(std::size_t index) const { return values_[index]; }
    const std::vector<Token>& Settings() const { return settings_; }

    // Returns false so that a reader can report and leave in one step with `return s.Fail(...)`.
    bool Fail(const std::string& message) {
        error_ = keyword_ + ": " + message;
        return false;
    }

    // Every setting once, and none that the statement does not take.
    bool CheckSettings() {
        for (std::size_t i = 0; i < settings_.size(); ++i) {
            // Repeated names are looked for before unused ones. Setting marks the first match
            // alone, so the second of two equal settings would otherwise be reported as one the
            // statement does not take.
            for (std::size_t j = 0; j < i; ++j) {
                if (settings_[j].Name == settings_[i].Name) {
                    return Fail("the setting " + settings_[i].Name + " is given twice");
                }
            }
        }
        for (std::size_t i = 0; i < settings_.size(); ++i) {
            if (!used_[i]) return Fail("takes no setting " + settings_[i].Name);
        }
        return true;
    }

    // T sets the accepted range through its limits: for uint8_t, 255 and 0xFF pass while 256 and
    // -1 are refused. The check is made in long long before the cast, so T must be a type whose
    // whole range fits there. A failure leaves out unchanged.
    template <typename T>
    bool Number(const Token& token, const std::string& what, T& out) {
        long long value = 0;
        const long long min = std::numeric_limits<T>::min();
        const long long max = std::numeric_limits<T>::max();
        if (token.Quoted || !ParseInteger(token.Value, value) || value < min || value > max) {
            return Fail(Described(what, token) + " is no number from " + std::to_string(min) +
                        " to " + std::to_string(max));
        }
        out = static_cast<T>(value);
        return true;
    }

    // For a field that must tell "not given" from a number. Overload resolution prefers this
    // version for an optional, and out stays without a value if the token is refused.
    template <typename T>
    bool Number(const Token& token, const std::string& what, std::optional<T>& out) {
        T value{};
        if (!Number(token, what, value)) return false;
        out = value;
        return true;
    }

    // A text field F also takes the setting F-length.
    bool Text(const Token& token, const std::string& what, TextField& out) {
        // The text is stored whole, whatever its length; no limit of the record is applied here.
        // Since what also forms the name of the length setting, it must be a single word: a name
        // with a blank could not be written in a line.
        out.Chars = token.Value;
        return Length(what, out);
    }

    // Takes an amount in two forms: a decimal, which the constructor of AmountField converts, or x
    // and hex digits, which give the stored bytes directly.
    bool Amount(const Token& token, const std::string& what, AmountField& out) {
        if (!token.Value.empty() && token.Value.front() == 'x') {
            std::vector<uint8_t> bytes;
            // The bytes must fill the field exactly. The digits go through ParseBytes, so the
            // repeat form works here too: `x00*10` is ten zero bytes.
            if (!ParseBytes(std::string_view(token.Value).substr(1), bytes) ||
                bytes.size() != out.Bytes.size()) {
                return Fail(Described(what, token) + " is not x and 20 hex digits");
            }
            std::copy(bytes.begin(), bytes.end(), out.Bytes.begin());
            // Set by hand because this path goes around the constructor. Byte patterns that no
            // decimal would produce can be given this way.
            out.Valid = true;
            return true;
        }
        out = AmountField(token.Value);
        if (!out.Valid) {
            return Fail(Described(what, token) +
                        " is no decimal of at most 18 significant digits between 1E-63 and "
                        "1E64");
        }
        return true;
    }

    // Stores year, month and day as written, with the day of the week if /W is given. A date that
    // is not in the calendar is accepted if its /W is given.
    bool Date(const Token& token, const std::string& what, DateField& out) {
        out = DateField{};
        // A date of 0 leaves the field in its default state.
        if (token.Value == "0") return true;
        const std::string_view text = token.Value;
        const std::size_t dash1 = text.find('-');
        // If there is no first dash, npos is passed on as the start, so this search fails too;
        // npos + 1 would wrap to 0 and search from the beginning.
        const std::size_t dash2 = text.find('-', dash1 == text.npos ? dash1 : dash1 + 1);
        const std::size_t slash = text.find('/');
        long long year = 0;
        long long month = 0;
        long long day = 0;
        long long dayOfWeek = 0;
        // For `1990-03-15/4` the dashes are at 4 and 7 and the slash at 10, so the parts are
        // "1990", "03", "15" (10 - 7 - 1 = 2 characters) and "4". The parts are read only after
        // both dashes are known to exist, and a slash placed too early spoils the year or month
        // before the day's length is computed.
        const bool read =
            !token.Quoted && dash1 != text.npos && dash2 != text.npos &&
            ParseInteger(text.substr(0, dash1), year) &&
            ParseInteger(text.substr(dash1 + 1, dash2 - dash1 - 1), month) &&
            ParseInteger(text.substr(dash2 + 1, slash == text.npos ? slash : slash - dash2 - 1),
                         day) &&
            (slash == text.npos || ParseInteger(text.substr(slash + 1), dayOfWeek));
        // The limits are those of the fields the numbers go into, not of the calendar, so month 0
        // or 13 passes this test. The check comes before the casts, which would cut larger numbers
        // short.
        if (!read || year < 0 || year > 0xFFFF || month < 0 || month > 0xFF || day < 0 ||
            day > 0xFF || dayOfWeek < 0 || dayOfWeek > 0xFF) {
            return Fail(Described(what, token) + " is no date YYYY-MM-DD, YYYY-MM-DD/W or 0");
        }
        out.Year = static_cast<uint16_t>(year);
        out.Month = static_cast<uint8_t>(month);
        out.Day = static_cast<uint8_t>(day);
        if (slash != text.npos) out.DayOfWeek = static_cast<uint8_t>(dayOfWeek);
        // Must come after all the fields are set, since the check works on the finished date.
        if (!StoredDayOfWeek(out)) {
            return Fail(Described(what, token) +
                        " is no day of the calendar; give its day of the week as /W");
        }
        return true;
    }

    // Appends to out through ParseBytes, so a caller that wants these bytes alone passes an empty
    // vector.
    bool Bytes(const Token& token, const std::string& what, std::vector<uint8_t>& out) {
        if (token.Quoted || !ParseBytes(token.Value, out)) {
            return Fail(Described(what, token) + " is no hex digit pairs, with *N to repeat");
        }
        return true;
    }

    // The setting of that name, marked as used; null when not given.
    const Token* Setting(const std::string& name) {
        for (std::size_t i = 0; i < settings_.size(); ++i) {
            if (settings_[i].Name == name) {
                used_[i] = true;
                // The pointer is into settings_, which does not change after the constructor, so
                // it holds for the life of the Statement.
                return &settings_[i];
            }
        }
        return nullptr;
    }

    // A setting that is not given counts as success and leaves out at its present value. That lets
    // readers join many of these calls with && and keep the defaults of the record.
    template <typename T>
    bool NumberSetting(const std::string& name, T& out) {
        const Token* token = Setting(name);
        return token == nullptr || Number(*token, name, out);
    }

    bool TextSetting(const std::string& name, TextField& out) {
        const Token* token = Setting(name);
        if (token != nullptr) out.Chars = token->Value;
        // Runs even when the text itself is not given, so `start-length=5` is accepted without
        // `start=`.
        return Length(name, out);
    }

    bool DateSetting(const std::string& name, DateField& out) {
        const Token* token = Setting(name);
        return token == nullptr || Date(*token, name, out);
    }

  private:
    bool Length(const std::string& what, TextField& out) {
        return NumberSetting(what + "-length", out.Length);
    }

    std::string keyword_;
    std::vector<Token> values_;
    std::vector<Token> settings_;
    std::vector<bool> used_;
    // Refers to the caller's string, which must outlive the Statement. A reader's message reaches
    // the caller of Parser::Line through it.
    std::string& error_;
};

// Holds what must be remembered from one line to the next: the accounts by file number, the
// records already given and the record that a patch applies to. The set is filled in place, so it
// must outlive the Parser.
class Parser {
  public:
    explicit Parser(OldDataSet& set) : set_(set) {}

    bool Line(std::string_view line, std::size_t number, std::string& error);

    // A main category without subs= declares the sub statements of its code.
    void CountSubCategories() {
        // Runs after the last line, because the sub statements of a main category may stand
        // anywhere. Kind 1 records written with the category statement count as well. A main with
        // code 5 and three kind 1 records of code 5 gets Byte24 = 3.
        for (std::size_t index : countedMains_) {
            OldCategory& main = set_.Categories[index];
            int subs = 0;
            for (const OldCategory& category : set_.Categories) {
                if (category.Kind == 1 && category.Code == main.Code) ++subs;
            }
            main.Byte24 = static_cast<uint8_t>(subs);
        }
    }

  private:
    // One row of the statement table. Line checks the number of values against the two limits
    // before it calls Read; settings are not part of that number.
    struct Form {
        const char* Keyword;
        std::size_t MinValues;
        std::size_t MaxValues;
        const char* Usage;
        bool (Parser::*Read)(Statement&);
    };
    static const Form Forms[];

    // A record that one statement gives whole: a second statement for it
    // is refused, naming the line of the first.
    bool Once(Statement& s, const std::string& what) {
        // emplace leaves an existing entry alone, so first still holds the line of the first
        // statement when fresh is false. The text in what serves as both key and message, so it
        // must be different for each record.
        const auto [first, fresh] = defined_.emplace(what, line_);
        return fresh ||
               s.Fail(what + " is given on line " + std::to_string(first->second) + " already");
    }

    // A header may be given over several lines, each of its settings once.
    bool SettingsOnce(Statement& s, const std::string& header) {
        for (const Token& setting : s.Settings()) {
            // The key joins the setting and the header, so `count=` of the phones header and
            // `count=` of the summaries header do not clash.
            if (!Once(s, setting.Name + "= of " + header)) return false;
        }
        return true;
    }

    // Keeps a plain pointer into the set. A list that grows can move its records, so each
    // statement that adds to one must call this again or clear target_, as the readers here do.
    void Target(std::vector<Patch>& patches, std::size_t recordSize) {
        target_ = &patches;
        targetSize_ = recordSize;
    }

    // Adds a record to its list; patches that follow go to it.
    template <typename Record>
    bool Add(std::vector<Record>& records, Record record, std::size_t recordSize) {
        // The target is taken after push_back, from the record in its final place and not from the
        // parameter.
        records.push_back(std::move(record));
        Target(records.back().Patches, recordSize);
        return true;
    }

    bool Control(Statement& s) {
        if (!SettingsOnce(s, "the control header")) return false;
        OldControlHeader& header = set_.Control;
        // The target is set before the settings are read, so a bare `control` line is enough to
        // direct the patches that follow to this header.
        Target(header.Patches, OldControlRecordSize);
        return s.NumberSetting("version", header.DataVersion) &&
               s.NumberSetting("byte1", header.Byte1) &&
               s.NumberSetting("port", header.PrinterPort) &&
               s.TextSetting("start", header.PrinterStartText) &&
               s.NumberSetting("pause", header.PauseBetweenPages) &&
               s.NumberSetting("current", header.CurrentAccount) &&
               s.NumberSetting("formfeed", header.SupportFormfeed) &&
               s.NumberSetting("option", header.CarriedOption) &&
               s.DateSetting("fiscal", header.FiscalYearStart) &&
               s.DateSetting("second", header.SecondDate) &&
               s.NumberSetting("total", header.RecordTotal) &&
               s.NumberSetting("byte61", header.Byte61) && s.NumberSetting("byte62", header.Byte62);
    }

    // Takes a word or its number: `loan` and `2` both give 2. Numbers above 3 that fit a byte are
    // stored too. A quoted word matches no name and is then refused as a number.
    bool AccountType(Statement& s, const Token& token, uint8_t& type) {
        static constexpr const char* Types[] = {"checking", "regular", "loan", "credit"};
        for (uint8_t code = 0; code < 4; ++code) {
            if (!token.Quoted && token.Value == Types[code]) {
                type = code;
                return true;
            }
        }
        return s.Number(token, "type", type);
    }

    bool Account(Statement& s) {
        OldAccount account;
        // The number is read first since the key for Once is built from it. Two accounts with one
        // file number would leave entries without a clear owner.
        if (!s.Number(s.Value(0), "file number", account.FileNumber) ||
            !Once(s, "the account with the file number " + std::to_string(account.FileNumber))) {
            return false;
        }
        if (!AccountType(s, s.Value(1), account.AccountType) ||
            !s.Text(s.Value(2), "name", account.Name) ||
            !s.Amount(s.Value(3), "balance", account.Balance) ||
            !s.TextSetting("number", account.Number) ||
            !s.NumberSetting("records", account.RecordCount) ||
            !s.NumberSetting("byte39", account.Byte39) ||
            !s.NumberSetting("byte40", account.Byte40) ||
            !s.NumberSetting("byte41", account.Byte41) ||
            !s.NumberSetting("byte45", account.Byte45) ||
            !s.NumberSetting("word46", account.Word46) ||
            !s.NumberSetting("current", account.CurrentRecord) ||
            !s.NumberSetting("top", account.TopRecord) ||
            !s.NumberSetting("bottom", account.BottomRecord) ||
            !s.NumberSetting("byte64", account.Byte64)) {
            return false;
        }
        // The size before Add is the index the new account will get. An index is kept, not a
        // pointer, because the list may move its elements as it grows.
        accounts_[account.FileNumber] = set_.Accounts.size();
        return Add(set_.Accounts, std::move(account), OldControlRecordSize);
    }

    bool Entry(Statement& s) {
        uint8_t fileNumber = 0;
        if (!s.Number(s.Value(0), "file number", fileNumber)) return false;
        // An entry names its account by file number, so entries of several accounts may be mixed,
        // as long as each account statement comes first. Within one account they keep the order of
        // the lines.
        const auto account = accounts_.find(fileNumber);
        if (account == accounts_.end()) {
            return s.Fail("no account above has the file number " + s.Value(0).Value);
        }
        OldRegisterRecord entry;
        if (!s.Date(s.Value(1), "date", entry.Date) ||
            !s.Text(s.Value(2), "description", entry.Description) ||
            !s.Number(s.Value(3), "category code", entry.CategoryCode) ||
            !s.Number(s.Value(4), "sub-category", entry.CategorySub) ||
            !s.Amount(s.Value(5), "amount", entry.Amount) ||
            !s.Amount(s.Value(6), "balance", entry.Balance) ||
            !s.NumberSetting("byte63", entry.Byte63) || !s.NumberSetting("byte64", entry.Byte64)) {
            return false;
        }
        return Add(set_.Accounts[account->second].Entries, std::move(entry), OldRegisterRecordSize);
    }

    bool Codes(Statement& s) {
        if (!SettingsOnce(s, "the codes header")) return false;
        Target(set_.Codes.Patches, OldCodeRecordSize);
        return s.NumberSetting("total", set_.Codes.CodesTotal);
    }

    bool AddCategory(OldCategory category) {
        return Add(set_.Categories, std::move(category), OldCodeRecordSize);
    }

    bool Main(Statement& s) {
        OldCategory main;
        // Tells `subs=0`, which is stored as it is, from no setting at all, which asks for
        // counting.
        std::optional<uint8_t> subs;
        if (!s.Number(s.Value(0), "code", main.Code) || !s.Text(s.Value(1), "name", main.Name) ||
            !s.NumberSetting("subs", subs) || !s.NumberSetting("attribute", main.Byte23)) {
            return false;
        }
        if (subs) {
            main.Byte24 = *subs;
        } else {
            // The index of the record that AddCategory is about to append, for CountSubCategories
            // to visit at the end.
            countedMains_.push_back(set_.Categories.size());
        }
        return AddCategory(std::move(main));
    }

    bool Sub(Statement& s) {
        OldCategory sub;
        // Marks the record as a sub-category, which is what CountSubCategories looks for.
        sub.Kind = 1;
        return s.Number(s.Value(0), "code", sub.Code) &&
               s.Number(s.Value(1), "number", sub.Byte23) && s.Text(s.Value(2), "name", sub.Name) &&
               s.NumberSetting("attribute", sub.Byte24) && s.NumberSetting("byte25", sub.Byte25) &&
               AddCategory(std::move(sub));
    }

    // Gives each byte of the record by number, with no count made: its Byte24 stays as written
    // even if sub statements share its code.
    bool Category(Statement& s) {
        OldCategory category;
        return s.Number(s.Value(0), "kind", category.Kind) &&
               s.Number(s.Value(1), "code", category.Code) &&
               s.Text(s.Value(2), "name", category.Name) &&
               s.Number(s.Value(3), "byte 23", category.Byte23) &&
               s.Number(s.Value(4), "byte 24", category.Byte24) &&
               s.Number(s.Value(5), "byte 25", category.Byte25) && AddCategory(std::move(category));
    }

    // first is the index of the first amount among the values. In `totals 2 10 20` it is 1, so the
    // value at index 1 goes to Amounts[0] and is called month 1 in errors. The upper limits in
    // Forms, 24 and 25 values, keep the index within 24 months.
    bool Amounts(Statement& s, std::size_t first, OldSummaryRecord& summary) {
        // Months that are not listed at the end of the line get the default amount.
        summary.Amounts = {};
        for (std::size_t i = first; i < s.Count(); ++i) {
            const std::string what = "month " + std::to_string(i - first + 1);
            if (!s.Amount(s.Value(i), what, summary.Amounts[i - first])) return false;
        }
        Target(summary.Patches, OldSummaryRecordSize);
        return true;
    }

    bool Summary(Statement& s) {
        if (set_.Categories.empty()) return s.Fail("follows no category");
        // The number of categories so far is the position of the last one, counted from 1, so the
        // key changes with each category added and each may have one summary.
        if (!Once(s, "the summary of category " + std::to_string(set_.Categories.size()))) {
            return false;
        }
        // From here on a patch goes to the summary's record and no longer to the category's own.
        return Amounts(s, 0, set_.Categories.back().Summary);
    }

    bool Summaries(Statement& s) {
        if (!SettingsOnce(s, "the summaries header")) return false;
        Target(set_.Summary.Patches, OldSummaryRecordSize);
        return s.NumberSetting("count", set_.Summary.OldSummaryCount);
    }

    bool Totals(Statement& s) {
        uint8_t number = 0;
        if (!s.Number(s.Value(0), "totals record", number)) return false;
        // Records are numbered from 1 in the text and from 0 in the array; a 0 let through would
        // wrap in number - 1 below.
        if (number < 1 || number > set_.SummaryTotals.size()) {
            return s.Fail("the totals records are 1, 2 and 3, not " + s.Value(0).Value);
        }
        if (!Once(s, "totals record " + std::to_string(number))) return false;
        return Amounts(s, 1, set_.SummaryTotals[number - 1]);
    }

    bool Bills(Statement& s) {
        if (!SettingsOnce(s, "the bills header")) return false;
        OldBillsHeader& header = set_.BillsHeader;
        Target(header.Patches, OldBillsRecordSize);
        if (!s.NumberSetting("total", header.BillsTotal) ||
            !s.NumberSetting("byte", header.BillsByte)) {
            return false;
        }
        const Token* block = s.Setting("block");
        if (block == nullptr) return true;
        std::vector<uint8_t> bytes;
        if (!s.Bytes(*block, "block", bytes)) return false;
        if (bytes.size() > header.BillsBlock.size()) return s.Fail("block holds 24 bytes at most");
        // The block is cleared first, so a shorter one leaves default bytes after its end.
        header.BillsBlock = {};
        std::copy(bytes.begin(), bytes.end(), header.BillsBlock.begin());
        return true;
    }

    bool Bill(Statement& s) {
        OldBillRecord bill;
        if (!s.Text(s.Value(0), "description", bill.Description) ||
            !s.Date(s.Value(1), "due date", bill.DueDate) ||
            !s.Date(s.Value(2), "pay-by date", bill.PayByDate) ||
            !s.Amount(s.Value(3), "amount due", bill.AmountDue) ||
            !s.Amount(s.Value(4), "balance", bill.Balance) ||
            !s.NumberSetting("byte21", bill.Byte21) || !s.NumberSetting("byte22", bill.Byte22) ||
            !s.NumberSetting("byte53", bill.Byte53) || !s.NumberSetting("byte54", bill.Byte54)) {
            return false;
        }
        return Add(set_.Bills, std::move(bill), OldBillsRecordSize);
    }

    bool Phones(Statement& s) {
        if (!SettingsOnce(s, "the phones header")) return false;
        PhoneHeader1& header = set_.PhoneSettings;
        Target(header.Patches, PhoneRecord1Size);
        return s.NumberSetting("count", header.EntryCount) &&
               s.NumberSetting("mode", header.PhonePrintMode) &&
               s.NumberSetting("format", header.PhonePrintFormat) &&
               s.NumberSetting("left", header.EnvelopeLeftMargin) &&
               s.NumberSetting("top", header.EnvelopeTopMargin);
    }

    bool Labels(Statement& s) {
        if (!SettingsOnce(s, "the labels header")) return false;
        PhoneHeader2& header = set_.PhoneLabels;
        Target(header.Patches, PhoneRecord2Size);
        return s.TextSetting("return", header.ReturnLabelCodes) &&
               s.TextSetting("mailing", header.MailingLabelCodes) &&
               s.TextSetting("envelope", header.EnvelopeCodes);
    }

    bool Phone(Statement& s) {
        OldPhoneEntry entry;
        if (!s.Text(s.Value(0), "name", entry.Name) ||
            !s.Text(s.Value(1), "address", entry.Address)) {
            return false;
        }
        // An entry may be patched over the length of both phone record sizes together, with
        // offsets counted from the start of the first.
        return Add(set_.Phones, std::move(entry), PhoneRecord1Size + PhoneRecord2Size);
    }

    bool Reminder(Statement& s) {
        OldReminderRecord reminder;
        if (!s.Date(s.Value(0), "first date", reminder.Block0) ||
            !s.Date(s.Value(1), "second date", reminder.Block5) ||
            !s.Text(s.Value(2), "text", reminder.Text) ||
            !s.NumberSetting("byte10", reminder.Byte10) ||
            !s.NumberSetting("byte11", reminder.Byte11)) {
            return false;
        }
        return Add(set_.Reminders, std::move(reminder), OldReminderRecordSize);
    }

    bool PatchRecord(Statement& s) {
        if (target_ == nullptr) return s.Fail("follows no statement that makes a record");
        uint16_t offset = 0;
        if (!s.Number(s.Value(0), "offset", offset)) return false;
        Patch patch{offset, {}};
        // Several groups join into one patch: `patch 5 01 02*2` puts 01 02 02 at offset 5.
        for (std::size_t i = 1; i < s.Count(); ++i) {
            if (!s.Bytes(s.Value(i), "bytes", patch.Bytes)) return false;
        }
        // The sum is made in size_t, so it does not wrap at 16 bits. A patch may end exactly at
        // the end of the record: 4 bytes at offset 60 fit a record of 64.
        if (offset + patch.Bytes.size() > targetSize_) {
            return s.Fail(std::to_string(patch.Bytes.size()) + " bytes at offset " +
                          std::to_string(offset) + " run past the record's " +
                          std::to_string(targetSize_) + " bytes");
        }
        target_->push_back(std::move(patch));
        return true;
    }

    bool Raw(Statement& s) {
        // A raw file takes no patches, so a patch right after it is refused instead of reaching an
        // earlier record.
        target_ = nullptr;
        const std::string& name = s.Value(0).Value;
        RawFile* file = nullptr;
        for (RawFile& raw : set_.RawFiles) {
            if (SameFileName(raw.Name, name)) file = &raw;
        }
        // The first statement for a name creates the file and later ones append to it, so long
        // contents can be spread over lines. A name without bytes makes an empty file.
        if (file == nullptr) file = &set_.RawFiles.emplace_back(RawFile{name, {}});
        for (std::size_t i = 1; i < s.Count(); ++i) {
            if (!s.Bytes(s.Value(i), "bytes", file->Bytes)) return false;
        }
        return true;
    }

    bool Omit(Statement& s) {
        // As in Raw, this ends the reach of patches to the record before it.
        target_ = nullptr;
        set_.OmittedFiles.push_back(s.Value(0).Value);
        return true;
    }

    OldDataSet& set_;
    std::map<uint8_t, std::size_t> accounts_;  // file number to index in Accounts
    std::vector<std::size_t> countedMains_;
    std::map<std::string, std::size_t> defined_;  // what a statement gave whole, to its line
    std::size_t line_ = 0;
    // Null until a statement makes a record, and again after raw or omit; PatchRecord refuses to
    // run then.
    std::vector<Patch>* target_ = nullptr;  // the patches of the last record made
    std::size_t targetSize_ = 0;
};

// A new statement needs a row here and a reader. MinValues must cover each value the reader takes
// without looking at Count, and Usage is what the user sees when the count is wrong.
const Parser::Form Parser::Forms[] = {
    {"control", 0, 0, "control [SETTING=VALUE]...", &Parser::Control},
    {"account", 4, 4, "account FILE TYPE NAME BALANCE [SETTING=VALUE]...", &Parser::Account},
    {"entry", 7, 7, "entry FILE DATE DESCRIPTION CODE SUB AMOUNT BALANCE [SETTING=VALUE]...",
     &Parser::Entry},
    {"codes", 0, 0, "codes [total=N]", &Parser::Codes},
    {"main", 2, 2, "main CODE NAME [subs=N] [attribute=N]", &Parser::Main},
    {"sub", 3, 3, "sub CODE NUMBER NAME [attribute=N] [byte25=N]", &Parser::Sub},
    {"category", 6, 6, "category KIND CODE NAME BYTE23 BYTE24 BYTE25", &Parser::Category},
    {"summary", 0, 24, "summary [AMOUNT]... (at most 24)", &Parser::Summary},
    {"summaries", 0, 0, "summaries [count=N]", &Parser::Summaries},
    {"totals", 1, 25, "totals N [AMOUNT]... (at most 24)", &Parser::Totals},
    {"bills", 0, 0, "bills [total=N] [byte=N] [block=BYTES]", &Parser::Bills},
    {"bill", 5, 5, "bill DESCRIPTION DUE PAYBY AMOUNTDUE BALANCE [SETTING=VALUE]...",
     &Parser::Bill},
    {"phones", 0, 0, "phones [count=N] [mode=N] [format=N] [left=N] [top=N]", &Parser::Phones},
    {"labels", 0, 0, "labels [return=TEXT] [mailing=TEXT] [envelope=TEXT]", &Parser::Labels},
    {"phone", 2, 2, "phone NAME ADDRESS", &Parser::Phone},
    {"reminder", 3, 3, "reminder DATE DATE TEXT [byte10=N] [byte11=N]", &Parser::Reminder},
    {"patch", 2, Unlimited, "patch OFFSET BYTES...", &Parser::PatchRecord},
    {"raw", 1, Unlimited, "raw NAME [BYTES]...", &Parser::Raw},
    {"omit", 1, 1, "omit NAME", &Parser::Omit},
};

bool Parser::Line(std::string_view line, std::size_t number, std::string& error) {
    // Set before the reader runs, because Once records it as the place where a record was given.
    line_ = number;
    std::vector<Token> tokens;
    if (!SplitLine(line, tokens, error)) return false;
    // Blank lines and comment lines are accepted without effect, and they leave the target of
    // patches as it is.
    if (tokens.empty()) return true;
    if (!tokens.front().Name.empty() || tokens.front().Quoted) {
        error = "a statement begins with its keyword, not with " + Shown(tokens.front());
        return false;
    }
    Statement statement(tokens, error);
    for (const Form& form : Forms) {
        if (statement.Keyword() != form.Keyword) continue;
        if (statement.Count() < form.MinValues || statement.Count() > form.MaxValues) {
            return statement.Fail("write it as: " + std::string(form.Usage));
        }
        // The settings are checked after the reader, since its calls to Setting are what mark them
        // as used. If the reader fails, the check is skipped and the reader's message stands.
        return (this->*form.Read)(statement) && statement.CheckSettings();
    }
    error = "no statement " + statement.Keyword();
    return false;
}

}  // namespace

// Replaces whatever set held. After a failure the set keeps what was read up to that line, without
// the sub-category counts, so the result is complete only when this returns true.
bool ParseOldDataSet(std::string_view text, OldDataSet& set, std::string& error) {
    set = OldDataSet{};
    error.clear();
    Parser parser(set);
    std::size_t number = 0;
    while (!text.empty()) {
        // Counted for blank lines too, so the number matches what an editor shows.
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line needs no newline, and a newline at the very end does not start another
        // line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Accepts lines that end in CR LF; the CR would otherwise become part of the last word.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string lineError;
        std::string encoded;
        // The line is converted before it is split, so texts are stored in code page bytes and é
        // counts as one byte, not two.
        if (!EncodeCp437(line, encoded, lineError) || !parser.Line(encoded, number, lineError)) {
            error = "line " + std::to_string(number) + ": " + lineError;
            return false;
        }
    }
    parser.CountSubCategories();
    return true;
}

}  // namespace tb::oldwriter
