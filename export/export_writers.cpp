#include "export/export_writers.h"

#include <climits>
#include <map>

#include "core/civil_date.h"

namespace tb::exports {

namespace {

constexpr std::size_t FlushSize = 1 << 20;

// Text gathered and handed to the sink in large pieces.
class Output {
  public:
    explicit Output(const TextSink& sink) : sink_(sink) { text_.reserve(FlushSize + 4096); }
    ~Output() { Flush(); }
    std::string& Text() { return text_; }
    void EndItem() {
        if (text_.size() >= FlushSize) Flush();
    }

  private:
    void Flush() {
        if (!text_.empty()) sink_(text_);
        text_.clear();
    }
    const TextSink& sink_;
    std::string text_;
};

void AppendDigits(std::string& text, int value, int width) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 11);
    for (int i = count; i < width; ++i) text += '0';
    while (count > 0) text += digits[--count];
}

// "1989-12-01", or for QIF "12/01/1989".
void AppendDay(std::string& text, long day, bool qif = false) {
    int year = 0, month = 0, date = 0;
    CivilDateOf(day, year, month, date);
    if (qif) {
        AppendDigits(text, month, 2);
        text += '/';
        AppendDigits(text, date, 2);
        text += '/';
        AppendDigits(text, year, 4);
        return;
    }
    AppendDigits(text, year, 4);
    text += '-';
    AppendDigits(text, month, 2);
    text += '-';
    AppendDigits(text, date, 2);
}

const ExportEntry* EntryOf(const ExportDataSet& set, const PlanPoint& point) {
    if (point.Entry < 0) return nullptr;
    return &set.Years[point.Year]
                .Accounts[point.AccountInYear]
                .Entries[static_cast<std::size_t>(point.Entry)];
}

const ExportAccount& AccountOf(const ExportDataSet& set, const PlanPoint& point) {
    return set.Years[point.Year].Accounts[point.AccountInYear];
}

class JournalWriter {
  public:
    JournalWriter(const ExportDataSet& set, const ExportPlan& plan, const std::string& commodity,
                  const TextSink& sink)
        : set_(set),
          plan_(plan),
          beancount_(plan.Format == ExportFormat::Beancount),
          commodity_(commodity.empty() ? "" : " " + commodity),
          out_(sink) {}

    void Write(const std::string& heading) {
        std::string& text = out_.Text();
        for (std::size_t start = 0; start < heading.size();) {
            const std::size_t end = heading.find('\n', start);
            text += "; " + heading.substr(start, end - start) + "\n";
            if (end == std::string::npos) break;
            start = end + 1;
        }
        text += '\n';
        for (const PlanAccount& account : plan_.Accounts) WriteAccount(account);
        for (const PlanCounterpart& counterpart : plan_.Counterparts) {
            if (counterpart.FirstDay == LONG_MAX) continue;  // never used
            WriteOpen(counterpart.Path, counterpart.FirstDay);
            if (!counterpart.Original.empty()) Metadata("category", counterpart.Original);
        }
        text += '\n';
        for (const uint32_t index : plan_.Order) WriteTransaction(plan_.Points[index]);
    }

  private:
    void WriteOpen(const std::string& path, long day) {
        std::string& text = out_.Text();
        if (beancount_) {
            AppendDay(text, day);
            text += " open ";
        } else {
            text += "account ";
        }
        text += path;
        text += '\n';
    }

    void Metadata(const char* key, const std::string& value) {
        std::string& text = out_.Text();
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
        std::string& text = out_.Text();
        text += "    ";
        text += path;
        text += "  ";
        AppendAmount(text, amount);
    }

    const char* Reason(const PlanPoint& point) const {
        if (point.State == AssertionState::Disagrees)
            return "stored balance; the amounts do not add up to it";
        if (point.State == AssertionState::OutOfOrder)
            return "not checked: entries out of date order";
        return "not checked: beancount checks balances at the start of a day";
    }

    void WriteTransaction(const PlanPoint& point) {
        std::string& text = out_.Text();
        const ExportEntry* entry = EntryOf(set_, point);
        const ExportAccount& account = AccountOf(set_, point);
        const std::string& accountPath = plan_.Accounts[point.Account].Path;
        const std::string description = entry ? entry->Description : "Opening balance";
        const std::string shown = DescriptionText(plan_.Format, description);
        AppendDay(text, point.Day);
        std::string place =
            std::to_string(set_.Years[point.Year].Year) + "/" + account.RegisterName + "/" +
            (point.Entry < 0 ? std::string("opening") : std::to_string(point.Entry));
        if (beancount_) {
            text += " * ";
            text += QuotedText(shown);
            text += '\n';
            Metadata("register", place);
        } else {
            text += " (";
            text += place;
            text += ") ";
            text += shown;
            text += '\n';
            if (shown != description) Metadata("description", description);
        }
        Posting(accountPath, point.Amount);
        if (!beancount_) {
            text += point.State == AssertionState::Holds ? " = " : "  ; = ";
            AppendAmount(text, point.Balance);
            if (point.State != AssertionState::Holds) {
                text += " (";
                text += Reason(point);
                text += ')';
            }
        }
        text += '\n';
        Posting(plan_.Counterparts[point.Counterpart].Path, Negated(point.Amount));
        text += '\n';
        if (beancount_) {
            const bool checked = point.State == AssertionState::Holds && point.LastOfDay;
            if (!checked) text += "; ";
            AppendDay(text, point.Day + 1);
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
        out_.EndItem();
    }

    static ExactDecimal Negated(const ExactDecimal& amount) {
        return {-amount.Coefficient, amount.Scale};
    }

    const ExportDataSet& set_;
    const ExportPlan& plan_;
    bool beancount_;
    std::string commodity_;
    Output out_;
};

const char* QifType(int accountType) {
    if (accountType == 3) return "CCard";
    if (accountType == 2) return "Oth L";
    return "Bank";
}

}  // namespace

void WriteJournal(const ExportDataSet& set, const ExportPlan& plan, const std::string& commodity,
                  const std::string& heading, const TextSink& sink) {
    JournalWriter(set, plan, commodity, sink).Write(heading);
}

void WriteQif(const ExportDataSet& set, const ExportPlan& plan, const TextSink& sink) {
    Output out(sink);
    std::map<std::string, int> leafUses;
    for (const PlanAccount& account : plan.Accounts) ++leafUses[account.Leaf];
    std::vector<std::vector<uint32_t>> chains(plan.Accounts.size());
    for (uint32_t i = 0; i < plan.Points.size(); ++i) chains[plan.Points[i].Account].push_back(i);
    for (std::size_t a = 0; a < plan.Accounts.size(); ++a) {
        const PlanAccount& account = plan.Accounts[a];
        std::string name = account.Leaf;
        if (leafUses[name] > 1) name += " (" + AccountTypeName(account.AccountType) + ")";
        std::string& text = out.Text();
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
            AppendDay(text, point.Day, true);
            text += "\nT";
            AppendDecimalText(text, point.Amount);
            text += "\nP";
            text += entry ? DescriptionText(ExportFormat::Qif, entry->Description)
                          : std::string("Opening Balance");
            text += '\n';
            if (!entry) {
                text += "L[" + name + "]\n";
            } else if (const std::string& category =
                           plan.Counterparts[point.Counterpart].QifCategory;
                       !category.empty()) {
                text += 'L';
                text += category;
                text += '\n';
            }
            text += "^\n";
            out.EndItem();
        }
    }
}

}  // namespace tb::exports
