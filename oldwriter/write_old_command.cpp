/*
 * Turns the arguments of tbwrite-old into one action: print the usage, write a described data set,
 * or write the sample and tell how to convert it. The number of arguments and the leading words
 * pick the action. A description is read whole, parsed into an OldDataSet and handed to the
 * writer, and the first step that fails ends the run. The parser and the writers put their reason
 * in a string, which is printed here behind the program's name. The streams come from the caller,
 * so a run can be driven without a terminal.
 */
#include "oldwriter/write_old_command.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "app/program_commands.h"
#include "oldwriter/old_data_set.h"
#include "oldwriter/old_data_set_parser.h"
#include "oldwriter/old_data_set_writer.h"
#include "oldwriter/sample_data_set.h"
#include "platform/terminal_columns.h"

namespace tb::oldwriter {
namespace {

constexpr const char* Usage =
    "usage: tbwrite-old [--program-dir DIR] DESCRIPTION-FILE DATA-DIR FISCAL-YEAR-DIR\n"
    "       tbwrite-old --sample DIR\n"
    "       tbwrite-old --help | --version\n"
    "Writes a data set of the earlier version: the files described in\n"
    "DESCRIPTION-FILE (- for standard input), or a complete sample under DIR.\n"
    "FISCAL-YEAR-DIR is a name inside DATA-DIR (1989), or a path when it holds\n"
    "a \"/\" (./1989).\n"
    "  --program-dir DIR  also write a program directory DIR with a stand-in TB.EXE\n"
    "The description format is told in tbwrite-old(1).\n"
    "Exit status: 0 written; 1 a description that cannot be read or holds a\n"
    "fault, or a file not written; 2 bad arguments.\n";

constexpr const char* UsageError =
    "tbwrite-old: expected DESCRIPTION-FILE DATA-DIR FISCAL-YEAR-DIR or --sample DIR; see "
    "tbwrite-old --help\n";

// A name without "/" is a directory inside the data directory.
std::string FiscalYearDirectory(const std::string& dataDir, const std::string& given) {
    // A "/" anywhere makes the name a path of its own: with the data directory w/DATA, "1990"
    // becomes w/DATA/1990, while "./1990" stays as given, relative to the current directory.
    if (given.find('/') != std::string::npos) return given;
    return (std::filesystem::path(dataDir) / given).string();
}

bool ReadDescription(const std::string& name, std::istream& in, std::string& text) {
    if (name == "-") {
        // These iterators skip no white space, so the line breaks that separate the statements
        // reach the parser.
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !in.bad();
    }
    std::ifstream file(name, std::ios::binary);
    if (!file) return false;
    std::ostringstream content;
    // An empty file sets the fail bit of content, not of file, so it counts as read and gives an
    // empty text.
    content << file.rdbuf();
    text = content.str();
    return !file.bad();
}

// Needs exactly three words in args, which RunWriteOld ensures: description, data directory,
// fiscal year. An empty programDir means that no program directory is written.
int WriteDescribed(const std::vector<std::string>& args, const std::string& programDir,
                   std::istream& in, std::ostream& err) {
    std::string text;
    if (!ReadDescription(args[0], in, text)) {
        err << "tbwrite-old: cannot read " << args[0] << "\n";
        return WriteOldFailed;
    }
    OldDataSet set;
    std::string error;
    if (!ParseOldDataSet(text, set, error)) {
        err << "tbwrite-old: " << args[0] << ": " << error << "\n";
        return WriteOldFailed;
    }
    // The order matters: the program directory is tried only after the data set is written. Should
    // it fail, the data set stays on disk although the status is 1.
    if (!WriteOldDataSet(set, args[1], FiscalYearDirectory(args[1], args[2]), error) ||
        (!programDir.empty() && !WriteProgramDirectory(programDir, error))) {
        err << "tbwrite-old: " << error << "\n";
        return WriteOldFailed;
    }
    return 0;
}

// The upgrade program beside this one, where the build and the install put
// it, so that the command printed works when pasted; else its name, for
// PATH. The journal's directory goes with it where TBUPGRADE_UNDO_DIR sets
// it, as the upgrade program would name it.
ProgramStart UpgradeProgram() {
    ProgramStart start{"tbupgrade", {}};
    // A variable that is set but empty counts as not set.
    if (const char* given = std::getenv("TBUPGRADE_UNDO_DIR"); given != nullptr && *given != 0) {
        // The assignment must come before the program's name for the shell to place it in the
        // program's environment. The absolute path keeps it right in whatever directory the
        // command is pasted.
        start.Words.push_back("TBUPGRADE_UNDO_DIR=" +
                              ShellWord(std::filesystem::absolute(given).string()));
    }
    std::error_code error;
    // With an error code given, a failure here does not throw but leaves self empty. The test of
    // error must then come first below, or a tbupgrade in the current directory would pass for the
    // one beside this program.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path beside = self.parent_path() / "tbupgrade";
    const bool found = !error && std::filesystem::exists(beside, error);
    start.Words.push_back(found ? ShellWord(beside.string()) : "tbupgrade");
    return start;
}

int WriteSample(const std::string& dir, std::ostream& out, std::ostream& err) {
    std::string error;
    if (!WriteSampleDataSet(dir, error)) {
        err << "tbwrite-old: " << error << "\n";
        return WriteOldFailed;
    }
    // Works on the text alone, without following links: "a/../b" given in /tmp becomes /tmp/b.
    const std::filesystem::path root = std::filesystem::absolute(dir).lexically_normal();
    const ProgramStart program = UpgradeProgram();
    const std::string data = (root / SampleDataDirectory).string();
    // Lines within 80 columns, or the terminal's width; a path, which
    // cannot be broken, stands on a line of its own.
    const size_t terminal = platform::TerminalColumns(1);
    // 0 columns gives 80, 60 gives 60 and 132 gives 80. Only the two command hints use the width;
    // the other lines are fixed text.
    const size_t width = terminal != 0 && terminal < 80 ? terminal : 80;
    // The directory names come from the sample's constants, but the file names are literal and
    // must be kept in step with what the sample writes. The blanks after TB/, DATA/ and DATA/1989/
    // bring each explanation to the same column, so a name of another length needs other padding.
    out << "A data set of the earlier version is in\n"
        << "  " << root.string() << "\n"
        << "  " << SampleProgramDirectory
        << "/         the program directory, with a stand-in TB.EXE\n"
        << "  " << SampleDataDirectory
        << "/       the data directory: phone directory TB.PH1, TB.PH2,\n"
        << "                reminders TB.RMD\n"
        << "  " << SampleDataDirectory << "/" << SampleFiscalYear
        << "/  the fiscal year: CONTROL.FIL, ACCOUNT.001 to ACCOUNT.008,\n"
        << "                CODES.FIL, SUMMARY.FIL, BILLS.FIL\n"
        << CommandHint("To convert it", program,
                       {"--program-dir", (root / SampleProgramDirectory).string()}, data, width)
        << "and answer the prompts:\n"
        << "  Enter drive and directory path where the data files are going to be\n"
        << "      Enter takes the C:\\" << SampleDataDirectory << "\\ offered\n"
        << "  Enter Fiscal Year:  " << SampleFiscalYear << " and Enter\n"
        << "  Convert Phone Directory Files?  Y\n"
        << "  Convert REMINDER File?  Y\n"
        << CommandHint("Afterwards, to put every file back as it was", program, {"--undo"}, data,
                       width);
    return 0;
}

}  // namespace

int RunWriteOld(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err) {
    // Each test looks at the count before it touches an element, so empty arguments fall through
    // to the usage error.
    if (args.size() == 1 && args[0] == "--help") {
        out << Usage;
        return 0;
    }
    if (args.size() == 2 && args[0] == "--sample") return WriteSample(args[1], out, err);
    // rfind from position 0 can match only at the start, so this refuses a description name
    // beginning with "--" but lets "-" through for standard input.
    if (args.size() == 5 && args[0] == "--program-dir" && args[2].rfind("--", 0) != 0) {
        // Dropping the option and its value leaves the same three words as the short form below.
        return WriteDescribed({args.begin() + 2, args.end()}, args[1], in, err);
    }
    if (args.size() == 3 && args[0].rfind("--", 0) != 0) return WriteDescribed(args, {}, in, err);
    err << UsageError;
    return WriteOldBadUsage;
}

}  // namespace tb::oldwriter
