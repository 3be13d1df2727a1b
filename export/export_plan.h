// The data set as the accounting programs will see it: the accounts and
// categories under their names in the target format, and every opening
// balance and register entry as a transaction with its balance assertion,
// each assertion checked here the way the program will check it.
//
// Rules:
// - an account goes under assets (Checking, Regular) or liabilities (Loan,
//   Credit Card), then its type name, then its name; two accounts of one
//   fiscal year that map to the same name get "-" and their file number;
//   the same name in several fiscal years is one account; an account
//   without a name is named "Account N" from its file number;
// - a category's side is that of the total of the entries of its main
//   category and its sub-categories over every fiscal year: income when
//   the total is above zero, else expenses (a category without entries is
//   an expense); a sub-category sits under its main category, except that
//   a main category named as its side ("Income" on the income side) is not
//   repeated: its sub-categories sit directly under the side and only its
//   own entries go to income:Income; a category without a name is named
//   "Category CODE" (a sub-category "Sub-category N"); every category of
//   the lists is declared, with entries or not; an entry whose category
//   code and sub-category number name no category goes to
//   expenses:Uncategorised;
// - names never merge: a category (or for QIF a category name) whose name
//   in the target format is already taken by another gets "-2", "-3", the
//   first that is free, in the order of the lists (equity:Opening Balances
//   and expenses:Uncategorised taken first); the suite's name is kept
//   beside it as metadata;
// - a transfer is paired: an entry whose amount is not zero and which has
//   exactly one counterpart, an entry of another account of the same
//   fiscal year on the same day with the opposite amount and the same category (or one of the two
//   without a category), that itself has no other counterpart, becomes
//   one transaction with the other; a pair is left apart when another entry
//   of either account on that day would come between them in date order
//   (their assertions would not hold), and an entry with more than one
//   counterpart, or one of more than MostAlike entries of one amount on one
//   day, is left unpaired and counted;
// - each account and fiscal year opens with a transaction against
//   equity:Opening Balances that brings the account to the first entry's
//   balance minus its amount (the stored Balance when there is no entry),
//   dated 1 January of the fiscal year or the first entry's date if that
//   is earlier; an opening that changes nothing is left out;
// - an entry without a valid date takes the date of the entry before it;
// - the programs check assertions in date order: an assertion that would
//   be checked with entries of another place in the register is written
//   as a comment, as is one whose stored balance the amounts do not give.
//
// A writer (export_writer.h) writes Points in Order, each point with Role
// Alone as a transaction of the account and its counterpart, each with
// Role PairWrites as one transaction of its account and its Pair's (whose
// Role is PairWithin), and nothing for Role Omitted. A writer with one
// block per account (QIF) writes each point but the omitted ones in its
// account's block, a paired one as a transfer to its Pair's account.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "export/exact_decimal.h"
#include "export/export_data_set.h"
#include "export/ledger_names.h"

namespace tb::exports {

enum class AssertionState : uint8_t {
    Holds,
    Disagrees,   // the stored balance is not what the amounts add up to
    OutOfOrder,  // the program would check it with entries of other places
};

struct PlanAccount {
    std::string Path;       // the full name in the target format
    std::string Leaf;       // its last component
    std::string Original;   // the suite's name
    std::string Number;     // the suite's account number
    std::string Registers;  // "1989 Account.001, 1990 Account.001"
    int AccountType = 0;
    long FirstDay = 0;  // the first day a transaction touches it
    bool Liability = false;
};

// A category, equity:Opening Balances or expenses:Uncategorised.
struct PlanCounterpart {
    std::string Path;
    std::string Original;     // "Main:Sub" in the suite's names; empty for the two of our own
    std::string QifCategory;  // empty for none
    long FirstDay = 0;        // LONG_MAX: never used, not declared
    bool Income = false;
};

constexpr std::size_t NamedDisagreements = 10;

constexpr uint32_t OpeningCounterpart = 0;
constexpr uint32_t UncategorisedCounterpart = 1;

constexpr uint32_t NoPair = UINT32_MAX;
// More entries of one amount on one day than this are never paired.
constexpr std::size_t MostAlike = 32;

enum class PointRole : uint8_t {
    Alone,
    PairWrites,  // the first of a paired transfer in Order: one transaction for both
    PairWithin,  // the second, written within its Pair's transaction
    Omitted,     // an opening that changes nothing
};

// An opening or an entry. Plain data without initial values: the planner
// sets every field, and a million points are made without being written
// twice (DefaultInitAllocator).
struct PlanPoint {
    long Day;
    uint32_t Account;
    uint32_t Counterpart;
    uint16_t Year;           // index into ExportDataSet::Years
    uint16_t AccountInYear;  // index into its Accounts
    int32_t Entry;           // index into its Entries; -1 for the opening
    ExactDecimal Amount;     // of the account's posting
    ExactDecimal Balance;    // the assertion: the stored balance
    AssertionState State;
    // The next transaction of the account is dated later (or there is
    // none): beancount, which checks balances at the start of a day, can
    // check this one on the next day.
    bool LastOfDay;
    PointRole Role;
    uint32_t Pair;  // the other point of a paired transfer, or NoPair
};

// Makes elements of a vector without writing them when no value is given.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

struct ExportPlan {
    ExportFormat Format = ExportFormat::Hledger;
    std::vector<PlanAccount> Accounts;
    std::vector<PlanCounterpart> Counterparts;
    // Per account and year, the opening, then the entries.
    std::vector<PlanPoint, DefaultInitAllocator<PlanPoint>> Points;
    std::vector<uint32_t> Order;  // Points by date, ties in the order above
    // The stored balances that do not add up: each named, up to
    // NamedDisagreements per account and fiscal year, then their number.
    std::vector<std::string> Disagreements;
    std::size_t DisagreementCount = 0;
    std::vector<std::string> Notes;  // everything else worth saying
    std::size_t PairedTransfers = 0;
    std::size_t UnpairedTransfers = 0;  // entries with more than one counterpart
    int Decimals = 2;                   // the most any amount written needs, at least two
};

struct PlanSettings {
    bool PairTransfers = true;
};

// The entries of each account are prepared on threads threads at once.
void PlanExport(const ExportDataSet& set, ExportFormat format, ExportPlan& plan,
                unsigned threads = 1, const PlanSettings& settings = {});

// "1989 Account.001 record 5", the place of a point for messages.
std::string PointPlace(const ExportDataSet& set, const PlanPoint& point);

}  // namespace tb::exports
