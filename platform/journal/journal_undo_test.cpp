// The undo obeys only what its run recorded: crafted journals, kept files
// and state directories are refused with the line or path named, and a
// decoy tree outside the data set, like the data set itself, shows that
// nothing is touched.
#include "platform/journal/journal_undo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>

#include "platform/dos/dos.h"
#include "platform/journal/dos_journal.h"
#include "support/dos_fixture.h"
#include "support/file_tree.h"

namespace tb::platform {
namespace {

namespace fs = std::filesystem;

// mkdtemp writes the name it chose over the six X's in place, so it needs the string's own
// writable buffer and pattern then holds the finished path. A directory that could not be made
// comes back as an empty string.
std::string MakeTempDir(const std::string& name) {
    std::string pattern = ::testing::TempDir() + name + "_XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// Public: the crafting steps of the table below work on it from outside.
class JournalUndoTest : public testing::DosFixture {
  public:
    // Only the parent of state is made here; state itself first appears when RunOnce starts a
    // journal. The decoy holds kept/1, the very name the run gives its first kept original, so a
    // kept/ redirected to the decoy finds a file there instead of failing for want of one.
    void SetUp() override {
        DosFixture::SetUp();
        state = MakeTempDir("journal_state") + "/undo";
        decoy = MakeTempDir("journal_decoy");
        std::ofstream(decoy + "/precious") << "the user's own";
        fs::create_directories(decoy + "/kept");
        std::ofstream(decoy + "/kept/1") << "not the journal's";
    }
    // DosJournal outlives the test, so it is switched off here in case an assertion ended the test
    // before FinishJournal. The parent of state goes too, since that is the directory MakeTempDir
    // made.
    void TearDown() override {
        DosJournal.On = false;
        fs::remove_all(fs::path(state).parent_path());
        fs::remove_all(decoy);
        DosFixture::TearDown();
    }

    // A run that deletes Old.Fil and creates New.Fil: one kept original
    // and one absent entry in run 1's journal. USER.TXT, the user's own,
    // is older than the run.
    void RunOnce() {
        // Both files are written before the journal starts, so the run records neither as its own
        // creation. The eight bytes of "original" are the size that the kept record carries and
        // that the table below expects.
        WriteHost("Old.Fil", "original");
        WriteHost("USER.TXT", "the user's notes");
        // Without this the file could bear a time too close to the run's start for the "older than
        // the run" cases to be certain.
        MakeOld(Host("USER.TXT"));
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
        // Ending the run adds the lines on what it left. InsertLine looks for these, so a run
        // without them would give it no place to insert.
        FinishJournal(0);
    }

    const std::string& Root() const { return root; }

    // Takes the first entry of the state directory, which is enough while it holds one data set.
    // Iteration order is unspecified, so a craft that adds a file beside the set must not count on
    // this afterwards. With no entry the result is empty.
    std::string SetDir() const {
        for (const auto& entry : fs::directory_iterator(state)) return entry.path();
        return {};
    }
    // The number is fixed, so each use needs a history that was empty before RunOnce.
    std::string RunDir() const { return SetDir() + "/run-1"; }
    std::string JournalPath() const { return RunDir() + "/journal"; }

    // Lands after the run's closing lines, where InsertLine never writes; this is how a record
    // after the end is made.
    void AppendLine(const std::string& line) const {
        std::ofstream(JournalPath(), std::ios::app) << line << "\n";
    }

    // Puts line among the run's records, before what it left (the journal
    // refuses a record after its end); insertedLine is where it went.
    void InsertLine(const std::string& line) {
        // The journal is read whole and rewritten under the same name, which keeps the file's mode
        // and owner. A second call inserts before the first left or gone line again, so it follows
        // an earlier insert unless that was itself such a line. insertedLine then tells of the
        // later one only.
        std::ifstream in(JournalPath());
        std::string text;
        size_t number = 0;
        insertedLine = 0;
        for (std::string each; std::getline(in, each);) {
            ++number;
            if (insertedLine == 0 && (each.starts_with("left ") || each.starts_with("gone "))) {
                text += line + "\n";
                insertedLine = number++;
            }
            text += each + "\n";
        }
        std::ofstream(JournalPath(), std::ios::trunc) << text;
    }

    // Replaces what of the journal's text the run wrote as from by to.
    void EditJournal(const std::regex& from, const std::string& to) const {
        std::ifstream in(JournalPath());
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string edited = std::regex_replace(text, from, to);
        // A pattern that matches nothing would leave the journal sound and the case would test no
        // craft at all, so an unchanged text is a failure.
        ASSERT_NE(edited, text);
        std::ofstream(JournalPath(), std::ios::trunc) << edited;
    }

    // The kept original of Old.Fil, put aside in the decoy so that the
    // craft can put something else at its name.
    std::string KeptAside() const {
        // A rename keeps the file's content and times and frees its name, which is returned for
        // the craft to fill. The decoy's snapshot therefore differs before and after such a craft.
        const std::string kept = RunDir() + "/kept/1";
        fs::rename(kept, decoy + "/moved-kept");
        return kept;
    }

    // Gives path a modification time an hour before now.
    static void MakeOld(const std::string& path) {
        // The first entry is the access time, the second the modification time. With
        // AT_SYMLINK_NOFOLLOW a symlink would be stamped itself, not its target.
        const struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    UndoResult Undo(UndoReport& report) const { return UndoLatestRun(state, root, false, report); }

    std::string state;
    std::string decoy;
    // Counted from 1 as in the refusals; 0 means that InsertLine was not called or found no place.
    size_t insertedLine = 0;
};

// Each row gets a fresh data set and a fresh run, spoils one thing, and expects the undo to fail
// with that thing named. Snapshots taken after the craft and again after the undo show that the
// refusal came before any change.
TEST_F(JournalUndoTest, CraftedJournalsAndStateDirectoriesAreRefusedAndNothingOutsideChanges) {
    struct Case {
        const char* Name;
        std::function<void(JournalUndoTest&)> Craft;
        std::string Named;        // what the refusal names
        bool WholeStore = false;  // the store is refused, not only the journal
    };
    const std::string d = "%DECOY%";  // stands for the decoy's path below
    const std::string n = "%LINE%";   // and for the line InsertLine made
    // Texts without %LINE% are those where InsertLine ran twice, the line is fixed, or the number
    // adds nothing. Sizes follow from the kept "original": 8 bytes recorded, and 8 + 4 = 12 once
    // "more" is appended.
    const Case cases[] = {
        {"root /", [](JournalUndoTest& t) { t.InsertLine("root /"); },
         "line %LINE% (root /): / is no directory of the data set"},
        {"an extra root", [](JournalUndoTest& t) { t.InsertLine("root " + t.decoy); },
         "line %LINE% (root %DECOY%): %DECOY% is no directory of the data set"},
        {"a root after the records",
         [](JournalUndoTest& t) {
             // The root line comes first and the absent line relies on it, so the refusal must
             // name the root. insertedLine ends up at the absent line, which is why the expected
             // text gives no number.
             t.InsertLine("root " + t.decoy);
             t.InsertLine("absent " + t.decoy + "/precious");
         },
         "(root %DECOY%): %DECOY% is no directory of the data set"},
        {"absent with a path outside the data set",
         [](JournalUndoTest& t) { t.InsertLine("absent " + t.decoy + "/precious"); },
         "line %LINE% (absent %DECOY%/precious): %DECOY%/precious lies outside the data set's "
         "directories"},
        {"absent of another data set's file",
         [](JournalUndoTest& t) { t.InsertLine("absent " + t.decoy + "/DATB/TB.PH1"); },
         "(absent %DECOY%/DATB/TB.PH1): %DECOY%/DATB/TB.PH1 lies outside"},
        {"absent of a user's file older than the run",
         [](JournalUndoTest& t) { t.InsertLine("absent " + t.Root() + "/USER.TXT"); },
         "line %LINE% (absent %ROOT%/USER.TXT): %ROOT%/USER.TXT is older than the run"},
        {"absent of a user's file newer than the run that it left no record of",
         [](JournalUndoTest& t) {
             // Being newer than the run, this file passes the age check; only the lack of a left
             // line for it can refuse the undo.
             std::ofstream(t.Root() + "/LATER.TXT") << "written after the run";
             t.InsertLine("absent " + t.Root() + "/LATER.TXT");
         },
         "line %LINE% (absent %ROOT%/LATER.TXT): the run recorded nothing it left at "
         "%ROOT%/LATER.TXT"},
        {"absent of a user's file with a record of it as left",
         [](JournalUndoTest& t) {
             // The stamp is the file's true one, so the forged left line agrees with the disk. The
             // age check has to refuse it even so.
             const auto stamp = journal::StampOf(t.Root() + "/USER.TXT");
             t.InsertLine("absent " + t.Root() + "/USER.TXT");
             std::string left = journal::LeftLine({t.Root() + "/USER.TXT", stamp});
             // InsertLine adds its own line end, so the one LeftLine gave is taken off.
             left.pop_back();
             t.InsertLine(left);
         },
         "/USER.TXT is older than the run"},
        {"absent after the end",
         [](JournalUndoTest& t) { t.AppendLine("absent " + t.Root() + "/USER.TXT"); },
         "(absent %ROOT%/USER.TXT): it is no record of a run"},
        {"kept over a path outside the data set",
         [](JournalUndoTest& t) { t.InsertLine("kept 2 0644 1 2 3 " + t.decoy + "/precious"); },
         "lies outside the data set's directories"},
        {"a kept line of a name the run did not make",
         [](JournalUndoTest& t) {
             // The planted file exists and its 7 bytes match the record's size, which leaves the
             // name as the reason expected. Unlike photo.jpg below, a numbered stray does not make
             // the whole store refused: this row still expects the discard to succeed.
             std::ofstream(t.RunDir() + "/kept/99") << "planted";
             t.InsertLine("kept 99 0644 7 2 3 " + t.Root() + "/New.Fil");
         },
         "line %LINE% (kept 99 0644 7 2 3 %ROOT%/New.Fil): \"99\" is no kept name of the run"},
        {"left with a path outside the data set",
         [](JournalUndoTest& t) { t.InsertLine("left 1 2 3 " + t.decoy + "/precious"); },
         "lies outside the data set's directories"},
        {"gone with a path outside the data set",
         [](JournalUndoTest& t) { t.InsertLine("gone " + t.decoy + "/precious"); },
         "lies outside the data set's directories"},
        {"a kept name with ..",
         [](JournalUndoTest& t) {
             // Taken from run-1/kept, this name would lead to x beside run-1, outside the run's
             // own directory.
             t.InsertLine("kept ../../x 0644 1 2 3 " + t.Root() + "/Old.Fil");
         },
         "\"../../x\" is no kept name of the run"},
        {"a kept name used twice",
         [](JournalUndoTest& t) { t.InsertLine("kept 1 0644 1 2 3 " + t.Root() + "/Other.Fil"); },
         "\"1\" is no kept name of the run"},
        {"a mode of 4777",
         [](JournalUndoTest& t) { t.EditJournal(std::regex("kept 1 [0-7]{4} "), "kept 1 4777 "); },
         "line 6 (kept 1 4777 8 "},
        {"a kept file that is a symlink",
         [](JournalUndoTest& t) { fs::create_symlink(t.decoy + "/precious", t.KeptAside()); },
         "%KEPT% is no plain file"},
        {"a kept file that is a FIFO",
         [](JournalUndoTest& t) { ASSERT_EQ(mkfifo(t.KeptAside().c_str(), 0600), 0); },
         "%KEPT% is no plain file"},
        {"a kept file of another size",
         [](JournalUndoTest& t) { std::ofstream(t.RunDir() + "/kept/1", std::ios::app) << "more"; },
         "/kept/1 holds 12 bytes, the run kept 8"},
        {"a kept file open to others' writing",
         [](JournalUndoTest& t) { chmod((t.RunDir() + "/kept/1").c_str(), 0666); },
         "/kept/1 is open to others' writing"},
        {"a path with ..", [](JournalUndoTest& t) { t.InsertLine("absent " + t.Root() + "/../x"); },
         "it is no record of a run"},
        {"an unknown line", [](JournalUndoTest& t) { t.InsertLine("remove /"); },
         "line %LINE% (remove /): it is no record of a run"},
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
             // The link leads to a directory that does hold a file named 1, so following it would
             // read or delete the decoy's file.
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
        // With the history gone, the next run is number 1 again, as RunDir expects.
        fs::remove_all(state);
        // An earlier row may have left a file or a whole directory here, and the next rename to
        // this name could fail on it.
        fs::remove_all(decoy + "/moved-kept");
        insertedLine = 0;
        RunOnce();
        // Two snapshots of the decoy are needed: this one from before the craft, and crafted from
        // after it, because some crafts move the kept original in. The undo is measured against
        // the second, the decoy's own two files against both.
        const auto outside = tb::testing::Snapshot(decoy);
        c.Craft(*this);
        const auto drive = tb::testing::Snapshot(root);
        const auto crafted = tb::testing::Snapshot(decoy);

        UndoReport report;
        EXPECT_EQ(Undo(report), UndoResult::Failed);
        std::string named = c.Named;
        const std::map<std::string, std::string> places = {
            {d, decoy},
            {n, std::to_string(insertedLine)},
            {"%ROOT%", root},
            {"%KEPT%", Host("Old.Fil") + "): " + RunDir() + "/kept/1"}};
        for (const auto& [mark, text] : places) {
            // The search starts over after each replacement, so a mark used twice is filled in
            // twice; it ends only because no text contains its own mark.
            for (size_t at; (at = named.find(mark)) != std::string::npos;)
                named.replace(at, mark.size(), text);
        }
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
        // Mode and owner are put back so that a row's craft does not hinder the clearing of the
        // state directory for the next one.
        chmod(state.c_str(), 0700);
        chown(state.c_str(), geteuid(), getegid());
    }
}

TEST_F(JournalUndoTest, AMissingKeptOriginalStopsTheUndoNamedAndResumable) {
    RunOnce();
    const std::string kept = RunDir() + "/kept/1";
    const std::string aside = decoy + "/aside";
    // Moved, not copied, so that size, modification time and link count still fit the record when
    // it returns.
    fs::rename(kept, aside);

    UndoReport report;
    EXPECT_EQ(Undo(report), UndoResult::Failed);
    // Asserted, since the next check reads element 0.
    ASSERT_EQ(report.NotRestored.size(), 1u) << report.Error;
    EXPECT_EQ(report.NotRestored[0],
              Host("Old.Fil") + ": its kept original " + kept + " is missing");
    // The newer change before it was undone; the journal stays for a repeat.
    EXPECT_FALSE(fs::exists(Host("New.Fil")));
    EXPECT_TRUE(fs::exists(JournalPath()));

    fs::rename(aside, kept);
    // The repeat meets New.Fil already removed and must take that as done, then restore Old.Fil
    // from the returned original.
    EXPECT_EQ(Undo(report), UndoResult::Done) << report.Error;
    EXPECT_EQ(ReadHost("Old.Fil"), "original");
    // The finished undo dropped the only run, so the history is empty.
    EXPECT_EQ(Undo(report), UndoResult::NothingToUndo);
}

TEST_F(JournalUndoTest, AKeepCutOffBeforeItsJournalLineIsDroppedWithTheRun) {
    RunOnce();
    // A kill between the link of a keep and its journal line leaves a kept
    // original that no line names; the file it links stays as it was.
    WriteHost("Other.Fil", "untouched");
    // Finds the first free number: with only kept/1 present, next stops at 2.
    size_t next = 1;
    while (fs::exists(RunDir() + "/kept/" + std::to_string(next))) ++next;
    // A hard link, as a keep makes it: both names share one file, so writing through the kept name
    // would change Other.Fil as well.
    ASSERT_EQ(link(Host("Other.Fil").c_str(), (RunDir() + "/kept/" + std::to_string(next)).c_str()),
              0);

    UndoReport report;
    EXPECT_EQ(Undo(report), UndoResult::Done) << report.Error;
    EXPECT_FALSE(fs::exists(RunDir()));
    EXPECT_EQ(ReadHost("Old.Fil"), "original");
    // Dropping the run may only take away the second name; the content has to survive under the
    // first.
    EXPECT_EQ(ReadHost("Other.Fil"), "untouched");
    EXPECT_EQ(Undo(report), UndoResult::NothingToUndo);
}

}  // namespace
}  // namespace tb::platform
