/*
 * Turns a data set into an export plan: accounts, counterparts, and a point for each opening
 * balance and register entry, with its balance assertion tested. Years are planned in sequence
 * because an account's running balance carries over from one year to the next; within a year,
 * threads fill separate slices of points and a sequential pass then adds up the balances. Date
 * order, day order, transfer pairing, category naming and the final counterparts follow, and each
 * step reads what earlier ones left in the plan. Until that last step a point's Counterpart is
 * either one of the two fixed counterparts or a category record's index shifted by two.
 */
#include "export/export_plan.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <unordered_map>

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
    // Position in the list of the main category for each possible code byte, -1 where no main
    // category has that code.
    std::array<int, 256> MainOfCode;
    std::vector<int> MainOfRecord;  // the main category record of each record

    // Walks the list group by group: a main category at index 4 with SubCount 3 claims records 4
    // to 7, and the next main category is read at 8. The step is at least one, so the loop ends,
    // and each record passed gets a main category.
    explicit CategoryLookup(const std::vector<ExportCategory>& categories) {
        MainOfCode.fill(-1);
        MainOfRecord.assign(categories.size(), -1);
        for (std::size_t i = 0; i < categories.size();) {
            const ExportCategory& main = categories[i];
            // A later group with the same code overwrites the earlier one, which is how the last
            // one wins.
            MainOfCode[main.MainCode] = static_cast<int>(i);
            // A SubCount that reaches past the end of the list is cut off there.
            const std::size_t end = std::min(categories.size(), i + main.SubCount + 1);
            for (std::size_t k = i; k < end; ++k) MainOfRecord[k] = static_cast<int>(i);
            i = end;
        }
    }

    // The record of the entry's category, or -1.
    int RecordOf(const ExportCategory* categories, std::size_t count, uint8_t code,
                 uint8_t sub) const {
        const int main = MainOfCode[code];
        // Sub-category number 0 gives the main category itself; with the main category at record
        // 4, number 2 gives record 6. A number above SubCount gives -1, so an entry never slips
        // into the following group.
        if (main < 0 || sub > categories[main].SubCount) return -1;
        const std::size_t record = static_cast<std::size_t>(main) + sub;
        // Still needed after the SubCount test, since the last group may announce more
        // sub-categories than the list holds.
        return record < count ? static_cast<int>(record) : -1;
    }
};

std::string JoinPath(std::initializer_list<std::string> parts) {
    std::string path;
    for (const std::string& part : parts) {
        // The separator goes in only once something has been written, so the path does not begin
        // with a colon. AccountIndex relies on the colon to find the last part.
        if (!path.empty()) path += ':';
        path += part;
    }
    return path;
}

// What the category records of one year are in the suite's terms.
struct YearCategories {
    CategoryLookup Lookup;
    std::vector<uint32_t> MainRecord;   // the main category record of each record
    std::vector<uint32_t> Counterpart;  // filled once the sides are known
};

// The cast to unsigned loses nothing, because CategoryLookup leaves no record without a main
// category.
YearCategories CategoriesOf(const ExportYear& year) {
    YearCategories result{CategoryLookup(year.Categories), {}, {}};
    for (const int main : result.Lookup.MainOfRecord)
        result.MainRecord.push_back(static_cast<uint32_t>(main));
    // A placeholder of the right length; NameCategories writes each element by index.
    result.Counterpart.assign(year.Categories.size(), UncategorisedCounterpart);
    return result;
}

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The bytes go through unsigned char because tolower is undefined for negative
               // values, which bytes of UTF-8 text can be where char is signed.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Names taken in one target format: a name wanted by another owner gets
// "-2", "-3", the first that is free.
class UniqueNames {
  public:
    // The same owner asking again gets the name it already has. If one owner holds "Food", the
    // next gets "Food-2" and a third "Food-3". Suffixed names are taken as well, so a different
    // owner whose own name is "Food-2" then gets "Food-2-2".
    std::string Take(const std::string& name, const std::string& owner) {
        for (int n = 1;; ++n) {
            const std::string candidate = n == 1 ? name : name + "-" + std::to_string(n);
            const auto [found, added] = owners_.emplace(candidate, owner);
            if (added || found->second == owner) return candidate;
        }
    }

  private:
    std::unordered_map<std::string, std::string> owners_;
};

// 10^scale, from a table for the scales amounts have.
long double PowerOfTen(int32_t scale) {
    // Built once, on the first call. Index 32 stands for 10^0, so scale 2 is read from index 34;
    // scales outside -32 to 31 are computed by pow each time.
    static const auto Table = [] {
        std::array<long double, 64> table{};
        for (int k = 0; k < 64; ++k) table[k] = std::pow(10.0L, static_cast<long double>(k - 32));
        return table;
    }();
    if (scale >= -32 && scale < 32) return Table[static_cast<std::size_t>(scale + 32)];
    return std::pow(10.0L, static_cast<long double>(scale));
}

// Entries of a category code and sub-category number in the points, while
// planning, before the sides are known: the record's index after the two
// counterparts of our own.
constexpr uint32_t FirstRecordMark = 2;

// The path doubles as the account's identity across years, see AccountIndex. The file number is
// added when two accounts of one year would otherwise share a path.
std::string AccountPath(ExportFormat format, const ExportAccount& account, bool withFileNumber) {
    const bool liability = IsLiabilityType(account.AccountType);
    std::string leaf =
        NameComponent(format, account.Name, "Account " + std::to_string(account.FileNumber));
    if (withFileNumber) leaf += "-" + std::to_string(account.FileNumber);
    return JoinPath({TopLevelName(format, liability ? TopLevel::Liabilities : TopLevel::Assets),
                     NameComponent(format, AccountTypeName(account.AccountType)), leaf});
}

std::string EntryText(const ExportEntry& entry) {
    return text::DateText(entry.Date) + " \"" + entry.Description + "\"";
}

// Fills Order with point indices by day, keeping plan order within a day. PairTransfers depends on
// both: it scans days as contiguous runs and looks for neighbours within them.
void SortByDay(ExportPlan& plan) {
    const auto& points = plan.Points;
    plan.Order.resize(points.size());
    if (points.empty()) return;
    long first = LONG_MAX, last = LONG_MIN;
    for (const PlanPoint& point : points) {
        first = std::min(first, point.Day);
        last = std::max(last, point.Day);
    }
    // The counting below needs an array as long as the span, so a single stray date far away would
    // make it huge. The stable sort gives the same order without that array.
    if (last - first > LongestCountedSpan) {
        for (uint32_t i = 0; i < points.size(); ++i) plan.Order[i] = i;
        std::stable_sort(plan.Order.begin(), plan.Order.end(),
                         [&](uint32_t a, uint32_t b) { return points[a].Day < points[b].Day; });
        return;
    }
    // Counts are stored one place to the right, so that after the running sum starts[d] is the
    // first free place of day d. Days 10, 12, 10 give counts 0, 2, 0, 1 and sums 0, 2, 2, 3; the
    // points then land in the order 0, 2, 1.
    std::vector<uint32_t> starts(static_cast<std::size_t>(last - first) + 2, 0);
    for (const PlanPoint& point : points) ++starts[static_cast<std::size_t>(point.Day - first) + 1];
    for (std::size_t d = 1; d < starts.size(); ++d) starts[d] += starts[d - 1];
    for (uint32_t i = 0; i < points.size(); ++i)
        plan.Order[starts[static_cast<std::size_t>(points[i].Day - first)]++] = i;
}

// An assertion holds in date order only when every earlier point of the
// account is dated no later and every later one no earlier.
void CheckDateOrder(ExportPlan& plan) {
    // The points of an account in plan order, which is register order and runs through all its
    // years.
    std::vector<std::vector<uint32_t>> chains(plan.Accounts.size());
    for (uint32_t i = 0; i < plan.Points.size(); ++i) chains[plan.Points[i].Account].push_back(i);
    for (std::size_t a = 0; a < chains.size(); ++a) {
        const std::vector<uint32_t>& chain = chains[a];
        // laterMin[k] is the earliest day from place k to the end of the chain. The extra element
        // at the end stays LONG_MAX, so the last point has nothing later to conflict with.
        std::vector<long> laterMin(chain.size() + 1, LONG_MAX);
        for (std::size_t k = chain.size(); k-- > 0;)
            laterMin[k] = std::min(laterMin[k + 1], plan.Points[chain[k]].Day);
        long earlierMax = LONG_MIN;
        std::size_t outOfOrder = 0;
        for (std::size_t k = 0; k < chain.size(); ++k) {
            PlanPoint& point = plan.Points[chain[k]];
            // The comparison is strict: a later point on the same day, or on an earlier one, takes
            // the mark away from this point.
            point.LastOfDay = laterMin[k + 1] > point.Day;
            // With days 5, 9, 7 the first point keeps its assertion, the second loses it because a
            // 7 follows, and the third because a 9 came before. A point that already disagrees
            // keeps that state, so its disagreement is not hidden.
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
    // The data set and the plan are held by reference and must outlive the planner.
    Planner(const ExportDataSet& set, ExportFormat format, ExportPlan& plan, unsigned threads,
            const PlanSettings& settings)
        : set_(set), format_(format), plan_(plan), threads_(threads), settings_(settings) {}

    void Run() {
        plan_ = {};
        plan_.Format = format_;
        // These two take the indices 0 and 1, below FirstRecordMark, so they must be added before
        // any category and in this order. FirstDay starts at LONG_MAX so that the first point
        // using the counterpart sets it.
        plan_.Counterparts.push_back({JoinPath({TopLevelName(format_, TopLevel::Equity),
                                                NameComponent(format_, "Opening Balances")}),
                                      "", "", LONG_MAX});
        plan_.Counterparts.push_back({JoinPath({TopLevelName(format_, TopLevel::Expenses),
                                                NameComponent(format_, "Uncategorised")}),
                                      "", "", LONG_MAX});
        // Reserves both paths, so that a named category arriving at the same path gets a suffix
        // instead of merging with them.
        for (const PlanCounterpart& own : plan_.Counterparts) paths_.Take(own.Path, "");
        std::size_t points = 0;
        // The category lookups of all years are built here, before any point is planned, and the
        // points are counted, one extra per account for its opening, so that the array is
        // allocated once.
        for (const ExportYear& year : set_.Years) {
            years_.push_back(CategoriesOf(year));
            for (const ExportAccount& account : year.Accounts) points += account.Entries.size() + 1;
        }
        plan_.Points.reserve(points);
        for (std::size_t y = 0; y < set_.Years.size(); ++y) PlanYear(y);
        // The order of these steps matters. Pairing needs the day order; naming needs the pairs,
        // which it leaves out of the totals; and mapping comes last because pairing and naming
        // still read the category record marks that it replaces.
        CheckDateOrder(plan_);
        SortByDay(plan_);
        if (settings_.PairTransfers) PairTransfers();
        NameCategories();
        MapCounterparts();
        for (PlanPoint& point : plan_.Points) {
            // An opening that changes nothing is left out: an account closing a year at 120.00 and
            // opening the next at 120.00 has an opening amount of zero. If its assertion disagrees
            // or is out of order, the opening stays.
            if (point.Entry < 0 && point.Amount.Coefficient == 0 &&
                point.State == AssertionState::Holds)
                point.Role = PointRole::Omitted;
            if (point.Role != PointRole::Omitted) {
                // The largest scale among the amounts and balances of the points that remain, so
                // one amount such as 0.125 raises the whole plan to three decimals.
                plan_.Decimals = std::max({plan_.Decimals, static_cast<int>(point.Amount.Scale),
                                           static_cast<int>(point.Balance.Scale)});
            }
        }
    }

  private:
    // The side of each main category from the total of its entries (but
    // the paired transfers), by the suite's name over every fiscal year;
    // then every category named.
    void NameCategories() {
        // Gives each distinct main category name one slot in totals, whatever its code or year, so
        // a category cannot be income in one year and an expense in another.
        std::unordered_map<std::string, std::size_t> mains;
        std::vector<long double> totals;
        std::vector<std::vector<std::size_t>> mainOfRecord(set_.Years.size());
        for (std::size_t y = 0; y < set_.Years.size(); ++y) {
            const std::vector<ExportCategory>& list = set_.Years[y].Categories;
            for (std::size_t k = 0; k < list.size(); ++k) {
                const auto [found, added] =
                    mains.emplace(list[years_[y].MainRecord[k]].Name, totals.size());
                if (added) totals.push_back(0);
                mainOfRecord[y].push_back(found->second);
            }
        }
        for (const PlanPoint& point : plan_.Points) {
            // The record marks must still be in place here, since subtracting FirstRecordMark
            // gives the record's index in its year's list.
            if (point.Counterpart < FirstRecordMark || point.Pair != NoPair) continue;
            // Floating point is enough here, as nothing but the sign of the total is used; these
            // sums do not reach the exported amounts.
            totals[mainOfRecord[point.Year][point.Counterpart - FirstRecordMark]] +=
                static_cast<long double>(point.Amount.Coefficient) / PowerOfTen(point.Amount.Scale);
        }
        std::unordered_map<std::string, uint32_t> byOwner;
        std::unordered_map<std::string, std::pair<std::string, std::string>> mainNames;
        for (std::size_t y = 0; y < set_.Years.size(); ++y) {
            const ExportYear& year = set_.Years[y];
            const long yearStart = DayNumber(year.Year, 1, 1);
            for (std::size_t k = 0; k < year.Categories.size(); ++k) {
                const ExportCategory& main = year.Categories[years_[y].MainRecord[k]];
                const bool isMain = years_[y].MainRecord[k] == k;
                const std::string& name = year.Categories[k].Name;
                // The control character keeps the key of a sub-category apart from that of a main
                // category whose name happens to contain the same words with a colon or a space.
                const std::string owner = isMain ? main.Name : main.Name + '\x1f' + name;
                // The index is taken before the counterpart exists, so the push_back at the end of
                // this loop body has to remain the one place in the loop that adds to
                // Counterparts.
                const auto [found, added] =
                    byOwner.emplace(owner, static_cast<uint32_t>(plan_.Counterparts.size()));
                years_[y].Counterpart[k] = found->second;
                // A category known from an earlier year keeps its first path, QIF name and side.
                if (!added) continue;
                // Entries of 500.00 and -200.00 total 300.00 and make income. A total of zero, as
                // for a category without entries, makes an expense. Sub-categories follow their
                // main category, whatever their own sum.
                const bool income = totals[mainOfRecord[y][k]] > 0;
                const std::string top =
                    TopLevelName(format_, income ? TopLevel::Income : TopLevel::Expenses);
                const std::string mainCode = "Category " + std::to_string(main.MainCode);
                // A copy, not a reference, hence the write back below. The names are kept so that
                // a sub-category first met in a later year goes under the path its main category
                // already has.
                auto [mainName, mainQif] = mainNames[main.Name];
                if (mainName.empty()) {
                    mainName = paths_.Take(
                        JoinPath({top, NameComponent(format_, main.Name, mainCode)}), main.Name);
                    mainQif = qifNames_.Take(NameComponent(ExportFormat::Qif, main.Name, mainCode),
                                             main.Name);
                    mainNames[main.Name] = {mainName, mainQif};
                }
                std::string path = mainName;
                std::string qif = mainQif;
                if (!isMain) {
                    const std::string subCode =
                        "Sub-category " + std::to_string(k - years_[y].MainRecord[k]);
                    // Avoids a doubled level: where the top level is "Income" and the main
                    // category is also called "income", its sub-category "Salary" becomes
                    // "Income:Salary". The QIF name keeps its main category in either case.
                    const bool sideNamed =
                        SameLetters(NameComponent(format_, main.Name, mainCode), top);
                    path = paths_.Take(JoinPath({sideNamed ? top : mainName,
                                                 NameComponent(format_, name, subCode)}),
                                       owner);
                    qif = qifNames_.Take(
                        mainQif + ":" + NameComponent(ExportFormat::Qif, name, subCode), owner);
                }
                plan_.Counterparts.push_back(
                    {path, isMain ? main.Name : main.Name + ":" + name, qif, yearStart, income});
            }
        }
    }

    // The points' counterparts from their category records, and the first
    // day each counterpart is used.
    void MapCounterparts() {
        // Must run once and last, because afterwards Counterpart is a plain index into
        // Counterparts and the record marks are gone. Openings that are later omitted still count
        // towards FirstDay.
        for (PlanPoint& point : plan_.Points) {
            if (point.Counterpart >= FirstRecordMark)
                point.Counterpart =
                    years_[point.Year].Counterpart[point.Counterpart - FirstRecordMark];
            PlanCounterpart& counterpart = plan_.Counterparts[point.Counterpart];
            counterpart.FirstDay = std::min(counterpart.FirstDay, point.Day);
        }
    }

    // An entry's counterparts: those of its group (one day, one magnitude)
    // with the opposite sign, in another account, of the same category or
    // one of the two without.
    bool Counterparts(const PlanPoint& a, const PlanPoint& b) const {
        // The relation is symmetric, which the counting in PairTransfers relies on. Zero amounts
        // would pass as positive here, but they are never made candidates.
        return (a.Amount.Coefficient < 0) != (b.Amount.Coefficient < 0) && a.Account != b.Account &&
               (a.Counterpart == b.Counterpart || a.Counterpart == UncategorisedCounterpart ||
                b.Counterpart == UncategorisedCounterpart);
    }

    // Joins two entries into one transfer only if each is the other's sole possible partner.
    // Anything ambiguous is counted and left as separate transactions.
    void PairTransfers() {
        std::vector<PlanPoint, DefaultInitAllocator<PlanPoint>>& points = plan_.Points;
        // The entries that may pair, by day (Order is by day), then by
        // magnitude within the day.
        struct Candidate {
            int64_t Magnitude;
            int32_t Scale;
            uint32_t Index;
            // Compares the members in the order declared, so the sort puts equal amounts side by
            // side and, among those, keeps plan order.
            auto operator<=>(const Candidate&) const = default;
        };
        std::vector<Candidate> candidates;
        std::vector<std::size_t> dayStarts;
        for (std::size_t k = 0; k < plan_.Order.size(); ++k) {
            const uint32_t i = plan_.Order[k];
            const ExactDecimal& amount = points[i].Amount;
            if (points[i].Entry < 0 || amount.Coefficient == 0) continue;
            if (candidates.empty() || points[candidates.back().Index].Day != points[i].Day)
                dayStarts.push_back(candidates.size());
            candidates.push_back({amount.Coefficient < 0 ? -amount.Coefficient : amount.Coefficient,
                                  amount.Scale, i});
        }
        // A closing bound, so that the last day is sorted like the others. Without candidates it
        // is the sole element and the loop does nothing.
        dayStarts.push_back(candidates.size());
        for (std::size_t d = 0; d + 1 < dayStarts.size(); ++d)
            std::sort(candidates.begin() + static_cast<std::ptrdiff_t>(dayStarts[d]),
                      candidates.begin() + static_cast<std::ptrdiff_t>(dayStarts[d + 1]));
        const auto sameGroup = [&](const Candidate& a, const Candidate& b) {
            return a.Magnitude == b.Magnitude && a.Scale == b.Scale &&
                   points[a.Index].Day == points[b.Index].Day;
        };
        // Whether another point of the account lies on the same day before
        // (or after) this one.
        std::vector<uint32_t> position(points.size());
        // The inverse of Order: the place of each point in the day order.
        for (uint32_t k = 0; k < plan_.Order.size(); ++k) position[plan_.Order[k]] = k;
        // Walks from the point in one direction until the day changes or the order ends, so its
        // cost is bounded by the entries of one day.
        const auto sameDayNeighbour = [&](uint32_t i, int step) {
            const uint32_t k = position[i];
            for (long at = static_cast<long>(k) + step;
                 at >= 0 && at < static_cast<long>(plan_.Order.size()); at += step) {
                const PlanPoint& other = points[plan_.Order[static_cast<std::size_t>(at)]];
                if (other.Day != points[i].Day) return false;
                if (other.Account == points[i].Account) return true;
            }
            return false;
        };
        std::vector<uint32_t> group;
        std::vector<uint32_t> only;
        std::vector<std::size_t> count;
        for (std::size_t begin = 0; begin < candidates.size();) {
            std::size_t end = begin + 1;
            while (end < candidates.size() && sameGroup(candidates[end], candidates[begin])) ++end;
            group.clear();
            for (std::size_t k = begin; k < end; ++k) group.push_back(candidates[k].Index);
            begin = end;
            if (group.size() < 2) continue;
            only.assign(group.size(), NoPair);
            count.assign(group.size(), 0);
            // The comparison below takes time in the square of the group's size, so very large
            // groups are not tried. They count as unpaired when both signs occur; with one sign
            // there was nothing to pair.
            if (group.size() > MostAlike) {
                const auto negative = std::count_if(group.begin(), group.end(), [&](uint32_t i) {
                    return points[i].Amount.Coefficient < 0;
                });
                if (negative > 0 && static_cast<std::size_t>(negative) < group.size())
                    plan_.UnpairedTransfers += group.size();
                continue;
            }
            for (std::size_t a = 0; a < group.size(); ++a) {
                for (std::size_t b = 0; b < group.size(); ++b) {
                    if (!Counterparts(points[group[a]], points[group[b]])) continue;
                    ++count[a];
                    // Holds the last partner found, which identifies the partner only when the
                    // count is 1.
                    only[a] = static_cast<uint32_t>(b);
                }
            }
            for (std::size_t a = 0; a < group.size(); ++a) {
                if (count[a] == 0) continue;
                const std::size_t b = only[a];
                // Both sides have to be unambiguous. With -50.00 in one account and 50.00 in two
                // others, the first entry has two partners and the others one each, yet all three
                // are left unpaired.
                if (count[a] > 1 || count[b] > 1) {
                    ++plan_.UnpairedTransfers;
                    continue;
                }
                // Each couple turns up twice in this loop; it is handled at its lower place in the
                // group.
                if (b < a) continue;  // paired from its side
                uint32_t first = group[a], second = group[b];
                if (position[second] < position[first]) std::swap(first, second);
                // The earlier entry must be the last of its account that day and the later one the
                // first of its account. Bringing the two together then passes over no other entry
                // of either account, whose balance assertion would otherwise see a different
                // running balance.
                if (sameDayNeighbour(first, 1) || sameDayNeighbour(second, -1)) {
                    ++apartInDay_;
                    continue;
                }
                // The entry earlier in day order writes the transaction. Each side records the
                // other, and a set Pair is what keeps both out of the totals in NameCategories.
                points[first].Role = PointRole::PairWrites;
                points[second].Role = PointRole::PairWithin;
                points[first].Pair = second;
                points[second].Pair = first;
                ++plan_.PairedTransfers;
            }
        }
        if (apartInDay_ > 0) {
            plan_.Notes.push_back(std::to_string(apartInDay_) +
                                  " transfers left as two transactions, another entry of their "
                                  "accounts on that day coming between them");
        }
    }

    int RecordOf(std::size_t y, const ExportEntry& entry) const {
        const std::vector<ExportCategory>& list = set_.Years[y].Categories;
        return years_[y].Lookup.RecordOf(list.data(), list.size(), entry.CategoryCode,
                                         entry.CategorySub);
    }

    uint32_t AccountIndex(const std::string& path, const ExportAccount& account, int year) {
        // An account with the same path in a later year is taken as the same account and continues
        // its running balance. Accounts and carried_ grow together here, so one index serves both.
        const auto [found, added] =
            accounts_.emplace(path, static_cast<uint32_t>(plan_.Accounts.size()));
        std::string registers = std::to_string(year) + " " + account.RegisterName;
        if (added) {
            const std::size_t leaf = path.rfind(':');
            plan_.Accounts.push_back({path, path.substr(leaf + 1), account.Name, account.Number,
                                      registers, account.AccountType, LONG_MAX,
                                      IsLiabilityType(account.AccountType)});
            // Zero with two decimals: the balance before the first opening.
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
        // An account whose first entry has no valid date thus starts on 1 January of its fiscal
        // year.
        long previous = yearStart;
        std::size_t noted = 0;
        // Counts every remark but writes out only the first NamedDisagreements; the rest are
        // summed up in one line after the loop.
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
                // A wrong weekday is merely noted; the date itself is still used.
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
            // Carries on a substituted day too, so several undated entries in a row all get the
            // day of the last valid date before them.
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
        // Runs on several threads at once, so it writes nothing but its own slice and its own
        // notes. slice[0] is left to PlanOpening, State to CheckPoint, and LastOfDay is
        // provisional until CheckDateOrder.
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
            // Record 0 becomes 2, record 5 becomes 7; an entry whose code or sub-category number
            // is not in the list goes to the uncategorised counterpart.
            point.Counterpart = record < 0 ? UncategorisedCounterpart
                                           : FirstRecordMark + static_cast<uint32_t>(record);
            point.Role = PointRole::Alone;
            point.Pair = NoPair;
            point.Amount = DecimalOfReal6(entry.Amount);
            point.Balance = DecimalOfReal6(entry.Balance);
        }
    }

    void PlanYear(std::size_t y) {
        const ExportYear& year = set_.Years[y];
        // Counted ahead, so that all accounts sharing a path get their file number, not just the
        // second: files 2 and 5 both named "Savings" end in "Savings-2" and "Savings-5".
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
            // Done before the threads start, as AccountIndex adds to shared containers.
            indexes.push_back(
                AccountIndex(pathUses[plain] > 1 ? AccountPath(format_, account, true) : plain,
                             account, year.Year));
            // Accounts with 3 and 2 entries, starting from 0, get the offsets 0 and 4, and the
            // year ends at 7.
            offsets.push_back(end);
            end += account.Entries.size() + 1;
        }
        // Must come before any address into Points is taken, since growing the array could move
        // it.
        plan_.Points.resize(end);
        std::vector<std::vector<std::string>> notes(year.Accounts.size());
        RunSideBySide(year.Accounts.size(), threads_, [&](std::size_t a) {
            PrepareEntries(y, a, indexes[a], yearStart, &plan_.Points[offsets[a]], notes[a]);
        });
        for (std::size_t a = 0; a < year.Accounts.size(); ++a) {
            const ExportAccount& account = year.Accounts[a];
            const uint32_t index = indexes[a];
            // Notes are gathered per account and appended here in account order, so the output
            // does not depend on which thread finished first.
            plan_.Notes.insert(plan_.Notes.end(), notes[a].begin(), notes[a].end());
            PlanPoint* slice = &plan_.Points[offsets[a]];
            disagreeing_ = 0;
            // Goes before the entries, because the first entry's balance is checked against what
            // the opening leaves in carried_. It also reads the first entry's day, so it needs the
            // prepared slice.
            PlanOpening(y, a, index, yearStart, slice);
            for (std::size_t e = 1; e <= account.Entries.size(); ++e) CheckPoint(slice[e]);
            if (disagreeing_ > NamedDisagreements) {
                plan_.Disagreements.push_back(
                    std::to_string(year.Year) + " " + account.RegisterName + " \"" + account.Name +
                    "\": " + std::to_string(disagreeing_ - NamedDisagreements) +
                    " more entries disagree, each marked in the export");
            }
            // After the last entry carried_ holds what the register adds up to, which is compared
            // with the balance stored in the account list. A difference is reported but changes
            // nothing in the points.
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
        point.Role = PointRole::Alone;
        point.Pair = NoPair;
        // Moved ahead of 1 January when the first entry is dated earlier, so that the opening does
        // not fall after it.
        point.Day = account.Entries.empty() ? yearStart : std::min(yearStart, slice[1].Day);
        ExactDecimal opening = DecimalOfReal6(account.Balance);
        if (!account.Entries.empty()) {
            const ExportEntry& first = account.Entries.front();
            // The balance before the first entry: a stored balance of 120.00 after an amount of
            // -30.00 gives an opening of 150.00. Where the exact difference does not fit, the
            // Real6 difference stands in. An account without entries opens at its stored balance.
            if (!SubtractDecimals(DecimalOfReal6(first.Balance), DecimalOfReal6(first.Amount),
                                  opening)) {
                Real6 difference;
                Real6Subtract(first.Balance, first.Amount, difference);
                opening = DecimalOfReal6(difference);
            }
        }
        point.Balance = opening;
        // The opening amount is only the change from what is carried: an opening of 150.00 after
        // 140.00 gives 10.00. On failure SubtractDecimals leaves the amount unset, so the whole
        // opening is used instead.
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
        // A sum that cannot be formed exactly counts as a disagreement. The balance is compared
        // with the exact sum, with no tolerance.
        point.State = added && SameDecimal(sum, point.Balance) ? AssertionState::Holds
                                                               : AssertionState::Disagrees;
        if (point.State == AssertionState::Disagrees) ++plan_.DisagreementCount;
        // Numbers the disagreements of this account and year; those past NamedDisagreements are
        // still marked and counted, and PlanYear sums them up in one line.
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
        // Continues from the sum rather than the stored balance, so one wrong balance does not
        // hide later ones: if 103.00 was reached but 105.00 stored, a next entry of 10.00 is
        // checked against 113.00. The stored balance takes over only where no sum exists.
        running = added ? sum : point.Balance;
        PlanAccount& account = plan_.Accounts[point.Account];
        account.FirstDay = std::min(account.FirstDay, point.Day);
    }

    const ExportDataSet& set_;
    ExportFormat format_;
    ExportPlan& plan_;
    unsigned threads_;
    PlanSettings settings_;
    // Parallel to the years of the data set and indexed by a point's Year.
    std::vector<YearCategories> years_;
    UniqueNames paths_;     // of accounts' categories in the target format
    UniqueNames qifNames_;  // of categories in QIF
    std::size_t apartInDay_ = 0;
    // From an account's path to its index in both Accounts and carried_.
    std::map<std::string, uint32_t> accounts_;
    std::vector<ExactDecimal> carried_;  // what the program holds per account
    std::size_t disagreeing_ = 0;        // of the account and year being planned
};

}  // namespace

// Whatever the plan held before is discarded. The planner lives for this call alone, so nothing is
// kept between exports.
void PlanExport(const ExportDataSet& set, ExportFormat format, ExportPlan& plan, unsigned threads,
                const PlanSettings& settings) {
    Planner(set, format, plan, threads, settings).Run();
}

// The point must come from a plan made from this same data set, since its year, account and entry
// are used as indices unchecked. Record numbers count from 0, giving text such as: 2001
// Account.001 "Checking" record 4.
std::string PointPlace(const ExportDataSet& set, const PlanPoint& point) {
    const ExportYear& year = set.Years[point.Year];
    const ExportAccount& account = year.Accounts[point.AccountInYear];
    return std::to_string(year.Year) + " " + account.RegisterName + " \"" + account.Name + "\" " +
           (point.Entry < 0 ? std::string("opening balance")
                            : "record " + std::to_string(point.Entry));
}

}  // namespace tb::exports
