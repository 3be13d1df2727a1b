// The files tbexport -o and tbinspect --csv make: each program writes a
// new file beside its target and renames it, so a link at the target's
// name (symbolic, hard, dangling) is refused and the file it leads to kept;
// an output inside the data set that is read, or through a directory that
// is a symbolic link, is refused before anything is written.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/program_runner.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;

// A program that writes into an output place: its command for that place
// (a file for tbexport, a directory for tbinspect) and the file it makes
// there.
struct OutputProgram {
    std::string Name;
    std::function<std::vector<std::string>(const std::string& data, const std::string& place)>
        Command;
    std::string FileIn;  // the file's name in a directory place; empty: the place itself
};

const OutputProgram Export{"tbexport",
                           [](const std::string& data, const std::string& place) {
                               return std::vector<std::string>{TB_EXPORT, "--format", "hledger",
                                                               data,      "-o",       place};
                           },
                           ""};
const OutputProgram Inspect{
    "tbinspect",
    [](const std::string& data, const std::string& place) {
        return std::vector<std::string>{TB_INSPECT, "--csv", place, data + "/1989/CODES.FIL"};
    },
    "CODES.FIL.csv"};

enum class LinkKind { Symbolic, Hard, Dangling };

struct LinkCase {
    LinkKind Kind;
    std::string Name;
    std::string Reason;  // in the refusal
};

const LinkCase LinkCases[] = {
    {LinkKind::Symbolic, "symbolic link", "is a symbolic link"},
    {LinkKind::Hard, "hard link", "has other names"},
    {LinkKind::Dangling, "dangling symbolic link", "is a symbolic link"},
};

std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(dir, code))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class OutputFilesE2eTest : public DataSetFixture {
  protected:
    void SetUp() override {
        DataSetFixture::SetUp();
        Write(WholeDataSet());
    }
    // Where the program's file goes when given place.
    static std::string TargetIn(const OutputProgram& program, const std::string& place) {
        return program.FileIn.empty() ? place : place + "/" + program.FileIn;
    }
    // A place for the program's output outside the data set.
    std::string PlaceIn(const OutputProgram& program, const std::string& dir) const {
        return program.FileIn.empty() ? dir + "/out.journal" : dir;
    }
    TempDirectory outside{"tb-output-outside"};
    TempDirectory decoys{"tb-output-decoys"};
};

TEST_F(OutputFilesE2eTest, ALinkAtTheOutputNameIsRefusedAndWhatItLeadsToKept) {
    for (const OutputProgram* program : {&Export, &Inspect}) {
        for (const LinkCase& link : LinkCases) {
            SCOPED_TRACE(program->Name + ", " + link.Name);
            TempDirectory dir("tb-output-dir");
            const std::string place = PlaceIn(*program, dir.Path());
            const std::string at = TargetIn(*program, place);
            const std::string decoy = decoys / (program->Name + "-" + link.Name);
            if (link.Kind != LinkKind::Dangling) std::ofstream(decoy) << "the user's file";
            if (link.Kind == LinkKind::Hard) {
                fs::create_hard_link(decoy, at);
            } else {
                fs::create_symlink(decoy, at);
            }
            const ProgramResult result = RunProgram(program->Command(Data(), place), work.Path());
            EXPECT_EQ(result.ExitCode, 2) << result.Stderr;
            EXPECT_NE(result.Stderr.find(at + " " + link.Reason), std::string::npos)
                << result.Stderr;
            if (link.Kind == LinkKind::Dangling) {
                EXPECT_FALSE(fs::exists(decoy));
            } else {
                EXPECT_EQ(ReadFile(decoy), "the user's file");
            }
            // Nothing new beside the link either.
            EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{fs::path(at).filename()});
        }
    }
}

TEST_F(OutputFilesE2eTest, AnOutputInsideTheDataSetOrThroughALinkedDirectoryIsRefused) {
    const std::string before = ReadFile(Year() + "/CODES.FIL");
    const std::vector<std::string> data = Listing(Data());
    const std::vector<std::string> year = Listing(Year());
    fs::create_directory(decoys / "linked");
    fs::create_symlink(decoys / "linked", outside / "linked");
    struct Case {
        const OutputProgram* Program;
        std::string Place;
    };
    const Case cases[] = {
        {&Export, Data() + "/out.journal"},
        {&Export, Year() + "/out.journal"},
        {&Inspect, Year()},
        {&Inspect, Year() + "/sheets"},
        // the data directory above the fiscal year the file is read from
        {&Inspect, Data() + "/sheets"},
        {&Inspect, outside / "linked"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Program->Name + " " + row.Place);
        const ProgramResult result =
            RunProgram(row.Program->Command(Data(), row.Place), work.Path());
        EXPECT_EQ(result.ExitCode, 2) << result.Stderr;
        EXPECT_NE(result.Stderr.find(row.Place), std::string::npos) << result.Stderr;
        EXPECT_EQ(Listing(Data()), data);
        EXPECT_EQ(Listing(Year()), year);
        EXPECT_EQ(ReadFile(Year() + "/CODES.FIL"), before);
        EXPECT_TRUE(Listing(decoys / "linked").empty());
    }
}

// The control: a file in the output's place is replaced whole, keeping its
// permissions, and nothing else is left beside it.
TEST_F(OutputFilesE2eTest, AnOutputReplacesTheFileAtItsNameAndKeepsItsMode) {
    for (const OutputProgram* program : {&Export, &Inspect}) {
        SCOPED_TRACE(program->Name);
        TempDirectory dir("tb-output-dir");
        const std::string place = PlaceIn(*program, dir.Path());
        const std::string at = TargetIn(*program, place);
        std::ofstream(at) << "an older output";
        fs::permissions(at, fs::perms(0640));
        const ProgramResult result = RunProgram(program->Command(Data(), place), work.Path());
        // 1: the whole data set's files hold problems on purpose.
        ASSERT_LE(result.ExitCode, 1) << result.Stderr;
        ASSERT_GE(result.ExitCode, 0);
        EXPECT_NE(ReadFile(at), "an older output");
        EXPECT_GT(ReadFile(at).size(), 100u);
        struct stat info {};
        ASSERT_EQ(stat(at.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{fs::path(at).filename()});
    }
}

}  // namespace
}  // namespace tb::testing
