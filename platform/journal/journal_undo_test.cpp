// The undo obeys only what its run recorded: crafted journals and state
// directories are refused with the line or path named, and a decoy tree
// outside the drive shows that nothing there is touched.
#include "platform/journal/journal_undo.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "platform/dos/dos.h"
#include "platform/journal/dos_journal.h"
#include "support/dos_fixture.h"
#include "support/file_tree.h"

namespace tb::platform {
namespace {

namespace fs = std::filesystem;

std::string MakeTempDir(const std::string& name) {
    std::string pattern = ::testing::TempDir() + name + "_XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// Public: the crafting steps of the table below work on it from outside.
class JournalUndoTest : public testing::DosFixture {
  public:
    void SetUp() override {
        DosFixture::SetUp();
        state = MakeTempDir("journal_state") + "/undo";
        decoy = MakeTempDir("journal_decoy");
        std::ofstream(decoy + "/precious") << "the user's own";
        fs::create_directories(decoy + "/kept");
        std::ofstream(decoy + "/kept/1") << "not the journal's";
    }
    void TearDown() override {
        JournalOn = false;
        fs::remove_all(fs::path(state).parent_path());
        fs::remove_all(decoy);
        DosFixture::TearDown();
    }

    // A run that deletes Old.Fil and creates New.Fil: one kept original
    // and one absent entry in run 1's journal.
    void RunOnce() {
        WriteHost("Old.Fil", "original");
        JournalRefusal refusal;
        ASSERT_EQ(StartJournal(state, root, "", {}, refusal), JournalStart::Started)
            << refusal.Error;
        DosFile file;
        AssignFile(file, "Old.Fil");
        EraseFile(file);
        AssignFile(file, "New.Fil", 1);
        CreateFile(file);
        CloseFile(file);
        ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
        FinishJournal(0);
    }

    const std::string& Root() const { return root; }

    std::string SetDir() const {
        for (const auto& entry : fs::directory_iterator(state)) return entry.path();
        return {};
    }
    std::string RunDir() const { return SetDir() + "/run-1"; }
    std::string JournalPath() const { return RunDir() + "/journal"; }

    void AppendLine(const std::string& line) const {
        std::ofstream(JournalPath(), std::ios::app) << line << "\n";
    }

    UndoResult Undo(UndoReport& report) const { return UndoLatestRun(state, root, false, report); }

    std::string state;
    std::string decoy;
};

TEST_F(JournalUndoTest, CraftedJournalsAndStateDirectoriesAreRefusedAndNothingOutsideChanges) {
    struct Case {
        const char* Name;
        std::function<void(JournalUndoTest&)> Craft;
        std::string Named;        // what the refusal names
        bool WholeStore = false;  // the store is refused, not only the journal
    };
    const std::string d = "%DECOY%";  // stands for the decoy's path below
    const Case cases[] = {
        {"absent with a path outside the drive",
         [](JournalUndoTest& t) { t.AppendLine("absent " + t.decoy + "/precious"); },
         "line 11 (absent %DECOY%/precious): %DECOY%/precious lies outside the run's drives"},
        {"kept over a path outside the drive",
         [](JournalUndoTest& t) { t.AppendLine("kept 7 0644 1 2 3 " + t.decoy + "/precious"); },
         "lies outside the run's drives"},
        {"left with a path outside the drive",
         [](JournalUndoTest& t) { t.AppendLine("left 1 2 3 " + t.decoy + "/precious"); },
         "lies outside the run's drives"},
        {"gone with a path outside the drive",
         [](JournalUndoTest& t) { t.AppendLine("gone " + t.decoy + "/precious"); },
         "lies outside the run's drives"},
        {"a drive root added after the records",
         [](JournalUndoTest& t) {
             t.AppendLine("root " + t.decoy);
             t.AppendLine("absent " + t.decoy + "/precious");
         },
         "line 11 (root %DECOY%): it is no record of a run"},
        {"a kept name with ..",
         [](JournalUndoTest& t) {
             t.AppendLine("kept ../../x 0644 1 2 3 " + t.Root() + "/Old.Fil");
         },
         "\"../../x\" is no kept name of the run"},
        {"a kept name used twice",
         [](JournalUndoTest& t) { t.AppendLine("kept 1 0644 1 2 3 " + t.Root() + "/Other.Fil"); },
         "\"1\" is no kept name of the run"},
        {"a path with ..", [](JournalUndoTest& t) { t.AppendLine("absent " + t.Root() + "/../x"); },
         "it is no record of a run"},
        {"an unknown line", [](JournalUndoTest& t) { t.AppendLine("remove /"); },
         "line 11 (remove /): it is no record of a run"},
        {"a state directory open to others",
         [](JournalUndoTest& t) { chmod(t.state.c_str(), 0777); },
         "is open to other users (mode 0777", true},
        // The mode itself is checked, so these mean the same when run as root.
        {"a state directory others may read",
         [](JournalUndoTest& t) { chmod(t.state.c_str(), 0755); },
         "is open to other users (mode 0755", true},
        {"a state directory its group may read",
         [](JournalUndoTest& t) { chmod(t.state.c_str(), 0750); },
         "is open to other users (mode 0750", true},
        {"a state directory of another user",
         [](JournalUndoTest& t) {
             if (geteuid() == 0) {
                 chown(t.state.c_str(), 65534, 65534);
             } else {
                 // Only root can give it away; a file of another kind shows
                 // the same check.
                 chmod(t.state.c_str(), 0750);
             }
         },
         geteuid() == 0 ? "belongs to another user" : "is open to other users", true},
        {"a foreign file in the state directory",
         [](JournalUndoTest& t) { std::ofstream(t.state + "/notes.txt") << "mine"; },
         "holds notes.txt, which is not of the undo journal", true},
        {"a foreign file among the kept originals",
         [](JournalUndoTest& t) { std::ofstream(t.RunDir() + "/kept/photo.jpg") << "mine"; },
         "holds photo.jpg, which is not of the undo journal", true},
        {"kept/ a symlink to the decoy",
         [](JournalUndoTest& t) {
             fs::rename(t.RunDir() + "/kept", t.decoy + "/moved-kept");
             fs::create_directory_symlink(t.decoy + "/kept", t.RunDir() + "/kept");
         },
         "/run-1/kept is no directory of the journal", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(root);
        fs::create_directories(root);
        ASSERT_TRUE(InitDos({{'C', root}}, "C:\\"));
        fs::remove_all(state);
        fs::remove_all(decoy + "/moved-kept");
        RunOnce();
        const auto drive = tb::testing::Snapshot(root);
        const auto outside = tb::testing::Snapshot(decoy);
        c.Craft(*this);
        const auto crafted = tb::testing::Snapshot(decoy);

        UndoReport report;
        EXPECT_EQ(Undo(report), UndoResult::Failed);
        std::string named = c.Named;
        for (size_t at; (at = named.find(d)) != std::string::npos;)
            named.replace(at, d.size(), decoy);
        EXPECT_NE(report.Error.find(named), std::string::npos) << report.Error;
        EXPECT_EQ(tb::testing::Snapshot(root), drive);
        EXPECT_EQ(tb::testing::Snapshot(decoy), crafted);
        EXPECT_EQ(crafted.at("precious"), outside.at("precious"));
        EXPECT_EQ(crafted.at("kept/1"), outside.at("kept/1"));
        // A journal that does not read can be dropped, a store refused
        // cannot; either way nothing outside goes with it.
        EXPECT_EQ(DiscardRuns(state, root, true, report) == UndoResult::Done, !c.WholeStore)
            << report.Error;
        EXPECT_EQ(tb::testing::Snapshot(decoy), crafted);
        chmod(state.c_str(), 0700);
        chown(state.c_str(), geteuid(), getegid());
    }
}

TEST_F(JournalUndoTest, AMissingKeptOriginalStopsTheUndoNamedAndResumable) {
    RunOnce();
    const std::string kept = RunDir() + "/kept/1";
    const std::string aside = decoy + "/aside";
    fs::rename(kept, aside);

    UndoReport report;
    EXPECT_EQ(Undo(report), UndoResult::Failed);
    EXPECT_NE(report.Error.find("the kept original of " + Host("Old.Fil") + " is missing"),
              std::string::npos)
        << report.Error;
    // The newer change before it was undone; the journal stays for a repeat.
    EXPECT_FALSE(fs::exists(Host("New.Fil")));
    EXPECT_TRUE(fs::exists(JournalPath()));

    fs::rename(aside, kept);
    EXPECT_EQ(Undo(report), UndoResult::Done) << report.Error;
    EXPECT_EQ(ReadHost("Old.Fil"), "original");
    EXPECT_EQ(Undo(report), UndoResult::NothingToUndo);
}

TEST_F(JournalUndoTest, AKeepCutOffBeforeItsJournalLineIsDroppedWithTheRun) {
    RunOnce();
    // A kill between the link of a keep and its journal line leaves a kept
    // original that no line names; the file it links stays as it was.
    WriteHost("Other.Fil", "untouched");
    ASSERT_EQ(link(Host("Other.Fil").c_str(), (RunDir() + "/kept/2").c_str()), 0);

    UndoReport report;
    EXPECT_EQ(Undo(report), UndoResult::Done) << report.Error;
    EXPECT_FALSE(fs::exists(RunDir()));
    EXPECT_EQ(ReadHost("Old.Fil"), "original");
    EXPECT_EQ(ReadHost("Other.Fil"), "untouched");
    EXPECT_EQ(Undo(report), UndoResult::NothingToUndo);
}

}  // namespace
}  // namespace tb::platform
