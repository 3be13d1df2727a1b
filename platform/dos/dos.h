// The DOS services the program uses: drives mapped onto host directories,
// DOS paths, files of fixed-size records with status codes, directories,
// file search, environment and command line.
//
// Every file and directory operation leaves a status. After a failure the
// status is pending: every later file operation does nothing until the
// status is fetched with TakeIoStatus, which clears it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tb::platform {

namespace DosStatus {
constexpr int16_t Ok = 0;
constexpr int16_t FileNotFound = 2;
constexpr int16_t PathNotFound = 3;
constexpr int16_t TooManyOpenFiles = 4;
constexpr int16_t AccessDenied = 5;
constexpr int16_t InvalidHandle = 6;
constexpr int16_t InsufficientMemory = 8;
constexpr int16_t InvalidAccessCode = 12;
constexpr int16_t InvalidDrive = 15;
constexpr int16_t CannotRemoveCurrentDirectory = 16;
constexpr int16_t NotSameDevice = 17;
constexpr int16_t NotOnLogicalDevice = 32;
constexpr int16_t NotInDirectMode = 33;
constexpr int16_t StandardFileAssigned = 34;
constexpr int16_t ReadPastEnd = 100;
constexpr int16_t WriteFailed = 101;
constexpr int16_t NotAssigned = 102;
constexpr int16_t NotOpen = 103;
constexpr int16_t NotOpenForInput = 104;
constexpr int16_t NotOpenForOutput = 105;
constexpr int16_t InvalidNumericFormat = 106;
constexpr int16_t NegativeSeek = 131;
constexpr int16_t RecordLengthMismatch = 144;
constexpr int16_t SeekBeyondEnd = 145;
constexpr int16_t UnexpectedEnd = 153;
constexpr int16_t DiskFull = 240;
constexpr int16_t DirectoryFull = 241;
constexpr int16_t FileSizeOverflow = 242;
constexpr int16_t FileDisappeared = 255;
}  // namespace DosStatus

// ---- Drives and the current directory -------------------------------------

// Drive letter (upper case) and the host directory it stands for.
using DriveMap = std::vector<std::pair<char, std::string>>;

// Parses "C=/home/ann/dos;D=/mnt/old" into map (letters upper case; a
// letter given twice keeps the last directory; empty entries are skipped).
// Returns false, leaving map as it was, on a malformed entry.
bool ParseDriveMap(std::string_view text, DriveMap& map);

// Empty when every drive of map names a host directory; else what is wrong
// with the first that does not: "drive D: is /mnt/old, which is no directory".
std::string DriveMapProblem(const DriveMap& map);

// A map for host directories where none is set: C: is the deepest directory
// that holds the parent of each, so that ~/dos/TB and ~/dos/DATA are C:\TB
// and C:\DATA and their DOS paths stay short.
DriveMap DeriveDriveMap(const std::vector<std::string>& hostDirs);

// Sets up the drives; an empty map means C: is the host's root. cwd is the
// current drive and directory at start, as a DOS path; empty means the
// host's current directory seen through the map (the mapping with the
// longest matching host prefix; when none matches, C:\, or the root of the
// first mapped drive if C: is not mapped). Every drive's own directory
// starts at its root. Also clears the pending status and the observer of
// file operations, and forgets the device files started.
// Returns false when cwd names no mapped drive or no existing directory.
bool InitDos(const DriveMap& map, std::string_view cwd = {});

// The current directory of a drive (0 = current drive, 1 = A:, 3 = C:) in
// DOS form, upper case, without a trailing "\" except at the root: "C:\TB".
std::string GetCurrentDirectory(int drive = 0);

// ChDir and MkDir; both leave their status pending like a file operation.
// A path of only "X:" makes drive X current; a path with a drive letter
// makes that drive current before its directory is changed, as DOS does.
// Each DOS name matches a host name of any letter case; MkDir creates the
// name in upper case and fails with 5 when it exists. Here and for files, a
// name of blanks only or holding a control character or one of "*:<>?|
// is refused with 3, as DOS refuses it.
void ChangeDirectory(std::string_view path);
void MakeDirectory(std::string_view path);

// The full DOS form of a path: drive letter added, relative paths placed
// under the drive's current directory, "." and ".." resolved, upper case.
std::string ExpandDosPath(std::string_view path);

// The DOS path at which a host directory is seen through the drive map
// (the mapping with the longest matching root, as for the current
// directory at start), upper case: "C:\HOME\ANN"; empty when no drive
// holds it. Links in hostPath are resolved first.
std::string DosPathOfHost(const std::string& hostPath);

// One run at a time on a directory: an exclusive lock on the host
// directory that the DOS path names, held until the process ends (the
// host lets go of it when the process dies, however it dies). 0 when it is
// taken (or the host's file system keeps no locks), 5 when another process
// holds it, or the status of the failure to reach the directory. A query:
// not watched, no pending status.
int16_t LockDirectory(std::string_view path);

// ---- File search ------------------------------------------------------------

namespace DosAttr {
constexpr uint8_t ReadOnly = 0x01;
constexpr uint8_t Hidden = 0x02;
constexpr uint8_t System = 0x04;
constexpr uint8_t VolumeLabel = 0x08;
constexpr uint8_t Directory = 0x10;
constexpr uint8_t Archive = 0x20;
constexpr uint8_t AnyFile = 0x3F;
}  // namespace DosAttr

struct FoundEntry {
    int16_t Status = DosStatus::FileNotFound;  // 0 when something was found
    uint8_t Attributes = 0;
    std::string Name;  // upper case as DOS shows it
    uint32_t Size = 0;
};

// Looks up one name (no wildcards) matching the attribute mask: entries
// that are directories are reported only when the mask holds Directory.
// Files carry Archive, and ReadOnly when nobody may write them; the size
// counts what open files have written but not yet handed to the host.
// A query: it is not watched and does not touch the pending status.
FoundEntry FindEntry(std::string_view path, uint8_t attributeMask);

// The host names of the entries in the directory that the DOS path names,
// as the host spells them (so two names that differ only in letter case,
// which DOS cannot hold, both show); empty when it cannot be read. A query
// like FindEntry.
std::vector<std::string> DirectoryNames(std::string_view path);

// ---- Files of fixed-size records --------------------------------------------

enum class FileMode : uint8_t { Closed, ReadOnly, ReadWrite, WriteOnly };

struct OpenFileState;  // host side of an open file, private to the DOS layer

// The file object: the name it was assigned, its record size and, when
// open, the host side. Move-only; destroying or reassigning an open file
// closes it. Each open file keeps a window of the host file in memory;
// what it writes reaches the host at the latest when it is closed (or the
// process ends), and every mix of operations reads what an unbuffered file
// would. A failed write-back gives 101 on the operation that caused it.
//
// NUL, PRN, LPT1-LPT3, COM1 and COM2 (any case, any directory, any
// extension) are devices. NUL discards what it is sent. The others write
// where the host setting TBUPGRADE_LPT1 (PRN too), TBUPGRADE_LPT2, ...,
// TBUPGRADE_COM2 says: "|command" pipes to the command, anything else is a
// host file, created on the device's first open after InitDos and appended
// to by later ones; unset, the device discards too. Reading a device gives
// 100; seek, truncate and size do nothing there (size 0).
struct DosFile {
    DosFile();
    ~DosFile();
    DosFile(DosFile&&) noexcept;
    DosFile& operator=(DosFile&&) noexcept;

    std::string Name;
    uint16_t RecordSize = 1;
    FileMode Mode = FileMode::Closed;
    std::unique_ptr<OpenFileState> Host;
};

// A record size of 0 is taken as 1. An open file is closed first, as
// CloseFile closes it: the close is watched and leaves its status pending.
void AssignFile(DosFile& file, std::string_view name, uint16_t recordSize = 1);
// Opens an existing file at record 0 (ReadWrite, ReadOnly or WriteOnly;
// Closed gives 12). A file already open is closed first.
void OpenFile(DosFile& file, FileMode mode = FileMode::ReadWrite);
// Creates the file, or empties an existing one, open for reading and writing.
void CreateFile(DosFile& file);
// Any record from 0 on, also past the end: a read there fails with 100, a
// write there fills the gap with zero bytes. A negative record gives 131.
void SeekRecord(DosFile& file, int32_t record);
// Reads or writes one record at the current position and moves past it.
// A record that is not wholly in the file is not read: status 100.
void ReadRecord(DosFile& file, void* record);
void WriteRecord(DosFile& file, const void* record);
// SeekRecord and then ReadRecord or, when write is true, WriteRecord: the
// same statuses and the same operations watched, in one step where the
// buffers hold the record. True when it was done that way with no observer:
// no status is pending, and the check of the file is done as
// TakeIoStatusOf would do it, so there is nothing left to check.
bool TransferRecord(DosFile& file, int32_t record, void* buffer, bool write);
// The fast part of TransferRecord for the caller to copy: where the size
// bytes of record lie in the buffers when size is the record size and the
// transfer needs no host call, no status and no observer. The file then
// stands after the record and, for a write, counts it as written: the
// caller copies it at once, before anything else touches the file. Null,
// having changed nothing, in every other case.
uint8_t* BufferedRecord(DosFile& file, int32_t record, size_t size, bool write);
// Cuts the file at the current position.
void TruncateFile(DosFile& file);
// Size in whole records; -1 (with a pending status) when it fails.
int32_t FileSizeRecords(DosFile& file);
void CloseFile(DosFile& file);
// Delete and rename work on an assigned, closed file. Rename fails with 5
// when the new name exists (in any letter case), with 17 for another drive,
// and on success gives the file its new Name.
void EraseFile(DosFile& file);
void RenameFile(DosFile& file, std::string_view newName);

// Fetches the pending status and clears it.
int16_t TakeIoStatus();
// The same for the check of file. Test and fuzz builds (FileChecksAsserted)
// end the process when the status was set by an operation on another file:
// a report would name the wrong file.
int16_t TakeIoStatusOf(const DosFile& file);
// The name of the file whose operation failed last (its new name after a
// rename), for the report of a failure.
const std::string& FailedFileName();

#ifdef TB_ASSERT_FILE_CHECKS
constexpr bool FileChecksAsserted = true;
#else
constexpr bool FileChecksAsserted = false;
#endif

// ---- Watching file operations -------------------------------------------------

enum class FileOp : uint8_t {
    Open,
    Create,
    Seek,
    Read,
    Write,
    Truncate,
    Size,
    Close,
    Delete,
    Rename,
    ChangeDir,
    MakeDir
};
// "open", "create", "seek", "read", "write", "truncate", "size", "close",
// "delete", "rename", "chdir", "mkdir".
const char* FileOpName(FileOp op);

// Called before each operation that runs (not one skipped for a pending
// status): a non-zero result makes the operation fail with that status
// without touching the host. Then called after it with the final status.
// The name is the file's Name (for ChDir and MkDir the path given).
struct FileOpObserver {
    std::function<int16_t(FileOp, const std::string&)> Before;
    std::function<void(FileOp, const std::string&, int16_t)> After;
};
void SetFileOpObserver(FileOpObserver observer);

// ---- The run's record on the host ---------------------------------------------

// The run ends on a failure: what it changed is left half done.
void MarkRunStopped();
// The run is about to convert the data set in dataDirectory: the host's
// record of runs files this run under it from here on. Empty, or why the
// run may not change that data set (an earlier run or undo of it did not
// finish).
std::string EnterDataSetJournal(std::string_view dataDirectory);
// True when the file at path is exactly as a completed earlier run left it
// after changing it (same size and modification time), as the host's
// record of runs says; false when no record is kept.
bool LeftByCompletedRun(std::string_view path);

// ---- Environment and command line ---------------------------------------------

// The program's environment as NAME=VALUE strings and its parameters.
void SetProgramEnvironment(std::vector<std::string> variables);
void SetProgramParameters(std::vector<std::string> parameters);
// The value of a variable (names compare without regard to case, as
// COMMAND.COM stores them upper case); empty when it is not set.
std::string GetEnvironmentVariable(std::string_view name);
int ParameterCount();
std::string ParameterText(int index);  // 1-based; empty past the end

}  // namespace tb::platform
