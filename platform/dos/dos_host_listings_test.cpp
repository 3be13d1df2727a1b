#include "platform/dos/dos_host_listings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/dos_fixture.h"

namespace tb::platform {
namespace {

class HostListingsTest : public testing::DosFixture {
  protected:
    void Run(const std::function<void(DosFile&)>& operation, const std::string& name) {
        DosFile file;
        AssignFile(file, name, 1);
        operation(file);
        CloseFile(file);
        TakeIoStatus();
    }

    // Gives the host directory a modification time of its own, as another
    // program's change would.
    void TouchHostDirectory(long seconds) const {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, root.c_str(), times, 0), 0);
    }
};

TEST_F(HostListingsTest, ANameSpeltAsOnTheHostOrInUpperCaseIsFoundWithoutReadingTheDirectory) {
    WriteHost("Exact.fil", "e");
    WriteHost("UPPER.FIL", "u");
    const uint64_t before = HostListingReads();
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(FirstByte("Exact.fil"), "e");
        EXPECT_EQ(FirstByte("upper.fil"), "u");
        EXPECT_EQ(FirstByte("Upper.Fil"), "u");
    }
    EXPECT_EQ(HostListingReads(), before);
}

TEST_F(HostListingsTest, ADirectoryIsReadOnceForAllItsOtherSpellings) {
    WriteHost("codes.fil", "c");
    WriteHost("bills.fil", "b");
    const uint64_t before = HostListingReads();
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(FirstByte("Codes.fil"), "c");
        EXPECT_EQ(FirstByte("BILLS.FIL"), "b");
        EXPECT_EQ(FirstByte("Missing.fil"), "");
    }
    EXPECT_EQ(HostListingReads(), before + 1);
}

// After the directory was read, what the run creates, renames, deletes and
// makes is found (or missed) at once in every spelling.
TEST_F(HostListingsTest, TheRunsOwnChangesAreFoundAtOnceInAnySpelling) {
    WriteHost("old.fil", "o");
    ASSERT_EQ(FirstByte("Old.fil"), "o");  // reads the directory
    const uint64_t before = HostListingReads();

    Run(
        [](DosFile& f) {
            CreateFile(f);
            WriteRecord(f, "t");
        },
        "Temp.acc");
    EXPECT_EQ(FirstByte("temp.ACC"), "t");
    Run([](DosFile& f) { EraseFile(f); }, "OLD.FIL");
    EXPECT_EQ(FirstByte("Old.fil"), "") << "an erased name is gone";
    Run([](DosFile& f) { RenameFile(f, "old.fil"); }, "TEMP.ACC");
    EXPECT_EQ(FirstByte("Old.Fil"), "t") << "a renamed file is found under its new name";
    EXPECT_EQ(FirstByte("Temp.Acc"), "") << "and not under its old one";
    MakeDirectory("Sub");
    ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
    Run(
        [](DosFile& f) {
            CreateFile(f);
            WriteRecord(f, "s");
        },
        "sub\\x");
    EXPECT_EQ(FirstByte("SuB\\X"), "s");
    EXPECT_EQ(List(), (std::vector<std::string>{"OLD.FIL", "SUB"}));
    EXPECT_EQ(HostListingReads(), before + 1) << "only the new directory is read";
}

// Another program's changes move the directory's modification time: the
// listing is read again, and a spelling that has gone is looked for anew.
TEST_F(HostListingsTest, ChangesByAnotherProgramAreSeenThroughTheDirectorysTime) {
    WriteHost("first.fil", "1");
    TouchHostDirectory(1000);
    ASSERT_EQ(FirstByte("First.fil"), "1");
    ASSERT_EQ(FirstByte("Second.fil"), "");

    WriteHost("second.fil", "2");
    TouchHostDirectory(2000);
    EXPECT_EQ(FirstByte("Second.fil"), "2");

    std::filesystem::rename(Host("first.fil"), Host("fIRST.fil"));
    TouchHostDirectory(2000);  // the same time again: the spelling itself is gone
    EXPECT_EQ(FirstByte("First.fil"), "1");
}

}  // namespace
}  // namespace tb::platform
