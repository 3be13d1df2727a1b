#include "export/export_plan.h"

#include <algorithm>
#include <array>
#include <climits>
#include <map>

#include "core/calendar.h"
#include "export/ordered_pieces.h"
#include "text/field_values.h"

namespace tb::exports {

namespace {

// Beyond this span of days the points are sorted by comparison rather
// than counted into days.
constexpr long LongestCountedSpan = 1L << 20;

// The category list of one fiscal year, looked up as the suite looks it
// up: the main category of a code (the last one of that code), and its
// sub-category by its place after it.
struct CategoryLookup {
    std::array<int, 256> MainOfCode;
    std::vector<int> MainOfRecord;  // the main category record of each record

    explicit CategoryLookup(const std::vector<ExportCategory>& categories) {
        MainOfCode.fill(-1);
        MainOfRecord.assign(categories.size(), -1);
        for (std::size_t i = 0; i < categories.size();) {
            const ExportCategory& main = categories[i];
            MainOfCode[main.MainCode] = static_cast<int>(i);
            const std::size_t end = std::min(categories.size(), i + main.SubCount + 1);
            for (std::size_t k = i; k < end; ++k) MainOfRecord[k] = static_cast<int>(i);
            i = end;
        }
    }

    // The record of the entry's category, or -1.
    int RecordOf(const ExportCategory* categories, std::size_t count, uint8_t code,
                 uint8_t sub) const {
        const int main = MainOfCode[code];
        if (main < 0 || sub > categories[main].SubCount) return -1;
        const std::size_t record = static_cast<std::size_t>(main) + sub;
        return record < count ? static_cast<int>(record) : -1;
    }
};

std::string JoinPath(std::initializer_list<std::string> parts) {
    std::string path;
    for (const std::string& part : parts) {
        if (!path.empty()) path += ':';
        path += part;
    }
    return path;
}

std::string QifCategoryText(const std::string& main, const std::string& sub) {
    return sub.empty() ? main : main + ":" + sub;
}

// What the category records of one year become.
struct YearCategories {
    CategoryLookup Lookup;
    std::vector<std::string> MainKey;   // the main category's component, per record
    std::vector<std::string> SubPart;   // the sub-category's component, empty for a main
    std::vector<std::string> Original;  // "Main:Sub" in the suite's names
    std::vector<std::string> QifMain;   // the same for QIF
    std::vector<std::string> QifSub;
    std::vector<uint32_t> Counterpart;  // filled once the sides are known
};

YearCategories CategoriesOf(const ExportYear& year, ExportFormat format) {
    YearCategories result{CategoryLookup(year.Categories), {}, {}, {}, {}, {}, {}};
    const std::size_t count = year.Categories.size();
    for (std::size_t k = 0; k < count; ++k) {
        const int mainRecord = result.Lookup.MainOfRecord[k];
        const ExportCategory& main = year.Categories[static_cast<std::size_t>(mainRecord)];
        const bool isMain = static_cast<int>(k) == mainRecord;
        const std::string& name = year.Categories[k].Name;
        result.MainKey.push_back(NameComponent(format, main.Name));
        result.SubPart.push_back(isMain ? "" : NameComponent(format, name));
        result.Original.push_back(isMain ? main.Name : main.Name + ":" + name);
        result.QifMain.push_back(NameComponent(ExportFormat::Qif, main.Name));
        result.QifSub.push_back(isMain ? "" : NameComponent(ExportFormat::Qif, name));
    }
    result.Counterpart.assign(count, UncategorisedCounterpart);
    return result;
}

std::string AccountPath(ExportFormat format, const ExportAccount& account, bool withFileNumber) {
    const bool liability = IsLiabilityType(account.AccountType);
    std::string leaf = NameComponent(format, account.Name);
    if (withFileNumber) leaf += "-" + std::to_string(account.FileNumber);
    return JoinPath({TopLevelName(format, liability ? TopLevel::Liabilities : TopLevel::Assets),
                     NameComponent(format, AccountTypeName(account.AccountType)), leaf});
}

std::string EntryText(const ExportEntry& entry) {
    return text::DateText(entry.Date) + " \"" + entry.Description + "\"";
}

void SortByDay(ExportPlan& plan) {
    const auto& points = plan.Points;
    plan.Order.resize(points.size());
    if (points.empty()) return;
    long first = LONG_MAX, last = LONG_MIN;
    for (const PlanPoint& point : points) {
        first = std::min(first, point.Day);
        last = std::max(last, point.Day);
    }
    if (last - first > LongestCountedSpan) {
        for (uint32_t i = 0; i < points.size(); ++i) plan.Order[i] = i;
        std::stable_sort(plan.Order.begin(), plan.Order.end(),
                         [&](uint32_t a, uint32_t b) { return points[a].Day < points[b].Day; });
        return;
    }
    std::vector<uint32_t> starts(static_cast<std::size_t>(last - first) + 2, 0);
    for (const PlanPoint& point : points) ++starts[static_cast<std::size_t>(point.Day - first) + 1];
    for (std::size_t d = 1; d < starts.size(); ++d) starts[d] += starts[d - 1];
    for (uint32_t i = 0; i < points.size(); ++i)
        plan.Order[starts[static_cast<std::size_t>(points[i].Day - first)]++] = i;
}

// An assertion holds in date order only when every earlier point of the
// account is dated no later and every later one no earlier.
void CheckDateOrder(ExportPlan& plan) {
    std::vector<std::vector<uint32_t>> chains(plan.Accounts.size());
    for (uint32_t i = 0; i < plan.Points.size(); ++i) chains[plan.Points[i].Account].push_back(i);
    for (std::size_t a = 0; a < chains.size(); ++a) {
        const std::vector<uint32_t>& chain = chains[a];
        std::vector<long> laterMin(chain.size() + 1, LONG_MAX);
        for (std::size_t k = chain.size(); k-- > 0;)
            laterMin[k] = std::min(laterMin[k + 1], plan.Points[chain[k]].Day);
        long earlierMax = LONG_MIN;
        std::size_t outOfOrder = 0;
        for (std::size_t k = 0; k < chain.size(); ++k) {
            PlanPoint& point = plan.Points[chain[k]];
            point.LastOfDay = laterMin[k + 1] > point.Day;
            if (point.State == AssertionState::Holds &&
                (earlierMax > point.Day || laterMin[k + 1] < point.Day)) {
                point.State = AssertionState::OutOfOrder;
                ++outOfOrder;
            }
            earlierMax = std::max(earlierMax, point.Day);
        }
        if (outOfOrder > 0) {
            plan.Notes.push_back(plan.Accounts[a].Path + ": " + std::to_string(outOfOrder) +
                                 " balance assertions written as comments, their entries being "
                                 "out of date order in the register");
        }
    }
}

class Planner {
  public:
    Planner(const ExportDataSet& set, ExportFormat format, ExportPlan& plan, unsigned threads)
        : set_(set), format_(format), plan_(plan), threads_(threads) {}

    void Run() {
        plan_ = {};
        plan_.Format = format_;
        plan_.Counterparts.push_back({JoinPath({TopLevelName(format_, TopLevel::Equity),
                                                NameComponent(format_, "Opening Balances")}),
                                      "", "", LONG_MAX});
        plan_.Counterparts.push_back({JoinPath({TopLevelName(format_, TopLevel::Expenses),
                                                NameComponent(format_, "Uncategorised")}),
                                      "", "", LONG_MAX});
        std::size_t points = 0;
        for (const ExportYear& year : set_.Years) {
            years_.push_back(CategoriesOf(year, format_));
            for (const ExportAccount& account : year.Accounts) points += account.Entries.size() + 1;
        }
        plan_.Points.reserve(points);
        ChooseSides();
        for (std::size_t y = 0; y < set_.Years.size(); ++y) PlanYear(y);
        CheckDateOrder(plan_);
        SortByDay(plan_);
    }

  private:
    // Income or expenses by the sign most entries of a main category carry.
    void ChooseSides() {
        // Per main category: its positive entries minus its negative ones.
        std::map<std::string, std::size_t> mains;
        std::vector<long> balanceOfSigns;
        std::vector<std::vector<std::size_t>> mainOfRecord(set_.Years.size());
        for (std::size_t y = 0; y < set_.Years.size(); ++y) {
            for (const std::string& key : years_[y].MainKey) {
                const auto [found, added] = mains.emplace(key, balanceOfSigns.size());
                if (added) balanceOfSigns.push_back(0);
                mainOfRecord[y].push_back(found->second);
            }
        }
        for (std::size_t y = 0; y < set_.Years.size(); ++y) {
            const ExportYear& year = set_.Years[y];
            for (const ExportAccount& account : year.Accounts) {
                for (const ExportEntry& entry : account.Entries) {
                    const int record = RecordOf(y, entry);
                    if (record < 0) continue;
                    long& signs = balanceOfSigns[mainOfRecord[y][static_cast<std::size_t>(record)]];
                    if (Real6IsNegative(entry.Amount)) {
                        --signs;
                    } else if (!Real6IsZero(entry.Amount)) {
                        ++signs;
                    }
                }
            }
        }
        std::map<std::string, uint32_t> counterparts;
        for (std::size_t y = 0; y < set_.Years.size(); ++y) {
            YearCategories& categories = years_[y];
            for (std::size_t k = 0; k < categories.MainKey.size(); ++k) {
                const std::string& main = categories.MainKey[k];
                const bool income = balanceOfSigns[mainOfRecord[y][k]] > 0;
                std::string path = JoinPath(
                    {TopLevelName(format_, income ? TopLevel::Income : TopLevel::Expenses), main});
                if (!categories.SubPart[k].empty()) path += ":" + categories.SubPart[k];
                const auto [found, added] =
                    counterparts.emplace(path, static_cast<uint32_t>(plan_.Counterparts.size()));
                if (added) {
                    plan_.Counterparts.push_back(
                        {path, categories.Original[k],
                         QifCategoryText(categories.QifMain[k], categories.QifSub[k]), LONG_MAX});
                }
                categories.Counterpart[k] = found->second;
            }
        }
    }

    int RecordOf(std::size_t y, const ExportEntry& entry) const {
        const std::vector<ExportCategory>& list = set_.Years[y].Categories;
        return years_[y].Lookup.RecordOf(list.data(), list.size(), entry.CategoryCode,
                                         entry.CategorySub);
    }

    uint32_t AccountIndex(const std::string& path, const ExportAccount& account, int year) {
        const auto [found, added] =
            accounts_.emplace(path, static_cast<uint32_t>(plan_.Accounts.size()));
        std::string registers = std::to_string(year) + " " + account.RegisterName;
        if (added) {
            const std::size_t leaf = path.rfind(':');
            plan_.Accounts.push_back({path, path.substr(leaf + 1), account.Name, account.Number,
                                      registers, account.AccountType, LONG_MAX,
                                      IsLiabilityType(account.AccountType)});
            carried_.push_back({0, 2});
        } else {
            plan_.Accounts[found->second].Registers += ", " + registers;
        }
        return found->second;
    }

    // The day of each entry: its date, or where it has none that the
    // calendar holds, the day of the entry before it.
    static std::vector<long> EntryDays(const ExportYear& year, const ExportAccount& account,
                                       long yearStart, std::vector<std::string>& notes) {
        std::vector<long> days;
        days.reserve(account.Entries.size());
        long previous = yearStart;
        std::size_t noted = 0;
        const auto note = [&](std::size_t e, const std::string& what) {
            if (++noted > NamedDisagreements) return;
            notes.push_back(std::to_string(year.Year) + " " + account.RegisterName + " record " +
                            std::to_string(e) + ": " + what);
        };
        for (std::size_t e = 0; e < account.Entries.size(); ++e) {
            const Date5& date = account.Entries[e].Date;
            long day = 0;
            if (IsValidDate(date.Year.Get(), date.Month, date.Day)) {
                day = DayNumber(date.Year.Get(), date.Month, date.Day);
                if (WeekdayOfDayNumber(day) != date.DayOfWeek) {
                    note(e, text::DateText(date) + " stores day of the week " +
                                std::to_string(date.DayOfWeek) + ", the calendar's is " +
                                std::to_string(WeekdayOfDayNumber(day)));
                }
            } else {
                day = previous;
                const std::string shown = text::DateText(date);
                note(e, (shown.empty() ? std::string("no date") : "no valid date (" + shown + ")") +
                            ", dated as the entry before it");
            }
            days.push_back(day);
            previous = day;
        }
        if (noted > NamedDisagreements) {
            notes.push_back(std::to_string(year.Year) + " " + account.RegisterName + ": " +
                            std::to_string(noted - NamedDisagreements) +
                            " more entries with a date as above");
        }
        return days;
    }

    // The points of an account's entries, from slice[1] on, as far as they
    // depend on nothing before them: each account on a thread of its own.
    void PrepareEntries(std::size_t y, std::size_t a, uint32_t index, long yearStart,
                        PlanPoint* slice, std::vector<std::string>& notes) const {
        const ExportYear& year = set_.Years[y];
        const ExportAccount& account = year.Accounts[a];
        const std::vector<long> days = EntryDays(year, account, yearStart, notes);
        for (std::size_t e = 0; e < account.Entries.size(); ++e) {
            const ExportEntry& entry = account.Entries[e];
            PlanPoint& point = slice[1 + e];
            point.LastOfDay = true;
            point.Account = index;
            point.Year = static_cast<uint16_t>(y);
            point.AccountInYear = static_cast<uint16_t>(a);
            point.Entry = static_cast<int32_t>(e);
            point.Day = days[e];
            const int record = RecordOf(y, entry);
            point.Counterpart =
                record < 0 ? UncategorisedCounterpart : years_[y].Counterpart[record];
            point.Amount = DecimalOfReal6(entry.Amount);
            point.Balance = DecimalOfReal6(entry.Balance);
        }
    }

    void PlanYear(std::size_t y) {
        const ExportYear& year = set_.Years[y];
        std::map<std::string, int> pathUses;
        for (const ExportAccount& account : year.Accounts)
            ++pathUses[AccountPath(format_, account, false)];
        const long yearStart = DayNumber(year.Year, 1, 1);
        // Each account's slice of the points: its opening, then its entries.
        std::vector<uint32_t> indexes;
        std::vector<std::size_t> offsets;
        std::size_t end = plan_.Points.size();
        for (const ExportAccount& account : year.Accounts) {
            const std::string plain = AccountPath(format_, account, false);
            indexes.push_back(
                AccountIndex(pathUses[plain] > 1 ? AccountPath(format_, account, true) : plain,
                             account, year.Year));
            offsets.push_back(end);
            end += account.Entries.size() + 1;
        }
        plan_.Points.resize(end);
        std::vector<std::vector<std::string>> notes(year.Accounts.size());
        RunSideBySide(year.Accounts.size(), threads_, [&](std::size_t a) {
            PrepareEntries(y, a, indexes[a], yearStart, &plan_.Points[offsets[a]], notes[a]);
        });
        for (std::size_t a = 0; a < year.Accounts.size(); ++a) {
            const ExportAccount& account = year.Accounts[a];
            const uint32_t index = indexes[a];
            plan_.Notes.insert(plan_.Notes.end(), notes[a].begin(), notes[a].end());
            PlanPoint* slice = &plan_.Points[offsets[a]];
            disagreeing_ = 0;
            PlanOpening(y, a, index, yearStart, slice);
            for (std::size_t e = 1; e <= account.Entries.size(); ++e) CheckPoint(slice[e]);
            if (disagreeing_ > NamedDisagreements) {
                plan_.Disagreements.push_back(
                    std::to_string(year.Year) + " " + account.RegisterName + " \"" + account.Name +
                    "\": " + std::to_string(disagreeing_ - NamedDisagreements) +
                    " more entries disagree, each marked in the export");
            }
            const ExactDecimal stored = DecimalOfReal6(account.Balance);
            if (!SameDecimal(carried_[index], stored)) {
                ++plan_.DisagreementCount;
                plan_.Disagreements.push_back(
                    std::to_string(year.Year) + " Accounts \"" + account.Name + "\" (" +
                    account.RegisterName + "): stored Balance " + DecimalText(stored) +
                    ", the register ends at " + DecimalText(carried_[index]));
            }
        }
    }

    void PlanOpening(std::size_t y, std::size_t a, uint32_t index, long yearStart,
                     PlanPoint* slice) {
        const ExportAccount& account = set_.Years[y].Accounts[a];
        PlanPoint& point = slice[0];
        point.LastOfDay = true;
        point.Account = index;
        point.Year = static_cast<uint16_t>(y);
        point.AccountInYear = static_cast<uint16_t>(a);
        point.Entry = -1;
        point.Counterpart = OpeningCounterpart;
        point.Day = account.Entries.empty() ? yearStart : std::min(yearStart, slice[1].Day);
        ExactDecimal opening = DecimalOfReal6(account.Balance);
        if (!account.Entries.empty()) {
            const ExportEntry& first = account.Entries.front();
            if (!SubtractDecimals(DecimalOfReal6(first.Balance), DecimalOfReal6(first.Amount),
                                  opening)) {
                Real6 difference;
                Real6Subtract(first.Balance, first.Amount, difference);
                opening = DecimalOfReal6(difference);
            }
        }
        point.Balance = opening;
        if (!SubtractDecimals(opening, carried_[point.Account], point.Amount)) {
            point.Amount = opening;
        }
        CheckPoint(point);
    }

    // The point's amount added to what the program holds for the account,
    // and its assertion checked against that.
    void CheckPoint(PlanPoint& point) {
        ExactDecimal& running = carried_[point.Account];
        ExactDecimal sum{};
        const bool added = AddDecimals(running, point.Amount, sum);
        point.State = added && SameDecimal(sum, point.Balance) ? AssertionState::Holds
                                                               : AssertionState::Disagrees;
        if (point.State == AssertionState::Disagrees) ++plan_.DisagreementCount;
        if (point.State == AssertionState::Disagrees && ++disagreeing_ <= NamedDisagreements) {
            const ExportEntry* entry = point.Entry < 0
                                           ? nullptr
                                           : &set_.Years[point.Year]
                                                  .Accounts[point.AccountInYear]
                                                  .Entries[static_cast<std::size_t>(point.Entry)];
            plan_.Disagreements.push_back(
                PointPlace(set_, point) + (entry ? " " + EntryText(*entry) : std::string()) +
                ": stored balance " + DecimalText(point.Balance) +
                (added ? ", the amounts add up to " + DecimalText(sum)
                       : ", which the amounts cannot be added to exactly"));
        }
        running = added ? sum : point.Balance;
        PlanAccount& account = plan_.Accounts[point.Account];
        account.FirstDay = std::min(account.FirstDay, point.Day);
        PlanCounterpart& counterpart = plan_.Counterparts[point.Counterpart];
        counterpart.FirstDay = std::min(counterpart.FirstDay, point.Day);
    }

    const ExportDataSet& set_;
    ExportFormat format_;
    ExportPlan& plan_;
    unsigned threads_;
    std::vector<YearCategories> years_;
    std::map<std::string, uint32_t> accounts_;
    std::vector<ExactDecimal> carried_;  // what the program holds per account
    std::size_t disagreeing_ = 0;        // of the account and year being planned
};

}  // namespace

void PlanExport(const ExportDataSet& set, ExportFormat format, ExportPlan& plan, unsigned threads) {
    Planner(set, format, plan, threads).Run();
}

std::string PointPlace(const ExportDataSet& set, const PlanPoint& point) {
    const ExportYear& year = set.Years[point.Year];
    const ExportAccount& account = year.Accounts[point.AccountInYear];
    return std::to_string(year.Year) + " " + account.RegisterName + " \"" + account.Name + "\" " +
           (point.Entry < 0 ? std::string("opening balance")
                            : "record " + std::to_string(point.Entry));
}

}  // namespace tb::exports
