/*
 * Checks that changes made through DOS calls can be taken back, and when a new run may start. The
 * fixture tests put files in a host directory standing for drive C, start the journal, change
 * files through the DOS layer, end the run with FinishJournal and then undo it or start another.
 * The journal's state is one global that StartJournal assigns anew, so several runs follow each
 * other in one process. The last test leaves the DOS layer out and checks the text format of the
 * journal by itself.
 */
#include "platform/journal/dos_journal.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/journal/journal_format.h"
#include "platform/journal/journal_undo.h"
#include "support/dos_fixture.h"
#include "support/file_tree.h"

namespace tb::platform {
namespace {

namespace fs = std::filesystem;

// Holds one journal place per test: Start makes it, StartAgain and Undo work on the same
// journalDir and root, so they see the same history.
class DosJournalTest : public testing::DosFixture {
  protected:
    void TearDown() override {
        // The journal state outlives the test object; left on, it would still be active while the
        // base class tears down and when the next test begins.
        DosJournal.On = false;
        if (!journalDir.empty()) fs::remove_all(journalDir);
        DosFixture::TearDown();
    }

    // The drive's directory emptied, seen anew through the DOS layer.
    void FreshDrive() {
        fs::remove_all(root);
        fs::create_directories(root);
        // The DOS layer is set up again because the directory it was using has just been deleted
        // and made anew.
        ASSERT_TRUE(InitDos({{'C', root}}, "C:\\"));
    }

    // The journal in a fresh directory under parent.
    void Start(const std::string& parent) {
        // mkdtemp writes the unique name over the X's in place, so the pattern has to be a
        // writable string of the test's own.
        std::string pattern = parent + "/dos_journal_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The subdirectory does not exist yet, so starting the journal also covers making a
        // missing state directory.
        journalDir = pattern + "/undo";
        ASSERT_EQ(StartAgain(), JournalStart::Started);
    }

    // The journal on for another run of the drive's data set.
    JournalStart StartAgain() {
        JournalRefusal refusal;
        JournalStart started = StartJournal(journalDir, root, "", {"TB.CFG"}, refusal);
        // Just Unusable is a failure here. The refusals for an unfinished run or undo go back to
        // the caller, as some tests expect them.
        EXPECT_TRUE(started != JournalStart::Unusable) << refusal.Error;
        return started;
    }

    // Takes back one run per call, the latest in the history. A test that expects an empty history
    // passes NothingToUndo.
    UndoResult Undo(UndoResult expected = UndoResult::Done) {
        UndoReport report;
        UndoResult result = UndoLatestRun(journalDir, root, false, report);
        EXPECT_EQ(result, expected) << report.Error;
        return result;
    }

    // Writes from the file's current position, one byte per record. It does not shorten the file:
    // bytes past the last one written stay.
    static void Change(DosFile& file, std::string_view bytes) {
        for (char ch : bytes) WriteRecord(file, &ch);
    }

    // Empty when there is nothing to remove: before Start, or after a loop has cleaned up its own
    // round.
    std::string journalDir;
};

// What the run does to the files, in DOS calls, each checked.
struct Changes {
    const char* Name;
    // A plain function pointer, which the table's lambdas convert to because they capture nothing.
    void (*Run)();
};

// Records are one byte long, so the record number is the byte offset in the file.
void WriteAt(DosFile& file, int32_t record, char byte) {
    SeekRecord(file, record);
    WriteRecord(file, &byte);
}

const Changes EveryKindOfChange[] = {
    {"delete",
     [] {
         DosFile file;
         AssignFile(file, "Old.Fil");
         EraseFile(file);
     }},
    {"change in place and cut",
     [] {
         DosFile file;
         AssignFile(file, "Old.Fil");
         OpenFile(file);
         WriteAt(file, 1, 'X');
         TruncateFile(file);
         CloseFile(file);
     }},
    {"create over an existing file",
     [] {
         DosFile file;
         // The name differs in letter case from the host's Old.Fil, so the case also depends on
         // the DOS layer finding the existing file instead of making a second one.
         AssignFile(file, "old.fil");
         CreateFile(file);
         WriteAt(file, 0, 'N');
         CloseFile(file);
     }},
    {"work file in the old file's place",
     [] {
         DosFile work;
         AssignFile(work, "Temp.Fil");
         CreateFile(work);
         WriteAt(work, 0, 'W');
         CloseFile(work);
         DosFile old;
         // The old file goes first, since the rename needs a target name that is free.
         AssignFile(old, "Old.Fil");
         EraseFile(old);
         RenameFile(work, "Old.Fil");
     }},
    {"renamed away, then changed where it went",
     [] {
         DosFile file;
         AssignFile(file, "Old.Fil");
         // After the rename the file is still the same inode as an original kept by a hard link.
         // Writing to it in place would change the kept original too, which is what this case
         // guards against.
         RenameFile(file, "MOVED.FIL");
         OpenFile(file);
         WriteAt(file, 0, 'M');
         CloseFile(file);
     }},
    {"new directory with a file in it",
     [] {
         // The undo has to take away both the file and the directory around it for the snapshots
         // to match.
         MakeDirectory("NEWDIR");
         DosFile file;
         AssignFile(file, "NEWDIR\\A.FIL");
         CreateFile(file);
         WriteAt(file, 0, 'A');
         CloseFile(file);
     }},
};

TEST_F(DosJournalTest, EveryKindOfChangeIsPutBack) {
    // The kept originals are hard links on the data's file system and
    // copies on another one (a RAM disk, where there is one).
    std::vector<std::string> places = {::testing::TempDir()};
    struct stat here, shm;
    // A hard link cannot cross file systems, so the second place makes sense just where its device
    // number differs from that of the temporary directory.
    if (stat(::testing::TempDir().c_str(), &here) == 0 && stat("/dev/shm", &shm) == 0 &&
        here.st_dev != shm.st_dev) {
        places.push_back("/dev/shm");
    }
    for (const std::string& place : places) {
        for (const Changes& changes : EveryKindOfChange) {
            SCOPED_TRACE(place + ": " + changes.Name);
            FreshDrive();
            WriteHost("Old.Fil", "original bytes");
            WriteHost("Keep.txt", "untouched");
            // Taken before the journal starts, so it shows the drive as the undo must leave it.
            const auto before = tb::testing::Snapshot(root);
            Start(place);
            changes.Run();
            // A DOS call that failed would leave the case testing less than its name says.
            ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
            FinishJournal(0);
            // Without a real difference here, the comparison after the undo would pass even if the
            // undo did nothing.
            ASSERT_NE(tb::testing::Snapshot(root), before);
            Undo();
            EXPECT_EQ(tb::testing::Snapshot(root), before);
            fs::remove_all(fs::path(journalDir).parent_path());
            // Cleared because the directory is gone already, and so that the next round starts
            // with no place of its own.
            journalDir.clear();
        }
    }
}

TEST_F(DosJournalTest, TheHistoryHoldsEveryRunThatChangedFilesAndIsUndoneLatestFirst) {
    WriteHost("A.FIL", "first");
    Start(::testing::TempDir());
    DosFile file;
    AssignFile(file, "A.FIL");
    OpenFile(file);
    // The six bytes of "second" cover all five of "first", so the whole content changes.
    Change(file, "second");
    CloseFile(file);
    FinishJournal(0);
    EXPECT_EQ(List(), std::vector<std::string>{"A.FIL"});

    ASSERT_EQ(StartAgain(), JournalStart::Started);
    OpenFile(file);
    Change(file, "third!");
    CloseFile(file);
    FinishJournal(0);
    // A run that changes nothing (one started again by mistake, say)
    // leaves the history as it was.
    ASSERT_EQ(StartAgain(), JournalStart::Started);
    // Opening for reading changes nothing, so this run must add no entry; if it did, the first
    // undo below would not bring back "second".
    OpenFile(file, FileMode::ReadOnly);
    CloseFile(file);
    FinishJournal(0);

    Undo();
    EXPECT_EQ(ReadHost("A.FIL"), "second");
    Undo();
    EXPECT_EQ(ReadHost("A.FIL"), "first");
    // Two runs changed the file and both are undone, so the third call finds an empty history.
    Undo(UndoResult::NothingToUndo);
}

TEST_F(DosJournalTest, AnUnfinishedRunWithChangesBlocksTheNext) {
    struct Case {
        const char* Name;
        bool Changes;
        bool Ends;
        bool Stops;
        JournalStart Next;
    };
    // A run that made a change blocks the next unless it completed. The second row ends with code
    // 0 but was marked as stopped, and the mark must win; the last row never ends but has nothing
    // to undo.
    const Case cases[] = {
        {"completed", true, true, false, JournalStart::Started},
        {"stopped", true, true, true, JournalStart::UnfinishedRun},
        {"never ended", true, false, false, JournalStart::UnfinishedRun},
        {"never ended, nothing changed", false, false, false, JournalStart::Started},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshDrive();
        WriteHost("A.FIL", "a");
        Start(::testing::TempDir());
        if (c.Changes) MakeDirectory("NEW");
        if (c.Stops) MarkRunStopped();
        if (c.Ends) FinishJournal(0);
        // Starting again without FinishJournal stands for a run that was cut off: its journal is
        // on disk without an end line.
        EXPECT_EQ(StartAgain(), c.Next);
        fs::remove_all(fs::path(journalDir).parent_path());
        journalDir.clear();
    }
}

TEST_F(DosJournalTest, AFileIsRememberedAsLeftOnlyAfterACompletedRunAndUntilItChanges) {
    WriteHost("TB.PH1", "header and entries");
    Start(::testing::TempDir());
    EXPECT_FALSE(LeftByCompletedRun("C:\\TB.PH1"));
    DosFile file;
    AssignFile(file, "TB.PH1");
    OpenFile(file);
    Change(file, "entries");
    CloseFile(file);
    EXPECT_FALSE(LeftByCompletedRun("C:\\TB.PH1")) << "the run has not completed";
    FinishJournal(0);

    ASSERT_EQ(StartAgain(), JournalStart::Started);
    // The lower-case name must find the same file, as DOS names do not depend on letter case.
    EXPECT_TRUE(LeftByCompletedRun("C:\\tb.ph1"));
    FinishJournal(0);  // changed nothing: the memory stays
    ASSERT_EQ(StartAgain(), JournalStart::Started);
    EXPECT_TRUE(LeftByCompletedRun("C:\\TB.PH1"));

    // Appended behind the DOS layer's back. The size grows by one byte, so the change shows even
    // if the clock has not visibly moved on.
    std::ofstream(Host("TB.PH1"), std::ios::app) << "!";
    EXPECT_FALSE(LeftByCompletedRun("C:\\TB.PH1"));
}

TEST(JournalFormatTest, PathsOfAnyBytesComeBackAndACutLastLineCountsForNothing) {
    std::string pattern = ::testing::TempDir() + "journal_format_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // Holds the bytes that would break a line-based, blank-separated format if written raw: a
    // blank, a percent sign, a line end and a tab.
    const std::string odd = "/data/with blank/100%/new\nline\ttab";
    const std::string path = pattern + "/" + journal::JournalFile;
    const journal::FileStamp stamp{true, 12, 1700000000, 999999999};
    journal::JournalContents opening;
    opening.DataSet = "/data";
    opening.Roots = {"/data"};
    opening.Arguments = "UP";
    {
        std::ofstream out(path, std::ios::binary);
        // The last line is well formed apart from its missing line end, so that alone must keep it
        // from becoming a third guard.
        out << journal::OpeningLines(opening) << journal::GuardLine({odd, "1", 0444, stamp})
            << journal::GuardLine({"/data/NEW.FIL", "", 0, {}}) << "kept 2 0644 1 2 3 /data/cut";
    }
    journal::JournalContents contents;
    std::string problem;
    // Reading succeeds because both guarded paths lie under /data and the one kept name is 1, the
    // first number of a run.
    ASSERT_EQ(journal::ReadJournal(path, {"/data"}, contents, problem), 0) << problem;
    ASSERT_EQ(contents.Guards.size(), 2u);
    EXPECT_EQ(contents.Guards[0].Path, odd);
    EXPECT_EQ(contents.Guards[0].KeptName, "1");
    EXPECT_EQ(contents.Guards[0].Mode, 0444u);
    EXPECT_EQ(contents.Guards[0].Original, stamp);
    EXPECT_EQ(contents.Guards[1].KeptName, "");
    EXPECT_EQ(contents.Arguments, "UP");
    // No end line was written, so the run reads as cut off.
    EXPECT_EQ(contents.End, journal::RunEnd::NotEnded);

    // Cut off within its header: there is no journal.
    std::ofstream(path, std::ios::binary) << "tbupgrade undo";
    // The text has no line end at all, hence no complete line, which counts as no journal rather
    // than a damaged one.
    EXPECT_EQ(journal::ReadJournal(path, {"/data"}, contents, problem), ENOENT);

    const std::vector<journal::LeftEntry> left = {{odd, stamp}};
    ASSERT_EQ(journal::WriteConverted(pattern + "/converted", left), 0);
    const auto read = journal::ReadConverted(pattern + "/converted");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Path, odd);
    EXPECT_EQ(read[0].Stamp, left[0].Stamp);
    fs::remove_all(pattern);
}

}  // namespace
}  // namespace tb::platform
