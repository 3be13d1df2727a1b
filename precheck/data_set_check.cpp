/*
 * Tries the conversion on a scratch tree and turns what happened there into a report and then into
 * text. CheckDataSet fills the report in stages and returns early, with Ran still false, when the
 * start has stops or the tree cannot be made. The listing of the user's files is kept through the
 * run, because CompareTrees needs it to tell links from copies. CheckReportText goes through the
 * report in the same order, so an early stop hides the later sections.
 */
#include "precheck/data_set_check.h"

#include <sys/statvfs.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "driver/start_checks.h"
#include "layouts/old_control_layout.h"
#include "platform/ascii_case.h"
#include "platform/host_file.h"
#include "precheck/headless_run.h"
#include "precheck/run_leftovers.h"
#include "precheck/scratch_tree.h"
#include "text/field_values.h"

namespace tb::precheck {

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
        // The scratch entry is a link when it had the user's inode on the same device before the
        // run; an inode number alone means nothing across file systems.
        const bool linked = own != original.end() && own->second.Inode == before.Inode &&
                            own->second.Device == before.Device;
        // A different size settles it without reading. With equal sizes, a copy is always
        // compared, since a write in place keeps its inode; a link is compared only if its inode
        // was replaced. A file rewritten with the same bytes is therefore not listed.
        if (now == after.end()) {
            changes.push_back({name, "deleted"});
        } else if (now->second.Size != before.Size ||
                   ((now->second.Inode != before.Inode || !linked) &&
                    !SameContents(HostPathOf(tree.DataDirectory, name),
                                  HostPathOf(dataDir, name)))) {
            changes.push_back({name, "changed", now->second.Size});
        }
    }
    // Names that were there before are dealt with above, so only new ones are added here.
    for (const auto& [name, entry] : after) {
        if (!tree.Before.contains(name)) changes.push_back({name, "created", entry.Size});
    }
    return changes;
}

// A text of the scratch run with its data and program directories named as
// the real run names the user's.
std::string InRunWords(const std::string& text, const RunStart& start) {
    std::string programDirectory = start.ProgramDirectory;
    // A root such as "C:\" has three characters and keeps its backslash; "C:\TB\" becomes "C:\TB".
    if (programDirectory.size() > 3) programDirectory.pop_back();  // the trailing "\"
    const std::pair<std::string, std::string> names[] = {
        {std::string(ScratchDataDirectory), start.DataDirectory},
        {std::string(ScratchProgramDirectory), programDirectory}};
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& [scratch, real] : names) {
            // A match must end at the end of the text or at a backslash, so that a scratch name
            // "C:\X" is replaced in "C:\X\A.FIL" but not in "C:\XY". After a replacement the scan
            // goes on behind it, so the inserted name is not searched again.
            const std::size_t end = at + scratch.size();
            if (text.compare(at, scratch.size(), scratch) == 0 &&
                (end == text.size() || text[end] == '\\')) {
                out += real;
                at = end;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[at++];
    }
    return out;
}

// The bytes the host's file system holding path has free for this user;
// -1 when it does not say.
int64_t FreeBytesOn(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return -1;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Both are
    // widened first so that the product is taken in 64 bits.
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

// What no look beforehand can tell, said for a run that would complete.
std::string NotKnownBeforehand(const CheckReport& report) {
    uint64_t written = 0;
    // Deleted files have Size 0 and add nothing. The sum takes the full size of each changed file,
    // not just the bytes that differ.
    for (const FileChange& change : report.Changes) written += change.Size;
    std::string out =
        "Not known before the run:\n  whether the disk keeps room for the files it writes: " +
        std::to_string(written / 1024 + 1) + " KB";
    if (report.FreeBytes >= 0)
        out += ", " + std::to_string(report.FreeBytes / 1024) + " KB free now";
    return out + "\n  files changed between this check and the run\n";
}

}  // namespace

CheckReport CheckDataSet(const std::string& headlessProgram, const RunSettings& settings) {
    CheckReport report;
    report.Start = ExamineRunStart(settings);
    if (!report.Start.Stops.empty()) return report;
    const std::string& dataDir = report.Start.DataHost;
    const std::string& fiscalYear = settings.FiscalYear;
    const TreeListing original = ListDataSet(dataDir, fiscalYear);
    std::vector<std::string> names;
    for (const auto& [name, entry] : original) names.push_back(name);
    // The notes come from the user's own files, not from the scratch tree, and are gathered even
    // if the tree then cannot be made.
    report.Leftovers =
        RunLeftovers(names, fiscalYear, settings.UpMode, [&dataDir](const std::string& name) {
            return platform::ReadHostFile(HostPathOf(dataDir, name));
        });

    ScratchTree tree;
    const ScratchSource source = {dataDir, fiscalYear, report.Start.ProgramHost,
                                  report.Start.ConfigHost};
    if (!MakeScratchTree(source, tree, report.Error)) return report;
    // Only names that the run would change matter here, under either value of the flag. The names
    // are compared in upper case because the host may spell them otherwise. A refused name does
    // not stop the scratch run, but it keeps WouldComplete false and replaces the verdict in the
    // text.
    for (const std::string& name : tree.NotMade) {
        const std::string upper = UpperAscii(name);
        if (IsChangedFile(upper, false) || IsChangedFile(upper, true))
            report.Refused.push_back(name);
    }
    HeadlessEnd end = RunHeadless(headlessProgram, tree, fiscalYear, settings.UpMode);
    // An empty screen is what marks a failed try; RunHeadless gives an Error in each such case.
    // The exit status is not looked at.
    if (end.Screen.empty()) {
        report.Error = end.Error;
    } else {
        report.Ran = true;
        report.Verdict = ReadRunVerdict(end.Screen);
        // The screen was written by a run that knew only the scratch directories, so its lines are
        // put into the user's names before they are shown.
        for (std::string* text :
             {&report.Verdict.Line1, &report.Verdict.Line2, &report.Verdict.FileName}) {
            *text = InRunWords(*text, report.Start);
        }
        report.Changes = CompareTrees(tree, original, dataDir, fiscalYear);
        report.FreeBytes = FreeBytesOn(dataDir);
    }
    // Comes last, as the comparison above still reads files in the tree.
    RemoveScratchTreeInBackground(tree);
    return report;
}

// For a run that would stop because a register is missing: which account
// of CONTROL.FIL needs it, where it is looked for and what to do; empty for
// any other stop, or when CONTROL.FIL names no such account.
std::string MissingRegisterText(const CheckReport& report) {
    const RunVerdict& verdict = report.Verdict;
    const std::string name = UpperAscii(verdict.FileName);
    // "ACCOUNT." has 8 characters, so a length of 11 leaves exactly three for the number:
    // "ACCOUNT.012" gives 12. Anything but digits there ends with no text.
    if (verdict.Ending != RunEnding::FileError || verdict.Line2 != "File not found." ||
        !name.starts_with("ACCOUNT.") || name.size() != 11)
        return {};
    int fileNumber = 0;
    for (char digit : name.substr(8)) {
        if (digit < '0' || digit > '9') return {};
        fileNumber = fileNumber * 10 + (digit - '0');
    }
    // With an error code given, a directory that cannot be opened yields an empty loop instead of
    // an exception, and the function then returns no text.
    std::error_code code;
    std::optional<std::vector<uint8_t>> control;
    for (const auto& entry :
         std::filesystem::directory_iterator(report.Start.FiscalYearHost, code)) {
        if (UpperAscii(entry.path().filename().string()) == "CONTROL.FIL")
            control = platform::ReadHostFile(entry.path().string());
    }
    if (!control) return {};
    // The records before FirstOldAccount are skipped, and the condition admits whole records only,
    // so a cut-off one at the end is not read.
    for (std::size_t at = FirstOldAccount * std::size_t{OldControlRecordSize};
         at + OldControlRecordSize <= control->size(); at += OldControlRecordSize) {
        OldAccountRecord account;
        // Copied out because a position in a byte buffer need not be aligned for the record type.
        std::memcpy(&account, control->data() + at, sizeof account);
        if (account.FileNumber != fileNumber) continue;
        const std::string accountName = text::Cp437Text(std::span(
            reinterpret_cast<const uint8_t*>(account.Name.Chars.data()), account.Name.Size()));
        return "  " + verdict.FileName + " is the register of the account \"" + accountName +
               "\" (file number " + std::to_string(fileNumber) + " in CONTROL.FIL); it is not in " +
               report.Start.FiscalYearHost +
               ": copy it there from the old PC's data set, then check again.\n";
    }
    return {};
}

// Builds the text from the top down and returns at the first thing that makes the rest pointless:
// stops at the start, a run that could not be tried, then refused names.
std::string CheckReportText(const CheckReport& report, const RunSettings& settings) {
    std::string out = RunStartText(report.Start, settings);
    if (!report.Start.Stops.empty()) {
        out += "The run would stop before it converts anything:\n";
        for (const StartStop& stop : report.Start.Stops) {
            out += "  " + stop.Line1 + "\n";
            if (!stop.Line2.empty()) out += "  " + stop.Line2 + "\n";
        }
        return out;
    }
    if (!report.Ran) return out + "The run could not be tried: " + report.Error + "\n";
    for (const std::string& name : report.Refused) {
        out += "The run would stop at " + name +
               ", which is no file (a device node the check cannot copy): File Access denied.\n";
    }
    if (!report.Refused.empty()) return out;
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
    out += MissingRegisterText(report);
    out += report.Verdict.Ending == RunEnding::Completed ? "Files it would change"
                                                         : "Files it would have changed by then";
    const bool completed = report.Verdict.Ending == RunEnding::Completed;
    // "none" is left to runs that stopped: a completed one has at least the configuration file to
    // list, even with no other changes.
    out += report.Changes.empty() && !completed ? ": none\n" : ":\n";
    for (const FileChange& change : report.Changes) {
        out += "  " + change.Name + " " + change.What + "\n";
    }
    // A completed run saves its configuration last.
    if (completed) out += "  TB.CFG in the program directory\n";
    if (completed) out += NotKnownBeforehand(report);
    out += "What the run would leave behind or drop";
    out += report.Leftovers.empty() ? ": nothing\n" : ":\n";
    for (const std::string& note : report.Leftovers) out += "  " + note + "\n";
    return out;
}

}  // namespace tb::precheck
