// The DOS services the program uses: drives mapped onto host directories,
// DOS paths, files of fixed-size records with status codes, directories,
// file search, environment and command line.
//
// Every file and directory operation leaves a status. After a failure the
// status is pending: every later file operation does nothing until the
// status is fetched with TakeIoStatus, which clears it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace DosStatus {
constexpr int16_t Ok = 0;
constexpr int16_t FileNotFound = 2;
constexpr int16_t PathNotFound = 3;
constexpr int16_t TooManyOpenFiles = 4;
constexpr int16_t AccessDenied = 5;
constexpr int16_t InvalidHandle = 6;
constexpr int16_t InvalidAccessCode = 12;
constexpr int16_t InvalidDrive = 15;
constexpr int16_t CannotRemoveCurrentDirectory = 16;
constexpr int16_t NotSameDevice = 17;
constexpr int16_t ReadPastEnd = 100;
constexpr int16_t WriteFailed = 101;
constexpr int16_t NotAssigned = 102;
constexpr int16_t NotOpen = 103;
constexpr int16_t NotOpenForInput = 104;
constexpr int16_t NotOpenForOutput = 105;
}  // namespace DosStatus

// ---- Drives and the current directory -------------------------------------

// Drive letter (upper case) and the host directory it stands for.
using DriveMap = std::vector<std::pair<char, std::string>>;

// Parses "C=/home/ann/dos;D=/mnt/old". Returns false on a malformed entry.
bool ParseDriveMap(std::string_view text, DriveMap& map);

// Sets up the drives. cwd is the current drive and directory at start, as a
// DOS path; empty means the host's current directory seen through the map
// (the mapping with the longest matching host prefix, C:\ when none does).
// Returns false when cwd names no mapped drive or no existing directory.
bool InitDos(const DriveMap& map, std::string_view cwd = {});

// The current directory of a drive (0 = current drive, 1 = A:, 3 = C:) in
// DOS form, upper case, without a trailing "\" except at the root: "C:\TB".
std::string GetCurrentDirectory(int drive = 0);
char CurrentDriveLetter();

// ChDir and MkDir; both leave their status pending like a file operation.
// A path of only "X:" makes drive X current.
void ChangeDirectory(std::string_view path);
void MakeDirectory(std::string_view path);

// The full DOS form of a path: drive letter added, relative paths placed
// under the drive's current directory, "." and ".." resolved, upper case.
std::string ExpandDosPath(std::string_view path);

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
// Does not touch the pending status.
FoundEntry FindEntry(std::string_view path, uint8_t attributeMask);

// ---- Files of fixed-size records --------------------------------------------

enum class FileMode : uint8_t { Closed, ReadOnly, ReadWrite, WriteOnly };

struct OpenFileState;  // host side of an open file, private to the DOS layer

// The file object: the name it was assigned, its record size and, when
// open, the host side. Move-only.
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

void AssignFile(DosFile& file, std::string_view name, uint16_t recordSize = 1);
// Opens an existing file at record 0; ReadWrite or ReadOnly.
void OpenFile(DosFile& file, FileMode mode = FileMode::ReadWrite);
// Creates the file, or empties an existing one, open for reading and writing.
void CreateFile(DosFile& file);
void SeekRecord(DosFile& file, int32_t record);
// Reads or writes one record at the current position and moves past it.
// A record that is not wholly in the file is not read: status 100.
void ReadRecord(DosFile& file, void* record);
void WriteRecord(DosFile& file, const void* record);
// Cuts the file at the current position.
void TruncateFile(DosFile& file);
// Size in whole records; -1 (with a pending status) when it fails.
int32_t FileSizeRecords(DosFile& file);
int32_t FilePositionRecords(DosFile& file);
void CloseFile(DosFile& file);
// Delete and rename work on an assigned, closed file.
void EraseFile(DosFile& file);
void RenameFile(DosFile& file, std::string_view newName);

// Fetches the pending status and clears it.
int16_t TakeIoStatus();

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
const char* FileOpName(FileOp op);

// Called before each operation that runs (not one skipped for a pending
// status): a non-zero result makes the operation fail with that status
// without touching the host. Then called after it with the final status.
struct FileOpObserver {
    std::function<int16_t(FileOp, const std::string&)> Before;
    std::function<void(FileOp, const std::string&, int16_t)> After;
};
void SetFileOpObserver(FileOpObserver observer);

// ---- Environment and command line ---------------------------------------------

// The program's environment as NAME=VALUE strings and its parameters.
void SetProgramEnvironment(std::vector<std::string> variables);
void SetProgramParameters(std::vector<std::string> parameters);
// The value of a variable (names compare without regard to case, as
// COMMAND.COM stores them upper case); empty when it is not set.
std::string GetEnvironmentVariable(std::string_view name);
int ParameterCount();
std::string ParameterText(int index);  // 1-based; empty past the end

}  // namespace platform
