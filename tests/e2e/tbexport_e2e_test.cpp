// tbexport on the sample data set and on a written data set with every
// account type, checked by the accounting programs themselves: hledger
// and ledger with every balance assertion, bean-check, and Finance::QIF
// reading the QIF back; the same export before and after the conversion;
// a data set whose stored balances disagree. A test whose program is not
// installed is skipped (scripts/install_deps.sh installs them all).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/program_runner.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;
using oldwriter::MainCategory;
using oldwriter::OldAccount;
using oldwriter::OldDataSet;
using oldwriter::SubCategory;

// The program's path on PATH, or empty.
std::string OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // With PATH unset the stream is empty, the loop does not run and the result is the empty
    // string, the same as for a program that is not found.
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir) / name;
        // The first match in PATH order wins, as in a shell. An empty PATH element is passed over,
        // so the current directory is not searched through it.
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

// GTEST_SKIP returns from the function it stands in, so the macro fits only functions that return
// void. Inside a helper such as CheckJournals it leaves that helper alone: the calling test goes
// on with its next check, although gtest reports the test as skipped if nothing fails. The macro
// also declares the variable in the surrounding scope, so it can't be wrapped in a block of its
// own.
#define REQUIRE_PROGRAM(variable, name)        \
    const std::string variable = OnPath(name); \
    if (variable.empty())                      \
        GTEST_SKIP() << name << " is not installed (scripts/install_deps.sh installs it)";

// What the suite stored for an account, read back with tbinspect.
struct StoredAccount {
    // The name as stored in the account list. Tests use it as the key to find the account again in
    // an export, where the account's path may be spelled differently.
    std::string Name;
    double Balance = 0;
    // Stays 0 when no register file with the account's number is found.
    int Entries = 0;
};

// Every account of the fiscal-year directory, from its account list (of
// either version) and the size of its register.
std::vector<StoredAccount> StoredAccounts(const std::string& yearDir) {
    // The fallback if the loop finds neither list; tbinspect is then given this path anyway.
    std::string list = yearDir + "/ACCOUNTS.FIL";
    for (const auto& entry : fs::directory_iterator(yearDir)) {
        std::string name = entry.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Names are compared in upper case, so either spelling on disk is accepted. ACCOUNTS.FIL
        // settles the choice and ends the loop. A CONTROL.FIL of any size but 46 bytes is merely
        // remembered, because directory order is unspecified and ACCOUNTS.FIL may still follow.
        if (name == "ACCOUNTS.FIL" || (name == "CONTROL.FIL" && fs::file_size(entry) != 46)) {
            list = entry.path().string();
            if (name == "ACCOUNTS.FIL") break;
        }
    }
    // With --json the output is taken as one JSON object a line. A line that isn't JSON makes
    // parse throw, which fails the test.
    const ProgramResult shown = RunProgram({TB_INSPECT, "--json", list}, yearDir);
    std::vector<StoredAccount> accounts;
    std::istringstream lines(shown.Stdout);
    for (std::string line; std::getline(lines, line);) {
        const auto record = nlohmann::json::parse(line);
        const std::string layout = record.value("layout", "");
        // Records of other layouts in the same list are passed over. The layout's name also tells
        // the two versions apart further down, where the size of a register entry depends on it.
        if (layout != "AccountRecord" && layout != "OldAccountRecord") continue;
        const auto& fields = record["fields"];
        // Balance is a string in the JSON and is converted here, while FileNumber is read as an
        // integer below.
        StoredAccount account{fields["Name"], std::stod(fields["Balance"].get<std::string>()), 0};
        char registerName[16];
        std::snprintf(registerName, sizeof registerName, "%03d", fields["FileNumber"].get<int>());
        for (const auto& entry : fs::directory_iterator(yearDir)) {
            const std::string name = entry.path().filename().string();
            // A register's name is eight characters, "ACCOUNT." or "Account.", and the file number
            // in three digits, eleven in all: FileNumber 5 gives "005" and so matches
            // "Account.005".
            if (name.size() == 11 && name.ends_with(registerName) &&
                (name.starts_with("ACCOUNT.") || name.starts_with("Account."))) {
                const auto size = static_cast<int>(fs::file_size(entry));
                // The entry count comes from the file size alone: 57 bytes an entry beside an
                // AccountRecord list, 65 beside an OldAccountRecord one. An older register of four
                // entries is 260 bytes, and 260 / 65 = 4. A wrong divisor would upset the
                // transaction counts in CheckJournals, CheckQif and CheckBook.
                account.Entries = size / (layout == "AccountRecord" ? 57 : 65);
            }
        }
        accounts.push_back(account);
    }
    return accounts;
}

std::string ReadText(const std::string& path) {
    // Binary mode keeps the bytes as written, which the comparisons of whole exports rely on. A
    // file that can't be opened gives an empty string rather than an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The account paths of a journal by the suite's name, from the metadata
// (key: "name" for accounts, "category" for categories) beside each
// account directive.
std::map<std::string, std::string> PathsByName(const std::string& journal,
                                               const std::string& key = "name") {
    std::map<std::string, std::string> paths;
    // The two alternatives are the journal's "account PATH" and beancount's "1989-01-01 open
    // PATH"; the rest of the line is the path.
    const std::regex account(R"(^(?:account |\d{4}-\d\d-\d\d open )(.*)$)");
    // The optional "; " lets one pattern read both a journal comment and beancount metadata. After
    // "account liabilities:Credit Card:Visa", the line "; name: "Visa"" maps Visa to
    // liabilities:Credit Card:Visa.
    const std::regex name("^\\s+(?:; )?" + key + R"re(: "(.*)"$)re");
    std::istringstream lines(journal);
    std::string path;
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, match, account)) {
            path = match[1];
        } else if (std::regex_match(line, match, name)) {
            // The metadata belongs to the latest account directive, so path carries over from an
            // earlier line. An empty name is a valid key, which the category without a name needs.
            // If a name came twice, the later path would replace the earlier one.
            paths[match[1]] = path;
        }
    }
    return paths;
}

// hledger's final balance of every account.
std::map<std::string, double> HledgerBalances(const std::string& hledger,
                                              const std::string& journal) {
    const ProgramResult result =
        RunProgram({hledger, "-f", journal, "balance", "--flat", "-O", "csv"}, "/");
    // An expectation and not an assertion, since ASSERT macros can't be used in a function that
    // returns a value. After a failure the map is simply whatever could be parsed.
    EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
    std::map<std::string, double> balances;
    const std::regex row(R"re(^"([^"]*)","([^"]*)"\r?$)re");
    std::istringstream lines(result.Stdout);
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        // The heading row and the total row have the same shape as an account's row and are left
        // out by name; the heading's second column would make stod throw.
        if (std::regex_match(line, match, row) && match[1] != "account" && match[1] != "total")
            balances[match[1]] = std::stod(match[2]);
    }
    return balances;
}

int CountMatches(const std::string& text, const std::regex& pattern) {
    // The empty braces become a default-constructed iterator, which is the end of the sequence.
    // Matches don't overlap, so a pattern that takes in a newline on both sides would miss the
    // second of two adjacent lines.
    return static_cast<int>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), {}));
}

// The journal without the heading comments that name the data set.
std::string Body(const std::string& journal) {
    // The heading ends at the first blank line. It names the version of each fiscal year, which
    // changes with the conversion, so two exports can be compared byte for byte only after it.
    return journal.substr(journal.find("\n\n") + 2);
}

// The number of transfers tbexport said it paired.
int PairedTransfers(const std::string& stderrText) {
    std::smatch match;
    // -1 means that tbexport printed no such line, as with --no-pair-transfers, and is kept apart
    // from 0, which means that it looked and paired none.
    if (!std::regex_search(stderrText, match, std::regex(R"(transfers paired: (\d+))"))) return -1;
    return std::stoi(match[1]);
}

// Every account type; names that each format has to map (a colon, a
// semicolon, a leading digit, code page 437); a category code of no
// category; an amount of a tenth of a cent; two entries on one day; an
// account without entries; a stored day of the week the calendar disagrees
// with.
OldDataSet EveryAccountType() {
    OldDataSet set;
    set.Control.FiscalYearStart = {1989, 1, 1};
    set.Categories = {MainCategory(1, "Income", 1),      SubCategory(1, 1, "Salary"),
                      MainCategory(2, "Home: Bills", 2), SubCategory(2, 1, "Rent; Lease"),
                      SubCategory(2, 2, "4 Utilities"),  MainCategory(3, "Caf\x82", 0)};
    // The opening balance isn't stored as such but follows from the first entry: 2500 after an
    // amount of 2000 means the account opened at 500. From there the balances run 2500, 1850,
    // 1846.5 and 1450.25, and the last equals the account's own Balance. Other tests change or
    // look for these very figures.
    OldAccount checking{.Name = "Checking: Main",
                        .Number = "12-3",
                        .FileNumber = 1,
                        .AccountType = 0,
                        .Balance = "1450.25"};
    // Two entries here serve particular tests. The one of 7 January carries 3 as its stored day of
    // the week, where the calendar has 6. The last one uses category code 9, which is not in the
    // list above, and so ends up under "Uncategorised".
    checking.Entries = {{.Date = {1989, 1, 2},
                         .Description = "Salary; January",
                         .CategoryCode = 1,
                         .CategorySub = 1,
                         .Amount = "2000",
                         .Balance = "2500"},
                        {.Date = {1989, 1, 5},
                         .Description = "Rent",
                         .CategoryCode = 2,
                         .CategorySub = 1,
                         .Amount = "-650",
                         .Balance = "1850"},
                        {.Date = {1989, 1, 7, 3},
                         .Description = "Caf\x82 au lait",
                         .CategoryCode = 3,
                         .Amount = "-3.5",
                         .Balance = "1846.5"},
                        {.Date = {1989, 1, 9},
                         .Description = "No category",
                         .CategoryCode = 9,
                         .Amount = "-396.25",
                         .Balance = "1450.25"}};
    // The interest of 0.125 is the one amount with a third decimal. It shows whether a format
    // keeps it, and it is the single amount the dollar export to GnuCash has to report as too
    // fine.
    OldAccount savings{
        .Name = "2nd Savings", .FileNumber = 2, .AccountType = 1, .Balance = "10000.125"};
    savings.Entries = {{.Date = {1989, 1, 31},
                        .Description = "Interest",
                        .CategoryCode = 1,
                        .Amount = "0.125",
                        .Balance = "10000.125"}};
    // A debt is held as a negative balance: the payment of 500 brings it to -4500, so the account
    // opened at -5000.
    OldAccount loan{
        .Name = "Car Loan", .Number = "L-1", .FileNumber = 3, .AccountType = 2, .Balance = "-4500"};
    loan.Entries = {{.Date = {1989, 1, 15},
                     .Description = "Payment",
                     .CategoryCode = 2,
                     .CategorySub = 2,
                     .Amount = "500",
                     .Balance = "-4500"}};
    // File number 4 is left out, so a register has to be found by its number and not by the
    // account's place in the list. Both entries fall on 10 January, and their balances (-42.1,
    // then -32.1) agree only if the stored order is kept.
    OldAccount card{.Name = "Visa", .FileNumber = 5, .AccountType = 3, .Balance = "-32.1"};
    card.Entries = {{.Date = {1989, 1, 10},
                     .Description = "Store",
                     .CategoryCode = 3,
                     .Amount = "-42.1",
                     .Balance = "-42.1"},
                    {.Date = {1989, 1, 10},
                     .Description = "Refund",
                     .CategoryCode = 3,
                     .Amount = "10",
                     .Balance = "-32.1"}};
    // With no entries, the balance of 12 can reach an export only through an opening.
    OldAccount empty{.Name = "Empty", .FileNumber = 7, .AccountType = 0, .Balance = "12"};
    // Checking has to stay first, because tests reach it as Accounts[0].
    set.Accounts = {checking, savings, loan, card, empty};
    return set;
}

// Two fiscal years whose second opens above where the first closed; a
// ";" in a description; a transfer from checking to savings; an
// ambiguous one (one amount out of checking, the same into savings and
// the card); "Auto/Gas" beside "Auto Gas"; "Medical" with one large
// negative and two positive entries; a category without entries, one
// without a name, a main category named "Income"; an entry byte of
// unknown meaning that is not zero.
OldDataSet TwoYearsOfTransfers() {
    OldDataSet set;
    set.Control.FiscalYearStart = {1989, 1, 1};
    set.Categories = {MainCategory(1, "Salary", 0),   MainCategory(2, "Transfers", 0),
                      MainCategory(3, "Auto/Gas", 0), MainCategory(4, "Auto Gas", 0),
                      MainCategory(5, "Medical", 0),  MainCategory(6, "Unused", 0),
                      MainCategory(7, "", 0),         MainCategory(8, "Income", 1),
                      SubCategory(8, 1, "Bonus")};
    // Every entry built here is in January 1989 and keeps the defaults for the fields it isn't
    // given, so the subcategory and the odd byte are set on the finished record below.
    const auto entry = [](uint8_t day, const char* description, uint8_t code, const char* amount,
                          const char* balance) {
        oldwriter::OldRegisterRecord record{.Date = {1989, 1, day},
                                            .Description = description,
                                            .CategoryCode = code,
                                            .Amount = amount,
                                            .Balance = balance};
        return record;
    };
    OldAccount checking{.Name = "Checking", .FileNumber = 1, .AccountType = 0, .Balance = "990"};
    // The account opens at 0 and the balances follow from the amounts down to 990. Medical gets
    // -500, 200 and 200, which adds up to -100: an expense by its total, although two of its three
    // entries are positive. The -100 of 5 January has one counterpart in savings, while the -50 of
    // 11 January has two candidates, one in savings and one on the card.
    checking.Entries = {entry(2, "Salary; January", 1, "1000", "1000"),
                        entry(5, "Transfer to savings", 2, "-100", "900"),
                        entry(6, "Gas", 3, "-20", "880"),
                        entry(7, "Gas too", 4, "-30", "850"),
                        entry(8, "Doctor", 5, "-500", "350"),
                        entry(9, "Refund", 5, "200", "550"),
                        entry(10, "Second refund", 5, "200", "750"),
                        entry(11, "Out, to one of two", 2, "-50", "700"),
                        entry(12, "Unnamed category", 7, "-10", "690"),
                        entry(13, "Bonus", 8, "300", "990")};
    // Index 9 is the Bonus entry, the last of the list; an entry inserted before it would move
    // both settings to the wrong record. The exports show the byte under the name byte55.
    checking.Entries[9].CategorySub = 1;
    checking.Entries[9].Byte63 = 7;
    OldAccount savings{.Name = "Savings", .FileNumber = 2, .AccountType = 1, .Balance = "1150"};
    // Savings opens at 1000, since the first entry adds 100 and leaves 1100.
    savings.Entries = {entry(5, "From checking", 2, "100", "1100"),
                       entry(11, "In, one of two", 2, "50", "1150")};
    OldAccount card{.Name = "Visa", .FileNumber = 3, .AccountType = 3, .Balance = "50"};
    card.Entries = {entry(11, "In, the other", 0, "50", "50")};
    set.Accounts = {checking, savings, card};
    return set;
}

// The next year of TwoYearsOfTransfers: checking opens at 1000, 10 above
// where 1989 closed, then pays 100; the others have no entries.
OldDataSet TheYearAfter() {
    // Starts from a copy so that accounts, numbers and categories are the same in both years.
    // Savings and the card keep their closing balances of 1150 and 50, so nothing but checking
    // changes in 1990.
    OldDataSet set = TwoYearsOfTransfers();
    set.Control.FiscalYearStart = {1990, 1, 1};
    set.Accounts[0].Entries = {{.Date = {1990, 2, 1},
                                .Description = "Doctor",
                                .CategoryCode = 5,
                                .Amount = "-100",
                                .Balance = "900"}};
    // The account's Balance has to follow the last entry: 1000 less 100 is 900.
    set.Accounts[0].Balance = "900";
    set.Accounts[1].Entries.clear();
    set.Accounts[2].Entries.clear();
    return set;
}

// Adds tbexport to the data set fixture. A test first writes a data set, then calls Export, then
// reads the file Output names or hands it to another program. The Check helpers do the last two
// steps for whatever data set is in place, so they need it written before they are called.
class TbexportTest : public DataSetFixture {
  protected:
    // Returns the result without judging it, so that a test can expect a refusal as well as a
    // success. The extra options are appended after the data directory and the output file.
    ProgramResult Export(const std::string& format, std::vector<std::string> extra = {}) {
        std::vector<std::string> command = {TB_EXPORT, "--format", format,
                                            Data(),    "-o",       Output(format)};
        command.insert(command.end(), extra.begin(), extra.end());
        return RunProgram(command, work.Path());
    }
    // One path for each format, so exports of different formats can lie side by side, while a
    // second export of the same format replaces the first.
    std::string Output(const std::string& format) const { return work / ("export." + format); }

    void WriteSample() {
        // A failed assertion leaves this helper and not the calling test, which then fails further
        // on for want of data.
        ASSERT_EQ(
            std::system(
                (std::string(TB_WRITE_OLD) + " --sample " + work.Path() + " >/dev/null").c_str()),
            0);
    }

    // hledger check and ledger balance pass with every assertion, each
    // account ends at its stored Balance, and there is one transaction for
    // each register entry besides the openings, one for both entries of a
    // paired transfer.
    void CheckJournals() {
        REQUIRE_PROGRAM(hledger, "hledger");
        REQUIRE_PROGRAM(ledger, "ledger");
        // Read from the data set itself through tbinspect, so the expected balances and counts
        // don't depend on tbexport.
        const std::vector<StoredAccount> stored = StoredAccounts(Year());
        ASSERT_FALSE(stored.empty());
        // Both programs read both journals: hledger also checks the one written for ledger, and
        // the other way round.
        for (const std::string format : {"hledger", "ledger"}) {
            const ProgramResult exported = Export(format);
            ASSERT_EQ(exported.ExitCode, 0) << exported.Stderr;
            const std::string journal = ReadText(Output(format));
            EXPECT_EQ(journal.find("; = "), std::string::npos) << "an assertion left unchecked";

            const ProgramResult checked = RunProgram({hledger, "-f", Output(format), "check"}, "/");
            EXPECT_EQ(checked.ExitCode, 0) << format << ": " << checked.Stderr;
            const ProgramResult balanced =
                RunProgram({ledger, "-f", Output(format), "balance"}, "/");
            EXPECT_EQ(balanced.ExitCode, 0) << format << ": " << balanced.Stderr;
            // Ledger can warn and still exit with 0, so its standard error has to be empty as
            // well.
            EXPECT_EQ(balanced.Stderr, "");

            const auto paths = PathsByName(journal);
            const auto balances = HledgerBalances(hledger, Output(format));
            int entries = 0;
            for (const StoredAccount& account : stored) {
                ASSERT_TRUE(paths.contains(account.Name)) << account.Name;
                const auto found = balances.find(paths.at(account.Name));
                // hledger's balance report leaves out accounts that stand at zero, so a missing
                // row counts as 0.0. A path missing from the journal itself was already caught by
                // the assertion above.
                const double balance = found == balances.end() ? 0.0 : found->second;
                EXPECT_NEAR(balance, account.Balance, 1e-9) << account.Name;
                entries += account.Entries;
            }
            // The query leaves out the openings, which post to an equity account, so what remains
            // should be the register entries.
            const ProgramResult printed =
                RunProgram({hledger, "-f", Output(format), "print", "not:equity"}, "/");
            const int paired = PairedTransfers(exported.Stderr);
            ASSERT_GE(paired, 0) << exported.Stderr;
            // Counts the lines that begin with a date, one for each transaction, as postings are
            // indented. EveryAccountType has 4 + 1 + 1 + 2 + 0 = 8 entries and no two amounts that
            // cancel out, so eight transactions are expected.
            EXPECT_EQ(CountMatches(printed.Stdout, std::regex(R"((^|\n)\d{4}-\d\d-\d\d )")),
                      entries - paired);
        }
    }

    void CheckBeancount() {
        REQUIRE_PROGRAM(beanCheck, "bean-check");
        const ProgramResult exported = Export("beancount");
        ASSERT_EQ(exported.ExitCode, 0) << exported.Stderr;
        const ProgramResult checked = RunProgram({beanCheck, Output("beancount")}, "/");
        EXPECT_EQ(checked.ExitCode, 0) << checked.Stdout << checked.Stderr;
        // bean-check prints nothing about a file it accepts, so output on either stream counts as
        // a failure even with an exit status of 0.
        EXPECT_EQ(checked.Stdout + checked.Stderr, "");
    }

    // Finance::QIF reads every account with its entries, whose amounts and
    // its openings (those that change the balance) add up to the stored
    // Balance.
    void CheckQif() {
        REQUIRE_PROGRAM(perl, "perl");
        // Perl may be there without the module, so loading it is tried first with a program that
        // does nothing.
        if (RunProgram({perl, "-MFinance::QIF", "-e", "1"}, "/").ExitCode != 0)
            GTEST_SKIP() << "Finance::QIF is not installed (scripts/install_deps.sh installs it)";
        const ProgramResult exported = Export("qif");
        ASSERT_EQ(exported.ExitCode, 0) << exported.Stderr;
        // The script follows the QIF in file order: an Account record sets the current account,
        // and the transactions after it belong to that account. Openings are added to the sum but
        // not counted as entries. Accounts without transactions still get a row of zeros, because
        // the final loop fills them in from the descriptions. Each output line is description,
        // count and sum, separated by tabs.
        const ProgramResult read =
            RunProgram({perl, "-MFinance::QIF", "-e",
                        R"(my $q = Finance::QIF->new(file => shift); my ($a, %n, %s, %d);
                while (my $r = $q->next) {
                    next if $r->{header} eq "Type:Cat";
                    if ($r->{header} eq "Account") { $a = $r->{name}; $d{$a} = $r->{description}; next }
                    $n{$a} += $r->{payee} ne "Opening Balance"; $s{$a} += $r->{transaction}; }
                $n{$_} //= 0, $s{$_} //= 0 for keys %d;
                printf "%s\t%d\t%.6f\n", $d{$_}, $n{$_}, $s{$_} for sort keys %n;)",
                        Output("qif")},
                       "/");
        ASSERT_EQ(read.ExitCode, 0) << read.Stderr;
        std::map<std::string, std::pair<int, double>> shown;  // by the description's name
        std::istringstream lines(read.Stdout);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string description, count, sum;
            std::getline(fields, description, '\t');
            std::getline(fields, count, '\t');
            std::getline(fields, sum, '\t');
            shown[description] = {std::stoi(count), std::stod(sum)};
        }
        for (const StoredAccount& account : StoredAccounts(Year())) {
            // The description goes on after the name, so the map can't be searched by key. The
            // added space makes the whole name match and not merely the beginning of a longer one.
            const auto found = std::find_if(shown.begin(), shown.end(), [&](const auto& item) {
                return item.first.starts_with(account.Name + " ");
            });
            ASSERT_NE(found, shown.end()) << account.Name << " in\n" << read.Stdout;
            EXPECT_EQ(found->second.first, account.Entries) << account.Name;
            EXPECT_NEAR(found->second.second, account.Balance, 1e-9) << account.Name;
        }
    }
};

// Each program's strictest check passes, with a commodity and without;
// every account ends at its stored Balance; the transfer is one
// transaction, the ambiguous entries are left apart and counted; every
// category is declared once, none merged with another, "Medical" an
// expense by its total.
TEST_F(TbexportTest, StrictChecksPassWithTransfersPairedAndNoCategoryMerged) {
    REQUIRE_PROGRAM(hledger, "hledger");
    REQUIRE_PROGRAM(ledger, "ledger");
    REQUIRE_PROGRAM(beanCheck, "bean-check");
    Write(TwoYearsOfTransfers());
    std::string error;
    // The second year goes into the same data directory as the first, so a single export covers
    // both.
    ASSERT_TRUE(oldwriter::WriteOldDataSet(TheYearAfter(), Data(), Data() + "/1990", error))
        << error;
    // Balances are taken from 1990 because the exports end there: checking should finish at 900
    // and not at its 990 of 1989.
    const std::vector<StoredAccount> stored = StoredAccounts(Data() + "/1990");
    ASSERT_EQ(stored.size(), 3u);
    const std::size_t categories = TwoYearsOfTransfers().Categories.size();
    struct Case {
        std::string Format;
        std::vector<std::string> Options;
        std::vector<std::string> Check;  // the file follows
    };
    // Each Check ends where the file name belongs, so those for hledger and ledger end in "-f" and
    // the one for bean-check is the bare program. The path is appended once the export is written.
    const std::vector<Case> cases = {
        {"hledger", {}, {hledger, "check", "--strict", "-f"}},
        {"hledger", {"--commodity", "USD"}, {hledger, "check", "--strict", "-f"}},
        {"hledger", {"--commodity", "$"}, {hledger, "check", "--strict", "-f"}},
        {"ledger", {}, {ledger, "--strict", "--pedantic", "bal", "-f"}},
        {"ledger", {"--commodity", "USD"}, {ledger, "--strict", "--pedantic", "bal", "-f"}},
        {"ledger", {"--commodity", "\xc2\xa3"}, {ledger, "--strict", "--pedantic", "bal", "-f"}},
        {"beancount", {}, {beanCheck}},
        {"beancount", {"--commodity", "EUR"}, {beanCheck}},
    };
    for (const Case& c : cases) {
        // Options is either empty or the option followed by its value, so index 1 is the
        // commodity.
        const std::string label = c.Format + (c.Options.empty() ? "" : " " + c.Options[1]);
        const ProgramResult exported = Export(c.Format, c.Options);
        ASSERT_EQ(exported.ExitCode, 0) << label << exported.Stderr;
        // The pair is the 100 that leaves checking and reaches savings on 5 January.
        EXPECT_EQ(PairedTransfers(exported.Stderr), 1) << exported.Stderr;
        // Out of checking 50, into savings and the card 50 each.
        EXPECT_NE(exported.Stderr.find("left unpaired, their counterparts ambiguous: 3"),
                  std::string::npos)
            << exported.Stderr;
        std::vector<std::string> check = c.Check;
        check.push_back(Output(c.Format));
        const ProgramResult checked = RunProgram(check, "/");
        EXPECT_EQ(checked.ExitCode, 0) << label << ": " << checked.Stdout << checked.Stderr;
        EXPECT_EQ(checked.Stderr, "") << label;

        const std::string journal = ReadText(Output(c.Format));
        const auto paths = PathsByName(journal, "category");
        // PathsByName is keyed by the original name, so this shows that each of the nine
        // categories has a declaration. The set of paths below shows that no two share one, as
        // "Auto/Gas" and "Auto Gas" would if their names were simplified alike.
        EXPECT_EQ(paths.size(), categories) << label << "\n" << journal;
        std::set<std::string> distinct;
        for (const auto& [original, path] : paths) distinct.insert(path);
        EXPECT_EQ(distinct.size(), categories) << label << ": two categories merged";
        const bool beancount = c.Format == "beancount";
        EXPECT_TRUE(paths.at("Medical").starts_with(beancount ? "Expenses:" : "expenses:"));
        EXPECT_EQ(paths.at("Income:Bonus"), beancount ? "Income:Bonus" : "income:Bonus");
        // The category without a name is called after its code, 7. Beancount allows no space in an
        // account name and wants a capital first letter, hence the second spelling.
        EXPECT_EQ(paths.at(""), beancount ? "Expenses:Category-7" : "expenses:Category 7");
        EXPECT_NE(journal.find(beancount ? "      byte55: 7\n" : "    ; byte55: 7\n"),
                  std::string::npos)
            << label;
        // One transaction for the transfer, both entries' places and
        // descriptions kept.
        EXPECT_EQ(CountMatches(journal, std::regex("Transfer to savings")), 1) << label;
        EXPECT_EQ(CountMatches(journal, std::regex("description: \"From checking\"")), 1) << label;
        EXPECT_NE(journal.find("1989/Account.002/0"), std::string::npos) << label;
        // Balances are compared for the two journal formats without a commodity. The at() below
        // throws for an account that hledger leaves out at zero, which works because all three
        // accounts end 1990 with a balance: 900, 1150 and 50.
        if (c.Options.empty() && !beancount) {
            const auto accounts = PathsByName(journal);
            const auto balances = HledgerBalances(hledger, Output(c.Format));
            for (const StoredAccount& account : stored) {
                ASSERT_TRUE(accounts.contains(account.Name)) << account.Name;
                EXPECT_NEAR(balances.at(accounts.at(account.Name)), account.Balance, 1e-9)
                    << label << " " << account.Name;
            }
            const ProgramResult printed =
                RunProgram({hledger, "-f", Output(c.Format), "print", "desc:Transfer to"}, "/");
            // The paired transfer has to post straight to Savings and must not pass through the
            // category Transfers as well.
            EXPECT_NE(printed.Stdout.find(accounts.at("Savings")), std::string::npos);
            EXPECT_EQ(printed.Stdout.find("Transfers"), std::string::npos) << printed.Stdout;
        }
    }
}

// Finance::QIF reads the QIF of TwoYearsOfTransfers back: every category
// once with its side, each account's amounts adding up to its stored
// Balance, the 1990 opening the first transaction of checking's 1990
// block, the transfer "[Other account]" on both sides.
TEST_F(TbexportTest, QifReadsBackWithCategoriesYearsAndTransfers) {
    REQUIRE_PROGRAM(perl, "perl");
    if (RunProgram({perl, "-MFinance::QIF", "-e", "1"}, "/").ExitCode != 0)
        GTEST_SKIP() << "Finance::QIF is not installed (scripts/install_deps.sh installs it)";
    Write(TwoYearsOfTransfers());
    std::string error;
    ASSERT_TRUE(oldwriter::WriteOldDataSet(TheYearAfter(), Data(), Data() + "/1990", error))
        << error;
    ASSERT_EQ(Export("qif").ExitCode, 0);
    // The script prints rows of four kinds, named in their first field: category, first, transfer
    // and sum. The flag $first is set again at each Account record, so an account that has a block
    // for each year gives a "first" row for each. A category in square brackets is QIF's way of
    // naming another account; openings use it too and are left out of the transfer rows.
    const ProgramResult read =
        RunProgram({perl, "-MFinance::QIF", "-e",
                    R"(my $q = Finance::QIF->new(file => shift); my ($a, $first, %s);
            while (my $r = $q->next) {
                if ($r->{header} eq "Type:Cat") {
                    printf "category\t%s\t%s\n", $r->{name}, exists $r->{income} ? "I" : exists $r->{expense} ? "E" : "?";
                } elsif ($r->{header} eq "Account") { $a = $r->{name}; $first = 1 }
                else {
                    printf "first\t%s\t%s\t%s\n", $a, $r->{date}, $r->{transaction} if $first;
                    printf "transfer\t%s\t%s\n", $a, $r->{category} if $r->{category} =~ /^\[/ && $r->{payee} ne "Opening Balance";
                    $s{$a} += $r->{transaction}; $first = 0 } }
            printf "sum\t%s\t%.6f\n", $_, $s{$_} for sort keys %s;)",
                    Output("qif")},
                   "/");
    ASSERT_EQ(read.ExitCode, 0) << read.Stderr;
    std::map<std::string, std::string> sides;
    std::map<std::string, double> sums;
    std::vector<std::string> firsts, transfers;
    std::istringstream lines(read.Stdout);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
        ASSERT_GE(fields.size(), 3u) << line;
        if (fields[0] == "category") {
            // The map would hide a category listed twice, so the repeat is caught before it is
            // stored.
            EXPECT_FALSE(sides.contains(fields[1])) << fields[1] << " twice";
            sides[fields[1]] = fields[2];
        } else if (fields[0] == "sum") {
            sums[fields[1]] = std::stod(fields[2]);
        } else if (fields[0] == "first") {
            firsts.push_back(fields[1] + " " + fields[2] + " " + fields[3]);
        } else {
            transfers.push_back(fields[1] + " " + fields[2]);
        }
    }
    EXPECT_EQ(sides.size(), TwoYearsOfTransfers().Categories.size()) << read.Stdout;
    EXPECT_EQ(sides["Medical"], "E");
    EXPECT_EQ(sides["Income:Bonus"], "I");
    // The slash becomes a hyphen in QIF, where a slash after a category introduces a class, and
    // the two names still differ.
    EXPECT_TRUE(sides.contains("Auto-Gas") && sides.contains("Auto Gas")) << read.Stdout;
    for (const StoredAccount& account : StoredAccounts(Data() + "/1990"))
        EXPECT_NEAR(sums[account.Name], account.Balance, 1e-9) << account.Name;
    // Checking closes 1989 at 990 and opens 1990 at 1000, so the opening carries just the
    // difference of 10. The sums above depend on this: 990 + 10 - 100 = 900.
    EXPECT_NE(std::find(firsts.begin(), firsts.end(), "Checking 01/01/1990 10.00"), firsts.end())
        << read.Stdout;
    EXPECT_NE(std::find(transfers.begin(), transfers.end(), "Checking [Savings]"), transfers.end());
    EXPECT_NE(std::find(transfers.begin(), transfers.end(), "Savings [Checking]"), transfers.end());
    // Exactly the two sides of the one paired transfer: the ambiguous entries of 50 must not
    // appear as transfers.
    EXPECT_EQ(transfers.size(), 2u) << read.Stdout;
}

// GnuCash's own QIF import (its Scheme modules run in guile, without its
// window, tests/e2e/gnucash_qif_import.scm) takes the QIF of
// TwoYearsOfTransfers: every account ends at its stored Balance, every
// opening is against an Equity account, the transfer is one transaction,
// the categories that map alike stay two, each on its side.
TEST_F(TbexportTest, GnucashsQifImportKeepsBalancesOpeningsAndTransfers) {
    REQUIRE_PROGRAM(guile, "guile");
    const std::string libraries = "/usr/lib/x86_64-linux-gnu/gnucash";
    // These are the places where Debian and its derivatives install GnuCash; a system that keeps
    // it elsewhere skips the test.
    if (!fs::exists("/usr/share/guile/site/3.0/gnucash/qif-import.scm") || !fs::exists(libraries))
        GTEST_SKIP() << "GnuCash is not installed (scripts/install_deps.sh installs it)";
    Write(TwoYearsOfTransfers());
    std::string error;
    ASSERT_TRUE(oldwriter::WriteOldDataSet(TheYearAfter(), Data(), Data() + "/1990", error))
        << error;
    ASSERT_EQ(Export("qif").ExitCode, 0);
    fs::create_directories(std::string(work / "home"));
    // HOME points into the work directory so that the user's own GnuCash settings neither
    // influence the import nor get changed. GUILE_AUTO_COMPILE=0 keeps guile from compiling the
    // script into its cache.
    const ProgramResult imported = RunProgram(
        {"/usr/bin/env", "HOME=" + std::string(work / "home"), "LD_LIBRARY_PATH=" + libraries,
         "GUILE_AUTO_COMPILE=0", guile,
         std::string(TB_SOURCE_DIR) + "/tests/e2e/gnucash_qif_import.scm", Output("qif")},
        work.Path());
    ASSERT_EQ(imported.ExitCode, 0) << imported.Stderr;
    std::map<std::string, std::pair<std::string, double>> accounts;  // type, balance
    std::vector<std::vector<std::string>> transactions;
    std::istringstream lines(imported.Stdout);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
        // Lines of any other shape are ignored, so messages printed during the import do no harm.
        // For a transaction, the fields after the first are the accounts of its splits.
        if (fields.size() == 5 && fields[0] == "account") {
            accounts[fields[1]] = {fields[2], std::stod(fields[3])};
        } else if (fields.size() >= 2 && fields[0] == "transaction") {
            transactions.emplace_back(fields.begin() + 1, fields.end());
        }
    }
    std::set<std::string> ours;
    for (const StoredAccount& account : StoredAccounts(Data() + "/1990")) {
        ASSERT_TRUE(accounts.contains(account.Name)) << account.Name << "\n" << imported.Stdout;
        EXPECT_NEAR(accounts[account.Name].second, account.Balance, 1e-9) << account.Name;
        ours.insert(account.Name);
    }
    const std::string qif = ReadText(Output("qif"));
    // The expected number comes from the QIF itself: each opening written there has to arrive as
    // one transaction against equity.
    const int openings = CountMatches(qif, std::regex("\nPOpening Balance\n"));
    int againstEquity = 0, transfers = 0;
    for (const std::vector<std::string>& splits : transactions) {
        ASSERT_EQ(splits.size(), 2u);
        const bool equity = accounts[splits[0]].first == "EQUITY";
        if (equity || accounts[splits[1]].first == "EQUITY") {
            ++againstEquity;
            // The side that isn't equity has to be one of the data set's accounts and not a
            // category.
            EXPECT_TRUE(ours.contains(splits[equity ? 1 : 0]));
        }
        // The comparison depends on order, with Checking first, so it relies on the order in which
        // the script prints the splits.
        if (splits == std::vector<std::string>{"Checking", "Savings"}) ++transfers;
    }
    EXPECT_EQ(againstEquity, openings) << imported.Stdout;
    EXPECT_EQ(transfers, 1) << imported.Stdout;
    // Money spent is positive on an expense account, so the register's -20 and -30 appear here as
    // 20 and 30.
    EXPECT_NEAR(accounts["Auto-Gas"].second, 20, 1e-9);
    EXPECT_NEAR(accounts["Auto Gas"].second, 30, 1e-9);
    EXPECT_EQ(accounts["Medical"].first, "EXPENSE");
    EXPECT_EQ(accounts["Income:Bonus"].first, "INCOME");
}

// A commodity each format can hold is written (quoted where it needs it)
// and passes the program's strict check; another is refused in one line.
TEST_F(TbexportTest, ACommodityIsTakenWhereTheFormatHoldsIt) {
    struct Case {
        std::string Format, Symbol;
        bool Taken;
        std::string Written;  // after an amount
    };
    // The text sought is the salary of 2000 from EveryAccountType with the commodity behind it, so
    // the cases also show which symbols get quotes. The same kind of symbol can be taken by one
    // format and refused by another, as "$" is by hledger and beancount.
    const std::vector<Case> cases = {
        {"hledger", "$", true, "2000.00 $"},
        {"hledger", "\xc2\xa3", true, "2000.00 \xc2\xa3"},
        {"hledger", "EUR 2", true, "2000.00 \"EUR 2\""},
        {"ledger", "EUR", true, "2000.00 EUR"},
        {"ledger", "US1", true, "2000.00 \"US1\""},
        {"ledger", "a\tb", false, ""},
        {"hledger", "a\"b", false, ""},
        {"beancount", "$", false, ""},
        {"beancount", "EUR.X", true, "2000.00 EUR.X"},
        {"beancount", "E", false, ""},
        {"qif", "USD", false, ""},
    };
    Write(EveryAccountType());
    // Looked up without REQUIRE_PROGRAM, so the written text and the refusals are still tested
    // where hledger isn't installed.
    const std::string hledger = OnPath("hledger");
    for (const Case& c : cases) {
        const ProgramResult exported = Export(c.Format, {"--commodity", c.Symbol});
        if (!c.Taken) {
            // A refused commodity exits with 2, as a mistake in the command, and the count of
            // newlines holds the message to one line.
            EXPECT_EQ(exported.ExitCode, 2) << c.Symbol;
            EXPECT_EQ(std::count(exported.Stderr.begin(), exported.Stderr.end(), '\n'), 1)
                << exported.Stderr;
            continue;
        }
        ASSERT_EQ(exported.ExitCode, 0) << c.Symbol << exported.Stderr;
        EXPECT_NE(ReadText(Output(c.Format)).find(c.Written), std::string::npos) << c.Symbol;
        if (c.Format == "hledger" && !hledger.empty()) {
            const ProgramResult checked =
                RunProgram({hledger, "check", "--strict", "-f", Output(c.Format)}, "/");
            EXPECT_EQ(checked.ExitCode, 0) << c.Symbol << checked.Stderr;
        }
    }
}

TEST_F(TbexportTest, SampleDataSetPassesEveryProgram) {
    WriteSample();
    // If one of these helpers skips for want of its program, the next one still runs.
    CheckJournals();
    CheckBeancount();
    CheckQif();
}

TEST_F(TbexportTest, EveryAccountTypePassesEveryProgram) {
    Write(EveryAccountType());
    CheckJournals();
    CheckBeancount();
    CheckQif();
}

TEST_F(TbexportTest, NamesAreMappedWithTheOriginalKept) {
    Write(EveryAccountType());
    ASSERT_EQ(Export("hledger").ExitCode, 0);
    const std::string hledger = ReadText(Output("hledger"));
    // In a journal a colon separates account levels and a semicolon starts a comment, so
    // "Checking: Main" becomes "Checking- Main" and "Salary; January" becomes "Salary, January".
    // Wherever a name or description changes, the original follows as metadata. Names that needed
    // no change are sought without it.
    for (const std::string expected :
         {"account assets:Checking:Checking- Main\n    ; name: \"Checking: Main\"\n",
          "account liabilities:Loan:Car Loan\n", "account liabilities:Credit Card:Visa\n",
          "account assets:Regular:2nd Savings\n",
          "account expenses:Home- Bills:Rent- Lease\n"
          "    ; category: \"Home: Bills:Rent; Lease\"\n",
          "account expenses:Caf\xc3\xa9\n", "account income:Salary\n",
          "account expenses:Uncategorised\n",
          "(1989/Account.001/0) Salary, January\n"
          "    ; description: \"Salary; January\"\n"}) {
        EXPECT_NE(hledger.find(expected), std::string::npos) << expected;
    }
    ASSERT_EQ(Export("beancount").ExitCode, 0);
    const std::string beancount = ReadText(Output("beancount"));
    // Beancount is stricter, so spaces become hyphens too: "Home: Bills" is written "Home-Bills".
    // The originals are kept as metadata under the directive.
    for (const std::string expected :
         {"open Assets:Checking:Checking-Main\n  name: \"Checking: Main\"\n",
          "open Liabilities:Credit-Card:Visa\n", "open Expenses:Home-Bills:Rent-Lease\n",
          "open Assets:Regular:2nd-Savings\n", "open Expenses:Caf\xc3\xa9\n"}) {
        EXPECT_NE(beancount.find(expected), std::string::npos) << expected;
    }
    ASSERT_EQ(Export("qif").ExitCode, 0);
    const std::string qif = ReadText(Output("qif"));
    // The "^" ends a QIF record, so including it shows that nothing follows the category. The
    // colon separates categories here, hence "Home- Bills", while the semicolon may stay. The
    // amount 0.125 keeps its third decimal.
    for (const std::string expected : {"!Account\nNCar Loan\nTOth L\n", "!Account\nNVisa\nTCCard\n",
                                       "!Account\nN2nd Savings\nTBank\n",
                                       "D01/05/1989\nT-650.00\nPRent\nLHome- Bills:Rent; Lease\n^",
                                       "D01/31/1989\nT0.125\nPInterest\nLIncome\n^"}) {
        EXPECT_NE(qif.find(expected), std::string::npos) << expected;
    }
}

TEST_F(TbexportTest, TheStoredWeekdayIsReportedNotFixed) {
    Write(EveryAccountType());
    const ProgramResult exported = Export("hledger");
    ASSERT_EQ(exported.ExitCode, 0);
    // Records are counted from 0, so record 2 is the third entry. The disagreement is only a
    // message: the exit status stays 0 and the journal uses the stored date as it is.
    EXPECT_NE(exported.Stderr.find("1989 Account.001 record 2: 1989-01-07/3 stores day of the "
                                   "week 3, the calendar's is 6"),
              std::string::npos)
        << exported.Stderr;
    EXPECT_NE(ReadText(Output("hledger")).find("\n1989-01-07 (1989/Account.001/2)"),
              std::string::npos);
}

TEST_F(TbexportTest, TheSameExportBeforeAndAfterTheConversion) {
    Write(EveryAccountType());
    std::map<std::string, std::string> before;
    for (const std::string format : {"hledger", "ledger", "beancount", "qif"}) {
        ASSERT_EQ(Export(format).ExitCode, 0);
        before[format] = ReadText(Output(format));
    }
    // The headings before and after name different versions, which shows that the conversion in
    // between really took place and that two different layouts were read.
    EXPECT_NE(before["hledger"].find("1989 (earlier version)"), std::string::npos);
    ASSERT_EQ(Run().ExitCode, 0);
    for (const std::string format : {"hledger", "ledger", "beancount", "qif"}) {
        ASSERT_EQ(Export(format).ExitCode, 0);
        const std::string after = ReadText(Output(format));
        EXPECT_EQ(Body(after), Body(before[format])) << format;
        if (format == "hledger") {
            EXPECT_NE(after.find("1989 (version 3)"), std::string::npos);
        }
    }
}

TEST_F(TbexportTest, FiscalYearsOfBothVersionsMakeOneJournal) {
    REQUIRE_PROGRAM(hledger, "hledger");
    Write(EveryAccountType());
    ASSERT_EQ(Run().ExitCode, 0);  // 1989 is version 3 now
    OldDataSet next = EveryAccountType();
    // The year 1990 has checking alone, so the other accounts have to be carried by 1989 without a
    // register in the later year.
    next.Accounts.resize(1);
    next.Accounts[0].Entries = {{.Date = {1990, 2, 1},
                                 .Description = "Rent",
                                 .CategoryCode = 2,
                                 .CategorySub = 1,
                                 .Amount = "-650",
                                 .Balance = "800.25"}};
    // The balance of 1450.25 from the end of 1989, less the rent of 650.
    next.Accounts[0].Balance = "800.25";
    std::string error;
    ASSERT_TRUE(oldwriter::WriteOldDataSet(next, Data(), Data() + "/1990", error)) << error;

    const ProgramResult exported = Export("hledger");
    ASSERT_EQ(exported.ExitCode, 0) << exported.Stderr;
    const std::string journal = ReadText(Output("hledger"));
    EXPECT_NE(journal.find("1989 (version 3), 1990 (earlier version)"), std::string::npos);
    EXPECT_NE(journal.find("registers: \"1989 Account.001, 1990 Account.001\""), std::string::npos);
    // 1990 opens at 1450.25: no change against the end of 1989, so no
    // opening is written.
    EXPECT_EQ(journal.find("(1990/Account.001/opening)"), std::string::npos) << journal;
    const ProgramResult checked = RunProgram({hledger, "-f", Output("hledger"), "check"}, "/");
    EXPECT_EQ(checked.ExitCode, 0) << checked.Stderr;
    EXPECT_NEAR(HledgerBalances(hledger, Output("hledger"))["assets:Checking:Checking- Main"],
                800.25, 1e-9);

    ASSERT_EQ(Export("hledger", {"--year", "1990"}).ExitCode, 0);
    // With one year selected, no date of the other may be left anywhere in the journal. A year
    // that the data set doesn't have, as below, ends with exit status 1.
    EXPECT_EQ(ReadText(Output("hledger")).find("1989-"), std::string::npos);
    EXPECT_EQ(Export("hledger", {"--year", "1991"}).ExitCode, 1);
}

TEST_F(TbexportTest, DisagreeingBalancesAreNamedAndStillParse) {
    OldDataSet set = EveryAccountType();
    // Only this stored balance changes; the amounts and later balances still agree with each
    // other. The export therefore has one record to name, the second entry, which the messages
    // call record 1.
    set.Accounts[0].Entries[1].Balance = "1800";  // the rent's balance off by 50
    Write(set);
    for (const std::string format : {"hledger", "ledger", "beancount"}) {
        const ProgramResult exported = Export(format);
        ASSERT_EQ(exported.ExitCode, 0) << exported.Stderr;
        EXPECT_NE(exported.Stderr.find(
                      "disagrees: 1989 Account.001 \"Checking: Main\" record 1 1989-01-05 "
                      "\"Rent\": stored balance 1800.00, the amounts add up to 1850.00"),
                  std::string::npos)
            << exported.Stderr;
        const std::string journal = ReadText(Output(format));
        // Beancount needs a commodity on every amount, and XXX stands in when none is given.
        const std::string unit = format == "beancount" ? " XXX" : "";
        EXPECT_NE(journal.find("1800.00" + unit + " (disagrees)"), std::string::npos) << format;
    }
    // Tried outside the loop with the files it left behind. The programs are optional here, so the
    // messages are still tested where neither is installed.
    if (const std::string hledger = OnPath("hledger"); !hledger.empty()) {
        const ProgramResult checked = RunProgram({hledger, "-f", Output("hledger"), "check"}, "/");
        EXPECT_EQ(checked.ExitCode, 0) << checked.Stderr;
    }
    if (const std::string beanCheck = OnPath("bean-check"); !beanCheck.empty()) {
        EXPECT_EQ(RunProgram({beanCheck, Output("beancount")}, "/").ExitCode, 0);
    }
    // The earlier export has to go first, or its file would still be there and the last check
    // could not show that --strict writes nothing.
    fs::remove(Output("hledger"));
    const ProgramResult strict = Export("hledger", {"--strict"});
    EXPECT_EQ(strict.ExitCode, 1);
    EXPECT_NE(strict.Stderr.find("disagrees: 1989 Account.001"), std::string::npos);
    EXPECT_FALSE(fs::exists(Output("hledger")));
}

// The assertions are live: an export whose stored balances were taken on
// trust would pass whatever they held, so one edited assertion must fail
// in each program.
TEST_F(TbexportTest, AnEditedAssertionFailsInTheProgram) {
    struct Case {
        std::string Format;
        std::string Program;
        std::vector<std::string> Arguments;  // before the file
        std::string Assertion;
        std::string Edited;
    };
    // The asserted balance is raised by 1 while the amounts stay as they are, so the balance is
    // the sole thing that can be wrong. The texts have to match tbexport's output to the space.
    const std::vector<Case> cases = {
        {"hledger", "hledger", {"check", "-f"}, "-650.00 = 1850.00", "-650.00 = 1851.00"},
        {"ledger", "ledger", {"balance", "-f"}, "-650.00 = 1850.00", "-650.00 = 1851.00"},
        {"beancount", "bean-check", {}, "Checking-Main  1850.00 XXX", "Checking-Main  1851.00 XXX"},
    };
    Write(EveryAccountType());
    for (const Case& c : cases) {
        const std::string program = OnPath(c.Program);
        if (program.empty()) {
            // Skipping would end the whole test, so a missing program is just mentioned and the
            // others are still tried.
            std::cout << c.Program << " is not installed: not tried\n";
            continue;
        }
        ASSERT_EQ(Export(c.Format).ExitCode, 0);
        std::string journal = ReadText(Output(c.Format));
        const std::size_t at = journal.find(c.Assertion);
        ASSERT_NE(at, std::string::npos) << c.Format;
        std::vector<std::string> command = {program};
        command.insert(command.end(), c.Arguments.begin(), c.Arguments.end());
        command.push_back(Output(c.Format));
        // The unedited export has to pass first; otherwise the failure below could have another
        // cause than the edit.
        EXPECT_EQ(RunProgram(command, "/").ExitCode, 0) << c.Format;
        journal.replace(at, c.Assertion.size(), c.Edited);
        std::ofstream(Output(c.Format), std::ios::binary) << journal;
        EXPECT_NE(RunProgram(command, "/").ExitCode, 0) << c.Format;
    }
}

TEST_F(TbexportTest, TheDataSetIsNeverWritten) {
    Write(EveryAccountType());
    // Takes the path and bytes of every regular file, so a file that is added, removed or changed
    // makes the two maps differ.
    const auto contents = [this] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(Data())) {
            if (entry.is_regular_file()) files[entry.path().string()] = ReadText(entry.path());
        }
        return files;
    };
    const auto before = contents();
    // The output path lies inside the fiscal-year directory. The attempt has to be refused, and
    // the comparison at the end also shows that no out.qif was left there.
    const ProgramResult refused =
        RunProgram({TB_EXPORT, "--format", "qif", Data(), "-o", Year() + "/out.qif"}, work.Path());
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_NE(refused.Stderr.find("lies in the data set"), std::string::npos);
    for (const std::string format : {"hledger", "ledger", "beancount", "qif"})
        ASSERT_EQ(Export(format).ExitCode, 0);
    EXPECT_EQ(contents(), before);
}

// GnuCash's engine, through the Python its bindings were built for.
constexpr const char* GnuCashPython = "/usr/bin/python3";
// Called with "summary" to list a book, "new" to let GnuCash make an empty one, and "schema" to
// print a book's tables.
const std::string BookScript =
    std::string(TB_SOURCE_DIR) + "/tests/e2e/data/gnucash_book_summary.py";

// Tries the import itself, since Python may be there without the bindings. Like REQUIRE_PROGRAM it
// returns from the function it is used in, so it belongs directly in the body of a test.
#define REQUIRE_GNUCASH_ENGINE()                                                                \
    if (RunProgram({GnuCashPython, "-c", "import gnucash"}, "/").ExitCode != 0)                 \
        GTEST_SKIP() << "GnuCash's Python bindings are not installed (scripts/install_deps.sh " \
                        "installs python3-gnucash)";

// An account of the book as GnuCash's engine reads it.
struct BookAccount {
    std::string FullName;
    int Type = -1;  // GnuCash's: 0 bank, 3 credit card, 4 liability, 8 income, 9 expense, 10 equity
    // The name the suite stored, before any character was replaced to fit the tree. Tests look
    // accounts up by it and not by FullName.
    std::string Description;
    std::string Code;
    bool Placeholder = false;
    bool Opening = false;
    double Balance = 0;
    int Splits = 0;
};

// SplitAccounts and SplitMemos run in parallel: the same index in both is the same split. Splits
// is the count the script reports and is read separately from them.
struct BookTransaction {
    std::string Currency;
    int Splits = 0;
    bool Balanced = false;
    std::string Description;
    std::vector<std::string> SplitAccounts;  // full names
    std::vector<std::string> SplitMemos;
};

struct BookContents {
    std::vector<BookAccount> Accounts;
    std::vector<BookTransaction> Transactions;
};

// An empty field between two tabs is kept, but one at the very end is lost: "a" tab "b" tab gives
// two fields. ReadBook allows for this where a transaction's description may be empty.
std::vector<std::string> TabFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

BookContents ReadBook(const std::string& book) {
    const ProgramResult read = RunProgram({GnuCashPython, BookScript, "summary", book}, "/");
    EXPECT_EQ(read.ExitCode, 0) << read.Stderr;
    BookContents contents;
    std::istringstream lines(read.Stdout);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = TabFields(line);
        if (f.size() == 9 && f[0] == "account") {
            // The balance arrives as an exact fraction, so 145025/100 becomes 1450.25.
            const std::size_t slash = f[7].find('/');
            contents.Accounts.push_back(
                {f[1], std::stoi(f[2]), f[3], f[4], f[5] == "1", f[6] == "1",
                 std::stod(f[7].substr(0, slash)) / std::stod(f[7].substr(slash + 1)),
                 std::stoi(f[8])});
        } else if (f.size() >= 4 && f[0] == "transaction") {
            BookTransaction transaction{
                f[1], std::stoi(f[2]), f[3] == "1", f.size() > 4 ? f[4] : "", {}, {}};
            for (std::size_t k = 5; k < f.size(); ++k) {
                // A split is "account|memo", cut at the first bar. Without a bar, the whole field
                // is the account and the memo is empty.
                const std::size_t bar = f[k].find('|');
                transaction.SplitAccounts.push_back(f[k].substr(0, bar));
                transaction.SplitMemos.push_back(bar == std::string::npos ? ""
                                                                          : f[k].substr(bar + 1));
            }
            contents.Transactions.push_back(transaction);
        } else {
            // Unknown lines are failures and not ignored, so a change in the script's output can't
            // quietly shrink what the tests compare.
            ADD_FAILURE() << "unexpected line from the engine: " << line;
        }
    }
    return contents;
}

bool IsCategoryType(int type) {
    // Income, expense and equity. CheckBook uses it to keep an account of the suite apart from a
    // category that has the same description.
    return type == 8 || type == 9 || type == 10;
}

// "$1,450.25" for 1450.25 or -1450.25: the Account Summary's text, which
// shows credit accounts with their sign turned.
std::string DollarText(double value) {
    // Rounded to whole cents before anything is split off, so a binary fraction can't show up as a
    // cent too few.
    long long cents = std::llabs(std::llround(value * 100));
    std::string whole = std::to_string(cents / 100);
    // Commas go in from the right, so the positions still to come stay valid. For "1234567" the
    // loop inserts at 4 and then at 1, giving "1,234,567"; three digits or fewer start at 0 or
    // below and get none.
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
        whole.insert(static_cast<std::size_t>(at), ",");
    char fraction[4];
    std::snprintf(fraction, sizeof fraction, "%02lld", cents % 100);
    return "$" + whole + "." + fraction;
}

class GnuCashBookTest : public TbexportTest {
  protected:
    // The same path that Output("gnucash") gives, so a book written by Export is found here.
    std::string Book() const { return work / "export.gnucash"; }

    // The book read by GnuCash's engine: each of the suite's accounts once,
    // at its stored Balance in the last of yearDirs (default: the one fiscal
    // year), with a split for each entry of every year and for each of its
    // openings; every opening against the one opening-balance account;
    // every transaction two splits that balance, in the currency; one
    // transaction for each entry and opening but one less for each of the
    // paired transfers tbexport counted.
    BookContents CheckBook(const std::string& currency, const std::string& exportStderr,
                           std::vector<std::string> yearDirs = {}) {
        // The directories have to be in order, oldest first: entries are added up over all of
        // them, but the balances come from the last.
        if (yearDirs.empty()) yearDirs = {Year()};
        const BookContents book = ReadBook(Book());
        const std::vector<StoredAccount> stored = StoredAccounts(yearDirs.back());
        EXPECT_FALSE(stored.empty());
        std::map<std::string, int> entriesOf;
        for (const std::string& dir : yearDirs) {
            for (const StoredAccount& account : StoredAccounts(dir))
                entriesOf[account.Name] += account.Entries;
        }
        int entries = 0, openings = 0;
        for (const StoredAccount& account : stored) {
            const auto found = std::find_if(
                book.Accounts.begin(), book.Accounts.end(), [&](const BookAccount& item) {
                    return item.Description == account.Name && !IsCategoryType(item.Type);
                });
            if (found == book.Accounts.end()) {
                // The function returns a value, so it can't use ASSERT macros; a missing account
                // is recorded and the loop goes on before the end iterator would be used.
                ADD_FAILURE() << account.Name << " is not in the book";
                continue;
            }
            const int accountEntries = entriesOf[account.Name];
            EXPECT_NEAR(found->Balance, account.Balance, 1e-9) << account.Name;
            // Splits beyond the register entries are taken to be openings. There may be none, or
            // at most one for each fiscal year, as a year that opens where the last one closed
            // needs no opening.
            EXPECT_GE(found->Splits - accountEntries, 0) << account.Name;
            EXPECT_LE(found->Splits - accountEntries, static_cast<int>(yearDirs.size()))
                << account.Name << ": an opening a fiscal year";
            EXPECT_FALSE(found->Placeholder) << account.Name;
            entries += accountEntries;
            openings += found->Splits - accountEntries;
        }
        const auto opening = std::find_if(book.Accounts.begin(), book.Accounts.end(),
                                          [](const BookAccount& item) { return item.Opening; });
        EXPECT_NE(opening, book.Accounts.end());
        if (opening != book.Accounts.end()) {
            EXPECT_EQ(opening->Type, 10);
            // Ties the two sides together: the openings counted on the suite's accounts have to be
            // just the splits of the opening-balance account.
            EXPECT_EQ(opening->Splits, openings);
        }
        // With --no-pair-transfers there is no count and PairedTransfers gives -1, which would
        // otherwise add a transaction to the expected number.
        const int paired = std::max(0, PairedTransfers(exportStderr));
        EXPECT_EQ(static_cast<int>(book.Transactions.size()), entries + openings - paired);
        for (const BookTransaction& transaction : book.Transactions) {
            EXPECT_EQ(transaction.Currency, currency) << transaction.Description;
            EXPECT_EQ(transaction.Splits, 2) << transaction.Description;
            EXPECT_TRUE(transaction.Balanced) << transaction.Description;
        }
        // The levels above the accounts hold no splits and take none.
        for (const BookAccount& account : book.Accounts) {
            if (account.Placeholder) {
                EXPECT_EQ(account.Splits, 0) << account.FullName;
            }
        }
        return book;
    }

    // gnucash-cli's Account Summary runs on the book and shows each of the
    // suite's accounts at its stored Balance (in yearDir, default the one
    // fiscal year).
    void CheckAccountSummary(std::string yearDir = {}) {
        if (yearDir.empty()) yearDir = Year();
        const std::string cli = OnPath("gnucash-cli");
        if (cli.empty()) {
            // Callers have already made sure that the bindings are installed, so a missing
            // gnucash-cli counts as a failure and not as a reason to skip.
            ADD_FAILURE() << "gnucash-cli is missing beside GnuCash's Python bindings";
            return;
        }
        const ProgramResult report = RunProgram(
            {cli, "--report", "run", "--name", "Account Summary", Book()}, work.Path(), 120);
        ASSERT_EQ(report.ExitCode, 0) << report.Stderr;
        // The report is HTML. Tags and hard spaces become blanks and runs of blanks shrink to one,
        // so that a name and its amount end up next to each other, whatever markup stood between
        // them.
        const std::string text =
            std::regex_replace(std::regex_replace(report.Stdout, std::regex("<[^>]*>|&nbsp;"), " "),
                               std::regex("\\s+"), " ");
        // A level of the tree may bear an account's name ("Checking" above
        // the account Checking), shown with its own balance: one of the rows
        // of the name shows the stored Balance.
        for (const StoredAccount& account : StoredAccounts(yearDir)) {
            std::vector<std::string> shown;
            for (std::size_t at = 0;
                 (at = text.find(" " + account.Name + " ", at)) != std::string::npos; ++at) {
                std::smatch amount;
                // Starts after the name and the blank on either side of it. The pattern is
                // anchored there, so an amount that belongs to a later row isn't taken for this
                // one. The minus sign is dropped because DollarText writes none.
                const std::string after = text.substr(at + account.Name.size() + 2, 40);
                if (std::regex_search(after, amount, std::regex("^-?\\$[0-9,]+\\.[0-9]{2}")))
                    shown.push_back(std::regex_replace(amount.str(), std::regex("-"), ""));
            }
            EXPECT_NE(std::find(shown.begin(), shown.end(), DollarText(account.Balance)),
                      shown.end())
                << account.Name << " not shown at its balance in the report:\n"
                << text;
        }
    }
};

TEST_F(GnuCashBookTest, GnuCashReadsTheBookAtEveryStoredBalance) {
    REQUIRE_GNUCASH_ENGINE();
    struct Case {
        const char* Name;
        bool Sample;
        std::string Commodity;  // empty: none given
        std::string Currency;
    };
    // The case with tenths of a cent has to stay last: the dollar export after the loop uses the
    // data set it leaves behind.
    const Case cases[] = {
        {"the sample in dollars", true, "USD", "USD"},
        {"the sample in no currency", true, "", "XXX"},
        {"every account type, tenths of a cent", false, "", "XXX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Data());
        fs::create_directories(Year());
        if (c.Sample) {
            fs::remove_all(Data());
            WriteSample();
        } else {
            Write(EveryAccountType());
        }
        std::vector<std::string> extra;
        if (!c.Commodity.empty()) extra = {"--commodity", c.Commodity};
        const ProgramResult exported = Export("gnucash", extra);
        ASSERT_EQ(exported.ExitCode, 0) << exported.Stderr;
        // Both sides are truth values, so the note about XXX has to appear when no commodity was
        // given and must be absent when one was.
        EXPECT_EQ(exported.Stderr.find("the book's currency is XXX") != std::string::npos,
                  c.Commodity.empty())
            << exported.Stderr;
        CheckBook(c.Currency, exported.Stderr);
        // CheckAccountSummary looks for amounts with a dollar sign, so it suits the book in USD
        // alone.
        if (c.Currency == "USD") CheckAccountSummary();
    }
    // Tenths of a cent are more than dollars hold: said, as GnuCash rounds them.
    const ProgramResult dollars = Export("gnucash", {"--commodity", "USD"});
    ASSERT_EQ(dollars.ExitCode, 0) << dollars.Stderr;
    EXPECT_NE(dollars.Stderr.find("note: 1 amount is finer than 1/100 USD"), std::string::npos)
        << dollars.Stderr;
}

TEST_F(GnuCashBookTest, TheTreeKeepsTheSuitesNames) {
    REQUIRE_GNUCASH_ENGINE();
    Write(EveryAccountType());
    const ProgramResult exported = Export("gnucash");
    ASSERT_EQ(exported.ExitCode, 0) << exported.Stderr;
    const BookContents book = CheckBook("XXX", exported.Stderr);
    struct Expected {
        const char* FullName;  // the engine joins names with "."
        int Type;
        const char* Description;
        const char* Code;
        bool Placeholder;
    };
    // The levels above the accounts are placeholders without a description, while accounts and
    // categories carry the suite's name there. Only the colon is replaced in this tree: "Rent;
    // Lease" keeps its semicolon. Uncategorised and Opening Balances have no counterpart in the
    // suite, so their descriptions are empty.
    const Expected expected[] = {
        {"Assets", 2, "", "", true},
        {"Assets.Checking", 0, "", "", true},
        {"Assets.Checking.Checking- Main", 0, "Checking: Main", "12-3", false},
        {"Assets.Regular.2nd Savings", 0, "2nd Savings", "", false},
        {"Liabilities.Loan.Car Loan", 4, "Car Loan", "L-1", false},
        {"Liabilities.Credit Card.Visa", 3, "Visa", "", false},
        {"Expenses.Home- Bills.Rent; Lease", 9, "Home: Bills:Rent; Lease", "", false},
        {"Expenses.Caf\xc3\xa9", 9, "Caf\xc3\xa9", "", false},
        {"Expenses.Uncategorised", 9, "", "", false},
        {"Income.Salary", 8, "Income:Salary", "", false},
        {"Equity.Opening Balances", 10, "", "", false},
    };
    for (const Expected& e : expected) {
        const auto found = std::find_if(
            book.Accounts.begin(), book.Accounts.end(),
            [&](const BookAccount& account) { return account.FullName == e.FullName; });
        ASSERT_NE(found, book.Accounts.end()) << e.FullName;
        EXPECT_EQ(found->Type, e.Type) << e.FullName;
        EXPECT_EQ(found->Description, e.Description) << e.FullName;
        EXPECT_EQ(found->Code, e.Code) << e.FullName;
        EXPECT_EQ(found->Placeholder, e.Placeholder) << e.FullName;
    }
    // The journals turn this semicolon into a comma; a book has no such need.
    const auto salary = std::find_if(book.Transactions.begin(), book.Transactions.end(),
                                     [](const BookTransaction& transaction) {
                                         return transaction.Description == "Salary; January";
                                     });
    EXPECT_NE(salary, book.Transactions.end()) << "the description kept whole";
}

// The two-year fixture of the journals' tests as a book: every account at
// its stored 1990 Balance, in the engine and in the Account Summary. With
// pairing, the transfer from checking to savings is one transaction of a
// split in each account and none in a category, both places and the second
// entry's description kept; without it, two transactions through the
// category. No two categories merge; "Medical" is an expense by its total.
TEST_F(GnuCashBookTest, ATransferIsOneTransactionAndNoCategoryMerges) {
    REQUIRE_GNUCASH_ENGINE();
    Write(TwoYearsOfTransfers());
    std::string error;
    ASSERT_TRUE(oldwriter::WriteOldDataSet(TheYearAfter(), Data(), Data() + "/1990", error))
        << error;
    const std::vector<std::string> years = {Year(), Data() + "/1990"};
    struct Case {
        bool Pair;
        std::size_t Transactions;  // those that hold the transfer's two entries
    };
    const Case cases[] = {{true, 1}, {false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pair ? "paired" : "--no-pair-transfers");
        std::vector<std::string> extra = {"--commodity", "USD"};
        if (!c.Pair) extra.push_back("--no-pair-transfers");
        const ProgramResult exported = Export("gnucash", extra);
        ASSERT_EQ(exported.ExitCode, 0) << exported.Stderr;
        // Without pairing tbexport prints no count, so the helper's -1 is the expected result.
        EXPECT_EQ(PairedTransfers(exported.Stderr), c.Pair ? 1 : -1) << exported.Stderr;
        const BookContents book = CheckBook("USD", exported.Stderr, years);
        CheckAccountSummary(years.back());

        std::vector<const BookTransaction*> transfer;
        for (const BookTransaction& transaction : book.Transactions) {
            // A memo begins with the place of its entry: year, register and record number from 0.
            // The test is for a prefix, which works because checking has records 0 to 9; an
            // eleventh entry, record 10, would match "1989/Account.001/1" as well.
            if (std::any_of(transaction.SplitMemos.begin(), transaction.SplitMemos.end(),
                            [](const std::string& memo) {
                                return memo.starts_with("1989/Account.001/1") ||
                                       memo.starts_with("1989/Account.002/0");
                            }))
                transfer.push_back(&transaction);
        }
        ASSERT_EQ(transfer.size(), c.Transactions);
        for (const BookTransaction* transaction : transfer) {
            std::vector<std::string> splits;
            for (std::size_t k = 0; k < transaction->SplitAccounts.size(); ++k)
                splits.push_back(transaction->SplitAccounts[k] + "|" + transaction->SplitMemos[k]);
            // Sorted so that the order of the splits in the book doesn't matter. It also puts the
            // "Assets." split before the category's, which the unpaired case relies on.
            std::sort(splits.begin(), splits.end());
            if (c.Pair) {
                EXPECT_EQ(transaction->Description, "Transfer to savings");
                EXPECT_EQ(splits, (std::vector<std::string>{
                                      "Assets.Checking.Checking|1989/Account.001/1",
                                      "Assets.Regular.Savings|1989/Account.002/0: From checking"}));
            } else {
                ASSERT_EQ(splits.size(), 2u);
                EXPECT_TRUE(splits[0].starts_with("Assets.")) << splits[0];
                EXPECT_TRUE(splits[1].starts_with("Income.Transfers|") ||
                            splits[1].starts_with("Expenses.Transfers|"))
                    << splits[1];
            }
        }

        // Each category of the lists is one account of its own.
        for (const char* original : {"Salary", "Transfers", "Auto/Gas", "Auto Gas", "Medical",
                                     "Unused", "Income", "Income:Bonus"}) {
            EXPECT_EQ(std::count_if(book.Accounts.begin(), book.Accounts.end(),
                                    [&](const BookAccount& account) {
                                        return IsCategoryType(account.Type) &&
                                               account.Description == original;
                                    }),
                      1)
                << original;
        }
        std::set<std::string> names;
        for (const BookAccount& account : book.Accounts) names.insert(account.FullName);
        // A full name used twice would make the set smaller than the list of accounts.
        EXPECT_EQ(names.size(), book.Accounts.size());
        for (const char* name : {"Expenses.Medical", "Expenses.Category 7", "Expenses.Unused",
                                 "Income.Bonus", "Expenses.Auto/Gas", "Expenses.Auto Gas"})
            EXPECT_TRUE(names.contains(name)) << name;
    }
}

// The tables, indexes and version rows of a book GnuCash itself makes.
TEST_F(GnuCashBookTest, TheSchemaIsGnuCashsOwn) {
    REQUIRE_GNUCASH_ENGINE();
    Write(EveryAccountType());
    ASSERT_EQ(Export("gnucash").ExitCode, 0);
    const std::string own = work / "own.gnucash";
    RunProgram({GnuCashPython, BookScript, "new", own}, "/");
    const ProgramResult ours = RunProgram({GnuCashPython, BookScript, "schema", Book()}, "/");
    const ProgramResult theirs = RunProgram({GnuCashPython, BookScript, "schema", own}, "/");
    ASSERT_EQ(theirs.ExitCode, 0) << theirs.Stderr;
    // Makes sure there is a schema to compare: two empty outputs would be equal too.
    EXPECT_NE(theirs.Stdout.find("CREATE TABLE splits"), std::string::npos);
    EXPECT_EQ(ours.Stdout, theirs.Stdout);
}

TEST_F(GnuCashBookTest, TheBookIsReplacedWholeAndTheSameEachTime) {
    Write(EveryAccountType());
    ASSERT_EQ(Export("gnucash").ExitCode, 0);
    const std::string first = ReadText(Book());
    EXPECT_TRUE(first.starts_with("SQLite format 3")) << "an SQLite file";
    ASSERT_EQ(Export("gnucash").ExitCode, 0);
    // Equal to the byte, so nothing in the book may depend on the time or on chance, such as a
    // random identifier.
    EXPECT_EQ(ReadText(Book()), first) << "the same data set gives the same book";
    // tbexport must not leave a file with ".tbexport-" in its name beside the finished book.
    for (const auto& entry : fs::directory_iterator(work.Path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tbexport-"), std::string::npos)
            << entry.path() << " left behind";
    }

    // A link is refused before the data set is read, as for every format,
    // and what it points to is left as it was.
    fs::remove(Book());
    const std::string aside = work / "aside.gnucash";
    std::ofstream(aside) << "kept";
    // The link stands where the book belongs. It has to be refused and still be a link afterwards,
    // and the text behind it has to be unchanged.
    fs::create_symlink(aside, Book());
    const ProgramResult linked = Export("gnucash");
    EXPECT_EQ(linked.ExitCode, 2);
    EXPECT_NE(linked.Stderr.find("is a symbolic link"), std::string::npos) << linked.Stderr;
    EXPECT_EQ(ReadText(aside), "kept");
    EXPECT_TRUE(fs::is_symlink(Book()));

    struct Refusal {
        std::vector<std::string> Command;
        const char* Says;
    };
    // "ABC" has the form of a currency code and is refused all the same, so three capital letters
    // aren't enough. The two refusals that name an output file point at one that already exists,
    // and the last check shows that it wasn't touched.
    const Refusal refusals[] = {
        {{TB_EXPORT, "--format", "gnucash", Data()}, "needs -o FILE"},
        {{TB_EXPORT, "--format", "gnucash", "--commodity", "$", Data(), "-o", aside},
         "ISO 4217 code"},
        {{TB_EXPORT, "--format", "gnucash", "--commodity", "ABC", Data(), "-o", aside},
         "ISO 4217 code"},
    };
    for (const Refusal& refusal : refusals) {
        const ProgramResult refused = RunProgram(refusal.Command, work.Path());
        EXPECT_EQ(refused.ExitCode, 2) << refusal.Says;
        EXPECT_NE(refused.Stderr.find(refusal.Says), std::string::npos) << refused.Stderr;
    }
    EXPECT_EQ(ReadText(aside), "kept");
}

}  // namespace
}  // namespace tb::testing
