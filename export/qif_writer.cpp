// QIF for GnuCash and the other importers: one "!Account" block per
// account (type Bank for Checking and Regular, CCard for Credit Card, Oth L
// for Loan) followed by its transactions: dates as MM/DD/YYYY, "T" the
// amount, "P" the description, "L" the category as Main:Sub; the opening
// balance as a transfer from the account itself, the form importers take
// for an opening balance.
#include <map>

#include "export/export_writer.h"
#include "export/writer_text.h"

namespace tb::exports {

namespace {

const char* QifType(int accountType) {
    if (accountType == 3) return "CCard";
    if (accountType == 2) return "Oth L";
    return "Bank";
}

class Qif : public ExportWriter {
  public:
    bool Write(const ExportDataSet& set, const ExportPlan& plan, const WriteSettings& settings,
               const TextSink& sink, std::string&) const override {
        std::map<std::string, int> leafUses;
        for (const PlanAccount& account : plan.Accounts) ++leafUses[account.Leaf];
        std::vector<std::vector<uint32_t>> chains(plan.Accounts.size());
        for (uint32_t i = 0; i < plan.Points.size(); ++i)
            chains[plan.Points[i].Account].push_back(i);
        const auto writeAccount = [&](std::size_t a, std::string& text) {
            const PlanAccount& account = plan.Accounts[a];
            DayText days(DateForm::MonthDay);
            std::string name = account.Leaf;
            if (leafUses[name] > 1) name += " (" + AccountTypeName(account.AccountType) + ")";
            text += "!Account\nN" + name + "\nT" + QifType(account.AccountType) + "\nD" +
                    DescriptionText(
                        ExportFormat::Qif,
                        account.Original +
                            (account.Number.empty() ? std::string() : " " + account.Number) + " (" +
                            account.Registers + ")") +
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
            plan.Accounts.size(), 1, settings.Threads,
            [&](std::size_t begin, std::size_t end, std::string& text) {
                for (std::size_t a = begin; a < end; ++a) writeAccount(a, text);
            },
            sink);
        return true;
    }
};

}  // namespace

std::unique_ptr<ExportWriter> QifWriter() {
    return std::make_unique<Qif>();
}

}  // namespace tb::exports
