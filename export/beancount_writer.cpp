// beancount: "open" directives with the suite's names as metadata, the
// transactions, and a "balance" directive on the next day after the last
// entry of a day (the others as comments, beancount checking balances
// only at the start of a day).
#include "export/export_writer.h"
#include "export/writer_text.h"

namespace tb::exports {

namespace {

// Appends directives to a string it holds by reference; set, plan and text must outlive it. Write
// makes one for the head and one for each run of transactions, so runs share only the set and the
// plan, both read through const references. The commodity is kept with its leading space, so "USD"
// follows an amount as " USD" and an empty one adds nothing.
class BeancountText {
  public:
    BeancountText(const ExportDataSet& set, const ExportPlan& plan, const std::string& commodity,
                  std::string& text)
        : set_(set),
          plan_(plan),
          commodity_(commodity.empty() ? "" : " " + commodity),
          text_(text) {}

    void WriteAccounts() {
        DeclareAccounts(
            plan_, [this](const std::string& path, long day) { Open(path, day); },
            [this](const char* key, const std::string& value) { Metadata(key, value); });
        text_ += '\n';
    }

    // begin and end are positions in plan_.Order, which holds indexes into plan_.Points: with
    // Order {2, 0}, position 0 writes Points[2].
    void WriteTransactions(std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) WriteTransaction(plan_.Points[plan_.Order[i]]);
    }

  private:
    void Open(const std::string& path, long day) {
        days_.AppendTo(text_, day);
        text_ += " open ";
        text_ += path;
        text_ += '\n';
    }

    // Two spaces attach the line to the open directive above it; PostingMetadata indents deeper,
    // to attach to a posting.
    void Metadata(const char* key, const std::string& value) {
        AppendMetadata(text_, "  ", key, value);
    }

    void AppendAmount(const ExactDecimal& amount) {
        AppendDecimalText(text_, amount);
        text_ += commodity_;
    }

    // A posting's metadata, indented under it.
    void PostingMetadata(const char* key, const std::string& value) {
        AppendMetadata(text_, "      ", key, value);
    }

    void Balance(const PlanPoint& point) {
        std::string& text = text_;
        // A balance that does not hold stays a comment even at the end of a day, since beancount
        // would report it as an error. The reason follows in parentheses.
        const bool checked = point.State == AssertionState::Holds && point.LastOfDay;
        if (!checked) text += "; ";
        nextDays_.AppendTo(text, point.Day + 1);
        text += " balance ";
        text += plan_.Accounts[point.Account].Path;
        text += "  ";
        AppendAmount(point.Balance);
        if (!checked) {
            text += " (";
            text += CommentedReason(point);
            text += ')';
        }
        text += '\n';
    }

    // Writes one transaction and the balances it leads to. A transfer between two registers has
    // two points: the PairWrites point writes both sides, and the PairWithin point returns at
    // once, or the transfer would be booked twice. An Omitted point writes nothing, not even a
    // balance.
    void WriteTransaction(const PlanPoint& point) {
        if (point.Role == PointRole::Omitted || point.Role == PointRole::PairWithin) return;
        std::string& text = text_;
        const ExportEntry* entry = EntryOf(set_, point);
        const PlanPoint* pair =
            point.Role == PointRole::PairWrites ? &plan_.Points[point.Pair] : nullptr;
        static const std::string Opening = "Opening balance";
        // A point without an entry is an opening balance. Opening is a std::string so that both
        // branches are lvalues of one type and the reference binds without a copy.
        const std::string& description = entry ? entry->Description : Opening;
        days_.AppendTo(text, point.Day);
        text += " * ";
        text += QuotedText(NeedsDescriptionText(plan_.Format, description)
                               ? DescriptionText(plan_.Format, description)
                               : description);
        text += "\n  register: \"";
        AppendPlace(text, set_, point);
        text += "\"\n";
        AppendPosting(text, plan_.Accounts[point.Account].Path, point.Amount, commodity_);
        text += '\n';
        AppendEntryBytes(text, "      ", entry);
        if (pair) {
            const ExportEntry* other = EntryOf(set_, *pair);
            AppendPosting(text, plan_.Accounts[pair->Account].Path, pair->Amount, commodity_);
            text += '\n';
            std::string place;
            AppendPlace(place, set_, *pair);
            PostingMetadata("register", place);
            // The transaction carries the writing side's description; the other side's is kept on
            // its posting only where it differs.
            if (other->Description != description)
                PostingMetadata("description", other->Description);
            AppendEntryBytes(text, "      ", other);
        } else {
            // Without a pair, the counterpart takes the negated amount, so that the postings sum
            // to zero: 25.00 in the register's account gives -25.00 here.
            AppendPosting(text, plan_.Counterparts[point.Counterpart].Path, Negated(point.Amount),
                          commodity_);
            text += '\n';
        }
        Balance(point);
        // A transfer changes two registers, so each gets its own balance line.
        if (pair) Balance(*pair);
        text += '\n';
    }

    const ExportDataSet& set_;
    const ExportPlan& plan_;
    std::string commodity_;
    std::string& text_;
    DayText days_{DateForm::Iso};
    // Used for the day after an entry, while days_ is given the days of transactions and account
    // openings.
    DayText nextDays_{DateForm::Iso};
};

class Beancount : public ExportWriter {
  public:
    bool Write(const ExportDataSet& set, const ExportPlan& plan, const WriteSettings& settings,
               const TextSink& sink, std::string&) const override {
        {
            // The head goes to the sink before any run, so accounts are declared ahead of the
            // transactions, and its string is freed at the end of this block.
            std::string head;
            AppendHeading(head, settings.Heading, "; ");
            if (!settings.Commodity.empty()) {
                // The commodity directive is dated with the earliest FirstDay of the accounts.
                // LONG_MAX still standing means that the plan has no accounts, and the directive
                // is left out.
                long first = LONG_MAX;
                for (const PlanAccount& account : plan.Accounts)
                    first = std::min(first, account.FirstDay);
                if (first != LONG_MAX) {
                    DayText(DateForm::Iso).AppendTo(head, first);
                    head += " commodity " + settings.Commodity + "\n\n";
                }
            }
            BeancountText(set, plan, settings.Commodity, head).WriteAccounts();
            sink(head);
        }
        // The number of runs given to WithProgress is rounded up, to count a last, partly filled
        // run: with 100 to a run, 250 positions make (250 + 99) / 100 = 3.
        FormatInOrder(
            plan.Order.size(), TransactionsPerRun, settings.Threads,
            [&](std::size_t begin, std::size_t end, std::string& text) {
                BeancountText(set, plan, settings.Commodity, text).WriteTransactions(begin, end);
            },
            WithProgress(sink, (plan.Order.size() + TransactionsPerRun - 1) / TransactionsPerRun,
                         settings));
        return true;
    }
};

}  // namespace

std::unique_ptr<ExportWriter> BeancountWriter() {
    return std::make_unique<Beancount>();
}

}  // namespace tb::exports
