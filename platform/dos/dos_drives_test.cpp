/*
 * Tests the drive map and the paths read through it: parsing and deriving a map, starting with
 * InitDos, and moving between and making directories. The fixtures build small directory trees on
 * the host and map drives onto them. InitDos sets the drives up anew, so one test can go through
 * several maps. A failed directory call leaves a pending status, which TakeIoStatus has to collect
 * before the next call takes effect.
 */
#include "platform/dos/dos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "support/dos_fixture.h"

namespace tb::platform {
namespace {

TEST(ParseDriveMapTest, ReadsEntriesAndRefusesMalformedOnes) {
    struct Case {
        const char* Text;
        bool Ok;
        DriveMap Map;
    };
    // Each case starts from this map, so a refused text shows that the output is left alone, and
    // an empty text that it is cleared.
    const DriveMap before = {{'Z', "/before"}};
    const std::vector<Case> cases = {
        {"C=/home/ann/dos;D=/mnt/old", true, {{'C', "/home/ann/dos"}, {'D', "/mnt/old"}}},
        {"c=/x", true, {{'C', "/x"}}},
        {"C=/a;D=/d;C=/b", true, {{'D', "/d"}, {'C', "/b"}}},
        {";C=/a;;", true, {{'C', "/a"}}},
        {"", true, {}},
        {"C=rel/dir", true, {{'C', "rel/dir"}}},
        {"C", false, before},
        {"C=", false, before},
        {"C=/a;D", false, before},
        {"1=/x", false, before},
        {"CD=/x", false, before},
        {"=/x", false, before},
        {"C:/x", false, before},
    };
    for (const Case& c : cases) {
        DriveMap map = before;
        EXPECT_EQ(ParseDriveMap(c.Text, map), c.Ok) << c.Text;
        EXPECT_EQ(map, c.Map) << c.Text;
    }
}

struct PathCase {
    const char* Path;
    int16_t Status;
};

// C: is the fixture's directory, D: its subdirectory d; C:\HOME\ANN is current.
class DosPathsTest : public testing::DosFixture {
  protected:
    void SetUp() override {
        DosFixture::SetUp();
        // InitDos refuses a start directory that does not exist, so the trees are made first. They
        // are in lower case and the start in upper case, so the start also relies on matching in
        // any case.
        std::filesystem::create_directories(Host("home/ann"));
        std::filesystem::create_directories(Host("d/sub"));
        ASSERT_TRUE(InitDos({{'C', root}, {'D', Host("d")}}, "C:\\HOME\\ANN"));
    }
};

TEST_F(DosPathsTest, ExpandsAgainstEachDrivesCurrentDirectory) {
    // SetUp makes neither TB nor DATA, and Q: is not mapped: expansion works on the text and does
    // not ask for the path to exist.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"..\\TB", "C:\\HOME\\TB"},
        {"c:tb.exe", "C:\\HOME\\ANN\\TB.EXE"},
        {"tb.cfg", "C:\\HOME\\ANN\\TB.CFG"},
        {".\\data\\.\\x", "C:\\HOME\\ANN\\DATA\\X"},
        {"a/b\\c", "C:\\HOME\\ANN\\A\\B\\C"},
        {"\\tb\\tb.exe", "C:\\TB\\TB.EXE"},
        {"/tb/", "C:\\TB"},
        {"C:\\..\\..", "C:\\"},
        {"..\\..\\..\\..\\x", "C:\\X"},
        {"", "C:\\HOME\\ANN"},
        {".", "C:\\HOME\\ANN"},
        {"d:", "D:\\"},
        {"d:x.fil", "D:\\X.FIL"},
        {"D:\\Sub\\", "D:\\SUB"},
        {"q:file", "Q:\\FILE"},
    };
    for (const auto& [path, expanded] : cases) EXPECT_EQ(ExpandDosPath(path), expanded) << path;
}

TEST_F(DosPathsTest, EachDriveKeepsItsOwnCurrentDirectory) {
    ChangeDirectory("d:\\sub");
    ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
    EXPECT_EQ(GetCurrentDirectory()[0], 'D');
    EXPECT_EQ(GetCurrentDirectory(), "D:\\SUB");
    // C: still stood at \HOME\ANN while D: was current, so ".." leads to \HOME.
    ChangeDirectory("C:..");
    ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
    EXPECT_EQ(GetCurrentDirectory()[0], 'C');
    EXPECT_EQ(GetCurrentDirectory(), "C:\\HOME");
    EXPECT_EQ(GetCurrentDirectory(3), "C:\\HOME");
    EXPECT_EQ(GetCurrentDirectory(4), "D:\\SUB");
    EXPECT_EQ(ExpandDosPath("d:new"), "D:\\SUB\\NEW");
    // A bare drive letter resolves to that drive's own directory, so the current drive changes and
    // the directory stays.
    ChangeDirectory("D:");
    ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
    EXPECT_EQ(GetCurrentDirectory(0), "D:\\SUB");
    ChangeDirectory("\\..\\..");
    ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
    EXPECT_EQ(GetCurrentDirectory(), "D:\\") << "the root is as far up as .. goes";
    EXPECT_EQ(GetCurrentDirectory(3), "C:\\HOME");
}

TEST_F(DosPathsTest, ChangeDirectoryMatchesHostNamesOfAnyCase) {
    // On a case-sensitive host Home now stands beside the home from SetUp, so \home\ann fits two
    // directories. Either will do, as the DOS path is the same in upper case.
    std::filesystem::create_directories(Host("Home/Ann/Data"));
    std::filesystem::create_directories(Host("mixed/Tb"));
    ChangeDirectory("c:\\MIXED\\tB");
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok);
    EXPECT_EQ(GetCurrentDirectory(), "C:\\MIXED\\TB");
    ChangeDirectory("\\home\\ann");
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok);
    EXPECT_EQ(GetCurrentDirectory(), "C:\\HOME\\ANN");
}

TEST_F(DosPathsTest, ChangeDirectoryFailuresLeaveTheDirectoryAndPend) {
    WriteHost("home/ann/file.txt", "x");
    const std::vector<PathCase> cases = {
        {"C:\\NOPE", DosStatus::PathNotFound}, {"nope\\deeper", DosStatus::PathNotFound},
        {"file.txt", DosStatus::PathNotFound}, {"file.txt\\x", DosStatus::PathNotFound},
        {" ", DosStatus::PathNotFound},        {"Q:\\", DosStatus::InvalidDrive},
        {"q:", DosStatus::InvalidDrive},
    };
    for (const PathCase& c : cases) {
        ChangeDirectory(c.Path);
        ChangeDirectory("\\");  // skipped: the failure is pending
        EXPECT_EQ(TakeIoStatus(), c.Status) << c.Path;
        EXPECT_EQ(GetCurrentDirectory(), "C:\\HOME\\ANN") << c.Path;
    }
    ChangeDirectory("");
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok) << "an empty path changes nothing";
    ChangeDirectory("D:\\NOPE");
    EXPECT_EQ(TakeIoStatus(), DosStatus::PathNotFound);
    EXPECT_EQ(GetCurrentDirectory()[0], 'D') << "the drive changes first, as on DOS";
    EXPECT_EQ(GetCurrentDirectory(), "D:\\");
}

TEST_F(DosPathsTest, MakeDirectoryCreatesUpperCaseNamesOnce) {
    MakeDirectory("Data");
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok);
    MakeDirectory("..\\ann\\DATA\\Year");
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok);
    EXPECT_EQ(List("home/ann"), std::vector<std::string>{"DATA"});
    EXPECT_EQ(List("home/ann/DATA"), std::vector<std::string>{"YEAR"});
    std::filesystem::create_directories(Host("home/ann/old"));
    const std::vector<PathCase> cases = {
        {"data", DosStatus::AccessDenied}, {"OLD", DosStatus::AccessDenied},
        {"C:\\", DosStatus::AccessDenied}, {"missing\\new", DosStatus::PathNotFound},
        {" ", DosStatus::PathNotFound},    {"Q:\\NEW", DosStatus::InvalidDrive},
    };
    for (const PathCase& c : cases) {
        MakeDirectory(c.Path);
        EXPECT_EQ(TakeIoStatus(), c.Status) << c.Path;
    }
    // The refused calls have added no name, and "old" keeps its spelling though "OLD" was asked
    // for.
    EXPECT_EQ(List("home/ann"), (std::vector<std::string>{"DATA", "old"}));
}

// The host's current directory, seen through the drive map.
class HostStartTest : public testing::DosFixture {
  protected:
    void SetUp() override {
        DosFixture::SetUp();
        // The current directory belongs to the whole process, so TearDown puts it back for the
        // tests that follow.
        saved = std::filesystem::current_path();
        std::filesystem::create_directories(Host("home/Ann/data"));
        std::filesystem::current_path(Host("home/Ann/data"));
    }
    void TearDown() override {
        std::filesystem::current_path(saved);
        DosFixture::TearDown();
    }
    std::filesystem::path saved;
};

// The same search gives the DOS path of any host directory; one on no
// drive has none.
TEST_F(HostStartTest, TheLongestMatchingMappingGivesTheDriveAndDirectory) {
    // root may itself be reached through a link. The maps use both spellings, and the comparison
    // has to resolve either one.
    std::string canonical = std::filesystem::canonical(root).string();
    struct Case {
        DriveMap Map;
        const char* Current;
        const char* Seen;  // DosPathOfHost of the host's current directory
    };
    // E: on home is a deeper root than C:, so it wins in either order of the map. "home/Ann/dat"
    // begins the text "home/Ann/data" but is no directory above it, so no drive matches: the start
    // stays at the drive's root and DosPathOfHost gives an empty string.
    const std::vector<Case> cases = {
        {{{'C', root}}, "C:\\HOME\\ANN\\DATA", "C:\\HOME\\ANN\\DATA"},
        {{{'C', root}, {'E', Host("home")}}, "E:\\ANN\\DATA", "E:\\ANN\\DATA"},
        {{{'E', Host("home")}, {'C', root + "/"}}, "E:\\ANN\\DATA", "E:\\ANN\\DATA"},
        {{{'C', root}, {'D', Host("home/Ann/data")}}, "D:\\", "D:\\"},
        {{{'C', Host("elsewhere")}, {'D', Host("home/Ann/dat")}}, "C:\\", ""},
        {{{'D', Host("elsewhere")}}, "D:\\", ""},
        {{{'C', canonical + "/home/Ann"}}, "C:\\DATA", "C:\\DATA"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(InitDos(c.Map));
        EXPECT_EQ(GetCurrentDirectory(), c.Current);
        EXPECT_EQ(DosPathOfHost(Host("home/Ann/data")), c.Seen) << c.Current;
        EXPECT_EQ(DosPathOfHost("."), c.Seen) << "a relative path is placed first";
    }
}

TEST_F(HostStartTest, WithoutAMapDriveCIsTheHostRoot) {
    ASSERT_TRUE(InitDos({}));
    std::string expected = "C:";
    for (const auto& name : std::filesystem::current_path()) {
        // The path's first element is "/" itself; the names after it each bring their own
        // backslash.
        if (name != "/") expected += "\\" + tb::UpperAscii(name.string());
    }
    EXPECT_EQ(GetCurrentDirectory(), expected);
}

TEST_F(HostStartTest, AnExplicitStartMustBeAnExistingDirectoryOfAMappedDrive) {
    const DriveMap map = {{'C', root}, {'D', Host("home")}};
    EXPECT_TRUE(InitDos(map, "d:\\ann"));
    EXPECT_EQ(GetCurrentDirectory(), "D:\\ANN");
    EXPECT_EQ(GetCurrentDirectory(3), "C:\\");
    EXPECT_TRUE(InitDos(map, "home\\ann\\DATA"));
    EXPECT_EQ(GetCurrentDirectory(), "C:\\HOME\\ANN\\DATA");
    // Refused in turn: a drive that is not mapped, a directory that does not exist, and a drive
    // that is no letter.
    EXPECT_FALSE(InitDos(map, "Q:\\"));
    EXPECT_FALSE(InitDos(map, "C:\\NOPE"));
    EXPECT_FALSE(InitDos({{'1', root}}));
}

// Host directories given by a user, with no drive map set: C: on the
// directory above them, where they have short DOS paths.
TEST_F(DosPathsTest, DerivesOneDriveOverTheParentsOfTheDirectories) {
    std::filesystem::create_directories(Host("Dos/Tb"));
    std::filesystem::create_directories(Host("Dos/Data/1989"));
    std::filesystem::create_directories(Host("Other"));
    struct Case {
        std::vector<std::string> Dirs;
        std::string Root;
    };
    // Dos/Tb and Dos/Data/1989 have the parents Dos and Dos/Data, and Dos holds both. A single
    // directory also gets its parent as the root, so that it has a name of its own under C:. The
    // host's "/" has no parent and stands for itself.
    const std::vector<Case> cases = {
        {{Host("Dos/Tb"), Host("Dos/Data")}, Host("Dos")},
        {{Host("Dos/Tb"), Host("Dos/Data/1989")}, Host("Dos")},
        {{Host("Dos/Tb/"), Host("Other")}, root},
        {{Host("Dos/Data")}, Host("Dos")},
        {{"/"}, "/"},
        {{}, "/"},
    };
    for (const Case& c : cases) {
        DriveMap map = DeriveDriveMap(c.Dirs);
        ASSERT_EQ(map.size(), 1U);
        EXPECT_EQ(map[0].first, 'C');
        // DeriveDriveMap resolves links, so the expected root has to be resolved too.
        EXPECT_EQ(map[0].second, std::filesystem::canonical(c.Root).string());
    }
    ASSERT_TRUE(InitDos(DeriveDriveMap({Host("Dos/Tb"), Host("Dos/Data")})));
    EXPECT_EQ(DosPathOfHost(Host("Dos/Tb")), "C:\\TB");
    EXPECT_EQ(DosPathOfHost(Host("Dos/Data")), "C:\\DATA");
}

}  // namespace
}  // namespace tb::platform
