// --help and --version of the three programs: what they print goes to
// standard output, the exit status is 0, and nothing else is started.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace tb::testing {
namespace {

// Runs a program through the shell and checks what it prints when asked for help or its version.
// RunPrinting does the running and hands back the exit status with the standard output as a
// Printed, whose ExitCode stays -1 unless the shell could be started and ended normally. The tests
// then compare that text with a fixed beginning, with the options in the manual pages, and with a
// list of topics the help has to mention.
struct Printed {
    int ExitCode = -1;
    std::string Stdout;
};

// Runs the command with standard error dropped and TERM unset, so that a
// program that went on to start would fail instead of drawing.
Printed RunPrinting(const std::string& command) {
    Printed result;
    // popen hands the text to the shell, which is why callers put the program's path in single
    // quotes. Standard input is /dev/null, so a read ends at once instead of waiting for a key.
    FILE* pipe = popen(("env -u TERM " + command + " 2>/dev/null </dev/null").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t got = 0;
    // The pipe is read to its end before pclose: a child with more output than the pipe holds
    // would otherwise still be writing.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.Stdout.append(buffer, got);
    const int status = pclose(pipe);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(ProgramHelpE2eTest, HelpAndVersionPrintOnStandardOutputAndExitZero) {
    struct Case {
        std::string Program;
        std::string Option;
        std::string Start;
    };
    const std::vector<Case> cases = {
        {TB_UPGRADE, "--help",
         "Usage: tbupgrade [--hot-keys] [--drive X=DIR]... [--program-dir DIR]\n"},
        {TB_UPGRADE, "--version", "tbupgrade 3.05\n"},
        {TB_HEADLESS, "--help", "Usage: tbupgrade-headless [OPTION]... [--] [PARAMETER]...\n"},
        {TB_HEADLESS, "--version", "tbupgrade-headless 3.05\n"},
        {TB_WRITE_OLD, "--help",
         "usage: tbwrite-old [--program-dir DIR] DESCRIPTION-FILE DATA-DIR FISCAL-YEAR-DIR\n"},
        {TB_WRITE_OLD, "--version", "tbwrite-old 3.05\n"},
        {TB_EXPORT, "--help", "Usage: tbexport --format hledger|ledger|beancount|qif"},
        {TB_EXPORT, "--version", "tbexport 3.05\n"},
    };
    for (const Case& c : cases) {
        const Printed printed = RunPrinting("'" + c.Program + "' " + c.Option);
        EXPECT_EQ(printed.ExitCode, 0) << c.Program << " " << c.Option;
        // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
        // test that leaves the rest of the help free to change.
        EXPECT_EQ(printed.Stdout.rfind(c.Start, 0), 0u) << c.Program << " " << c.Option << ":\n"
                                                        << printed.Stdout;
    }
}

// Every option that --help names is in the program's manual page, where
// roff writes each "-" as "\-".
TEST(ProgramHelpE2eTest, EveryOptionOfTheHelpIsInTheManualPage) {
    const std::vector<std::pair<std::string, std::string>> programs = {
        {TB_INSPECT, "tbinspect.1"}, {TB_WRITE_OLD, "tbwrite-old.1"}, {TB_EXPORT, "tbexport.1"}};
    for (const auto& [program, page] : programs) {
        SCOPED_TRACE(page);
        std::ifstream in(std::string(TB_DOC_DIR) + "/" + page);
        const std::string roff{std::istreambuf_iterator<char>(in), {}};
        // A page that could not be opened also reads as empty, so a wrong path stops here.
        ASSERT_FALSE(roff.empty());
        const std::string help = RunPrinting("'" + program + "' --help").Stdout;
        const std::regex option("--[a-z][a-z-]*");
        int options = 0;
        for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
             it != std::sregex_iterator(); ++it, ++options) {
            std::string written;
            // For example "--program-dir" becomes "\-\-program\-dir".
            for (char c : it->str()) written += c == '-' ? std::string("\\-") : std::string(1, c);
            EXPECT_NE(roff.find(written), std::string::npos) << it->str();
        }
        // Without a lower bound, a help text that came back empty would pass with nothing
        // compared.
        EXPECT_GE(options, 3);
    }
}

TEST(ProgramHelpE2eTest, TheTerminalProgramsHelpCoversSettingsKeysAndExitStatuses) {
    const std::string help = RunPrinting(std::string("'") + TB_UPGRADE + "' --help").Stdout;
    for (const char* topic : {"TBUPGRADE_DRIVES", "TB, PATH", "TBUPGRADE_ADAPTER", "NO_COLOR",
                              "TBUPGRADE_LPT1", "Esc", "UP", "TB.CFG", "Exit status",
                              "TBUPGRADE_UNDO_DIR", "--undo [--force]", "--discard-undo"}) {
        EXPECT_NE(help.find(topic), std::string::npos) << topic;
    }
}

}  // namespace
}  // namespace tb::testing
