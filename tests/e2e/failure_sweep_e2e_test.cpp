// Every file operation of a full run, made to fail one run at a time: the
// run never crashes, ends with exit code 0 (or waits at a prompt that asks
// again), says which file failed, and loses no family of data files: each
// keeps its old file, its converted file or its work file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

OldDataSet SmallDataSet() {
    OldDataSet set;
    OldAccount checking{.Name = "Checking", .FileNumber = 1, .AccountType = 0, .Balance = "10"};
    checking.Entries = {{.Date = {1989, 1, 2},
                         .Description = "Pay",
                         .CategoryCode = 1,
                         .Amount = "100",
                         .Balance = "100"},
                        {.Date = {1989, 1, 3},
                         .Description = "Shop",
                         .CategoryCode = 1,
                         .CategorySub = 1,
                         .Amount = "-5.5",
                         .Balance = "94.5"}};
    OldAccount loan{.Name = "Loan", .FileNumber = 2, .AccountType = 2, .Balance = "-50"};
    loan.Entries = {{.Date = {1989, 1, 4},
                     .Description = "Pay back",
                     .CategoryCode = 1,
                     .Amount = "5",
                     .Balance = "-45"}};
    set.Accounts = {checking, loan};
    set.Categories = {MainCategory(1, "Main", 1), SubCategory(1, 1, "Sub")};
    set.Bills = {{.Description = "Rent", .AmountDue = "1", .Balance = "1"}};
    set.Phones = {{"Ann", "Street"}, {"Bob", "Road"}};
    set.Reminders = {{.Text = "Remember"}};
    return set;
}

class FailureSweepE2eTest : public DataSetFixture {
  protected:
    // The NAME of the last "file OP NAME STATUS" line of a log whose STATUS
    // is not 0: the operation whose failure stopped the run. Where the
    // injected failure was a probe, that is what came of it later.
    static std::string FailedFileName(const std::vector<std::string>& log) {
        for (auto event = log.rbegin(); event != log.rend(); ++event) {
            if (event->rfind("file ", 0) != 0 || event->ends_with(" 0")) continue;
            const size_t name = event->find(' ', 5) + 1;
            return event->substr(name, event->rfind(' ') - name);
        }
        ADD_FAILURE() << "no file operation of the log failed";
        return {};
    }

    bool DataHas(const std::string& name) const {
        return std::filesystem::exists(Data() + "/" + name);
    }

    size_t SizeOf(const std::string& path) const {
        return std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0;
    }

    // Each family of files is still there in one of its forms; where the old
    // file is gone, its work file is complete.
    void ExpectNothingLost(const OldDataSet& set, const std::string& what) const {
        EXPECT_TRUE(YearHas("CONTROL.FIL")) << what;
        EXPECT_TRUE(YearHas("CODES.FIL") || YearHas("CATEGORY.FIL")) << what;
        EXPECT_TRUE(YearHas("SUMMARY.FIL") || YearHas("TEMP.SUM")) << what;
        if (!YearHas("BILLS.FIL")) {
            EXPECT_EQ(SizeOf(Year() + "/BILL.NEW"), set.Bills.size() * 47) << what;
        }
        for (const OldAccount& account : set.Accounts) {
            char reg[16];
            std::snprintf(reg, sizeof reg, "ACCOUNT.%03d", account.FileNumber);
            if (!YearHas(reg)) {
                EXPECT_EQ(SizeOf(Year() + "/TEMP.ACC"), account.Entries.size() * 57)
                    << what << " " << reg;
            }
        }
        EXPECT_TRUE(DataHas("TB.PH1") && DataHas("TB.PH2")) << what;
        if (!DataHas("TB.RMD")) {
            EXPECT_EQ(SizeOf(Data() + "/TEMP.RMD"), set.Reminders.size() * 64) << what;
        }
    }

    void Sweep(const OldDataSet& set) {
        // A clean run counts the operations.
        Write(set);
        HeadlessResult clean = Run();
        ASSERT_EQ(clean.ExitCode, 0) << clean.Stderr;
        ASSERT_EQ(clean.Screen[23], Padded("Congratulations!   Upgrade completed."));
        std::vector<std::string> operations;
        for (const std::string& event : clean.Log) {
            if (event.rfind("file ", 0) == 0) operations.push_back(event);
        }
        ASSERT_GT(operations.size(), 100u);

        int swept = 0;
        for (size_t n = 1; n <= operations.size(); ++n) {
            const std::string& operation = operations[n - 1];
            // The byte-by-byte transfers of TB.CFG are alike: a sample of them.
            bool configByte =
                operation.find("TB.CFG") != std::string::npos &&
                (operation.find("file seek") == 0 || operation.find("file read") == 0 ||
                 operation.find("file write") == 0);
            if (configByte && n % 50 != 0) continue;
            ++swept;

            std::filesystem::remove_all(work / "DATA");
            std::filesystem::remove(work / "TB/TB.CFG");
            std::filesystem::create_directories(Year());
            Write(set);
            const std::string what = "--fail " + std::to_string(n) + " at " + operation;
            HeadlessResult result = Run("{Enter}{Enter}yy", {"--fail", std::to_string(n)});

            ASSERT_TRUE(result.ExitCode == 0 || result.ExitCode == 3) << what << "\n"
                                                                      << result.Stderr;
            EXPECT_EQ(result.Stderr.find("Sanitizer"), std::string::npos) << what << result.Stderr;
            ASSERT_EQ(result.Screen.size(), 25u) << what;
            const std::string& line1 = result.Screen[23];
            if (result.ExitCode == 0 && line1.rfind("Error on File: ", 0) == 0) {
                // The file named is the one whose operation failed.
                EXPECT_EQ(line1, Padded("Error on File: " + FailedFileName(result.Log))) << what;
                // The reason: the injected "Disk write error." mostly; where the
                // failure was a probe, the status of what came of it ("File not
                // found.", "File not open.", a rename onto a kept old file).
                EXPECT_NE(result.Screen[24], Padded("")) << what;
            } else if (result.ExitCode == 0) {
                EXPECT_EQ(line1, Padded("Congratulations!   Upgrade completed.")) << what;
            }
            ExpectNothingLost(set, what);
        }
        EXPECT_GT(swept, 100);
    }
};

TEST_F(FailureSweepE2eTest, EveryOperationOfASmallRunMayFail) {
    Sweep(SmallDataSet());
}

TEST_F(FailureSweepE2eTest, EveryOperationOfAWholeDataSetRunMayFail) {
    Sweep(WholeDataSet());
}

}  // namespace
}  // namespace tb::testing
