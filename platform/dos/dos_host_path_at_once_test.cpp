// ResolveHostPath against ResolveHostPathStepByStep: the same entry or the
// same error for paths spelt as on the host and otherwise, through files,
// links and names DOS refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos_host_paths.h"
#include "support/dos_fixture.h"

namespace tb::platform::testing {
namespace {

// All a resolution gives.
std::string Resolved(int (*resolve)(const DosPath&, HostEntry&), const std::string& dosPath) {
    HostEntry entry;
    const int error = resolve(ParseDosPath(dosPath), entry);
    // The path counts on failure too, so both ways must stop at the same directory:
    // C:\DATA\MISSING\X gives ENOTDIR with the path still ending in DATA.
    std::string seen = "error " + std::to_string(error) + " path " + entry.Path;
    if (error == 0 && entry.Exists) {
        // The inode shows that both ways reached the same file, not just the same spelling.
        seen += " inode " + std::to_string(entry.Info.st_ino) + " mode " +
                std::to_string(entry.Info.st_mode) + " size " + std::to_string(entry.Info.st_size);
    }
    return seen + (entry.Exists ? " exists" : " new");
}

class HostPathAtOnceTest : public DosFixture {};

TEST_F(HostPathAtOnceTest, FindsWhatTheLookUpNameByNameFinds) {
    WriteHost("DATA/1989/ACCOUNT.001", "a");
    WriteHost("DATA/1989/Mixed.Fil", "mm");
    WriteHost("DATA/1989/DEEP/ER/Z.FIL", "z");
    WriteHost("data2/Sub/x.fil", "x");
    // Two directories that differ only in case, with different files: C:\BOTH\G must stay in BOTH
    // and come out as a new entry, while C:\Both\F falls to the upper-case BOTH.
    WriteHost("BOTH/F", "f");
    WriteHost("both/G", "g");
    WriteHost("FILE.TXT", "t");
    // The host accepts this name but IsValidDosName refuses it, so a look-up of the whole path
    // without that check would find Y where the other way gives ENOTDIR.
    WriteHost("A<B/Y", "y");
    std::filesystem::create_directory_symlink(Host("DATA"), Host("LINK"));
    // NOWHERE is never made, so stat fails on the link and C:\DANGLING\X ends as ENOTDIR.
    std::filesystem::create_symlink(Host("NOWHERE"), Host("DANGLING"));
    const char* paths[] = {
        "C:\\DATA\\1989\\ACCOUNT.001",
        "C:\\DATA\\1989\\Account.001",
        "C:\\data\\1989\\ACCOUNT.001",
        "C:\\Data\\1989\\mixed.fil",
        "C:\\DATA\\1989\\Missing.fil",
        "C:\\DATA\\MISSING\\X",
        "C:\\DATA\\1989\\DEEP\\ER\\Z.FIL",
        "C:\\DATA\\1989\\deep\\Er\\z.fil",
        "C:\\DATA\\1989\\DEEP",
        "C:\\DATA\\1989",
        "C:\\DATA",
        "C:\\",
        "C:\\DATA2\\SUB\\X.FIL",
        "C:\\data2\\Sub\\x.fil",
        "C:\\BOTH\\F",
        "C:\\BOTH\\G",
        "C:\\both\\G",
        "C:\\Both\\F",
        "C:\\FILE.TXT\\X",
        "C:\\FILE.TXT\\X\\Y",
        "C:\\LINK\\1989\\ACCOUNT.001",
        "C:\\link\\1989\\Account.001",
        "C:\\DANGLING\\X",
        "C:\\A<B\\Y",
        "C:\\DATA\\ \\X",
        "D:\\DATA\\X",
    };
    // Twice: the first pass has read the listings the second may use.
    for (int pass = 0; pass < 2; ++pass) {
        for (const char* path : paths) {
            // The result found name by name serves as the expected value, so no path needs one
            // written out.
            EXPECT_EQ(Resolved(ResolveHostPath, path), Resolved(ResolveHostPathStepByStep, path))
                << path << ", pass " << pass;
        }
    }
}

}  // namespace
}  // namespace tb::platform::testing
