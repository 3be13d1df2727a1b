#include "platform/images/image_drives.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos/dos_disk_file.h"
#include "platform/images/disk_image.h"
#include "platform/images/image_trees.h"
#include "platform/images/tree_changes.h"
#include "platform/journal/dos_journal.h"

namespace tb::platform {

namespace {

struct ImageDrive {
    DiskImage Image;
    std::string WorkRoot;  // private: the tree, scratch files
    int WorkLockFd = -1;
    std::string TreeRoot;  // WorkRoot/fs, the image's root
    int LockFd = -1;
    std::vector<TreeEntry> Before;
    std::map<std::string, std::string> Attributes;  // R, H, S letters by path
};

std::vector<ImageDrive> Drives;
std::function<void(const std::string&, const std::string&)> StepObserver;
// Why an image was left unchanged, said as the process ends: after the
// terminal program has given the terminal back.
std::string WriteBackProblem;

std::string Describe(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Where the copy that will replace the image is written: beside it, so
// that one rename puts it in place.
std::string CopyPath(const std::string& image) {
    return DirectoryOf(image) + "/." + NameOf(image) + ".tbupgrade-new";
}

std::string AbsolutePath(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : path;
}

// Takes the image for this run: writable, and locked for as long as the
// process holds fd.
std::string TakeImage(const std::string& file, int& fd) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) return Describe(file, errno);
    const std::string readOnly =
        file + " is read-only: the run would change it; copy it, make the copy writable and " +
        "name the copy";
    if ((info.st_mode & 0222) == 0) return readOnly;
    fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES || errno == EROFS || errno == EPERM ? readOnly
                                                                   : Describe(file, errno);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? file + " is in use by another run" : Describe(file, errno);
    }
    if (access(DirectoryOf(file).c_str(), W_OK) != 0) {
        return "the directory of " + file + " cannot be written, so the image cannot be replaced";
    }
    return {};
}

// The host directory under root that names lead to, each matched without
// regard to letter case, as DOS matches them.
bool FindInside(const std::string& root, const std::vector<std::string>& names,
                std::string& found) {
    found = root;
    for (const std::string& name : names) {
        std::error_code code;
        bool matched = false;
        for (const auto& entry : std::filesystem::directory_iterator(found, code)) {
            if (entry.is_directory() &&
                tb::UpperAscii(entry.path().filename().string()) == tb::UpperAscii(name)) {
                found = entry.path().string();
                matched = true;
                break;
            }
        }
        if (!matched) return false;
    }
    return true;
}

constexpr const char* WorkRootPrefix = "tbupgrade-image-";

std::string TemporaryDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
}

// The working trees that runs killed before their end left: each holds a
// lock file that its process keeps locked, so a tree whose lock is free is
// left over. Only this user's trees are looked at.
void RemoveLeftoverWorkRoots() {
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(TemporaryDirectory(), code)) {
        const std::string path = entry.path().string();
        struct stat info {};
        if (!entry.path().filename().string().starts_with(WorkRootPrefix) ||
            lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
            continue;
        int fd = open((path + "/lock").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            for (const auto& inner : std::filesystem::recursive_directory_iterator(path, code))
                chmod(inner.path().c_str(), 0700);
            std::filesystem::remove_all(path, code);
        }
        close(fd);
    }
}

// A private directory for an image's working tree and scratch files,
// locked for as long as the process holds lockFd.
std::string MakeWorkRoot(std::string& root, int& lockFd) {
    std::string pattern = TemporaryDirectory() + "/" + WorkRootPrefix + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return Describe("no working tree for the image", errno);
    root = pattern;
    lockFd = open((root + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0 || flock(lockFd, LOCK_EX) != 0) return Describe("cannot lock " + root, errno);
    return {};
}

std::string InsideText(const ImagePlace& place) {
    std::string path;
    for (const std::string& name : place.Inside) path += "\\" + name;
    return path.empty() ? "\\" : path;
}

// Checks the located image and reads its files into workRoot/fs; treeDir
// is the directory inside that the place names.
std::string ReadImageTree(const ImagePlace& place, const DiskImage& image,
                          const std::string& workRoot, std::string& treeDir,
                          std::map<std::string, std::string>& attributes) {
    const std::string tree = workRoot + "/fs";
    if (mkdir(tree.c_str(), 0700) != 0 && errno != EEXIST) return Describe(tree, errno);
    if (std::string damage = CheckFileSystem(image, workRoot); !damage.empty())
        return image.File + ": " + damage;
    std::vector<std::pair<std::string, std::string>> letters;
    if (std::string problem = ExtractImage(image, tree, letters); !problem.empty())
        return image.File + ": " + problem;
    attributes = std::map<std::string, std::string>(letters.begin(), letters.end());
    if (!FindInside(tree, place.Inside, treeDir))
        return image.File + " holds no directory " + InsideText(place);
    return {};
}

std::string OpenImage(const ImagePlace& place, ImageDrive& drive, std::string& treeDir) {
    drive.Image.File = AbsolutePath(place.File);
    for (const ImageDrive& other : Drives) {
        if (other.Image.File == drive.Image.File)
            return drive.Image.File + " is given for two drives";
    }
    if (std::string problem = TakeImage(drive.Image.File, drive.LockFd); !problem.empty())
        return problem;
    ImagePlace absolute = place;
    absolute.File = drive.Image.File;
    if (std::string problem = LocateFileSystem(absolute, drive.Image); !problem.empty())
        return problem;
    if (std::string problem = MakeWorkRoot(drive.WorkRoot, drive.WorkLockFd); !problem.empty())
        return problem;
    drive.TreeRoot = drive.WorkRoot + "/fs";
    // What a write-back that was stopped left beside the image.
    unlink(CopyPath(drive.Image.File).c_str());
    if (std::string problem =
            ReadImageTree(absolute, drive.Image, drive.WorkRoot, treeDir, drive.Attributes);
        !problem.empty())
        return problem;
    drive.Before = ReadTree(drive.TreeRoot);
    return {};
}

void CloseImage(ImageDrive& drive) {
    if (!drive.TreeRoot.empty()) ForgetImageTree(drive.TreeRoot);
    if (!drive.WorkRoot.empty()) {
        // Files the run left read-only go with the rest.
        std::error_code code;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(drive.WorkRoot, code))
            chmod(entry.path().c_str(), 0700);
        std::filesystem::remove_all(drive.WorkRoot, code);
    }
    for (int fd : {drive.LockFd, drive.WorkLockFd}) {
        if (fd >= 0) close(fd);
    }
    drive = ImageDrive{};
}

void NoteWriteBackStep(const std::string& name, const std::string& file) {
    if (StepObserver) StepObserver(name, file);
}

// Runs one mtools command on the copy; empty, or what failed.
std::string Apply(const std::string& command, const DiskImage& copy,
                  const std::vector<std::string>& args) {
    NoteWriteBackStep(command, copy.File);
    HostCommandResult result = RunMtools(command, copy, args);
    if (result.ExitCode == 0) return {};
    if (result.ExitCode < 0) return command + " cannot be run (install mtools)";
    std::string text = result.Errors;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& ch : text) {
        if (ch == '\n') ch = ' ';
    }
    const bool full =
        text.find("full") != std::string::npos || text.find("No free") != std::string::npos;
    return full ? "no room for the converted files (" + command + ": " + text + ")"
                : command + " failed: " + text;
}

std::vector<std::string> ImagePaths(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& path : paths) names.push_back(ImagePath(path));
    return names;
}

// Writes the changes into copy, an image file like the original.
std::string WriteChanges(const ImageDrive& drive, const TreeChanges& changes,
                         const DiskImage& copy) {
    std::string error;
    auto apply = [&](const std::string& command, std::vector<std::string> args) {
        if (error.empty()) error = Apply(command, copy, args);
    };
    if (!changes.RemovedFiles.empty()) apply("mdel", ImagePaths(changes.RemovedFiles));
    if (!changes.RemovedDirectories.empty()) apply("mrd", ImagePaths(changes.RemovedDirectories));
    for (const auto& [from, to] : changes.Renamed) apply("mren", {ImagePath(from), ImagePath(to)});
    if (!changes.AddedDirectories.empty()) apply("mmd", ImagePaths(changes.AddedDirectories));
    // One mcopy per directory, the files' times kept.
    std::map<std::string, std::vector<std::string>> byDirectory;
    for (const std::string& path : changes.WrittenFiles)
        byDirectory[ParentPath(path)].push_back(drive.TreeRoot + "/" + path);
    for (auto& [directory, files] : byDirectory) {
        std::vector<std::string> args = {"-m", "-D", "o"};
        args.insert(args.end(), files.begin(), files.end());
        args.push_back(ImagePath(directory.empty() ? directory : directory + "/"));
        apply("mcopy", args);
    }
    // A rewritten file keeps the attributes it had.
    for (const std::string& path : changes.WrittenFiles) {
        auto had = drive.Attributes.find(path);
        if (had == drive.Attributes.end()) continue;
        std::vector<std::string> args;
        for (char letter : had->second)
            args.push_back(std::string("+") + static_cast<char>(letter + 32));
        args.push_back(ImagePath(path));
        apply("mattrib", args);
    }
    return error;
}

int SyncPath(const std::string& path, int flags) {
    int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fsync(fd) != 0 ? errno : 0;
    close(fd);
    return error;
}

// Writes back one image: empty, or why the image stays as it was.
std::string WriteBack(ImageDrive& drive) {
    TreeChanges changes = CompareTrees(drive.Before, ReadTree(drive.TreeRoot));
    if (changes.Empty()) return {};
    const std::string copyPath = CopyPath(drive.Image.File);
    DiskImage copy = drive.Image;
    copy.File = copyPath;
    NoteWriteBackStep("copy", copyPath);
    // Synced once it holds the changes.
    struct stat info {};
    int failure = fstat(drive.LockFd, &info) != 0 ? errno : 0;
    if (failure == 0)
        failure = CopyFileBytes(drive.Image.File, 0, static_cast<uint64_t>(info.st_size), copyPath);
    if (failure == 0 && chmod(copyPath.c_str(), info.st_mode & 07777) != 0) failure = errno;
    std::string error = failure != 0 ? Describe("cannot copy the image", failure) : "";
    if (error.empty()) error = WriteChanges(drive, changes, copy);
    if (error.empty()) {
        NoteWriteBackStep("fsck.fat", copyPath);
        std::string damage = CheckFileSystem(copy, drive.WorkRoot);
        if (!damage.empty()) error = "the written copy fails its check: " + damage;
    }
    if (error.empty()) {
        NoteWriteBackStep("sync", copyPath);
        if (int problem = SyncPath(copyPath, O_RDONLY); problem != 0)
            error = Describe("cannot sync the copy", problem);
    }
    if (error.empty()) {
        NoteWriteBackStep("journal", copyPath);
        if (int problem = JournalBeforeImageReplace(drive.Image.File); problem != 0)
            error = Describe("the undo journal cannot keep the image", problem);
    }
    // The copy is locked before it takes the image's name, so that no
    // other run takes it meanwhile.
    int copyFd = error.empty() ? open(copyPath.c_str(), O_RDWR | O_CLOEXEC) : -1;
    if (error.empty() && (copyFd < 0 || flock(copyFd, LOCK_EX | LOCK_NB) != 0))
        error = Describe("cannot lock the copy", errno);
    if (error.empty()) {
        NoteWriteBackStep("rename", copyPath);
        if (rename(copyPath.c_str(), drive.Image.File.c_str()) != 0)
            error = Describe("cannot put the copy in the image's place", errno);
    }
    if (!error.empty()) {
        if (copyFd >= 0) close(copyFd);
        unlink(copyPath.c_str());
        return error;
    }
    close(drive.LockFd);
    drive.LockFd = copyFd;
    NoteWriteBackStep("sync directory", drive.Image.File);
    SyncPath(DirectoryOf(drive.Image.File), O_RDONLY | O_DIRECTORY);
    return {};
}

// Drops every working tree, writing nothing back.
void DropImageDrives() {
    for (ImageDrive& drive : Drives) CloseImage(drive);
    Drives.clear();
}

void EndImageDrives() {
    DropImageDrives();
    if (!WriteBackProblem.empty()) std::fputs(WriteBackProblem.c_str(), stderr);
}

}  // namespace

bool OpenImageDrives(DriveMap& map, std::string& error) {
    // A process that ends otherwise than through the run leaves no tree;
    // what went wrong in a write-back is said last.
    static const bool dropAtExit = std::atexit(EndImageDrives) == 0;
    (void)dropAtExit;
    if (std::any_of(map.begin(), map.end(), [](const auto& drive) {
            ImagePlace place;
            return ParseImagePlace(drive.second, place);
        }))
        RemoveLeftoverWorkRoots();
    for (auto& [letter, dir] : map) {
        ImagePlace place;
        if (!ParseImagePlace(dir, place)) continue;
        ImageDrive drive;
        std::string treeDir;
        // A file that is no disk image at all is no drive either.
        if (DiskImage probe; !(error = LocateFileSystem(place, probe)).empty()) {
            error = std::string("drive ") + letter + ": is " + dir + ", which is no directory; " +
                    error;
            DropImageDrives();
            return false;
        }
        error = OpenImage(place, drive, treeDir);
        if (!error.empty()) {
            error = std::string("drive ") + letter + ": " + error;
            CloseImage(drive);
            DropImageDrives();
            return false;
        }
        NoteImageTree(drive.TreeRoot, drive.Image.File, place.Partition);
        Drives.push_back(std::move(drive));
        dir = treeDir;
    }
    return true;
}

int FinishImageDrives(int code) {
    if (Drives.empty()) return code;
    const bool completed = code == 0 && !RunStopMarked();
    // What the open files hold reaches the trees first.
    if (completed) WriteBackOpenFiles();
    int result = code;
    for (ImageDrive& drive : Drives) {
        if (completed && result == code) {
            std::string error = WriteBack(drive);
            if (!error.empty()) {
                WriteBackProblem +=
                    "tbupgrade: " + drive.Image.File + ": " + error + "; the image is unchanged\n";
                result = 1;
            }
        }
        CloseImage(drive);
    }
    Drives.clear();
    return result;
}

bool CopyImageOut(std::string_view text, std::string& workRoot, std::string& treeDir,
                  std::string& error) {
    ImagePlace place;
    DiskImage image;
    if (!ParseImagePlace(text, place)) {
        error = std::string(text) + " names no disk image";
        return false;
    }
    error = LocateFileSystem(place, image);
    // Held until the process ends; the caller removes the tree.
    int lockFd = -1;
    if (error.empty()) error = MakeWorkRoot(workRoot, lockFd);
    std::map<std::string, std::string> attributes;
    if (error.empty()) error = ReadImageTree(place, image, workRoot, treeDir, attributes);
    return error.empty();
}

bool FindInImageTree(const std::string& workRoot, const std::vector<std::string>& names,
                     std::string& found) {
    return FindInside(workRoot + "/fs", names, found);
}

void SetImageStepObserver(
    std::function<void(const std::string& step, const std::string& file)> observer) {
    StepObserver = std::move(observer);
}

}  // namespace tb::platform
