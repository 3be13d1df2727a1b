// Drives on FAT disk images end to end: floppy and hard-disk images made
// here with mkfs.fat and filled with mcopy, converted in place, read back
// with mcopy and checked with fsck.fat; undo, failures and kills anywhere,
// and the images that are refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "oldwriter/sample_data_set.h"
#include "tests/e2e/headless_runner.h"
#include "tests/e2e/program_runner.h"
#include "tests/e2e/sync_layer.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;

// Every entry below a directory by its relative path: a file by its
// bytes, a directory by "/".
using Tree = std::map<std::string, std::string>;

// Read in one piece: a whole hard-disk image, character by character,
// takes seconds in the sanitizer build.
std::string ReadBytes(const std::string& path) {
    std::error_code code;
    std::string bytes(fs::file_size(path, code), '\0');
    std::ifstream(path, std::ios::binary)
        .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

Tree Snapshot(const fs::path& root) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        tree[name] = entry.is_directory() ? "/" : ReadBytes(entry.path().string());
    }
    return tree;
}

// Runs mtools, fsck.fat, mkfs.fat or sfdisk in dir.
ProgramResult Tool(std::vector<std::string> args, const std::string& dir) {
    args.insert(args.begin(),
                {"/usr/bin/env", "PATH=/usr/bin:/bin:/usr/sbin:/sbin", "MTOOLS_SKIP_CHECK=1"});
    return RunProgram(args, dir);
}

struct ImageKind {
    std::string Name;
    std::string Drive;  // what follows "C=" for the image file "disk.img"
    uint64_t Offset;    // of the file system, for mtools
    // For a bare volume: mkfs.fat's options, then the size in KiB.
    std::vector<std::string> Format;
};

const ImageKind Floppy360{"360 KB floppy", "disk.img", 0, {"360"}};
const ImageKind Floppy144{"1.44 MB floppy", "disk.img", 0, {"1440"}};
const ImageKind Fat32{"64 MB FAT32 volume", "disk.img", 0, {"-F", "32", "65536"}};
const ImageKind HardDisk{"32 MB hard disk, first FAT partition", "disk.img", 1 << 20, {}};
const ImageKind HardDiskPartition1{"32 MB hard disk, partition 1", "disk.img@1", 1 << 20, {}};

class DiskImageE2eTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(oldwriter::WriteSampleDataSet(sample.Path(), error)) << error;
        // The same data set converted on a directory drive.
        fs::copy(sample.Path(), reference.Path(), fs::copy_options::recursive);
        HeadlessResult run = RunHeadless(RunArgs("C=" + reference.Path()), reference.Path());
        ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
    }

    std::string Image() const { return work / "disk.img"; }
    std::string ImageFor(const ImageKind& kind) const {
        return kind.Offset == 0 ? Image() : Image() + "@@" + std::to_string(kind.Offset);
    }

    std::vector<std::string> RunArgs(const std::string& drive,
                                     std::vector<std::string> extra = {}) const {
        std::vector<std::string> args = {"--drive", drive,       "--cwd",  "C:\\DATA",
                                         "--env",   "TB=C:\\TB", "--date", "1989-12-21",
                                         "--time",  "15:07",     "--keys", "{Enter}{Enter}yy"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    HeadlessResult RunOn(const ImageKind& kind, std::vector<std::string> extra = {}) {
        return RunHeadless(RunArgs("C=" + work / kind.Drive, extra), work.Path());
    }
    std::vector<std::string> WithUndo(std::vector<std::string> extra = {}) const {
        extra.insert(extra.begin(), {"--undo-dir", undo / "journal"});
        return extra;
    }
    // The runs the undo journal keeps, of every data set.
    int RunJournals() const {
        int count = 0;
        std::error_code code;
        for (const auto& entry : fs::recursive_directory_iterator(undo / "journal", code))
            count += entry.path().filename() == "journal" ? 1 : 0;
        return count;
    }

    // The data set of a run on the image is named by its place there.
    HeadlessResult Undo(const ImageKind& kind = Floppy144) {
        return RunHeadless(WithUndo({"--undo", "--data-dir", work / kind.Drive + "::\\DATA"}),
                           work.Path());
    }

    // A fresh image of the kind holding the sample data set.
    void MakeImage(const ImageKind& kind, std::vector<std::string> format = {}) {
        fs::remove(Image());
        std::vector<std::string> mkfs = {"mkfs.fat"};
        mkfs.insert(mkfs.end(), format.begin(), format.end());
        if (kind.Offset == 0) {
            mkfs.insert(mkfs.end(), kind.Format.begin(), kind.Format.end() - 1);
            mkfs.insert(mkfs.end(), {"-C", Image(), kind.Format.back()});
        } else {
            ASSERT_EQ(Tool({"truncate", "-s", "32M", Image()}, work.Path()).ExitCode, 0);
            ProgramResult table = RunProgram({"/bin/sh", "-c",
                                              "printf 'label: dos\\nstart=2048, type=6\\n' | "
                                              "PATH=$PATH:/usr/sbin:/sbin sfdisk -q disk.img"},
                                             work.Path());
            ASSERT_EQ(table.ExitCode, 0) << table.Stderr;
            mkfs.insert(mkfs.end(), {"-F", "16", "--offset", "2048", Image(), "31744"});
        }
        ProgramResult made = Tool(mkfs, work.Path());
        ASSERT_EQ(made.ExitCode, 0) << made.Stderr;
        Put(kind, {sample / "TB", sample / "DATA"}, "::");
        // A file the run does not touch, with a long name and attributes.
        std::ofstream(work / "Read Me First.txt") << "kept as it is\n";
        Put(kind, {work / "Read Me First.txt"}, "::");
        ASSERT_EQ(
            Tool({"mattrib", "-i", ImageFor(kind), "+h", "+r", "::/Read Me First.txt"}, work.Path())
                .ExitCode,
            0);
    }

    void Put(const ImageKind& kind, std::vector<std::string> files, const std::string& target) {
        std::vector<std::string> args = {"mcopy", "-s", "-m", "-i", ImageFor(kind)};
        args.insert(args.end(), files.begin(), files.end());
        args.push_back(target);
        ProgramResult copied = Tool(args, work.Path());
        ASSERT_EQ(copied.ExitCode, 0) << copied.Stderr;
    }

    // The image's files, read back with mcopy.
    Tree ReadBack(const ImageKind& kind) {
        TempDirectory out{"tb-image-out"};
        ProgramResult copied =
            Tool({"mcopy", "-s", "-n", "-i", ImageFor(kind), "::*", out.Path() + "/"}, work.Path());
        EXPECT_EQ(copied.ExitCode, 0) << copied.Stderr;
        Tree tree = Snapshot(out.Path());
        tree.erase("Read Me First.txt");
        return tree;
    }

    bool FileSystemSound(const ImageKind& kind) {
        std::string checked = Image();
        if (kind.Offset != 0) {
            checked = work / "partition";
            std::ifstream in(Image(), std::ios::binary);
            in.seekg(static_cast<std::streamoff>(kind.Offset));
            std::ofstream(checked, std::ios::binary) << in.rdbuf();
        }
        ProgramResult check = Tool({"fsck.fat", "-n", checked}, work.Path());
        EXPECT_EQ(check.ExitCode, 0) << check.Stdout << check.Stderr;
        return check.ExitCode == 0;
    }

    // The untouched file keeps its long name and its attributes.
    std::string UntouchedAttributes(const ImageKind& kind) {
        return Tool({"mattrib", "-i", ImageFor(kind), "::/Read Me First.txt"}, work.Path()).Stdout;
    }

    Tree Converted() const { return Snapshot(reference.Path()); }

    TempDirectory sample{"tb-image-sample"};
    TempDirectory reference{"tb-image-reference"};
    TempDirectory work{"tb-image-work"};
    TempDirectory undo{"tb-image-undo"};
};

TEST_F(DiskImageE2eTest, ConvertsInPlaceAsOnADirectoryAndUndoesToTheByte) {
    for (const ImageKind* kind : {&Floppy360, &Floppy144, &Fat32, &HardDisk, &HardDiskPartition1}) {
        SCOPED_TRACE(kind->Name);
        MakeImage(*kind);
        const std::string before = ReadBytes(Image());
        const std::string attributes = UntouchedAttributes(*kind);
        ASSERT_NE(attributes.find("HR"), std::string::npos) << attributes;

        HeadlessResult run;
        {
            // The copy must be synced as it is before it takes the image's name.
            const SyncLayer layer(
                std::map<std::string, std::string>{{"TB_SYNCED_BEFORE_RENAME", ".tbupgrade-new"}});
            run = RunOn(*kind, WithUndo());
        }
        ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
        EXPECT_EQ(run.Screen.at(23).substr(0, 37), "Congratulations!   Upgrade completed.");
        EXPECT_TRUE(FileSystemSound(*kind));
        EXPECT_TRUE(ReadBack(*kind) == Converted());
        EXPECT_EQ(UntouchedAttributes(*kind), attributes);
        EXPECT_FALSE(fs::exists(work / ".disk.img.tbupgrade-new"));

        HeadlessResult undone = Undo(*kind);
        ASSERT_EQ(undone.ExitCode, 0) << undone.Stderr;
        EXPECT_NE(undone.Stdout.find("put back " + Image()), std::string::npos) << undone.Stdout;
        EXPECT_TRUE(ReadBytes(Image()) == before);
    }
}

TEST_F(DiskImageE2eTest, AFailedFileOperationLeavesTheImageAsItWas) {
    MakeImage(Floppy144);
    HeadlessResult counted = RunOn(Floppy144, {"--log", work / "count.log"});
    ASSERT_EQ(counted.ExitCode, 0);
    // Every create, delete and rename, where a family of files is replaced,
    // and every fortieth operation of the rest.
    std::vector<int> failing;
    int operations = 0;
    for (std::ifstream log(work / "count.log"); std::getline(log, counted.Stdout);) {
        const std::string& line = counted.Stdout;
        if (!line.starts_with("file ")) continue;
        ++operations;
        if (line.starts_with("file create ") || line.starts_with("file delete ") ||
            line.starts_with("file rename ") || operations % 40 == 1)
            failing.push_back(operations);
    }
    ASSERT_GT(operations, 100);
    fs::remove(Image());
    MakeImage(Floppy144);
    const std::string fresh = ReadBytes(Image());

    for (int operation : failing) {
        SCOPED_TRACE("operation " + std::to_string(operation));
        HeadlessResult run = RunOn(Floppy144, WithUndo({"--fail", std::to_string(operation)}));
        ASSERT_EQ(run.ExitCode, 1) << run.Stderr;
        ASSERT_TRUE(ReadBytes(Image()) == fresh);
        // Nothing was changed, so the next run starts afresh.
        EXPECT_EQ(RunJournals(), 0);
    }
    EXPECT_TRUE(FileSystemSound(Floppy144));
}

TEST_F(DiskImageE2eTest, AKillAtAnyStepOfTheWriteBackLeavesTheImageOldOrNewAndUndoable) {
    // The working trees go where this test can count them.
    const std::string trees = work / "tmp";
    fs::create_directory(trees);
    setenv("TMPDIR", trees.c_str(), 1);
    MakeImage(Floppy144);
    const std::string before = ReadBytes(Image());
    const Tree original = ReadBack(Floppy144);
    int step = 1;
    for (;; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        HeadlessResult run =
            RunOn(Floppy144, WithUndo({"--kill-at-image-step", std::to_string(step)}));
        ASSERT_TRUE(FileSystemSound(Floppy144));
        const Tree now = ReadBack(Floppy144);
        ASSERT_TRUE(now == original || now == Converted());
        if (run.ExitCode == 0) break;
        ASSERT_EQ(run.ExitCode, -1) << run.Stderr;
        if (now == Converted()) {
            // Killed after the rename: the journal holds the unfinished run.
            HeadlessResult undone = Undo();
            ASSERT_EQ(undone.ExitCode, 0) << undone.Stderr;
        } else if (RunJournals() > 0) {
            ASSERT_EQ(Undo().ExitCode, 0);
        }
        ASSERT_TRUE(ReadBytes(Image()) == before);
    }
    EXPECT_GT(step, 6);
    EXPECT_TRUE(ReadBack(Floppy144) == Converted());
    EXPECT_FALSE(fs::exists(work / ".disk.img.tbupgrade-new"));
    // Each run removed the tree that the killed one before it left.
    EXPECT_TRUE(fs::is_empty(trees));
    unsetenv("TMPDIR");
}

TEST_F(DiskImageE2eTest, RefusesAnImageItCannotConvertAndLeavesItUnchanged) {
    struct Case {
        std::string Name;
        std::function<void()> Spoil;
        int ExitCode;
        std::string Reason;
        std::vector<std::string> Options = {};
    };
    int lockFd = -1;
    const std::vector<Case> cases = {
        {"read-only",
         [&] { fs::permissions(Image(), fs::perms::owner_read | fs::perms::group_read); }, 2,
         "is read-only"},
        {"damaged: the two FATs differ",
         [&] {
             // The second FAT of a 1.44 MB floppy starts at sector 10.
             std::fstream file(Image(), std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(10 * 512 + 40);
             file.put('\x55');
         },
         2, "damaged"},
        {"no FAT file system",
         [&] { std::ofstream(Image(), std::ios::binary) << std::string(4096, '\0'); }, 2,
         "no FAT file system"},
        {"in use by another run",
         [&] {
             lockFd = open(Image().c_str(), O_RDONLY);
             flock(lockFd, LOCK_EX);
         },
         2, "in use by another run"},
        {"no room for the converted files",
         [&] {
             // 4 KiB clusters: the new files need more of them than the old
             // ones free; the rest of the disk is filled.
             MakeImage(Floppy144, {"-s", "8"});
             ProgramResult listing = Tool({"mdir", "-i", Image(), "::"}, work.Path());
             const std::string& text = listing.Stdout;
             const size_t free = text.rfind(" bytes free");
             const size_t line = text.rfind('\n', free) + 1;
             std::string digits;
             for (char ch : text.substr(line, free - line)) {
                 if (ch >= '0' && ch <= '9') digits += ch;
             }
             fs::resize_file(work / "FILLER.BIN", std::stoull(digits));
             Put(Floppy144, {work / "FILLER.BIN"}, "::");
         },
         1, "no room for the converted files"},
        // The run's own written copy, spoilt by a hook just before its check.
        {"the written copy damaged before its check",
         [] {},
         1,
         "the written copy fails its check: fsck.fat -n finds it damaged",
         {"--damage-image-copy", "fsck.fat"}},
    };
    std::ofstream(work / "FILLER.BIN");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeImage(Floppy144);
        c.Spoil();
        const std::string spoilt = ReadBytes(Image());
        HeadlessResult run = RunOn(Floppy144, WithUndo(c.Options));
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Stderr;
        EXPECT_NE(run.Stderr.find(c.Reason), std::string::npos) << run.Stderr;
        EXPECT_TRUE(ReadBytes(Image()) == spoilt);
        EXPECT_EQ(RunJournals(), 0);
        if (lockFd >= 0) close(lockFd);
        lockFd = -1;
        fs::permissions(Image(), fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(DiskImageE2eTest, TbinspectReadsAndChecksADataSetInsideAnImage) {
    MakeImage(HardDisk);
    ProgramResult inImage = RunProgram(
        {TB_INSPECT, "disk.img::\\DATA\\1989\\CONTROL.FIL", "disk.img::/data/tb.ph2"}, work.Path());
    ProgramResult onHost = RunProgram(
        {TB_INSPECT, sample / "DATA/1989/CONTROL.FIL", sample / "DATA/TB.PH2"}, work.Path());
    ASSERT_EQ(inImage.ExitCode, 0) << inImage.Stderr;
    auto records = [](const std::string& text) {
        std::string kept;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (!line.starts_with("== ")) kept += line + "\n";
        return kept;
    };
    EXPECT_EQ(records(inImage.Stdout), records(onHost.Stdout));

    const std::string before = ReadBytes(Image());
    // With the drive map and TB a run on the image is given.
    ProgramResult check =
        RunProgram({"/usr/bin/env", "TBUPGRADE_DRIVES=C=disk.img", "TB=C:\\TB", TB_INSPECT,
                    "--check", "--data-dir", "disk.img::\\DATA", "1989"},
                   work.Path());
    EXPECT_EQ(check.ExitCode, 0) << check.Stdout << check.Stderr;
    EXPECT_NE(check.Stdout.find("The run would complete."), std::string::npos) << check.Stdout;
    EXPECT_NE(check.Stdout.find("(" + Image() + "::/DATA/1989)"), std::string::npos)
        << check.Stdout;
    // The room is the image's, as mdir counts it, not the host's.
    const ProgramResult listed = RunProgram(
        {"/usr/bin/env", "MTOOLS_SKIP_CHECK=1", "/usr/bin/mdir", "-i", ImageFor(HardDisk), "::/"},
        work.Path());
    const size_t freeAt = listed.Stdout.find(" bytes free");
    ASSERT_NE(freeAt, std::string::npos) << listed.Stdout << listed.Stderr;
    std::string digits;
    for (size_t at = listed.Stdout.rfind('\n', freeAt) + 1; at < freeAt; ++at) {
        if (std::isdigit(static_cast<unsigned char>(listed.Stdout[at])))
            digits += listed.Stdout[at];
    }
    EXPECT_NE(check.Stdout.find(", " + std::to_string(std::stoll(digits) / 1024) + " KB free now"),
              std::string::npos)
        << check.Stdout << listed.Stdout;
    EXPECT_TRUE(ReadBytes(Image()) == before);
}

// tbexport reads the data set inside the image as on the host, leaves the
// image as it was, and does not write its export over the image.
TEST_F(DiskImageE2eTest, TbexportReadsADataSetInsideAnImage) {
    MakeImage(HardDisk);
    const std::string before = ReadBytes(Image());
    const auto body = [](const std::string& text) { return text.substr(text.find('\n')); };
    for (const std::string format : {"hledger", "qif"}) {
        const ProgramResult inImage =
            RunProgram({TB_EXPORT, "--format", format, "disk.img::\\DATA"}, work.Path());
        const ProgramResult onHost =
            RunProgram({TB_EXPORT, "--format", format, sample / "DATA"}, work.Path());
        ASSERT_EQ(inImage.ExitCode, 0) << inImage.Stderr;
        ASSERT_EQ(onHost.ExitCode, 0) << onHost.Stderr;
        EXPECT_GT(onHost.Stdout.size(), 1000u);
        EXPECT_EQ(body(inImage.Stdout), body(onHost.Stdout)) << format;
    }
    const ProgramResult over = RunProgram(
        {TB_EXPORT, "--format", "qif", "disk.img::\\DATA", "-o", "disk.img"}, work.Path());
    EXPECT_EQ(over.ExitCode, 2);
    EXPECT_TRUE(ReadBytes(Image()) == before);
}

}  // namespace
}  // namespace tb::testing
