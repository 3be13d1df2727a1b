// Pieces of text every writer makes the same way: digits, dates, the
// place of a point in the suite's files, the heading as comments.
#pragma once

#include <functional>
#include <string>

#include "export/export_data_set.h"
#include "export/export_plan.h"
#include "export/export_writer.h"

namespace tb::exports {

// Transactions formatted by one thread at a time: about 0.7 MB of text.
constexpr std::size_t TransactionsPerRun = 4096;

// value in decimal, with leading zeros up to width digits.
void AppendDigits(std::string& text, int value, int width);

enum class DateForm {
    Iso,       // 1989-12-01
    MonthDay,  // 12/01/1989
};

// The text of a day; the transactions come mostly in date order, so the
// last one is kept.
class DayText {
  public:
    explicit DayText(DateForm form) : form_(form) {}
    void AppendTo(std::string& text, long day);

  private:
    DateForm form_;
    long day_ = 0;
    std::string text_;
};

// The point's register entry, or nullptr for an opening.
const ExportEntry* EntryOf(const ExportDataSet& set, const PlanPoint& point);
const ExportAccount& AccountOf(const ExportDataSet& set, const PlanPoint& point);

ExactDecimal Negated(const ExactDecimal& amount);

// "1989/Account.001/5", "1989/Account.001/opening".
void AppendPlace(std::string& text, const ExportDataSet& set, const PlanPoint& point);

// Why an assertion is written as a comment.
const char* CommentedReason(const PlanPoint& point);

// "LEADkey: "value"" and a new line: the suite's text beside what holds it.
void AppendMetadata(std::string& text, const char* lead, const char* key, const std::string& value);

// The entry's bytes of unknown meaning that are not zero, each as
// "LEADbyte55: 7" and a new line.
void AppendEntryBytes(std::string& text, const char* lead, const ExportEntry* entry);

// "    PATH  AMOUNT" followed by unit (" USD", or empty).
void AppendPosting(std::string& text, const std::string& path, const ExactDecimal& amount,
                   const std::string& unit);

// Every account, then every category in use: open(path, first day) for
// each, then metadata(key, value) for the suite's names of it.
void DeclareAccounts(const ExportPlan& plan,
                     const std::function<void(const std::string&, long)>& open,
                     const std::function<void(const char*, const std::string&)>& metadata);

// A commodity as hledger and ledger read it: as it is when it is letters
// (of any script) or "$", else in double quotes.
std::string CommodityText(const std::string& symbol);

// "commodity 1000.00 USD": the form a commodity's amounts are shown in,
// with the plan's decimals.
std::string CommoditySample(const ExportPlan& plan, const std::string& symbolText);

// sink, calling settings.Progress after each of about pieces pieces.
TextSink WithProgress(const TextSink& sink, std::size_t pieces, const WriteSettings& settings);

// Each line of heading after mark ("; "), then an empty line.
void AppendHeading(std::string& text, const std::string& heading, const char* mark);

}  // namespace tb::exports
