// The export as a GnuCash book: an SQLite file with the tables GnuCash 4
// and 5 create and read (versions, books, commodities, accounts,
// transactions, splits, slots, and the empty tables of the objects the
// suite has none of), so that GnuCash opens it as its own file. The writer
// makes the file itself (WritesText is false).
//
// Rules:
// - the account tree is the plan's: Assets and Liabilities with the
//   suite's account types below them (Checking and Regular accounts of
//   GnuCash's type Bank, Credit Card of type Credit Card, Loan of type
//   Liability), Income and Expenses with every category, Equity:Opening
//   Balances (marked as GnuCash's opening-balance account); a level that
//   only holds others is a placeholder; an account's code is the suite's
//   account number, its description the suite's name, its notes the
//   registers it comes from; a category's description is its name in the
//   suite ("Main:Sub");
// - one transaction for each opening (but those that change nothing) and
//   entry, in the book's currency, posted on its day at 10:59 UTC (the time
//   GnuCash gives every posted date) and entered at the same time, so that
//   the same data set always gives the same book: the account's split and
//   the counterpart's, the account's split with the register place as its
//   memo ("1989/Account.001/5");
// - a paired transfer is one transaction of two splits, one in each
//   account, no category's: the first entry's description is the
//   transaction's, each split's memo its entry's place, the second's
//   followed by ": " and its description where that differs;
// - amounts are exact fractions of the currency's smallest unit, or of a
//   power of ten where an amount is finer than that unit (counted in a
//   note: GnuCash rounds those to the unit when it reads them); a
//   description with control characters has them as blanks, the original
//   in the transaction's notes;
// - every identifier is derived from the data set and from what it names
//   (an account's path, a transaction's place in date order), so the same
//   data set gives the same book;
// - the book is written into a new file beside the target and renamed onto
//   it, never through a link: a target that is a link is refused and left
//   as it was.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "core/calendar.h"
#include "export/currency_codes.h"
#include "export/export_writer.h"
#include "export/writer_text.h"

namespace tb::exports {

namespace {

namespace fs = std::filesystem;

__extension__ typedef __int128 Wide;

// The tables as GnuCash 4.13 creates them in a new SQLite book.
constexpr const char* Tables[] = {
    "CREATE TABLE gnclock ( Hostname varchar(255), PID int )",
    "CREATE TABLE versions(table_name text(50) PRIMARY KEY NOT NULL, table_version integer NOT "
    "NULL)",
    "CREATE TABLE books(guid text(32) PRIMARY KEY NOT NULL, root_account_guid text(32) NOT NULL, "
    "root_template_guid text(32) NOT NULL)",
    "CREATE TABLE commodities(guid text(32) PRIMARY KEY NOT NULL, namespace text(2048) NOT NULL, "
    "mnemonic text(2048) NOT NULL, fullname text(2048), cusip text(2048), fraction integer NOT "
    "NULL, quote_flag integer NOT NULL, quote_source text(2048), quote_tz text(2048))",
    "CREATE TABLE accounts(guid text(32) PRIMARY KEY NOT NULL, name text(2048) NOT NULL, "
    "account_type text(2048) NOT NULL, commodity_guid text(32), commodity_scu integer NOT NULL, "
    "non_std_scu integer NOT NULL, parent_guid text(32), code text(2048), description text(2048), "
    "hidden integer, placeholder integer)",
    "CREATE TABLE budgets(guid text(32) PRIMARY KEY NOT NULL, name text(2048) NOT NULL, "
    "description text(2048), num_periods integer NOT NULL)",
    "CREATE TABLE budget_amounts(id integer PRIMARY KEY AUTOINCREMENT NOT NULL, budget_guid "
    "text(32) NOT NULL, account_guid text(32) NOT NULL, period_num integer NOT NULL, amount_num "
    "bigint NOT NULL, amount_denom bigint NOT NULL)",
    "CREATE TABLE prices(guid text(32) PRIMARY KEY NOT NULL, commodity_guid text(32) NOT NULL, "
    "currency_guid text(32) NOT NULL, date text(19) NOT NULL, source text(2048), type text(2048), "
    "value_num bigint NOT NULL, value_denom bigint NOT NULL)",
    "CREATE TABLE transactions(guid text(32) PRIMARY KEY NOT NULL, currency_guid text(32) NOT "
    "NULL, num text(2048) NOT NULL, post_date text(19), enter_date text(19), description "
    "text(2048))",
    "CREATE TABLE splits(guid text(32) PRIMARY KEY NOT NULL, tx_guid text(32) NOT NULL, "
    "account_guid text(32) NOT NULL, memo text(2048) NOT NULL, action text(2048) NOT NULL, "
    "reconcile_state text(1) NOT NULL, reconcile_date text(19), value_num bigint NOT NULL, "
    "value_denom bigint NOT NULL, quantity_num bigint NOT NULL, quantity_denom bigint NOT NULL, "
    "lot_guid text(32))",
    "CREATE TABLE slots(id integer PRIMARY KEY AUTOINCREMENT NOT NULL, obj_guid text(32) NOT NULL, "
    "name text(4096) NOT NULL, slot_type integer NOT NULL, int64_val bigint, string_val "
    "text(4096), double_val float8, timespec_val text(19), guid_val text(32), numeric_val_num "
    "bigint, numeric_val_denom bigint, gdate_val text(8))",
    "CREATE TABLE recurrences(id integer PRIMARY KEY AUTOINCREMENT NOT NULL, obj_guid text(32) NOT "
    "NULL, recurrence_mult integer NOT NULL, recurrence_period_type text(2048) NOT NULL, "
    "recurrence_period_start text(8) NOT NULL, recurrence_weekend_adjust text(2048) NOT NULL)",
    "CREATE TABLE schedxactions(guid text(32) PRIMARY KEY NOT NULL, name text(2048), enabled "
    "integer NOT NULL, start_date text(8), end_date text(8), last_occur text(8), num_occur integer "
    "NOT NULL, rem_occur integer NOT NULL, auto_create integer NOT NULL, auto_notify integer NOT "
    "NULL, adv_creation integer NOT NULL, adv_notify integer NOT NULL, instance_count integer NOT "
    "NULL, template_act_guid text(32) NOT NULL)",
    "CREATE TABLE lots(guid text(32) PRIMARY KEY NOT NULL, account_guid text(32), is_closed "
    "integer NOT NULL)",
    "CREATE TABLE billterms(guid text(32) PRIMARY KEY NOT NULL, name text(2048) NOT NULL, "
    "description text(2048) NOT NULL, refcount integer NOT NULL, invisible integer NOT NULL, "
    "parent text(32), type text(2048) NOT NULL, duedays integer, discountdays integer, "
    "discount_num bigint, discount_denom bigint, cutoff integer)",
    "CREATE TABLE customers(guid text(32) PRIMARY KEY NOT NULL, name text(2048) NOT NULL, id "
    "text(2048) NOT NULL, notes text(2048) NOT NULL, active integer NOT NULL, discount_num bigint "
    "NOT NULL, discount_denom bigint NOT NULL, credit_num bigint NOT NULL, credit_denom bigint NOT "
    "NULL, currency text(32) NOT NULL, tax_override integer NOT NULL, addr_name text(1024), "
    "addr_addr1 text(1024), addr_addr2 text(1024), addr_addr3 text(1024), addr_addr4 text(1024), "
    "addr_phone text(128), addr_fax text(128), addr_email text(256), shipaddr_name text(1024), "
    "shipaddr_addr1 text(1024), shipaddr_addr2 text(1024), shipaddr_addr3 text(1024), "
    "shipaddr_addr4 text(1024), shipaddr_phone text(128), shipaddr_fax text(128), shipaddr_email "
    "text(256), terms text(32), tax_included integer, taxtable text(32))",
    "CREATE TABLE employees(guid text(32) PRIMARY KEY NOT NULL, username text(2048) NOT NULL, id "
    "text(2048) NOT NULL, language text(2048) NOT NULL, acl text(2048) NOT NULL, active integer "
    "NOT NULL, currency text(32) NOT NULL, ccard_guid text(32), workday_num bigint NOT NULL, "
    "workday_denom bigint NOT NULL, rate_num bigint NOT NULL, rate_denom bigint NOT NULL, "
    "addr_name text(1024), addr_addr1 text(1024), addr_addr2 text(1024), addr_addr3 text(1024), "
    "addr_addr4 text(1024), addr_phone text(128), addr_fax text(128), addr_email text(256))",
    "CREATE TABLE entries(guid text(32) PRIMARY KEY NOT NULL, date text(19) NOT NULL, date_entered "
    "text(19), description text(2048), action text(2048), notes text(2048), quantity_num bigint, "
    "quantity_denom bigint, i_acct text(32), i_price_num bigint, i_price_denom bigint, "
    "i_discount_num bigint, i_discount_denom bigint, invoice text(32), i_disc_type text(2048), "
    "i_disc_how text(2048), i_taxable integer, i_taxincluded integer, i_taxtable text(32), b_acct "
    "text(32), b_price_num bigint, b_price_denom bigint, bill text(32), b_taxable integer, "
    "b_taxincluded integer, b_taxtable text(32), b_paytype integer, billable integer, billto_type "
    "integer, billto_guid text(32), order_guid text(32))",
    "CREATE TABLE invoices(guid text(32) PRIMARY KEY NOT NULL, id text(2048) NOT NULL, date_opened "
    "text(19), date_posted text(19), notes text(2048) NOT NULL, active integer NOT NULL, currency "
    "text(32) NOT NULL, owner_type integer, owner_guid text(32), terms text(32), billing_id "
    "text(2048), post_txn text(32), post_lot text(32), post_acc text(32), billto_type integer, "
    "billto_guid text(32), charge_amt_num bigint, charge_amt_denom bigint)",
    "CREATE TABLE jobs(guid text(32) PRIMARY KEY NOT NULL, id text(2048) NOT NULL, name text(2048) "
    "NOT NULL, reference text(2048) NOT NULL, active integer NOT NULL, owner_type integer, "
    "owner_guid text(32))",
    "CREATE TABLE orders(guid text(32) PRIMARY KEY NOT NULL, id text(2048) NOT NULL, notes "
    "text(2048) NOT NULL, reference text(2048) NOT NULL, active integer NOT NULL, date_opened "
    "text(19) NOT NULL, date_closed text(19) NOT NULL, owner_type integer NOT NULL, owner_guid "
    "text(32) NOT NULL)",
    "CREATE TABLE taxtables(guid text(32) PRIMARY KEY NOT NULL, name text(50) NOT NULL, refcount "
    "bigint NOT NULL, invisible integer NOT NULL, parent text(32))",
    "CREATE TABLE taxtable_entries(id integer PRIMARY KEY AUTOINCREMENT NOT NULL, taxtable "
    "text(32) NOT NULL, account text(32) NOT NULL, amount_num bigint NOT NULL, amount_denom bigint "
    "NOT NULL, type integer NOT NULL)",
    "CREATE TABLE vendors(guid text(32) PRIMARY KEY NOT NULL, name text(2048) NOT NULL, id "
    "text(2048) NOT NULL, notes text(2048) NOT NULL, currency text(32) NOT NULL, active integer "
    "NOT NULL, tax_override integer NOT NULL, addr_name text(1024), addr_addr1 text(1024), "
    "addr_addr2 text(1024), addr_addr3 text(1024), addr_addr4 text(1024), addr_phone text(128), "
    "addr_fax text(128), addr_email text(256), terms text(32), tax_inc text(2048), tax_table "
    "text(32))",
};

// Made once the rows are in, which is quicker than keeping them up to date.
constexpr const char* Indexes[] = {
    "CREATE INDEX tx_post_date_index ON transactions(post_date)",
    "CREATE INDEX splits_tx_guid_index ON splits(tx_guid)",
    "CREATE INDEX splits_account_guid_index ON splits(account_guid)",
    "CREATE INDEX slots_guid_index ON slots(obj_guid)",
};

// The version of each table, and of the program that wrote the book and
// the oldest that may save it again, as GnuCash 4.13 writes them.
struct TableVersion {
    const char* Table;
    int Version;
};
constexpr TableVersion Versions[] = {
    {"Gnucash", 4000013},
    {"Gnucash-Resave", 19920},
    {"books", 1},
    {"commodities", 1},
    {"accounts", 1},
    {"budgets", 1},
    {"budget_amounts", 1},
    {"prices", 3},
    {"transactions", 4},
    {"splits", 5},
    {"slots", 4},
    {"recurrences", 2},
    {"schedxactions", 1},
    {"lots", 2},
    {"billterms", 2},
    {"customers", 2},
    {"employees", 2},
    {"entries", 4},
    {"invoices", 4},
    {"jobs", 1},
    {"orders", 1},
    {"taxtables", 2},
    {"taxtable_entries", 3},
    {"vendors", 1},
};

// The book's features: GnuCash reads dates as ISO text only in a book
// that names this one.
constexpr const char* IsoDatesFeature = "ISO-8601 formatted date strings in SQLite3 databases.";
constexpr const char* IsoDatesText =
    "Use ISO formatted date-time strings in SQLite3 databases (requires at least GnuCash "
    "2.6.20)";

// Slot types as GnuCash numbers them.
constexpr int StringSlot = 4;
constexpr int FrameSlot = 9;

// What each identifier names; the kind is part of what makes it.
enum class Kind : uint64_t {
    Book = 1,
    RootAccount,
    TemplateRoot,
    Commodity,
    Features,
    Account,
    Transaction,
    AccountSplit,
    OtherSplit,
};

// splitmix64's finalizer, one to one.
uint64_t Mixed(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

uint64_t TextHash(std::string_view text, uint64_t hash = 14695981039346656037ULL) {
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// 32 hexadecimal digits: the first 16 from the data set and the kind (one
// to one in the kind), the last 16 the key. Openings and entries are keyed
// by their place in date order, the order they are written in, so that
// SQLite appends to its tree of each table's identifiers rather than
// inserting all over it: nearly three times quicker on a million entries.
class Identifiers {
  public:
    explicit Identifiers(const ExportDataSet& set) {
        uint64_t hash = TextHash("tbexport GnuCash book");
        for (const ExportYear& year : set.Years) {
            hash = TextHash(std::to_string(year.Year), hash);
            for (const ExportAccount& account : year.Accounts) {
                hash = TextHash(account.RegisterName + '\n' + account.Name + '\n' +
                                    std::to_string(account.Entries.size()),
                                hash);
            }
        }
        seed_ = Mixed(hash);
    }

    void Make(Kind kind, uint64_t key, char (&text)[33]) const {
        const uint64_t first = Mixed((static_cast<uint64_t>(kind) << 60) ^ seed_);
        std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(first),
                      static_cast<unsigned long long>(key));
    }

    std::string Of(Kind kind, uint64_t key) const {
        char text[33];
        Make(kind, key, text);
        return text;
    }

  private:
    uint64_t seed_ = 0;
};

// A prepared statement whose failures go to one error text; after the
// first, nothing more is run.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql, std::string& error) : db_(db), error_(error) {
        if (error_.empty() && sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            error_ = sqlite3_errmsg(db);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Text that lives until Run.
    Statement& Text(int column, std::string_view text) {
        if (statement_)
            sqlite3_bind_text(statement_, column, text.data(), static_cast<int>(text.size()),
                              SQLITE_STATIC);
        return *this;
    }
    Statement& Int(int column, int64_t value) {
        if (statement_) sqlite3_bind_int64(statement_, column, value);
        return *this;
    }
    Statement& Null(int column) {
        if (statement_) sqlite3_bind_null(statement_, column);
        return *this;
    }

    void Run() {
        if (!statement_ || !error_.empty()) return;
        if (sqlite3_step(statement_) != SQLITE_DONE) error_ = sqlite3_errmsg(db_);
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }

  private:
    sqlite3* db_;
    std::string& error_;
    sqlite3_stmt* statement_ = nullptr;
};

// "1989-03-05 10:59:00" and "19890305".
void DayTexts(long day, char (&posted)[24], char (&date)[16]) {
    int year = 0, month = 0, date_ = 0;
    DateOfDayNumber(day, year, month, date_);
    std::snprintf(posted, sizeof posted, "%04d-%02d-%02d 10:59:00", year, month, date_);
    std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, date_);
}

// An amount as GnuCash's fraction: in the currency's smallest unit where
// that is exact, else in the amount's own power of ten. False when it
// does not fit GnuCash's 64-bit numbers.
bool Fraction(const ExactDecimal& amount, int unit, int64_t& numerator, int64_t& denominator,
              bool& finer) {
    constexpr Wide Largest = INT64_MAX;
    Wide powerOfTen = 1;
    for (int k = 0; k < (amount.Scale < 0 ? -amount.Scale : amount.Scale); ++k) {
        powerOfTen *= 10;
        if (powerOfTen > Largest) return false;
    }
    Wide value = static_cast<Wide>(amount.Coefficient) * unit;
    finer = false;
    if (amount.Scale < 0) {
        value *= powerOfTen;
    } else if (value % powerOfTen == 0) {
        value /= powerOfTen;
    } else {
        finer = true;
        value = amount.Coefficient;
    }
    if (value > Largest || value < -Largest) return false;
    numerator = static_cast<int64_t>(value);
    denominator = finer ? static_cast<int64_t>(powerOfTen) : unit;
    return true;
}

const char* AccountTypeText(int accountType, bool liability) {
    switch (accountType) {
        case 0:
        case 1:
            return "BANK";
        case 2:
            return "LIABILITY";
        case 3:
            return "CREDIT";
        default:
            return liability ? "LIABILITY" : "ASSET";
    }
}

// GnuCash's type of each top level of the plan's tree.
const char* TopLevelType(std::string_view name) {
    static constexpr std::pair<TopLevel, const char*> Types[] = {
        {TopLevel::Assets, "ASSET"},
        {TopLevel::Liabilities, "LIABILITY"},
        {TopLevel::Equity, "EQUITY"},
        {TopLevel::Income, "INCOME"},
        {TopLevel::Expenses, "EXPENSE"}};
    for (const auto& [top, type] : Types) {
        if (TopLevelName(ExportFormat::GnuCash, top) == name) return type;
    }
    return "ASSET";
}

// An account of the book: one of the plan's, or a level above them.
struct BookAccount {
    std::string Guid;
    std::string ParentGuid;  // empty below the root
    std::string Name;
    const char* Type = "ASSET";
    std::string Code;
    std::string Description;
    std::string Notes;
    bool Placeholder = true;
    bool OpeningBalances = false;
};

class BookWriter {
  public:
    BookWriter(const ExportDataSet& set, const ExportPlan& plan, const CurrencyCode& currency,
               const std::function<void(double)>& progress, std::vector<std::string>& notes)
        : set_(set),
          plan_(plan),
          currency_(currency),
          progress_(progress),
          notes_(notes),
          ids_(set) {}

    bool Write(const std::string& file, std::string& error) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            error = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            return false;
        }
        // The file is new and renamed into place only once whole: no
        // journal is needed while it is made.
        for (const char* sql : {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF",
                                "PRAGMA locking_mode=EXCLUSIVE", "BEGIN"})
            Exec(db, sql, error);
        for (const char* sql : Tables) Exec(db, sql, error);
        WriteVersions(db, error);
        WriteBook(db, error);
        WriteAccounts(db, error);
        WriteTransactions(db, error);
        for (const char* sql : Indexes) Exec(db, sql, error);
        Exec(db, "COMMIT", error);
        if (sqlite3_close(db) != SQLITE_OK && error.empty()) error = "closing the book failed";
        if (finer_ > 0) {
            notes_.push_back(std::to_string(finer_) +
                             (finer_ == 1 ? " amount is" : " amounts are") + " finer than 1/" +
                             std::to_string(currency_.Fraction) + " " + currency_.Code +
                             ", which GnuCash rounds them to when it reads the book, so that "
                             "balances can differ from the stored ones; XXX (no currency) keeps "
                             "millionths");
        }
        return error.empty();
    }

  private:
    static void Exec(sqlite3* db, const char* sql, std::string& error) {
        if (!error.empty()) return;
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            error = message ? message : sqlite3_errmsg(db);
            sqlite3_free(message);
        }
    }

    void WriteVersions(sqlite3* db, std::string& error) {
        Statement insert(db, "INSERT INTO versions VALUES(?1, ?2)", error);
        for (const TableVersion& version : Versions)
            insert.Text(1, version.Table).Int(2, version.Version).Run();
    }

    void StringSlotRow(Statement& insert, std::string_view guid, std::string_view name,
                       std::string_view value) {
        insert.Text(1, guid).Text(2, name).Int(3, StringSlot).Text(4, value).Null(5).Null(6);
        insert.Run();
    }

    void WriteBook(sqlite3* db, std::string& error) {
        book_ = ids_.Of(Kind::Book, 0);
        root_ = ids_.Of(Kind::RootAccount, 0);
        commodity_ = ids_.Of(Kind::Commodity, 0);
        const std::string templateRoot = ids_.Of(Kind::TemplateRoot, 0);
        Statement(db, "INSERT INTO books VALUES(?1, ?2, ?3)", error)
            .Text(1, book_)
            .Text(2, root_)
            .Text(3, templateRoot)
            .Run();
        const std::string features = ids_.Of(Kind::Features, 0);
        Statement frame(db, SlotInsert, error);
        frame.Text(1, book_).Text(2, "features").Int(3, FrameSlot).Null(4).Text(5, features);
        frame.Null(6).Run();
        Statement slot(db, SlotInsert, error);
        StringSlotRow(slot, features, std::string("features/") + IsoDatesFeature, IsoDatesText);

        const bool noCurrency = std::string_view(currency_.Code) == "XXX";
        Statement(db, "INSERT INTO commodities VALUES(?1, 'CURRENCY', ?2, ?3, ?4, ?5, ?6, ?7, '')",
                  error)
            .Text(1, commodity_)
            .Text(2, currency_.Code)
            .Text(3, currency_.Name)
            .Text(4, currency_.Numeric)
            .Int(5, currency_.Fraction)
            .Int(6, noCurrency ? 0 : 1)
            .Text(7, noCurrency ? "" : "currency")
            .Run();
    }

    // The tree: every level of every path, parents before children.
    std::map<std::string, BookAccount> Tree() {
        std::map<std::string, BookAccount> tree;
        const auto add = [&](const std::string& path, const char* leafType) -> BookAccount& {
            std::string parent;
            for (std::size_t end = 0; end != std::string::npos;) {
                end = path.find(':', parent.empty() ? 0 : parent.size() + 1);
                const std::string level = path.substr(0, end);
                const auto [found, added] = tree.try_emplace(level);
                BookAccount& account = found->second;
                if (added) {
                    account.Guid = ids_.Of(Kind::Account, TextHash(level));
                    account.ParentGuid = parent.empty() ? root_ : tree.at(parent).Guid;
                    account.Name = level.substr(parent.empty() ? 0 : parent.size() + 1);
                    account.Type = parent.empty() ? TopLevelType(level) : leafType;
                }
                parent = level;
            }
            BookAccount& leaf = tree.at(path);
            leaf.Placeholder = false;
            leaf.Type = leafType;
            return leaf;
        };
        for (const PlanAccount& account : plan_.Accounts) {
            BookAccount& leaf =
                add(account.Path, AccountTypeText(account.AccountType, account.Liability));
            leaf.Code = account.Number;
            leaf.Description = account.Original;
            leaf.Notes = account.Registers;
        }
        for (std::size_t c = 0; c < plan_.Counterparts.size(); ++c) {
            const PlanCounterpart& counterpart = plan_.Counterparts[c];
            // Our own two only where used; every category of the suite.
            if (c <= UncategorisedCounterpart && counterpart.FirstDay == LONG_MAX) continue;
            const std::string top = counterpart.Path.substr(0, counterpart.Path.find(':'));
            BookAccount& leaf = add(counterpart.Path, TopLevelType(top));
            leaf.Description = counterpart.Original;
            leaf.OpeningBalances = c == OpeningCounterpart;
        }
        return tree;
    }

    void WriteAccounts(sqlite3* db, std::string& error) {
        static constexpr const char* AccountInsert =
            "INSERT INTO accounts VALUES(?1, ?2, ?3, ?4, ?5, 0, ?6, ?7, ?8, 0, ?9)";
        Statement insert(db, AccountInsert, error);
        Statement slot(db, SlotInsert, error);
        insert.Text(1, root_).Text(2, "Root Account").Text(3, "ROOT").Null(4).Int(5, 0);
        insert.Null(6).Text(7, "").Text(8, "").Int(9, 0).Run();
        const std::map<std::string, BookAccount> tree = Tree();
        for (const auto& [path, account] : tree) {
            insert.Text(1, account.Guid).Text(2, account.Name).Text(3, account.Type);
            insert.Text(4, commodity_).Int(5, currency_.Fraction).Text(6, account.ParentGuid);
            insert.Text(7, account.Code).Text(8, account.Description);
            insert.Int(9, account.Placeholder ? 1 : 0).Run();
            if (account.Placeholder) StringSlotRow(slot, account.Guid, "placeholder", "true");
            if (account.OpeningBalances)
                StringSlotRow(slot, account.Guid, "equity-type", "opening-balance");
            if (!account.Notes.empty()) StringSlotRow(slot, account.Guid, "notes", account.Notes);
        }
        for (const PlanAccount& account : plan_.Accounts)
            accountGuids_.push_back(tree.at(account.Path).Guid);
        for (const PlanCounterpart& counterpart : plan_.Counterparts) {
            const auto found = tree.find(counterpart.Path);
            counterpartGuids_.push_back(found == tree.end() ? "" : found->second.Guid);
        }
    }

    // Each opening and entry as a transaction of two splits: the account's
    // and its counterpart's, or for a paired transfer its Pair's account's.
    void WriteTransactions(sqlite3* db, std::string& error) {
        Statement transaction(db, "INSERT INTO transactions VALUES(?1, ?2, '', ?3, ?3, ?4)", error);
        Statement split(db,
                        "INSERT INTO splits VALUES(?1, ?2, ?3, ?4, '', 'n', '1970-01-01 00:00:00', "
                        "?5, ?6, ?5, ?6, NULL)",
                        error);
        Statement dateSlot(db,
                           "INSERT INTO slots(obj_guid, name, slot_type, int64_val, string_val, "
                           "double_val, timespec_val, guid_val, numeric_val_num, "
                           "numeric_val_denom, gdate_val) VALUES(?1, 'date-posted', 10, 0, NULL, "
                           "NULL, '1970-01-01 00:00:00', NULL, 0, 1, ?2)",
                           error);
        Statement slot(db, SlotInsert, error);
        static const std::string Opening = "Opening Balance";
        char txGuid[33], accountSplit[33], otherSplit[33], posted[24], date[16];
        std::string description, place, otherPlace;
        uint64_t sequence = 0;
        const std::size_t progressStep = std::max<std::size_t>(1, plan_.Order.size() / 100);
        for (std::size_t k = 0; k < plan_.Order.size(); ++k) {
            if (!error.empty()) return;
            if (progress_ && k % progressStep == 0)
                progress_(static_cast<double>(k) / static_cast<double>(plan_.Order.size()));
            const PlanPoint& point = plan_.Points[plan_.Order[k]];
            if (point.Role == PointRole::Omitted || point.Role == PointRole::PairWithin) continue;
            const PlanPoint* pair =
                point.Role == PointRole::PairWrites ? &plan_.Points[point.Pair] : nullptr;
            const ExportEntry* entry = EntryOf(set_, point);
            int64_t numerator = 0, denominator = 1, otherNumerator = 0, otherDenominator = 1;
            if (!Amount(point, numerator, denominator, error)) return;
            if (pair && !Amount(*pair, otherNumerator, otherDenominator, error)) return;
            if (!pair) {
                otherNumerator = -numerator;
                otherDenominator = denominator;
            }
            const uint64_t key = sequence++;
            ids_.Make(Kind::Transaction, key, txGuid);
            ids_.Make(Kind::AccountSplit, key, accountSplit);
            ids_.Make(Kind::OtherSplit, key, otherSplit);
            DayTexts(point.Day, posted, date);
            const std::string& original = entry ? entry->Description : Opening;
            const bool mapped = NeedsDescriptionText(ExportFormat::GnuCash, original);
            if (mapped) description = DescriptionText(ExportFormat::GnuCash, original);
            place.clear();
            AppendPlace(place, set_, point);
            otherPlace.clear();
            if (pair) {
                AppendPlace(otherPlace, set_, *pair);
                const ExportEntry* other = EntryOf(set_, *pair);
                if (other->Description != original)
                    otherPlace += ": " + DescriptionText(ExportFormat::GnuCash, other->Description);
            }

            transaction.Text(1, txGuid).Text(2, commodity_).Text(3, posted);
            transaction.Text(4, mapped ? description : original).Run();
            dateSlot.Text(1, txGuid).Text(2, date).Run();
            if (mapped) StringSlotRow(slot, txGuid, "notes", original);
            split.Text(1, accountSplit).Text(2, txGuid).Text(3, accountGuids_[point.Account]);
            split.Text(4, place).Int(5, numerator).Int(6, denominator).Run();
            split.Text(1, otherSplit).Text(2, txGuid);
            split.Text(3,
                       pair ? accountGuids_[pair->Account] : counterpartGuids_[point.Counterpart]);
            split.Text(4, otherPlace).Int(5, otherNumerator).Int(6, otherDenominator).Run();
        }
        if (progress_) progress_(1.0);
    }

    // The point's amount as a fraction GnuCash holds.
    bool Amount(const PlanPoint& point, int64_t& numerator, int64_t& denominator,
                std::string& error) {
        bool finer = false;
        if (!Fraction(point.Amount, currency_.Fraction, numerator, denominator, finer)) {
            error = PointPlace(set_, point) + ": the amount " + DecimalText(point.Amount) +
                    " is beyond GnuCash's numbers";
            return false;
        }
        if (finer) ++finer_;
        return true;
    }

    static constexpr const char* SlotInsert =
        "INSERT INTO slots(obj_guid, name, slot_type, int64_val, string_val, double_val, "
        "timespec_val, guid_val, numeric_val_num, numeric_val_denom, gdate_val) "
        "VALUES(?1, ?2, ?3, 0, ?4, NULL, '1970-01-01 00:00:00', ?5, 0, 1, ?6)";

    const ExportDataSet& set_;
    const ExportPlan& plan_;
    const CurrencyCode& currency_;
    const std::function<void(double)>& progress_;
    std::vector<std::string>& notes_;
    Identifiers ids_;
    std::string book_, root_, commodity_;
    std::vector<std::string> accountGuids_, counterpartGuids_;
    std::size_t finer_ = 0;
};

// A new file beside path that nobody else has, made empty.
bool MakeNewFile(const fs::path& path, fs::path& made, std::string& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = path.parent_path() / ("." + path.filename().string() + ".tbexport-" +
                                     std::to_string(getpid()) + "-" + std::to_string(attempt));
        const int fd =
            open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return close(fd) == 0;
        if (errno != EEXIST) break;
    }
    error = "cannot make a new file beside " + path.string() + ": " + std::strerror(errno);
    return false;
}

bool Synced(const fs::path& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    return close(fd) == 0 && synced;
}

// Writes the book into a new file beside path and renames it to path; a
// path that is a link is refused. False with error set when the book
// cannot be written; path is then left as it was.
bool WriteBook(const ExportDataSet& set, const ExportPlan& plan, const CurrencyCode& currency,
               const std::string& path, const std::function<void(double)>& progress,
               std::vector<std::string>& notes, std::string& error) {
    const fs::path target = fs::absolute(path);
    std::error_code code;
    const fs::file_status status = fs::symlink_status(target, code);
    if (fs::is_symlink(status)) {
        error = path + " is a link; tbexport does not write through links";
        return false;
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        error = path + " is not a regular file";
        return false;
    }
    fs::path made;
    if (!MakeNewFile(target, made, error)) return false;
    std::string written;
    if (!BookWriter(set, plan, currency, progress, notes).Write(made.string(), written)) {
        error = "writing the book " + path + " failed: " + written;
        fs::remove(made, code);
        return false;
    }
    if (!Synced(made, O_RDONLY) || std::rename(made.c_str(), target.c_str()) != 0) {
        error = "cannot put the book in place as " + path + ": " + std::strerror(errno);
        fs::remove(made, code);
        return false;
    }
    Synced(target.parent_path(), O_RDONLY | O_DIRECTORY);
    return true;
}

class GnuCash : public ExportWriter {
  public:
    bool WritesText() const override { return false; }

    bool Write(const ExportDataSet& set, const ExportPlan& plan, const WriteSettings& settings,
               const TextSink&, std::string& error) const override {
        const CurrencyCode* currency =
            FindCurrency(settings.Commodity.empty() ? "XXX" : settings.Commodity);
        if (!currency) {
            error = "a GnuCash book's currency is an ISO 4217 code GnuCash knows, not \"" +
                    settings.Commodity + "\"";
            return false;
        }
        if (settings.OutputFile.empty()) {
            error = "a GnuCash book needs a file to be written to";
            return false;
        }
        std::vector<std::string> notes;
        const bool written =
            WriteBook(set, plan, *currency, settings.OutputFile, settings.Progress, notes, error);
        if (settings.Note) {
            for (const std::string& note : notes) settings.Note(note);
        }
        return written;
    }
};

}  // namespace

std::unique_ptr<ExportWriter> GnuCashWriter() {
    return std::make_unique<GnuCash>();
}

}  // namespace tb::exports
