#include "platform/dos/dos_host_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/dos_fixture.h"

namespace tb::platform {
namespace {

class HostWatchTest : public testing::DosFixture {
  protected:
    // Creates name through the DOS services with the one byte given; the
    // status.
    int16_t Create(const std::string& name, char byte) {
        DosFile file;
        AssignFile(file, name, 1);
        CreateFile(file);
        WriteRecord(file, &byte);
        CloseFile(file);
        return TakeIoStatus();
    }

    int16_t Rename(const std::string& from, const std::string& to) {
        DosFile file;
        AssignFile(file, from, 1);
        RenameFile(file, to);
        return TakeIoStatus();
    }

    // Another program writes relative, and gives the directory holding it
    // back the time stamp it had: the change falls within one tick.
    void WriteWithinTheTick(const std::string& relative, const std::string& bytes) const {
        const std::string dir = std::filesystem::path(Host(relative)).parent_path().string();
        struct stat before;
        ASSERT_EQ(stat(dir.c_str(), &before), 0);
        WriteHost(relative, bytes);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
    }
};

TEST_F(HostWatchTest, AnotherProgramsEntryMadeWithinTheDirectorysTickIsFound) {
    WriteHost("first.fil", "1");
    ASSERT_EQ(FirstByte("First.fil"), "1");  // the directory is read
    ASSERT_EQ(Create("Temp.acc", 't'), DosStatus::Ok);
    ASSERT_EQ(FirstByte("Second.fil"), "");  // and known to lack it

    WriteWithinTheTick("second.fil", "2");
    EXPECT_EQ(FirstByte("Second.fil"), "2");
    // A name made in another spelling is the one created over, not made twice.
    WriteWithinTheTick("temp.new", "n");
    EXPECT_EQ(Create("Temp.new", 'x'), DosStatus::Ok);
    EXPECT_EQ(ReadHost("temp.new"), "x");
    // Nor renamed over.
    WriteWithinTheTick("account.001", "a");
    EXPECT_EQ(Rename("Temp.acc", "Account.001"), DosStatus::AccessDenied);
    EXPECT_EQ(List(), (std::vector<std::string>{"TEMP.ACC", "account.001", "first.fil",
                                                "second.fil", "temp.new"}));
}

// A child made by fork shares the parent's notices: it runs the DOS services
// on the same directory, which must leave the notice of the file it made
// meanwhile to the parent.
TEST_F(HostWatchTest, WhatAForkedChildMakesIsSeenByTheParent) {
    ASSERT_EQ(FirstByte("Made.fil"), "");  // the directory is read
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WriteHost("made.fil", "c");
        const bool seen = FirstByte("Made.fil") == "c";
        _exit(seen && Create("Other.fil", 'o') == DosStatus::Ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(FirstByte("Made.fil"), "c");
    EXPECT_EQ(Create("MADE.FIL", 'p'), DosStatus::Ok);
    EXPECT_EQ(List(), (std::vector<std::string>{"OTHER.FIL", "made.fil"}));
    EXPECT_EQ(ReadHost("made.fil"), "p");
}

// The same steps, the DOS services' and another program's, with the
// watched listings answering for missing names and with every name looked
// for on the host: the statuses, the bytes read and the host's trees agree.
TEST_F(HostWatchTest, WatchedListingsAnswerAsTheLookUpsOnTheHost) {
    struct Step {
        const char* Name;
        std::function<std::string()> Run;
    };
    const auto status = [](int16_t s) { return std::to_string(s); };
    const std::vector<Step> steps = {
        {"read a name of another spelling", [&] { return FirstByte("Codes.fil"); }},
        {"create a new name", [&] { return status(Create("Temp.acc", 't')); }},
        {"read it back", [&] { return FirstByte("temp.ACC"); }},
        {"read a missing name", [&] { return FirstByte("Missing.fil"); }},
        {"another program makes it",
         [&] {
             WriteWithinTheTick("MISSING.FIL", "m");
             return FirstByte("Missing.fil");
         }},
        {"another program removes a listed name",
         [&] {
             std::filesystem::remove(Host("codes.fil"));
             return FirstByte("CODES.FIL");
         }},
        {"rename over a missing name", [&] { return status(Rename("TEMP.ACC", "Account.001")); }},
        {"rename over a name another program made",
         [&] {
             WriteWithinTheTick("TEMP.TWO", "2");
             return status(Create("Temp.one", '1')) + status(Rename("Temp.one", "Temp.two"));
         }},
        {"a directory replaced under its path",
         [&] {
             std::string seen = status(Create("Sub\\Old.fil", 'o'));
             std::filesystem::rename(Host("SUB"), Host("gone"));
             WriteHost("SUB/old.fil", "n");
             return seen + FirstByte("SUB\\OLD.FIL") + status(Create("Sub\\Old.fil", 'p'));
         }},
        {"another program renames within the tick",
         [&] {
             const std::string dir = root;
             struct stat before;
             stat(dir.c_str(), &before);
             std::filesystem::rename(Host("MISSING.FIL"), Host("Found.fil"));
             const timespec times[2] = {before.st_atim, before.st_mtim};
             utimensat(AT_FDCWD, dir.c_str(), times, 0);
             return FirstByte("Missing.fil") + FirstByte("Found.fil");
         }},
    };
    const auto runAll = [&](bool trusted) {
        std::vector<std::string> seen;
        EXPECT_TRUE(InitDos({{'C', root}}, "C:\\"));
        DosUnit.TrustWatchedListings = trusted;
        WriteHost("codes.fil", "c");
        MakeDirectory("SUB");
        TakeIoStatus();
        for (const Step& step : steps) seen.push_back(std::string(step.Name) + ": " + step.Run());
        std::vector<std::string> tree;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            tree.push_back(std::filesystem::relative(entry.path(), root).string() + "=" +
                           (entry.is_regular_file()
                                ? ReadHost(std::filesystem::relative(entry.path(), root))
                                : std::string("dir")));
        std::sort(tree.begin(), tree.end());
        seen.insert(seen.end(), tree.begin(), tree.end());
        std::filesystem::remove_all(root);
        std::filesystem::create_directory(root);
        return seen;
    };
    const std::vector<std::string> probed = runAll(false);
    EXPECT_EQ(runAll(true), probed);
    EXPECT_GT(probed.size(), steps.size());
}

}  // namespace
}  // namespace tb::platform
