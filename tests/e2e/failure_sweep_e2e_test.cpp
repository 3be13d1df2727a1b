// Every file operation of a full run, made to fail one run at a time: the
// run never crashes; it completes as a clean run does, waits at a prompt
// that asks again, or stops naming the file whose operation failed, with
// exit code 1; and every file it changes keeps its old or its new whole
// version, TB.CFG included.
//
// The byte-by-byte transfers of TB.CFG and Control.Fil (322 and 46 seeks
// and reads or writes each, all alike) are sampled: the first and last
// four of each run of them and every 37th between. Every other operation
// fails with each status of the small data set's sweep; the whole data
// set's sweep gives operation n the status n mod 3 of the three.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/failed_run_checks.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

constexpr int Statuses[] = {101, 5, 2};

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

// The operations of a clean run, as the log names them.
std::vector<std::string> FileOperations(const HeadlessResult& result) {
    std::vector<std::string> operations;
    for (const std::string& event : result.Log) {
        if (event.rfind("file ", 0) == 0) operations.push_back(event);
    }
    return operations;
}

bool IsByteTransfer(const std::string& operation) {
    const bool byteFile = operation.find("TB.CFG") != std::string::npos ||
                          operation.find("TEMP.CFG") != std::string::npos ||
                          operation.find("Control.Fil") != std::string::npos ||
                          operation.find("Temp.Ctl") != std::string::npos;
    return byteFile &&
           (operation.rfind("file seek", 0) == 0 || operation.rfind("file read", 0) == 0 ||
            operation.rfind("file write", 0) == 0);
}

// The numbers (from 1) of the operations to fail, byte transfers sampled.
std::vector<size_t> OperationsToFail(const std::vector<std::string>& operations) {
    std::vector<size_t> picked;
    for (size_t start = 0; start < operations.size();) {
        size_t end = start + 1;
        if (IsByteTransfer(operations[start])) {
            while (end < operations.size() && IsByteTransfer(operations[end])) ++end;
        }
        for (size_t i = start; i < end; ++i) {
            const size_t k = i - start;
            if (k < 4 || end - i <= 4 || k % 37 == 0) picked.push_back(i + 1);
        }
        start = end;
    }
    return picked;
}

class FailureSweepE2eTest : public DataSetFixture {
  protected:
    void Reset(const OldDataSet& set, const std::string& ownConfig) {
        std::filesystem::remove_all(work / "DATA");
        std::filesystem::remove(work / "TB/TB.CFG");
        std::filesystem::remove(work / "TB/TEMP.CFG");
        std::filesystem::create_directories(Year());
        Write(set);
        if (!ownConfig.empty()) std::ofstream(work / "TB/TB.CFG", std::ios::binary) << ownConfig;
    }

    // The TB.CFG a run makes where there is none, and a user's own: that
    // file with colours and window corners of its own.
    void TakeConfigurations() {
        Reset(SmallDataSet(), "");
        ASSERT_EQ(Run("{Esc}").ExitCode, 0);
        firstConfig = ReadFile(work / "TB/TB.CFG");
        ASSERT_EQ(firstConfig.size(), 322u);
        userConfig = firstConfig;
        for (size_t offset = 273; offset < 322; ++offset) userConfig[offset] = 0x1E;
    }

    // Fails each operation to fail, n, with the status status(n).
    template <typename StatusOf>
    void Sweep(const OldDataSet& set, bool withOwnConfig, StatusOf status) {
        TakeConfigurations();
        const std::string ownConfig = withOwnConfig ? userConfig : "";
        Reset(set, ownConfig);
        const FileTree before = ReadTree(work.Path());
        HeadlessResult clean = Run();
        ASSERT_EQ(clean.ExitCode, 0) << clean.Stderr;
        ASSERT_EQ(clean.Screen[23], Padded("Congratulations!   Upgrade completed."));
        const FileTree after = ReadTree(work.Path());
        const std::vector<std::string> operations = FileOperations(clean);
        ASSERT_GT(operations.size(), 100u);
        const std::vector<size_t> toFail = OperationsToFail(operations);
        std::cout << "sweep: " << toFail.size() << " of " << operations.size()
                  << " operations failed in turn\n";
        int stops = 0;
        for (const size_t n : toFail) {
            Reset(set, ownConfig);
            const std::string fail = std::to_string(n) + ":" + std::to_string(status(n));
            const std::string what = "--fail " + fail + " at " + operations[n - 1];
            HeadlessResult result = Run("{Enter}{Enter}yy", {"--fail", fail});

            EXPECT_EQ(result.Stderr.find("Sanitizer"), std::string::npos) << what << result.Stderr;
            ASSERT_EQ(result.Screen.size(), 25u) << what << result.Stderr;
            const FileTree now = ReadTree(work.Path());
            if (result.Screen[23].rfind("Error on File: ", 0) == 0) {
                ++stops;
                EXPECT_EQ(WrongStopReport(result), "") << what;
            } else if (result.ExitCode == 0) {
                // A failure the run may pass over (the return to the starting
                // directory) leaves what a clean run leaves.
                EXPECT_EQ(result.Screen[23], Padded("Congratulations!   Upgrade completed."))
                    << what;
                EXPECT_TRUE(now == after) << what;
            } else {
                // A directory change that failed: the prompt asks again, and
                // the keys run out.
                EXPECT_EQ(result.ExitCode, 3) << what << result.Stderr;
            }
            for (const std::string& fault : LostVersions(before, after, now, firstConfig)) {
                ADD_FAILURE() << what << ": " << fault;
            }
        }
        EXPECT_GT(stops, 50);
    }

    std::string firstConfig;
    std::string userConfig;
};

class SmallSetSweepE2eTest : public FailureSweepE2eTest,
                             public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(SmallSetSweepE2eTest, EveryOperationMayFail) {
    const auto [withOwnConfig, status] = GetParam();
    Sweep(SmallDataSet(), withOwnConfig, [status = status](size_t) { return status; });
}

INSTANTIATE_TEST_SUITE_P(Statuses, SmallSetSweepE2eTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(Statuses)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param) ? "OwnConfig"
                                                                        : "NoConfig") +
                                    "Status" + std::to_string(std::get<1>(test.param));
                         });

TEST_F(FailureSweepE2eTest, EveryOperationOfAWholeDataSetRunMayFail) {
    Sweep(WholeDataSet(), true, [](size_t n) { return Statuses[n % 3]; });
}

}  // namespace
}  // namespace tb::testing
