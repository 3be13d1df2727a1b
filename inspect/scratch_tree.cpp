/*
 * Builds a temporary copy of a data set for a run to work on, and lists, compares and removes such
 * trees. MakeScratchTree creates and guards a root, fills its data directory and then records a
 * listing in Before. File names are matched without regard to case, and listings key them in upper
 * case. Either removal function ends by releasing the guard in the calling process, after the tree
 * is deleted or handed to a background process.
 */
#include "inspect/scratch_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "inspect/scratch_guard.h"

namespace tb::inspect {

namespace fs = std::filesystem;

namespace {

// The run opens these only to read them and then deletes them; a link is
// as good as a copy and costs nothing.
bool ReadThenDeleted(const std::string& upperName) {
    static constexpr std::array<std::string_view, 4> YearFiles = {"CODES.FIL", "SUMMARY.FIL",
                                                                  "BILLS.FIL", "TB.RMD"};
    // Eight characters plus three digits make 11: ACCOUNT.001 matches, while ACCOUNTS.FIL, with
    // 12, does not and is copied.
    const bool register_ = upperName.size() == 11 && upperName.starts_with("ACCOUNT.") &&
                           std::all_of(upperName.begin() + 8, upperName.end(),
                                       [](char c) { return c >= '0' && c <= '9'; });
    return register_ || std::find(YearFiles.begin(), YearFiles.end(), upperName) != YearFiles.end();
}

std::string Upper(std::string text) {
    // The cast to unsigned char matters for bytes above 127: toupper is undefined for negative
    // values other than EOF.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void ListDirectory(const fs::path& dir, const std::string& prefix, TreeListing& listing) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        struct stat info {};
        // stat follows symbolic links, so a link to a regular file is listed with its target's
        // device, inode and size. Entries that cannot be examined are skipped.
        if (::stat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        listing[prefix + Upper(entry.path().filename().string())] = {
            static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
            static_cast<uint64_t>(info.st_size)};
    }
}

// The subdirectory of dir named name, letters in any case.
fs::path FindEntry(const fs::path& dir, const std::string& name) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        if (Upper(entry.path().filename().string()) == Upper(name)) return entry.path();
    }
    // An empty path stands for no match and also for a directory that could not be opened.
    return {};
}

// A hard link shares its contents with the original, so writing through it would change the user's
// data; link may be true only for files the run does not write. When linking fails, as it does
// across file systems, the file is copied instead.
bool PlaceFile(const fs::path& from, const fs::path& to, bool link, std::string& error) {
    std::error_code code;
    if (link) {
        fs::create_hard_link(from, to, code);
        if (!code) return true;
    }
    fs::copy_file(from, to, code);
    if (code) error = "cannot copy " + from.string() + ": " + code.message();
    return !code;
}

bool FillDirectory(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(from, code)) {
        // Subdirectories are passed over, which is why the fiscal-year directory needs a call of
        // its own.
        if (!entry.is_regular_file(code)) continue;
        const std::string name = entry.path().filename().string();
        if (!PlaceFile(entry.path(), to / name, ReadThenDeleted(Upper(name)), error)) return false;
    }
    if (code) error = "cannot read " + from.string() + ": " + code.message();
    return !code;
}

}  // namespace

TreeListing ListDataSet(const std::string& dataDir, const std::string& fiscalYear) {
    TreeListing listing;
    ListDirectory(dataDir, "", listing);
    const fs::path year = FindEntry(dataDir, fiscalYear);
    if (!year.empty()) ListDirectory(year, Upper(fiscalYear) + "/", listing);
    return listing;
}

// Takes names in the form ListDataSet produces. "Y1/CODES.FIL" is split at the slash and each half
// looked up in any case; a name without a slash is sought in dataDir itself. The result is empty
// unless a regular file is found.
std::string HostPathOf(const std::string& dataDir, const std::string& name) {
    fs::path dir = dataDir;
    const std::size_t slash = name.find('/');
    if (slash != std::string::npos) {
        dir = FindEntry(dir, name.substr(0, slash));
        if (dir.empty()) return {};
    }
    const fs::path found =
        FindEntry(dir, slash == std::string::npos ? name : name.substr(slash + 1));
    return found.empty() || !fs::is_regular_file(found) ? std::string() : found.string();
}

bool SameContents(const std::string& a, const std::string& b) {
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second) return false;
    // Giving both end iterators makes files of different lengths unequal, even when one begins
    // with the other.
    return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

bool MakeScratchTree(const std::string& dataDir, const std::string& fiscalYear, ScratchTree& tree,
                     std::string& error) {
    std::error_code code;
    RemoveStaleScratchTrees(fs::temp_directory_path(code).string());
    std::string pattern = (fs::temp_directory_path(code) / "tbinspect-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern afterwards holds the real directory name.
    const bool made = ::mkdtemp(pattern.data()) != nullptr;
    if (!made || !GuardScratchTree(pattern)) {
        if (made) fs::remove_all(pattern, code);
        error = "cannot make a scratch directory in " + fs::temp_directory_path(code).string();
        return false;
    }
    tree.Root = pattern;
    tree.DataDirectory = tree.Root + "/DATA";
    tree.ProgramDirectory = tree.Root + "/TB";
    tree.OutputDirectory = tree.Root + "/OUT";
    // Without a fiscal-year directory (gone since the caller looked) the
    // run stops at its prompt, as it would on the data set.
    fs::path year = FindEntry(dataDir, fiscalYear);
    if (!fs::is_directory(year, code)) year.clear();
    const fs::path scratchYear = fs::path(tree.DataDirectory) / fiscalYear;
    bool filled = fs::create_directories(tree.DataDirectory, code) &&
                  fs::create_directories(tree.ProgramDirectory, code) &&
                  fs::create_directories(tree.OutputDirectory, code) &&
                  (year.empty() || fs::create_directory(scratchYear, code));
    if (filled) std::ofstream(tree.ProgramDirectory + "/TB.EXE") << "stand-in";
    filled = filled && FillDirectory(dataDir, tree.DataDirectory, error) &&
             (year.empty() || FillDirectory(year, scratchYear, error));
    // A message from FillDirectory is kept; the general one serves for failures that left error
    // empty, such as a directory that could not be created.
    if (!filled) {
        if (error.empty()) error = "cannot fill the scratch directory " + tree.Root;
        RemoveScratchTree(tree);
        return false;
    }
    // Listed only after filling, so that Before describes the tree as the run first sees it.
    tree.Before = ListDataSet(tree.DataDirectory, fiscalYear);
    return true;
}

void RemoveScratchTree(const ScratchTree& tree) {
    std::error_code code;
    if (!tree.Root.empty()) fs::remove_all(tree.Root, code);
    ReleaseScratchTree();
}

// Forks twice so that the caller waits only for a short-lived child, not for the deletion. If the
// first fork fails, the tree is removed before returning.
void RemoveScratchTreeInBackground(const ScratchTree& tree) {
    const pid_t child = ::fork();
    if (child < 0) {
        RemoveScratchTree(tree);
        return;
    }
    if (child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // The remover holds the tree's lock now.
        ReleaseScratchTree();
        return;
    }
    // The child leaves at once; its own child, adopted by init, removes the
    // tree with no hold on this program's output.
    if (::fork() != 0) ::_exit(0);
    ::setsid();
    // With the standard descriptors pointed at /dev/null, a reader of this program's output pipe
    // need not wait for the removal to finish.
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    RemoveScratchTree(tree);
    ::_exit(0);
}

}  // namespace tb::inspect
