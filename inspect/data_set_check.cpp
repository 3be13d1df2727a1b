/*
 * Tries the conversion on a scratch tree and reports how it ended and what it did to the files.
 * CheckDataSet lists the user's data set, collects the leftovers from it, runs the headless
 * program in the tree, reads the verdict from the final screen and compares the tree with its
 * state before the run. CheckReportText then turns the finished report into text, and gives just
 * the error when there was no run.
 */
#include "inspect/data_set_check.h"

#include "inspect/headless_run.h"
#include "inspect/host_file.h"
#include "inspect/run_leftovers.h"
#include "inspect/scratch_tree.h"

namespace tb::inspect {

namespace {

// What the run did to the scratch data set: each name against its state
// before. A file that is still the user's own host file (a link) is
// unchanged; any other is compared byte for byte with the user's file.
std::vector<FileChange> CompareTrees(const ScratchTree& tree, const TreeListing& original,
                                     const std::string& dataDir, const std::string& fiscalYear) {
    const TreeListing after = ListDataSet(tree.DataDirectory, fiscalYear);
    std::vector<FileChange> changes;
    for (const auto& [name, before] : tree.Before) {
        auto now = after.find(name);
        auto own = original.find(name);
        // Inode numbers are unique only within one device, so both must match before the scratch
        // entry counts as the user's own file.
        const bool linked = own != original.end() && own->second.Inode == before.Inode &&
                            own->second.Device == before.Device;
        // A different size settles the matter without reading. At equal size the contents are read
        // if the file was replaced (new inode) or was a copy from the start: a 512-byte copy
        // rewritten with the same 512 bytes is not reported, one with a single other byte is.
        if (now == after.end()) {
            changes.push_back({name, "deleted"});
        } else if (now->second.Size != before.Size ||
                   ((now->second.Inode != before.Inode || !linked) &&
                    !SameContents(HostPathOf(tree.DataDirectory, name),
                                  HostPathOf(dataDir, name)))) {
            changes.push_back({name, "changed"});
        }
    }
    // A renamed file therefore appears twice, as deleted under its old name and created under its
    // new one.
    for (const auto& [name, entry] : after) {
        if (!tree.Before.contains(name)) changes.push_back({name, "created"});
    }
    return changes;
}

}  // namespace

CheckReport CheckDataSet(const std::string& headlessProgram, const std::string& dataDir,
                         const std::string& fiscalYear, bool upMode) {
    CheckReport report;
    const TreeListing original = ListDataSet(dataDir, fiscalYear);
    std::vector<std::string> names;
    for (const auto& [name, entry] : original) names.push_back(name);
    report.Leftovers = RunLeftovers(names, fiscalYear, upMode, [&dataDir](const std::string& name) {
        return ReadHostFile(HostPathOf(dataDir, name));
    });

    ScratchTree tree;
    // Ran is still false here, and Error holds what MakeScratchTree put there.
    if (!MakeScratchTree(dataDir, fiscalYear, tree, report.Error)) return report;
    HeadlessEnd end = RunHeadless(headlessProgram, tree, fiscalYear, upMode);
    // Without a screen there is nothing to read a verdict from, so this counts as a run that could
    // not be tried.
    if (end.Screen.empty()) {
        report.Error = end.Error;
    } else {
        report.Ran = true;
        report.Verdict = ReadRunVerdict(end.Screen);
        // Has to come before the tree is removed, as it lists and reads the files there.
        report.Changes = CompareTrees(tree, original, dataDir, fiscalYear);
    }
    RemoveScratchTreeInBackground(tree);
    return report;
}

std::string CheckReportText(const CheckReport& report, const std::string& dataDir) {
    if (!report.Ran) return "The run could not be tried: " + report.Error + "\n";
    std::string out;
    switch (report.Verdict.Ending) {
        case RunEnding::Completed:
            out += "The run would complete.\n";
            break;
        case RunEnding::FileError:
            out += "The run would stop at " + report.Verdict.FileName + ":\n";
            break;
        case RunEnding::ConvertedAlready:
            out += "The run would stop before any change: the data set is converted already.\n";
            break;
        case RunEnding::OtherStop:
            out += "The run would stop:\n";
            break;
    }
    out += "  " + report.Verdict.Line1 + "\n";
    if (!report.Verdict.Line2.empty()) out += "  " + report.Verdict.Line2 + "\n";
    // The two lines are searched as one, so a directory name broken across them is found too.
    if ((report.Verdict.Line1 + report.Verdict.Line2).find(ScratchDataDirectory) !=
        std::string::npos) {
        out +=
            "(" + std::string(ScratchDataDirectory) + " in the run's words is " + dataDir + ")\n";
    }
    out += report.Verdict.Ending == RunEnding::Completed ? "Files it would change"
                                                         : "Files it would have changed by then";
    const bool completed = report.Verdict.Ending == RunEnding::Completed;
    // A completed run never says none, even with no changes in the data set, because the
    // configuration file is still listed below.
    out += report.Changes.empty() && !completed ? ": none\n" : ":\n";
    for (const FileChange& change : report.Changes) {
        out += "  " + change.Name + " " + change.What + "\n";
    }
    // A completed run saves its configuration last.
    if (completed) out += "  TB.CFG in the program directory\n";
    out += "What the run would leave behind or drop";
    out += report.Leftovers.empty() ? ": nothing\n" : ":\n";
    for (const std::string& note : report.Leftovers) out += "  " + note + "\n";
    return out;
}

}  // namespace tb::inspect
