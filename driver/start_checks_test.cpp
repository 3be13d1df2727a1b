/*
 * Checks CaseTwinsAmong on plain lists of names, with no directory behind them. Each case gives
 * the names, which of the two directories they stand in and the expected pair, empty when there is
 * nothing to stop for.
 */
#include "driver/start_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tb {
namespace {

TEST(CaseTwinsTest, OnlyTwinsOfFilesTheRunChangesCount) {
    struct Case {
        std::vector<std::string> names;
        bool fiscalYear;
        std::string twins;
    };
    const std::vector<Case> cases = {
        {{"ACCOUNT.005", "account.005", "CONTROL.FIL"}, true, "ACCOUNT.005 and account.005"},
        {{"Bills.Fil", "BILLS.FIL"}, true, "BILLS.FIL and Bills.Fil"},
        {{"temp.acc", "Temp.acc"}, true, "Temp.acc and temp.acc"},
        {{"tb.rmd", "TB.RMD", "Tb.Rmd"}, false, "TB.RMD and Tb.Rmd"},
        {{"TB.PH1", "tb.ph1"}, false, "TB.PH1 and tb.ph1"},
        // Not a register file, not a file of this directory, no twin at all.
        {{"ACCOUNT.05", "account.05"}, true, ""},
        {{"ACCOUNT.0050", "account.0050"}, true, ""},
        {{"TB.PH1", "tb.ph1"}, true, ""},
        {{"CONTROL.FIL", "control.fil"}, false, ""},
        {{"NOTES.TXT", "notes.txt"}, true, ""},
        {{"CONTROL.FIL", "CODES.FIL", "ACCOUNT.005"}, true, ""},
        {{}, false, ""},
    };
    for (const Case& c : cases) {
        // The last case has no first name to print.
        EXPECT_EQ(CaseTwinsAmong(c.names, c.fiscalYear), c.twins)
            << c.names.size() << " names, first " << (c.names.empty() ? "" : c.names[0]);
    }
}

}  // namespace
}  // namespace tb
