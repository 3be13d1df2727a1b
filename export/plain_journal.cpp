/*
 * Writes a whole journal: heading, the derived class's declarations, accounts, then transactions.
 * Write hands the first three to the sink as one piece and lets FormatInOrder cut plan.Order into
 * runs for the rest. Each piece gets a PlainText of its own, which appends to a string its caller
 * owns. The data set and the plan are only read, while the day cache and the output belong to one
 * piece, so runs formatted at the same time share nothing they change.
 */
#include "export/plain_journal.h"

#include "export/writer_text.h"

namespace tb::exports {

namespace {

class PlainText {
  public:
    // The commodity is kept with a leading blank: "USD" becomes " USD" and can follow an amount
    // directly, while an empty one adds nothing. set, plan and text are held by reference and must
    // outlive the object.
    PlainText(const ExportDataSet& set, const ExportPlan& plan, const std::string& commodity,
              std::string& text)
        : set_(set),
          plan_(plan),
          commodity_(commodity.empty() ? "" : " " + CommodityText(commodity)),
          text_(text) {}

    void WriteAccounts() {
        // The first day is dropped, as the account directive written here carries no date.
        DeclareAccounts(
            plan_, [this](const std::string& path, long) { Open(path); },
            [this](const char* key, const std::string& value) { Metadata(key, value); });
        text_ += '\n';
    }

    void WriteTransactions(std::size_t begin, std::size_t end) {
        // begin and end are positions in Order, which holds indices into Points; going through
        // Points directly would lose the planned order.
        for (std::size_t i = begin; i < end; ++i) WriteTransaction(plan_.Points[plan_.Order[i]]);
    }

  private:
    void Open(const std::string& path) {
        text_ += "account ";
        text_ += path;
        text_ += '\n';
    }

    void Metadata(const char* key, const std::string& value) {
        AppendMetadata(text_, "    ; ", key, value);
    }

    void AppendAmount(const ExactDecimal& amount) {
        AppendDecimalText(text_, amount);
        text_ += commodity_;
    }

    // The account's posting with its assertion, and the entry's bytes
    // of unknown meaning as tags where they are not zero.
    void AccountPosting(const PlanPoint& point, const ExportEntry* entry) {
        std::string& text = text_;
        AppendPosting(text, plan_.Accounts[point.Account].Path, point.Amount, commodity_);
        // An assertion that does not hold goes behind ";", so the program reading the journal
        // takes the balance as a comment and does not check it.
        text += point.State == AssertionState::Holds ? " = " : "  ; = ";
        AppendAmount(point.Balance);
        if (point.State != AssertionState::Holds) {
            text += " (";
            text += CommentedReason(point);
            text += ')';
        }
        text += '\n';
        AppendEntryBytes(text, "    ; ", entry);
    }

    void WriteTransaction(const PlanPoint& point) {
        // A PairWrites point writes both postings of its pair in one transaction, so a transaction
        // for the PairWithin point as well would book the transfer twice.
        if (point.Role == PointRole::Omitted || point.Role == PointRole::PairWithin) return;
        std::string& text = text_;
        const ExportEntry* entry = EntryOf(set_, point);
        const PlanPoint* pair =
            point.Role == PointRole::PairWrites ? &plan_.Points[point.Pair] : nullptr;
        // A named string, so that both branches below are lvalues and description refers to the
        // text without copying it.
        static const std::string Opening = "Opening balance";
        const std::string& description = entry ? entry->Description : Opening;
        days_.AppendTo(text, point.Day);
        text += " (";
        AppendPlace(text, set_, point);
        if (pair) {
            text += ", ";
            AppendPlace(text, set_, *pair);
        }
        text += ") ";
        if (NeedsDescriptionText(plan_.Format, description)) {
            text += DescriptionText(plan_.Format, description);
            text += '\n';
            // Stands before the first posting, so the tag belongs to the transaction as a whole.
            Metadata("description", description);
        } else {
            text += description;
            text += '\n';
        }
        AccountPosting(point, entry);
        if (pair) {
            const ExportEntry* other = EntryOf(set_, *pair);
            AccountPosting(*pair, other);
            // The transaction line shows the first entry's description only; a different one is
            // kept below the second posting and belongs to that.
            if (other->Description != description) Metadata("description", other->Description);
        } else {
            // The opposite amount makes the transaction sum to zero. The counterpart gets no
            // assertion.
            AppendPosting(text, plan_.Counterparts[point.Counterpart].Path, Negated(point.Amount),
                          commodity_);
            text += '\n';
        }
        text += '\n';
    }

    const ExportDataSet& set_;
    const ExportPlan& plan_;
    std::string commodity_;
    std::string& text_;
    DayText days_{DateForm::Iso};
};

}  // namespace

bool PlainJournalWriter::Write(const ExportDataSet& set, const ExportPlan& plan,
                               const WriteSettings& settings, const TextSink& sink,
                               std::string&) const {
    {
        std::string head;
        AppendHeading(head, settings.Heading, "; ");
        AppendDeclarations(head, plan, settings);
        PlainText(set, plan, settings.Commodity, head).WriteAccounts();
        sink(head);
    }
    // The number of runs is rounded up for the progress: 4097 transactions at 4096 per run give
    // (4097 + 4095) / 4096 = 2. The head went to the bare sink and is not counted.
    FormatInOrder(
        plan.Order.size(), TransactionsPerRun, settings.Threads,
        [&](std::size_t begin, std::size_t end, std::string& text) {
            PlainText(set, plan, settings.Commodity, text).WriteTransactions(begin, end);
        },
        WithProgress(sink, (plan.Order.size() + TransactionsPerRun - 1) / TransactionsPerRun,
                     settings));
    return true;
}

}  // namespace tb::exports
