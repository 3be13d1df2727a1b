// Power loss during a run and during its undo, replayed. The program runs
// with a layer in front of the C library (tests/power_loss/sync_snapshots)
// that copies the data set's tree and the undo directory at every fsync and
// fdatasync and at every change of a directory between them, each file
// written since its own last sync with the bytes of that sync: what a file
// system that keeps directory changes and loses unsynced data leaves (FAT
// sticks, ext4 in writeback mode). Each such state comes twice when the
// journal was changed since its last sync: once with the journal's tree
// as copied, once as it was at that sync, the journal on a file system of
// its own that kept nothing after it. For each journal that grows between
// one state and the next, one more state has it torn: the growth cut at
// half. The state after the program's exit is one more.
//
// From every state, --undo (repeated while it undoes a run, then with
// --force where it named files changed since the run) must either leave
// the tree exactly as before the run with no run in the history, or exit 1
// naming every file that differs, with every kept file that was there
// before it still there. It never says "Every file is as it was" while a
// file differs. The table counts the states and how many end exact.
//
// What the model leaves out: a sync that loses directory changes made
// before it on the same file system; a write torn in a file other than the
// journal; a file's times rolled back with its data.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/tree_copy.h"
#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/file_tree.h"
#include "tests/e2e/sync_layer.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;

// One state a power loss can leave: the data set's tree and the undo
// directory (absent when the run had not made it yet).
struct CrashState {
    std::string Name;
    fs::path Work;
    fs::path Undo;
    fs::path Links;  // the kept files that are links of files of the tree
};

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PowerLossE2eTest : public DataSetFixture {
  protected:
    std::string UndoDir() const { return journal / "undo"; }

    HeadlessResult Undo() {
        return RunHeadless({"--undo-dir", UndoDir(), "--data-dir", Data(), "--undo"}, work.Path());
    }

    // Runs the program through run with the snapshot layer, and gives the
    // states a power loss can leave, in order, the last the state at exit.
    template <typename Program>
    std::vector<CrashState> Recorded(const std::string& phase, Program run) {
        const fs::path into = states / phase;
        {
            SyncLayer layer(
                {{"TB_SNAPSHOT_TREES", work.Path() + ":" + UndoDir()}, {"TB_SNAPSHOT_DIR", into}});
            run();
        }
        int events = 0;
        while (fs::exists(into / std::to_string(events + 1))) ++events;
        const fs::path exit = into / std::to_string(events + 1);
        EXPECT_TRUE(CopyTree(work.Path(), exit / "0"));
        if (fs::exists(UndoDir())) {
            EXPECT_TRUE(CopyTree(UndoDir(), exit / "1"));
        }

        std::vector<CrashState> found;
        for (int event = 1; event <= events + 1; ++event) {
            const fs::path state = into / std::to_string(event);
            std::string kind = "exit";
            int journalSync = event;
            std::ifstream(state / "event") >> kind >> journalSync;
            const std::string name =
                event > events ? "at exit" : "after " + kind + " " + std::to_string(event);
            found.push_back({name, state / "0", state / "1", state / "links"});
            if (event > events) continue;
            if (journalSync != event) {
                const fs::path synced = into / std::to_string(journalSync) / "1";
                found.push_back({name + ", journal as at event " + std::to_string(journalSync),
                                 state / "0", journalSync == 0 ? fs::path() : synced,
                                 state / "links"});
            }
            AddTorn(found, name, state, into / std::to_string(event + 1));
        }
        return found;
    }

    // The states of a power loss after state, with one journal of the next
    // state half grown. The kept originals are not torn: each comes by a
    // link or a rename, or as a copy synced before it takes its name.
    void AddTorn(std::vector<CrashState>& found, const std::string& name, const fs::path& state,
                 const fs::path& next) {
        if (!fs::exists(next / "1")) return;
        int tears = 0;
        for (const auto& entry : fs::recursive_directory_iterator(next / "1")) {
            if (!entry.is_regular_file() || entry.path().filename() != "journal") continue;
            const fs::path relative = fs::relative(entry.path(), next / "1");
            const std::string grown = Bytes(entry.path());
            const std::string synced = Bytes(state / "1" / relative);
            if (grown.size() < synced.size() + 2 || !grown.starts_with(synced)) continue;
            const fs::path torn = state.string() + "-torn-" + std::to_string(++tears);
            EXPECT_TRUE(CopyTree(state / "0", torn / "0"));
            EXPECT_TRUE(CopyTree(state / "1", torn / "1"));
            // A file new since the sync comes with its directories as the
            // next state has them, modes included.
            fs::path made = torn / "1";
            for (const auto& part : relative.parent_path()) {
                made /= part;
                if (fs::create_directory(made))
                    fs::permissions(
                        made,
                        fs::status(next / "1" / fs::relative(made, torn / "1")).permissions());
            }
            fs::copy_file(entry.path(), torn / "1" / relative,
                          fs::copy_options::overwrite_existing);
            fs::resize_file(torn / "1" / relative,
                            synced.size() + (grown.size() - synced.size()) / 2);
            found.push_back({name + ", " + relative.filename().string() + " torn", torn / "0",
                             torn / "1", state / "links"});
        }
    }

    void Restore(const CrashState& state) {
        fs::remove_all(work.Path());
        fs::remove_all(UndoDir());
        ASSERT_TRUE(CopyTree(state.Work, work.Path()));
        if (!state.Undo.empty() && fs::exists(state.Undo)) {
            ASSERT_TRUE(CopyTree(state.Undo, UndoDir()));
        }
        // The kept files that were links of files of the tree are so again.
        std::ifstream links(state.Links);
        for (std::string kept, file; std::getline(links, kept) && std::getline(links, file);) {
            const fs::path at = fs::path(UndoDir()) / kept;
            if (!fs::exists(fs::symlink_status(at))) continue;
            fs::remove(at);
            fs::create_hard_link(fs::path(work.Path()) / file, at);
        }
    }

    // The files below the undo directory's kept/ directories, by inode.
    std::set<ino_t> KeptFiles() const {
        std::set<ino_t> kept;
        if (!fs::exists(UndoDir())) return kept;
        for (const auto& entry : fs::recursive_directory_iterator(UndoDir())) {
            struct stat info {};
            if (entry.path().parent_path().filename() == "kept" &&
                lstat(entry.path().c_str(), &info) == 0)
                kept.insert(info.st_ino);
        }
        return kept;
    }

    // Every inode below the work tree and the undo directory.
    std::set<ino_t> Inodes() const {
        std::set<ino_t> found;
        for (const std::string& tree : {work.Path(), UndoDir()}) {
            if (!fs::exists(tree)) continue;
            for (const auto& entry : fs::recursive_directory_iterator(tree)) {
                struct stat info {};
                if (lstat(entry.path().c_str(), &info) == 0) found.insert(info.st_ino);
            }
        }
        return found;
    }

    // Whether text names path, in any letter case (the undo names a file
    // by the name it puts back or removes).
    static bool Names(const std::string& text, const std::string& path) {
        auto lower = [](std::string value) {
            for (char& ch : value)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return value;
        };
        return lower(text).find(lower(path)) != std::string::npos;
    }

    // Puts state back and undoes what it holds: --undo while it undoes a
    // run, then --force where it names files changed since the run. Checks
    // what every call says against the tree; prints the state's line.
    // Whether the tree ends exactly as before.
    bool ReplayUndo(const std::string& phase, const CrashState& state, const Tree& before) {
        SCOPED_TRACE(phase + ", " + state.Name);
        Restore(state);
        int undone = 0;
        bool forced = false;
        HeadlessResult last;
        std::string named;
        for (int call = 0; call < 6; ++call) {
            const std::set<ino_t> kept = KeptFiles();
            std::vector<std::string> args = {"--undo-dir", UndoDir(), "--data-dir", Data(),
                                             "--undo"};
            if (forced) args.push_back("--force");
            last = RunHeadless(args, work.Path());
            const Tree now = Snapshot(work.Path());
            if (last.Stdout.find("Every file is as it was") != std::string::npos) {
                EXPECT_TRUE(now == before)
                    << "the undo said every file is as it was:" << Difference(before, now);
            }
            if (last.ExitCode == 0) {
                ++undone;
                continue;
            }
            EXPECT_EQ(last.ExitCode, 1) << last.Stderr;
            if (last.Stderr.find("no run to undo for ") != std::string::npos) break;
            named += last.Stderr;
            // A kept file stays, or is the file it was put back as.
            const std::set<ino_t> inodes = Inodes();
            for (ino_t file : kept) {
                EXPECT_TRUE(inodes.contains(file)) << "a kept file is gone\n" << last.Stderr;
            }
            if (forced || last.Stderr.find("changed since the run: ") == std::string::npos) break;
            forced = true;
        }
        EXPECT_LE(undone, 1);
        const Tree after = Snapshot(work.Path());
        const bool exact = after == before && LatestRunJournalPath(UndoDir()).empty();
        if (!exact) {
            // Every file that differs is named.
            for (const auto& [name, bytes] : before) {
                if (!after.contains(name) || after.at(name) != bytes) {
                    EXPECT_TRUE(Names(named, work.Path() + "/" + name)) << name << ": " << named;
                }
            }
            for (const auto& [name, bytes] : after) {
                if (!before.contains(name)) {
                    EXPECT_TRUE(Names(named, work.Path() + "/" + name)) << name << ": " << named;
                }
            }
        }
        std::printf("%-5s  %-52s  %6d  %6s  %8s\n", phase.c_str(), state.Name.c_str(), undone,
                    forced ? "yes" : "no", exact ? "yes" : "NO, named");
        if (!exact && std::getenv("TB_POWER_LOSS_VERBOSE") != nullptr)
            std::printf("%s\n", named.c_str());
        return exact;
    }

    TempDirectory journal{"tb-power-loss"};
    TempDirectory states{"tb-power-states"};
};

TEST_F(PowerLossE2eTest, UndoFromEveryPowerLossStateOfARunAndOfItsUndoRestoresTheTree) {
    Write(WholeDataSet());
    const Tree before = Snapshot(work.Path());

    const std::vector<CrashState> run = Recorded("run", [&] {
        ASSERT_EQ(Run("{Enter}{Enter}yy{Enter}", {"--undo-dir", UndoDir()}).ExitCode, 0);
    });
    ASSERT_GT(run.size(), 10u);
    // The undo of the completed run, itself cut by power loss.
    Restore(run.back());
    const std::vector<CrashState> undo = Recorded("undo", [&] {
        HeadlessResult undone = Undo();
        ASSERT_EQ(undone.ExitCode, 0) << undone.Stderr;
    });
    ASSERT_GT(undo.size(), 3u);

    std::printf(
        "phase  crash state                                           undone  forced  restored\n");
    size_t exact = 0;
    for (const CrashState& state : run) exact += ReplayUndo("run", state, before) ? 1 : 0;
    for (const CrashState& state : undo) exact += ReplayUndo("undo", state, before) ? 1 : 0;
    std::printf("crash states: %zu of the run, %zu of the undo, %zu in all; %zu end exact\n",
                run.size(), undo.size(), run.size() + undo.size(), exact);
}

}  // namespace
}  // namespace tb::testing
