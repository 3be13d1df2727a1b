/*
 * Checks the lookup of environment variables and parameters, which are process-wide lists that
 * each setter replaces whole. Each test ends by setting an empty list, so it leaves nothing for
 * the next.
 */
#include "platform/dos/dos.h"

#include <gtest/gtest.h>

namespace tb::platform {
namespace {

TEST(DosEnvironmentTest, NamesMatchInAnyCaseAndValuesComeAsStored) {
    // PATH is given twice to show that the first one wins. "PAT" below must not match it, as whole
    // names are compared.
    SetProgramEnvironment(
        {"PATH=C:\\DOS;c:\\tb", "tb=D:\\Apps\\TB", "EMPTY=", "NOEQUALS", "PATH=second"});
    EXPECT_EQ(GetEnvironmentVariable("PATH"), "C:\\DOS;c:\\tb");
    EXPECT_EQ(GetEnvironmentVariable("path"), "C:\\DOS;c:\\tb");
    EXPECT_EQ(GetEnvironmentVariable("TB"), "D:\\Apps\\TB");
    EXPECT_EQ(GetEnvironmentVariable("EMPTY"), "");
    EXPECT_EQ(GetEnvironmentVariable("NOEQUALS"), "");
    EXPECT_EQ(GetEnvironmentVariable("PAT"), "");
    EXPECT_EQ(GetEnvironmentVariable(""), "");
    SetProgramEnvironment({});
    EXPECT_EQ(GetEnvironmentVariable("PATH"), "");
}

TEST(DosEnvironmentTest, ParametersCountFromOne) {
    SetProgramParameters({"up", "second"});
    EXPECT_EQ(ParameterCount(), 2);
    EXPECT_EQ(ParameterText(1), "up");
    EXPECT_EQ(ParameterText(2), "second");
    // 0 and 3 lie just outside the two parameters.
    EXPECT_EQ(ParameterText(0), "");
    EXPECT_EQ(ParameterText(3), "");
    SetProgramParameters({});
    EXPECT_EQ(ParameterCount(), 0);
}

}  // namespace
}  // namespace tb::platform
