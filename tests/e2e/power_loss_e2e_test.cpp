// Power loss during a run and during its undo, replayed. The program runs
// with a layer in front of the C library (tests/power_loss/sync_snapshots)
// that copies the data set's tree and the undo directory at every fsync and
// fdatasync. Each copy is the state a power loss right after that sync can
// leave when everything done before it reached the disk and everything
// after it was lost; the state after the program's exit is one more. For
// each journal that grows between one sync and the next, a second state
// has it torn: the growth cut at half. From every state, --undo (repeated
// while it undoes a run) must leave the tree exactly as before the run and
// no run in the history.
//
// What the model covers: everything done after a sync lost, at each sync of
// the run and of the undo; the journal's last append torn at half, with
// the data set's writes since that sync lost. What it does not: a sync
// that leaves earlier unsynced work on other files behind, in any order
// (each sync is taken as putting everything done before it on disk, the
// renames and unlinks atomic and in their order); a write torn in a file
// other than the journal; states between two syncs. The run never syncs
// the converted files themselves: a power loss that keeps its completed
// journal and loses their last writes is not modelled, and there the undo
// takes those files for changed since the run and needs --force.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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
        int syncs = 0;
        while (fs::exists(into / std::to_string(syncs + 1))) ++syncs;
        const fs::path exit = into / std::to_string(syncs + 1);
        EXPECT_TRUE(CopyTree(work.Path(), exit / "0"));
        if (fs::exists(UndoDir())) {
            EXPECT_TRUE(CopyTree(UndoDir(), exit / "1"));
        }

        std::vector<CrashState> found;
        for (int sync = 1; sync <= syncs + 1; ++sync) {
            const fs::path state = into / std::to_string(sync);
            const std::string name =
                sync > syncs ? "at exit" : "after sync " + std::to_string(sync);
            found.push_back({name, state / "0", state / "1"});
            if (sync <= syncs) AddTorn(found, name, state, into / std::to_string(sync + 1));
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
            found.push_back(
                {name + ", " + relative.filename().string() + " torn", torn / "0", torn / "1"});
        }
    }

    void Restore(const CrashState& state) {
        fs::remove_all(work.Path());
        fs::remove_all(UndoDir());
        ASSERT_TRUE(CopyTree(state.Work, work.Path()));
        if (fs::exists(state.Undo)) {
            ASSERT_TRUE(CopyTree(state.Undo, UndoDir()));
        }
    }

    // Puts state back, undoes what it holds and checks the tree against
    // before; prints the state's line of the table.
    void ReplayUndo(const std::string& phase, const CrashState& state, const Tree& before) {
        SCOPED_TRACE(phase + ", " + state.Name);
        Restore(state);
        int undone = 0;
        HeadlessResult last;
        while ((last = Undo()).ExitCode == 0 && undone < 3) ++undone;
        EXPECT_LE(undone, 1);
        EXPECT_NE(last.Stderr.find("no run to undo for "), std::string::npos) << last.Stderr;
        const Tree after = Snapshot(work.Path());
        EXPECT_TRUE(after == before) << Difference(before, after);
        EXPECT_TRUE(LatestRunJournalPath(UndoDir()).empty());
        std::printf("%-5s  %-40s  %6d  %8s\n", phase.c_str(), state.Name.c_str(), undone,
                    after == before ? "yes" : "NO");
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

    std::printf("phase  crash state                               undone  restored\n");
    for (const CrashState& state : run) ReplayUndo("run", state, before);
    for (const CrashState& state : undo) ReplayUndo("undo", state, before);
    std::printf("crash states: %zu of the run, %zu of the undo, %zu in all\n", run.size(),
                undo.size(), run.size() + undo.size());
}

}  // namespace
}  // namespace tb::testing
