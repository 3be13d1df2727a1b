// The undo journal as it lies on disk. A journal directory holds:
//   journal    the records of the last run, one line each, in the order made
//   kept/      the originals the run replaced, deleted or changed, one entry
//              each (a hard link to the original, or a copy of it)
//   converted  the files that completed runs left, with size and time
//   lock       held by the program that works on the directory
//
// The journal's lines:
//   tbupgrade undo journal 1
//   kept NAME PATH        PATH held a file before the run: kept/NAME
//   image NAME PATH       the disk image at PATH was replaced whole by the
//                         run's copy; kept/NAME is the image before the run
//   absent PATH           nothing was at PATH before the run
//   left PATH SIZE S NS   what the run left at PATH (size, modification time)
//   gone PATH             the run left nothing at PATH
//   end completed|stopped the run ended, on its own or on a failure
// A run that never ended has no "end" line. Paths are host paths with
// '%', blanks and control bytes written as %XX. A last line without its
// line end was cut off by a kill and counts for nothing: no change
// followed it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tb::platform::journal {

constexpr const char* JournalFile = "journal";
constexpr const char* KeptDirectory = "kept";
constexpr const char* ConvertedFile = "converted";
constexpr const char* LockFile = "lock";
constexpr std::string_view Header = "tbupgrade undo journal 1";

// A host entry as seen by lstat: whether it exists, its size and its
// modification time.
struct FileStamp {
    bool Exists = false;
    int64_t Size = 0;
    int64_t Seconds = 0;
    int64_t Nanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);

// What restores one path: the kept original, or nothing (KeptName empty).
struct Guard {
    std::string Path;
    std::string KeptName;
    bool WholeImage = false;  // an "image" line: put back like a kept file
};

struct LeftEntry {
    std::string Path;
    FileStamp Stamp;
};

enum class RunEnd : uint8_t { NotEnded, Completed, Stopped };

struct JournalContents {
    std::vector<Guard> Guards;
    std::vector<LeftEntry> Left;
    RunEnd End = RunEnd::NotEnded;
};

std::string GuardLine(const Guard& guard);
std::string LeftLine(const LeftEntry& entry);
std::string EndLine(RunEnd end);

// Reads dir's journal. 0 on success, ENOENT when there is none (or one cut
// off before its first line), EINVAL
// for a file that is no journal, or another errno value.
int ReadJournal(const std::string& dir, JournalContents& contents);

// What to say of a journal file that ReadJournal finds to be none.
std::string DamagedJournalText(const std::string& dir);

// The converted files: "PATH SIZE S NS" lines. A missing file reads as none.
std::vector<LeftEntry> ReadConverted(const std::string& dir);
// Replaces the file through a work file, synced; 0 or an errno value.
int WriteConverted(const std::string& dir, const std::vector<LeftEntry>& entries);

// Removes the journal and the kept originals (the converted files stay).
// 0 or an errno value.
int RemoveJournalFiles(const std::string& dir);

// Takes the lock of dir, created when missing; the lock lasts while fd
// stays open. 0, EWOULDBLOCK when another program holds it, or an errno value.
int LockJournalDirectory(const std::string& dir, int& fd);

std::string EscapePath(std::string_view path);

}  // namespace tb::platform::journal
