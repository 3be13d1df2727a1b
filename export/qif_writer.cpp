// QIF as GnuCash, KMyMoney and the other importers read it: first a
// "!Type:Cat" list of every category with its income ("I") or expense
// ("E") flag and the suite's name as description; then one "!Account"
// block per account and fiscal year (type Bank for Checking and Regular,
// CCard for Credit Card, Oth L for Loan), so that each year's opening is
// its block's first transaction, the form importers take for an opening
// balance: a transfer from the account itself. Dates as MM/DD/YYYY, "T"
// the amount, "P" the description, "L" the category as Main:Sub, or for
// a paired transfer "[Other account]" in both accounts' blocks, so that
// the importer matches the two.
#include <climits>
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

void AppendCategories(std::string& text, const ExportPlan& plan) {
    bool any = false;
    for (const PlanCounterpart& counterpart : plan.Counterparts) {
        if (counterpart.QifCategory.empty() || counterpart.FirstDay == LONG_MAX) continue;
        if (!any) text += "!Type:Cat\n";
        any = true;
        text += 'N';
        text += counterpart.QifCategory;
        text += "\nD";
        text += DescriptionText(ExportFormat::Qif, counterpart.Original);
        text += counterpart.Income ? "\nI\n^\n" : "\nE\n^\n";
    }
}

class Qif : public ExportWriter {
  public:
    bool Write(const ExportDataSet& set, const ExportPlan& plan, const WriteSettings& settings,
               const TextSink& sink, std::string&) const override {
        {
            std::string head;
            AppendCategories(head, plan);
            sink(head);
        }
        std::map<std::string, int> leafUses;
        for (const PlanAccount& account : plan.Accounts) ++leafUses[account.Leaf];
        std::vector<std::string> names;
        for (const PlanAccount& account : plan.Accounts) {
            names.push_back(account.Leaf);
            if (leafUses[account.Leaf] > 1)
                names.back() += " (" + AccountTypeName(account.AccountType) + ")";
        }
        // Per account its points, by fiscal year and then as planned.
        std::vector<std::vector<uint32_t>> chains(plan.Accounts.size());
        for (uint32_t i = 0; i < plan.Points.size(); ++i)
            chains[plan.Points[i].Account].push_back(i);
        const auto writeAccount = [&](std::size_t a, std::string& text) {
            const PlanAccount& account = plan.Accounts[a];
            const std::string& name = names[a];
            DayText days(DateForm::MonthDay);
            int year = -1;
            for (const uint32_t index : chains[a]) {
                const PlanPoint& point = plan.Points[index];
                if (point.Year != year) {
                    year = point.Year;
                    text += "!Account\nN" + name + "\nT" + QifType(account.AccountType) + "\nD" +
                            DescriptionText(ExportFormat::Qif,
                                            account.Original +
                                                (account.Number.empty() ? std::string()
                                                                        : " " + account.Number) +
                                                " (" + account.Registers + ")") +
                            "\n^\n!Type:" + QifType(account.AccountType) + "\n";
                }
                if (point.Role == PointRole::Omitted) continue;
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
                } else if (point.Pair != NoPair) {
                    text += "L[" + names[plan.Points[point.Pair].Account] + "]\n";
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
            WithProgress(sink, plan.Accounts.size(), settings));
        return true;
    }
};

}  // namespace

std::unique_ptr<ExportWriter> QifWriter() {
    return std::make_unique<Qif>();
}

}  // namespace tb::exports
