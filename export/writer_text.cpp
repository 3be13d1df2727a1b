/*
 * Builds the small pieces of text the writers put together, mostly by appending to a string the
 * caller owns. The lookups follow a PlanPoint into the data set by index, where a negative entry
 * index stands for an opening. DeclareAccounts fixes the order of the declarations and leaves
 * their form to two callbacks. State outlives a call in two places only: the last day in a
 * DayText, and the count of pieces in the sink that WithProgress returns.
 */
#include "export/writer_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <memory>
#include <utility>

#include "core/calendar.h"

namespace tb::exports {

void AppendDigits(std::string& text, int value, int width) {
    char digits[16];
    const auto count =
        static_cast<int>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    // 5 at width 2 gives "05"; a value with more digits than width is written in full.
    if (count < width) text.append(static_cast<std::size_t>(width - count), '0');
    text.append(digits, static_cast<std::size_t>(count));
}

void DayText::AppendTo(std::string& text, long day) {
    // The check for empty text serves the first call: day_ starts at 0, so day 0 would otherwise
    // match and append nothing. As the call changes this cache, threads must not share a DayText.
    if (day != day_ || text_.empty()) {
        day_ = day;
        int year = 0, month = 0, date = 0;
        DateOfDayNumber(day, year, month, date);
        text_.clear();
        if (form_ == DateForm::MonthDay) {
            AppendDigits(text_, month, 2);
            text_ += '/';
            AppendDigits(text_, date, 2);
            text_ += '/';
            AppendDigits(text_, year, 4);
        } else {
            AppendDigits(text_, year, 4);
            text_ += '-';
            AppendDigits(text_, month, 2);
            text_ += '-';
            AppendDigits(text_, date, 2);
        }
    }
    text += text_;
}

const ExportEntry* EntryOf(const ExportDataSet& set, const PlanPoint& point) {
    // Tested before the cast below, which would turn a negative index into a huge one. The pointer
    // leads into set and is valid only while its entries stay in place.
    if (point.Entry < 0) return nullptr;
    return &set.Years[point.Year]
                .Accounts[point.AccountInYear]
                .Entries[static_cast<std::size_t>(point.Entry)];
}

const ExportAccount& AccountOf(const ExportDataSet& set, const PlanPoint& point) {
    return set.Years[point.Year].Accounts[point.AccountInYear];
}

ExactDecimal Negated(const ExactDecimal& amount) {
    return {-amount.Coefficient, amount.Scale};
}

void AppendPlace(std::string& text, const ExportDataSet& set, const PlanPoint& point) {
    // point.Year is an index into set.Years; the calendar year is a field of the element found
    // there.
    AppendDigits(text, set.Years[point.Year].Year, 4);
    text += '/';
    text += AccountOf(set, point).RegisterName;
    text += '/';
    if (point.Entry < 0) {
        text += "opening";
    } else {
        AppendDigits(text, point.Entry, 1);
    }
}

const char* CommentedReason(const PlanPoint& point) {
    if (point.State == AssertionState::Disagrees) return "disagrees";
    if (point.State == AssertionState::OutOfOrder) return "out of date order";
    // Holds would end up here too, so callers must rule it out first.
    return "not the day's last entry";
}

void AppendMetadata(std::string& text, const char* lead, const char* key,
                    const std::string& value) {
    text += lead;
    text += key;
    text += ": ";
    text += QuotedText(value);
    text += '\n';
}

void AppendEntryBytes(std::string& text, const char* lead, const ExportEntry* entry) {
    if (!entry) return;
    for (const auto& [key, value] :
         {std::pair("byte55", entry->Byte55), std::pair("byte56", entry->Byte56)}) {
        if (value == 0) continue;
        text += lead;
        text += key;
        text += ": ";
        AppendDigits(text, value, 1);
        text += '\n';
    }
}

void AppendPosting(std::string& text, const std::string& path, const ExactDecimal& amount,
                   const std::string& unit) {
    text += "    ";
    text += path;
    // Two blanks end an account name in hledger and ledger, where a name may contain single ones.
    // This relies on NameComponent leaving no double blank in a name.
    text += "  ";
    AppendDecimalText(text, amount);
    text += unit;
}

void DeclareAccounts(const ExportPlan& plan,
                     const std::function<void(const std::string&, long)>& open,
                     const std::function<void(const char*, const std::string&)>& metadata) {
    for (const PlanAccount& account : plan.Accounts) {
        // open is called before metadata, so callbacks that append text put the names below the
        // declaration they belong to.
        open(account.Path, account.FirstDay);
        metadata("name", account.Original);
        if (!account.Number.empty()) metadata("number", account.Number);
        metadata("registers", account.Registers);
    }
    for (std::size_t k = 0; k < plan.Counterparts.size(); ++k) {
        const PlanCounterpart& counterpart = plan.Counterparts[k];
        if (counterpart.FirstDay == LONG_MAX) continue;  // never used
        open(counterpart.Path, counterpart.FirstDay);
        // The categories follow the two counterparts of our own.
        if (k > UncategorisedCounterpart) metadata("category", counterpart.Original);
    }
}

std::string CommodityText(const std::string& symbol) {
    for (const char ch : symbol) {
        const auto c = static_cast<unsigned char>(ch);
        // One ASCII character other than a letter or "$" is enough: "A1" is quoted for its digit.
        // An empty symbol stays empty.
        if (c < 0x80 && ch != '$' && !std::isalpha(c)) return QuotedText(symbol);
    }
    return symbol;
}

std::string CommoditySample(const ExportPlan& plan, const std::string& symbolText) {
    // Two decimals give "1000.00" and none give "1000."; the point stays, as hledger wants a
    // decimal mark in a commodity directive.
    std::string sample = "1000." + std::string(static_cast<std::size_t>(plan.Decimals), '0');
    return symbolText.empty() ? sample : sample + " " + symbolText;
}

TextSink WithProgress(const TextSink& sink, std::size_t pieces, const WriteSettings& settings) {
    if (!settings.Progress) return sink;
    // Copying a std::function copies what it captured, so the count sits behind a shared pointer
    // and copies of the sink go on with the same one. It is a plain number, so the sink must not
    // be called by two threads at once.
    auto done = std::make_shared<std::size_t>(0);
    return [sink, pieces, done, progress = settings.Progress](std::string_view text) {
        sink(text);
        // With 4 pieces the first call reports 0.25. The cap keeps the value at 1 when more texts
        // arrive than pieces announced.
        progress(std::min(1.0, static_cast<double>(++*done) / static_cast<double>(pieces)));
    };
}

void AppendHeading(std::string& text, const std::string& heading, const char* mark) {
    for (std::size_t start = 0; start < heading.size();) {
        const std::size_t end = heading.find('\n', start);
        // On the last line end is npos, and substr cuts the oversized length to what is left.
        // "a\nb" with "; " gives "; a" and "; b" before the empty line; an empty heading gives the
        // empty line alone.
        text += mark + heading.substr(start, end - start) + "\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    text += '\n';
}

}  // namespace tb::exports
