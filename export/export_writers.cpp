/*
 * Turns a finished plan into text, either a journal or QIF, and hands it to the sink in order. The
 * plan's points carry amounts, days and indexes, and the descriptions and register names are
 * looked up in the data set through those indexes, so both must belong together. A journal is one
 * head piece with the declarations, then runs of transactions taken through plan.Order; QIF is one
 * piece per account, its points in plan order. Runs are formatted on several threads, so each
 * builds its own JournalText or DayText and shares only the data set, the plan and tables filled
 * beforehand.
 */
#include "export/export_writers.h"

#include <charconv>
#include <climits>
#include <map>

#include "core/calendar.h"

namespace tb::exports {

namespace {

// Transactions formatted by one thread at a time: about 3 MB of text.
constexpr std::size_t TransactionsPerRun = 16384;

// Pads with zeros on the left up to width and never cuts: 7 at width 2 gives 07, and 123 at width
// 1 stays 123.
void AppendDigits(std::string& text, int value, int width) {
    char digits[16];
    const auto count =
        static_cast<int>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    if (count < width) text.append(static_cast<std::size_t>(width - count), '0');
    text.append(digits, static_cast<std::size_t>(count));
}

// The text of a day, "1989-12-01" or for QIF "12/01/1989"; the
// transactions come in date order, so the last one is kept.
class DayText {
  public:
    explicit DayText(bool qif) : qif_(qif) {}

    void AppendTo(std::string& text, long day) {
        // The test for empty text is needed for the first call: day_ starts at 0, and a first day
        // numbered 0 would otherwise append nothing.
        if (day != day_ || text_.empty()) {
            day_ = day;
            int year = 0, month = 0, date = 0;
            DateOfDayNumber(day, year, month, date);
            text_.clear();
            if (qif_) {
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

  private:
    bool qif_;
    long day_ = 0;
    std::string text_;
};

// Null stands for the opening balance, which has no entry behind it and is marked by a negative
// Entry. The pointer leads into the data set, which must outlive its use.
const ExportEntry* EntryOf(const ExportDataSet& set, const PlanPoint& point) {
    if (point.Entry < 0) return nullptr;
    return &set.Years[point.Year]
                .Accounts[point.AccountInYear]
                .Entries[static_cast<std::size_t>(point.Entry)];
}

const ExportAccount& AccountOf(const ExportDataSet& set, const PlanPoint& point) {
    return set.Years[point.Year].Accounts[point.AccountInYear];
}

// Writes the three journal formats, with beancount_ choosing between beancount's syntax and the
// one hledger and ledger share. It appends to a string owned by the caller and keeps references to
// everything but the commodity, so it must not outlive its arguments.
class JournalText {
  public:
    JournalText(const ExportDataSet& set, const ExportPlan& plan, const std::string& commodity,
                std::string& text)
        : set_(set),
          plan_(plan),
          beancount_(plan.Format == ExportFormat::Beancount),
          commodity_(commodity.empty() ? "" : " " + commodity),
          text_(text) {}

    // The heading as comments, the account declarations.
    void WriteHead(const std::string& heading) {
        std::string& text = text_;
        // One comment line per heading line. A final newline adds no empty comment, and an empty
        // heading leaves just the blank line below.
        for (std::size_t start = 0; start < heading.size();) {
            const std::size_t end = heading.find('\n', start);
            text += "; " + heading.substr(start, end - start) + "\n";
            if (end == std::string::npos) break;
            start = end + 1;
        }
        text += '\n';
        for (const PlanAccount& account : plan_.Accounts) WriteAccount(account);
        for (const PlanCounterpart& counterpart : plan_.Counterparts) {
            // Such a counterpart has no real day, and an open directive made from LONG_MAX would
            // carry a meaningless date.
            if (counterpart.FirstDay == LONG_MAX) continue;  // never used
            WriteOpen(counterpart.Path, counterpart.FirstDay);
            if (!counterpart.Original.empty()) Metadata("category", counterpart.Original);
        }
        text += '\n';
    }

    // begin and end count positions in plan_.Order, not in Points. Following Order gives the date
    // order in which the assertions were judged.
    void WriteTransactions(std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) WriteTransaction(plan_.Points[plan_.Order[i]]);
    }

  private:
    // The day matters to beancount alone, which accepts postings to an account only from its open
    // date on; an account directive has no date.
    void WriteOpen(const std::string& path, long day) {
        std::string& text = text_;
        if (beancount_) {
            days_.AppendTo(text, day);
            text += " open ";
        } else {
            text += "account ";
        }
        text += path;
        text += '\n';
    }

    // Must directly follow the line it describes, as the indentation attaches it. For hledger and
    // ledger it is a comment holding a tag, for beancount a metadata line.
    void Metadata(const char* key, const std::string& value) {
        std::string& text = text_;
        text += beancount_ ? "  " : "    ; ";
        text += key;
        text += ": ";
        text += QuotedText(value);
        text += '\n';
    }

    void WriteAccount(const PlanAccount& account) {
        WriteOpen(account.Path, account.FirstDay);
        Metadata("name", account.Original);
        if (!account.Number.empty()) Metadata("number", account.Number);
        Metadata("registers", account.Registers);
    }

    void AppendAmount(std::string& text, const ExactDecimal& amount) {
        AppendDecimalText(text, amount);
        text += commodity_;
    }

    void Posting(const std::string& path, const ExactDecimal& amount) {
        std::string& text = text_;
        text += "    ";
        text += path;
        // Two blanks, since hledger and ledger let account names contain single ones and end the
        // name at the second. This relies on NameComponent never leaving two blanks in a row.
        text += "  ";
        AppendAmount(text, amount);
    }

    // A point that holds gets here only from the beancount branch, when a later entry of the same
    // day follows it.
    const char* Reason(const PlanPoint& point) const {
        if (point.State == AssertionState::Disagrees) return "disagrees";
        if (point.State == AssertionState::OutOfOrder) return "out of date order";
        return "not the day's last entry";
    }

    // Names the source of a transaction as year/register/record, for example 1989/Account.001/0
    // for the first record, or 1989/Account.001/opening.
    void AppendPlace(std::string& text, const PlanPoint& point, const ExportAccount& account) {
        AppendDigits(text, set_.Years[point.Year].Year, 4);
        text += '/';
        text += account.RegisterName;
        text += '/';
        if (point.Entry < 0) {
            text += "opening";
        } else {
            AppendDigits(text, point.Entry, 1);
        }
    }

    void WriteTransaction(const PlanPoint& point) {
        std::string& text = text_;
        const ExportEntry* entry = EntryOf(set_, point);
        const ExportAccount& account = AccountOf(set_, point);
        const std::string& accountPath = plan_.Accounts[point.Account].Path;
        // Kept as a string object so that the reference below can bind to either it or the entry's
        // description without a copy.
        static const std::string Opening = "Opening balance";
        const std::string& description = entry ? entry->Description : Opening;
        const bool mapped = NeedsDescriptionText(plan_.Format, description);
        days_.AppendTo(text, point.Day);
        if (beancount_) {
            text += " * ";
            text += QuotedText(mapped ? DescriptionText(plan_.Format, description) : description);
            text += "\n  register: \"";
            AppendPlace(text, point, account);
            text += "\"\n";
        } else {
            text += " (";
            AppendPlace(text, point, account);
            text += ") ";
            if (mapped) {
                text += DescriptionText(plan_.Format, description);
                text += '\n';
                // The original goes out as a tag before the postings, so that it belongs to the
                // transaction and not to one of its legs.
                Metadata("description", description);
            } else {
                text += description;
                text += '\n';
            }
        }
        Posting(accountPath, point.Amount);
        if (!beancount_) {
            // An assertion that fails would stop hledger from reading the journal, so a balance
            // that does not hold goes behind a semicolon, as in "10.00  ; = 15.00 (disagrees)".
            text += point.State == AssertionState::Holds ? " = " : "  ; = ";
            AppendAmount(text, point.Balance);
            if (point.State != AssertionState::Holds) {
                text += " (";
                text += Reason(point);
                text += ')';
            }
        }
        text += '\n';
        // The second leg carries the exact opposite amount, so the two sum to zero and the
        // transaction balances.
        Posting(plan_.Counterparts[point.Counterpart].Path, Negated(point.Amount));
        text += '\n';
        if (beancount_) {
            // Beancount checks a balance at the start of its day, so an entry of 1989-03-07 is
            // asserted on 1989-03-08. That figure includes the whole of the 7th, hence only the
            // day's last entry can be checked.
            const bool checked = point.State == AssertionState::Holds && point.LastOfDay;
            if (!checked) text += "; ";
            // Adding one to the day number carries over month and year ends by itself: 31 December
            // gives 1 January.
            nextDays_.AppendTo(text, point.Day + 1);
            text += " balance ";
            text += accountPath;
            text += "  ";
            AppendAmount(text, point.Balance);
            if (!checked) {
                text += " (";
                text += Reason(point);
                text += ')';
            }
            text += '\n';
        }
        text += '\n';
    }

    static ExactDecimal Negated(const ExactDecimal& amount) {
        return {-amount.Coefficient, amount.Scale};
    }

    const ExportDataSet& set_;
    const ExportPlan& plan_;
    bool beancount_;
    std::string commodity_;
    std::string& text_;
    DayText days_{false};
    // A second cache, because each beancount transaction needs both its day and the next; one
    // shared cache would be rebuilt at every call.
    DayText nextDays_{false};
};

// Account types 0 and 1, and any code not known here, become Bank.
const char* QifType(int accountType) {
    if (accountType == 3) return "CCard";
    if (accountType == 2) return "Oth L";
    return "Bank";
}

}  // namespace

void WriteJournal(const ExportDataSet& set, const ExportPlan& plan, const std::string& commodity,
                  const std::string& heading, const TextSink& sink, unsigned threads) {
    {
        std::string head;
        // The head reaches the sink before any run is formatted, so declarations stand ahead of
        // the transactions that use them.
        JournalText(set, plan, commodity, head).WriteHead(heading);
        sink(head);
    }
    FormatInOrder(
        plan.Order.size(), TransactionsPerRun, threads,
        [&](std::size_t begin, std::size_t end, std::string& text) {
            // A new object for each run: the day caches change while writing and must not be
            // shared between threads.
            JournalText(set, plan, commodity, text).WriteTransactions(begin, end);
        },
        sink);
}

void WriteQif(const ExportDataSet& set, const ExportPlan& plan, const TextSink& sink,
              unsigned threads) {
    // Counts how many accounts share a leaf name, as QIF has no hierarchy to tell them apart. It
    // is complete before the threads start.
    std::map<std::string, int> leafUses;
    for (const PlanAccount& account : plan.Accounts) ++leafUses[account.Leaf];
    // For each account the indexes of its points, in the order of plan.Points, so a register keeps
    // its own sequence and not the date order of plan.Order.
    std::vector<std::vector<uint32_t>> chains(plan.Accounts.size());
    for (uint32_t i = 0; i < plan.Points.size(); ++i) chains[plan.Points[i].Account].push_back(i);
    const auto writeAccount = [&](std::size_t a, std::string& text) {
        const PlanAccount& account = plan.Accounts[a];
        DayText days(true);
        std::string name = account.Leaf;
        // A Card of type 3 beside a Card of type 0 become "Card (Credit Card)" and "Card
        // (Checking)". Every leaf was counted above, so this lookup inserts nothing while other
        // threads read the map.
        if (leafUses[name] > 1) name += " (" + AccountTypeName(account.AccountType) + ")";
        text +=
            "!Account\nN" + name + "\nT" + QifType(account.AccountType) + "\nD" +
            DescriptionText(ExportFormat::Qif,
                            account.Original +
                                (account.Number.empty() ? std::string() : " " + account.Number) +
                                " (" + account.Registers + ")") +
            "\n^\n!Type:" + QifType(account.AccountType) + "\n";
        for (const uint32_t index : chains[a]) {
            const PlanPoint& point = plan.Points[index];
            const ExportEntry* entry = EntryOf(set, point);
            text += 'D';
            days.AppendTo(text, point.Day);
            text += "\nT";
            AppendDecimalText(text, point.Amount);
            text += "\nP";
            text += entry ? DescriptionText(ExportFormat::Qif, entry->Description)
                          : std::string("Opening Balance");
            text += '\n';
            if (!entry) {
                // The name must be the one in the N line, suffix included, for the transfer to
                // point back at this account.
                text += "L[" + name + "]\n";
            } else if (const std::string& category =
                           plan.Counterparts[point.Counterpart].QifCategory;
                       !category.empty()) {
                text += 'L';
                text += category;
                text += '\n';
            }
            text += "^\n";
        }
    };
    FormatInOrder(
        plan.Accounts.size(), 1, threads,
        [&](std::size_t begin, std::size_t end, std::string& text) {
            for (std::size_t a = begin; a < end; ++a) writeAccount(a, text);
        },
        sink);
}

}  // namespace tb::exports
