#include "precheck/scratch_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "layouts/config_record.h"
#include "platform/host_file.h"

#include "precheck/scratch_guard.h"

namespace tb::precheck {

namespace fs = std::filesystem;

namespace {

// The run opens these only to read them and then deletes them; a link is
// as good as a copy and costs nothing.
bool ReadThenDeleted(const std::string& upperName) {
    static constexpr std::array<std::string_view, 4> YearFiles = {"CODES.FIL", "SUMMARY.FIL",
                                                                  "BILLS.FIL", "TB.RMD"};
    const bool register_ = upperName.size() == 11 && upperName.starts_with("ACCOUNT.") &&
                           std::all_of(upperName.begin() + 8, upperName.end(),
                                       [](char c) { return c >= '0' && c <= '9'; });
    return register_ || std::find(YearFiles.begin(), YearFiles.end(), upperName) != YearFiles.end();
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void ListDirectory(const fs::path& dir, const std::string& prefix, TreeListing& listing) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        struct stat info {};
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
    return {};
}

bool PlaceFile(const fs::path& from, const fs::path& to, bool link, std::string& error) {
    std::error_code code;
    if (link) {
        fs::create_hard_link(from, to, code);
        if (!code) return true;
    }
    // The copy keeps the file's permissions, so that the run meets them too.
    std::string reason;
    if (platform::CopyHostFile(from, to, reason)) return true;
    error = "cannot copy " + from.string() + ": " + reason;
    return false;
}

// An entry that is not a regular file, made as the same kind: an empty
// directory, a FIFO, a socket or a device node. False when it cannot be
// made (a device node needs privileges).
bool MakeSameKind(const struct stat& info, const fs::path& to) {
    if (S_ISDIR(info.st_mode)) return ::mkdir(to.c_str(), info.st_mode & 07777) == 0;
    return ::mknod(to.c_str(), info.st_mode, info.st_rdev) == 0;
}

// Places one entry of the data set as the same kind of thing: a file by
// PlaceFile, any other kind by MakeSameKind; a symbolic link as a link to
// a copy of what it names (outside the data directory, under links), or,
// when it names nothing, as a link that names nothing either.
bool PlaceEntry(const fs::path& from, const fs::path& to, const fs::path& links, ScratchTree& tree,
                std::string& error) {
    struct stat own {};
    if (::lstat(from.c_str(), &own) != 0) return true;  // gone since it was listed
    fs::path source = from;
    fs::path target = to;
    struct stat info = own;
    if (S_ISLNK(own.st_mode)) {
        std::error_code code;
        fs::create_directories(links, code);
        target = links / std::to_string(tree.LinkCount++);
        fs::create_symlink(target, to, code);
        if (code) {
            error = "cannot make a link for " + from.string() + ": " + code.message();
            return false;
        }
        if (::stat(from.c_str(), &info) != 0) return true;  // a link to nothing
        // A hard link to the link itself would name nothing from its new place.
        source = fs::canonical(from, code);
        if (code) return true;
    }
    const std::string name = from.filename().string();
    if (S_ISREG(info.st_mode)) {
        return PlaceFile(source, target, ReadThenDeleted(Upper(name)), error);
    }
    if (!MakeSameKind(info, target)) tree.NotMade.push_back(name);
    return true;
}

// Fills to with the entries of from, apart from the one named skip (the
// fiscal-year directory, which is filled on its own).
bool FillDirectory(const fs::path& from, const fs::path& to, const fs::path& links,
                   const fs::path& skip, ScratchTree& tree, std::string& error) {
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(from, code)) {
        if (entry.path().filename() == skip) continue;
        if (!PlaceEntry(entry.path(), to / entry.path().filename(), links, tree, error)) {
            return false;
        }
    }
    if (code) error = "cannot read " + from.string() + ": " + code.message();
    return !code;
}

// The scratch directory gets the permissions of the one it stands for.
void TakePermissions(const fs::path& from, const fs::path& to) {
    struct stat info {};
    if (::stat(from.c_str(), &info) == 0) ::chmod(to.c_str(), info.st_mode & 07777);
}

// A copy of TB.CFG that offers the scratch data directory at the prompt.
bool PlaceConfig(const std::string& config, const std::string& to, std::string& error) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!platform::ReadHostFile(config, bytes, reason)) {
        error = "cannot read " + config + ": " + reason;
        return false;
    }
    if (bytes.size() >= offsetof(ConfigRecord, PrinterFileName)) {
        CountedString<67> directory;
        directory.Chars.fill(' ');
        directory.Assign("C:\\DATA\\");
        std::memcpy(bytes.data() + offsetof(ConfigRecord, DataDirectory), &directory,
                    sizeof directory);
    }
    std::ofstream out(to, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) error = "cannot write " + to;
    return static_cast<bool>(out);
}

}  // namespace

TreeListing ListDataSet(const std::string& dataDir, const std::string& fiscalYear) {
    TreeListing listing;
    ListDirectory(dataDir, "", listing);
    const fs::path year = FindEntry(dataDir, fiscalYear);
    if (!year.empty()) ListDirectory(year, Upper(fiscalYear) + "/", listing);
    return listing;
}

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
    return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

bool MakeScratchTree(const ScratchSource& source, ScratchTree& tree, std::string& error) {
    std::error_code code;
    RemoveStaleScratchTrees(fs::temp_directory_path(code).string());
    std::string pattern = (fs::temp_directory_path(code) / "tbinspect-XXXXXX").string();
    const bool created = ::mkdtemp(pattern.data()) != nullptr;
    if (!created || !GuardScratchTree(pattern)) {
        if (created) fs::remove_all(pattern, code);
        error = "cannot make a scratch directory in " + fs::temp_directory_path(code).string();
        return false;
    }
    tree.Root = pattern;
    tree.DataDirectory = tree.Root + "/DATA";
    tree.ProgramDirectory = tree.Root + "/TB";
    tree.OutputDirectory = tree.Root + "/OUT";
    const fs::path links = tree.Root + "/LINKS";
    // Without a fiscal-year directory (gone since the caller looked) the
    // run stops at its prompt, as it would on the data set.
    fs::path year = FindEntry(source.DataDirectory, source.FiscalYear);
    if (!fs::is_directory(year, code)) year.clear();
    const fs::path scratchYear = fs::path(tree.DataDirectory) / source.FiscalYear;
    bool made = fs::create_directories(tree.DataDirectory, code) &&
                fs::create_directories(tree.ProgramDirectory, code) &&
                fs::create_directories(tree.OutputDirectory, code) &&
                (year.empty() || fs::create_directory(scratchYear, code));
    if (made) std::ofstream(tree.ProgramDirectory + "/TB.EXE") << "stand-in";
    made = made &&
           (source.Config.empty() ||
            PlaceConfig(source.Config, tree.ProgramDirectory + "/TB.CFG", error)) &&
           FillDirectory(source.DataDirectory, tree.DataDirectory, links, year.filename(), tree,
                         error) &&
           (year.empty() || FillDirectory(year, scratchYear, links, {}, tree, error));
    if (!made) {
        if (error.empty()) error = "cannot fill the scratch directory " + tree.Root;
        RemoveScratchTree(tree);
        return false;
    }
    tree.Before = ListDataSet(tree.DataDirectory, source.FiscalYear);
    if (!year.empty()) TakePermissions(year, scratchYear);
    TakePermissions(source.DataDirectory, tree.DataDirectory);
    if (!source.ProgramDirectory.empty()) {
        TakePermissions(source.ProgramDirectory, tree.ProgramDirectory);
    }
    return true;
}

void RemoveScratchTree(const ScratchTree& tree) {
    if (tree.Root.empty()) return;
    // The directories that took a read-only mode are opened up first.
    std::error_code code;
    for (const std::string& dir : {tree.DataDirectory, tree.ProgramDirectory})
        ::chmod(dir.c_str(), 0700);
    for (const auto& entry : fs::recursive_directory_iterator(tree.DataDirectory, code)) {
        if (entry.is_directory(code) && !entry.is_symlink(code))
            ::chmod(entry.path().c_str(), 0700);
    }
    fs::remove_all(tree.Root, code);
    ReleaseScratchTree();
}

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
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    RemoveScratchTree(tree);
    ::_exit(0);
}

}  // namespace tb::precheck
