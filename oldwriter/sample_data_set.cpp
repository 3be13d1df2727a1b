/*
 * Turns a description held as text in the program into a complete data set on disk, through the
 * same parser and writer that handle a user's description file. The text is parsed before any
 * directory is made, then the data and fiscal-year directories are written, and the program
 * directory comes last. The first step to fail ends the run with false, and nothing here removes
 * what an earlier step wrote. WriteProgramDirectory needs nothing from the other steps and also
 * serves the command's --program-dir option.
 */
#include "oldwriter/sample_data_set.h"

#include <filesystem>
#include <fstream>

#include "oldwriter/old_data_set.h"
#include "oldwriter/old_data_set_parser.h"
#include "oldwriter/old_data_set_writer.h"

namespace tb::oldwriter {
namespace {

// The raw string hands \x1b to the parser as four characters; the compiler does not turn it into
// an escape byte. An entry ends with its amount and the balance after it, so the rent takes
// 3150.00 - 650.00 = 2500.00, and the last balance, 2286.93, is repeated on the account line:
// change one and the others must follow. An entry must come after its account's line. The
// command's test counts on eight accounts, two of each type, and on the order of the first
// categories.
constexpr const char* SampleDescription = R"(# A household's first month of 1989.
control current=1 fiscal=1989-01-01 second=1989-12-31 port=0 start="\x1b@" formfeed=1

account 1 checking "Household Checking" 2286.93 number="004-118-22" current=5 bottom=5
entry 1 1989-01-03 "Salary January" 1 1 2150.00 3150.00
entry 1 1989-01-05 "Rent" 2 1 -650.00 2500.00
entry 1 1989-01-09 "Grocer" 3 0 -84.37 2415.63
entry 1 1989-01-12 "Electricity" 2 2 -61.20 2354.43
entry 1 1989-01-20 "Gas station" 4 1 -22.50 2331.93
entry 1 1989-01-27 "Dr. Miller" 5 0 -45.00 2286.93
account 2 checking "Joint Checking" 398.35 number="004-120-07" current=2 bottom=2
entry 2 1989-01-04 "Transfer from savings" 6 0 200.00 450.00
entry 2 1989-01-15 "Telephone" 2 3 -38.90 411.10
entry 2 1989-01-30 "Bakery" 3 0 -12.75 398.35
account 3 regular "Savings" 4818.25 number="SV-3321" current=1 bottom=1
entry 3 1989-01-04 "Transfer to checking" 6 0 -200.00 4800.00
entry 3 1989-01-31 "Interest" 1 2 18.25 4818.25
account 4 regular "Money Market" 2112.60
entry 4 1989-01-31 "Interest" 1 2 12.60 2112.60
account 5 loan "Car Loan" -4820.00 number="AL-99812"
entry 5 1989-01-15 "Payment" 4 2 180.00 -4820.00
account 6 loan "Mortgage" -61250.00
entry 6 1989-01-01 "Payment" 2 1 250.00 -61250.00
account 7 credit "Visa" -199.15 number="4000 1234 5678" current=2 bottom=2
entry 7 1989-01-07 "Department store" 7 0 -142.35 -262.35
entry 7 1989-01-18 "Restaurant" 3 0 -36.80 -299.15
entry 7 1989-01-25 "Payment" 6 0 100.00 -199.15
account 8 credit "Store Card" 0

# Sub-categories need not follow their main category: the upgrade gathers
# them behind it.
main 1 "Income"
sub 1 1 "Salary"
summary 2150
main 2 "Housing"
sub 2 1 "Rent/Mortgage"
summary 900
main 3 "Food"
summary 133.92
sub 1 2 "Interest"
summary 30.85
sub 2 2 "Utilities"
summary 61.20
main 4 "Auto"
sub 4 1 "Fuel"
summary 22.50
sub 2 3 "Telephone"
summary 38.90
sub 4 2 "Loan payment"
summary 180
main 5 "Medical"
summary 45
main 6 "Transfers"
main 7 "Shopping"
summary 142.35
totals 1 2180.85
totals 2 1554.12

bills byte=1
bill "Telephone" 1989-02-15 1989-02-10 38.90 38.90
bill "Electricity" 1989-02-12 1989-02-08 61.20 61.20
bill "Car insurance" 1989-03-01 1989-02-25 310.00 310.00
bill "Visa" 1989-02-20 1989-02-15 199.15 99.15

phones mode=1 format=1 left=40 top=5
labels return="\x1bM" mailing="\x1bP" envelope="\x1b\x0f"
phone "Ann Miller" "12 Elm Street, Springfield  555-0134"
phone "Dr. Paul Miller" "Medical Center, 3 Park Road  555-0190"
phone "Garage Baker" "77 Main Street  555-0112"
phone "Joe's Bakery" "5 Market Square  555-0177"

reminder 1989-02-10 1989-02-08 "Pay the telephone bill"
reminder 1989-03-01 1989-02-25 "Car insurance is due"
reminder 1989-04-15 1989-04-01 "Income tax return"
)";

// Any small file will do: the upgrade only looks for its name.
constexpr const char* StandInProgram = "MZ stand-in for the suite's TB.EXE\r\n";

}  // namespace

bool WriteSampleDataSet(const std::string& dir, std::string& error) {
    OldDataSet set;
    if (!ParseOldDataSet(SampleDescription, set, error)) return false;
    const std::filesystem::path root(dir);
    const std::filesystem::path dataDir = root / SampleDataDirectory;
    if (!WriteOldDataSet(set, dataDir.string(), (dataDir / SampleFiscalYear).string(), error)) {
        return false;
    }
    return WriteProgramDirectory((root / SampleProgramDirectory).string(), error);
}

bool WriteProgramDirectory(const std::string& dir, std::string& error) {
    const std::filesystem::path programDir(dir);
    // create_directories returns false for a directory that is already there, so the error code,
    // not the result, tells a failure. Passing it also keeps a file system error from being
    // thrown.
    std::error_code failure;
    std::filesystem::create_directories(programDir, failure);
    std::ofstream program(programDir / "TB.EXE", std::ios::binary | std::ios::trunc);
    program << StandInProgram;
    // So few bytes can sit in the stream's buffer until it is closed, and a full disk may show
    // only then; the stream must be tested after this.
    program.close();
    if (failure || !program) {
        error = "cannot write " + (programDir / "TB.EXE").string();
        return false;
    }
    return true;
}

}  // namespace tb::oldwriter
