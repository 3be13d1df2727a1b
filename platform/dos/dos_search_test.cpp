/*
 * Checks FindEntry against real files and directories made under the fixture's host tree. One test
 * runs a table of paths and attribute masks and compares the whole result, failures included; the
 * other shows that a search reports its status in its result and leaves the pending one untouched.
 */
#include "platform/dos/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/dos_fixture.h"

namespace tb::platform {
namespace {

class FindEntryTest : public testing::DosFixture {};

TEST_F(FindEntryTest, TellsFilesFromDirectoriesWithNameSizeAndAttributes) {
    WriteHost("Tb/tb.exe", "12345");
    WriteHost("Tb/locked.fil", "");
    // Without write permission on the host, the file is expected to show the ReadOnly attribute.
    ASSERT_EQ(chmod(Host("Tb/locked.fil").c_str(), 0444), 0);
    std::filesystem::create_directories(Host("Tb/dir.exe"));
    struct Case {
        const char* Path;
        uint8_t Mask;
        int16_t Status;
        uint8_t Attributes;
        const char* Name;
        uint32_t Size;
    };
    // This mask lacks the Directory bit, so the same dir.exe that AnyFile finds is FileNotFound
    // with it. A mask of 0 still finds locked.fil: ReadOnly and Archive do not have to be asked
    // for.
    const uint8_t files = DosAttr::ReadOnly | DosAttr::Archive;
    const std::vector<Case> cases = {
        {"TB\\TB.EXE", files, DosStatus::Ok, DosAttr::Archive, "TB.EXE", 5},
        {"c:/tb/Tb.Exe", DosAttr::AnyFile, DosStatus::Ok, DosAttr::Archive, "TB.EXE", 5},
        {"tb\\locked.fil", 0, DosStatus::Ok, DosAttr::ReadOnly | DosAttr::Archive, "LOCKED.FIL", 0},
        {"tb\\dir.exe", DosAttr::AnyFile, DosStatus::Ok, DosAttr::Directory, "DIR.EXE", 0},
        {"tb\\dir.exe", files, DosStatus::FileNotFound, 0, "", 0},
        {"tb", DosAttr::Directory, DosStatus::Ok, DosAttr::Directory, "TB", 0},
        {"tb\\nothing.exe", DosAttr::AnyFile, DosStatus::FileNotFound, 0, "", 0},
        {"nodir\\tb.exe", DosAttr::AnyFile, DosStatus::PathNotFound, 0, "", 0},
        {"Q:\\TB.EXE", DosAttr::AnyFile, DosStatus::InvalidDrive, 0, "", 0},
    };
    for (const Case& c : cases) {
        FoundEntry found = FindEntry(c.Path, c.Mask);
        EXPECT_EQ(found.Status, c.Status) << c.Path;
        EXPECT_EQ(found.Attributes, c.Attributes) << c.Path;
        EXPECT_EQ(found.Name, c.Name) << c.Path;
        EXPECT_EQ(found.Size, c.Size) << c.Path;
    }
}

TEST_F(FindEntryTest, LeavesThePendingStatusAlone) {
    DosFile file;
    AssignFile(file, "missing", 1);
    // Opening the missing file leaves FileNotFound pending, which the searches below must neither
    // clear nor replace.
    OpenFile(file);
    EXPECT_EQ(FindEntry("missing", DosAttr::AnyFile).Status, DosStatus::FileNotFound);
    WriteHost("present", "");
    // A successful search is the telling case: had it stored its Ok, the status taken at the end
    // would be lost.
    EXPECT_EQ(FindEntry("present", DosAttr::AnyFile).Status, DosStatus::Ok);
    EXPECT_EQ(TakeIoStatus(), DosStatus::FileNotFound);
}

}  // namespace
}  // namespace tb::platform
