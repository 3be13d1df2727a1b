// The whole run as a user sees it, driven through tbupgrade-headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/headless_runner.h"

namespace tb::testing {
namespace {

const std::string Title = "════════════ UPGRADE ═════════════";

class UpgradeRunE2eTest : public ::testing::Test {
  protected:
    HeadlessResult Run(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--drive", "C=" + work.Path(), "--cwd",  "C:\\",
                                         "--date",  "1989-12-21",       "--time", "15:07"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunHeadless(args, work.Path());
    }
    TempDir work{"tb-upgrade-run"};
};

TEST_F(UpgradeRunE2eTest, EndsWithCompletionMessageUnderTheTitle) {
    HeadlessResult result = Run();
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    ASSERT_EQ(result.Screen.size(), 25u);
    EXPECT_EQ(result.Screen[19], std::string(22, ' ') + Title + std::string(24, ' '));
    EXPECT_EQ(result.Screen[23],
              "Congratulations!   Upgrade completed." + std::string(80 - 37, ' '));
    EXPECT_EQ(result.Screen[24],
              "You may start to enjoy Tallybook Version 3" + std::string(80 - 42, ' '));
    // Title: the lines bright, the word in the normal colour.
    const std::string& attrs = result.Attributes[19];
    EXPECT_EQ(attrs.substr(22 * 2, 2), "0F");
    EXPECT_EQ(attrs.substr(35 * 2, 2 * 7), "07070707070707");
    EXPECT_EQ(attrs.substr(42 * 2, 2), "0F");
    ASSERT_FALSE(result.Log.empty());
    EXPECT_EQ(result.Log.back(), "exit 0");
}

TEST_F(UpgradeRunE2eTest, ReturnsToTheStartingDirectory) {
    HeadlessResult result = Run({"--cwd", "C:\\"});
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_NE(std::find(result.Log.begin(), result.Log.end(), "file chdir C:\\ 0"),
              result.Log.end());
}

TEST_F(UpgradeRunE2eTest, AFailedOperationStillEndsWithExitZero) {
    // The only file operation so far is the return to the saved directory;
    // its status is ignored.
    HeadlessResult result = Run({"--fail", "1:3"});
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(result.Screen[23].substr(0, 37), "Congratulations!   Upgrade completed.");
}

TEST_F(UpgradeRunE2eTest, EveryAdapterShowsTheSameScreen) {
    for (const char* adapter : {"mono", "cga", "ega"}) {
        HeadlessResult result = Run({"--adapter", adapter});
        ASSERT_EQ(result.ExitCode, 0) << adapter << result.Stderr;
        EXPECT_EQ(result.Screen[19].substr(22), Title + std::string(24, ' ')) << adapter;
    }
}

}  // namespace
}  // namespace tb::testing
