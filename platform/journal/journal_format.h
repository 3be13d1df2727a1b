// The undo journal of one run as it lies on disk: the file "journal" in the
// run's directory (see journal_store.h), one record a line, in the order
// made. Its lines:
//   tbupgrade undo journal 3
//   data-set PATH         the data directory the run belongs to
//   root PATH             a directory the run changes entries in, also kept in
//                         its data set's store (journal_store.h), written
//                         before the first record below it
//   started SECONDS       when the run began (seconds since 1970)
//   args TEXT             the run's parameters ("UP"), escaped as a path
//   kept NAME MODE SIZE S NS PATH
//                         PATH held a file before the run, now kept/NAME;
//                         its mode (octal, at most 0777), size and
//                         modification time then. NAME is 1 for the first
//                         kept or image line, 2 for the next, and so on
//   image NAME MODE SIZE S NS PATH
//                         the disk image at PATH was replaced whole by the
//                         run's copy of it; kept/NAME is the image before
//   absent PATH           nothing was at PATH before the run
//   left SIZE S NS PATH   what the run left at PATH (size, modification time)
//   gone PATH             the run left nothing at PATH
//   end completed|stopped|interrupted
//                         the run ended: on its own, on a failure, or by
//                         Ctrl-C
//   undoing               an undo of the run has begun (synced before its
//                         first change); a repeat goes on with it
// A run that never ended has no "end" line; after it comes at most
// "undoing". Paths are absolute host paths with '%', blanks and control
// bytes written as %XX. A last line without its line end was cut off by a
// kill and counts for nothing: no change followed it. Every record is on
// disk before the change it guards is made (write-ahead); a kept line is
// written before its kept file is made, so that every kept file of a run
// has its line. A reader refuses a line of a kind it does not know, so a new
// kind (a disk image kept whole, say) is added by writing it here and
// teaching ParseLine; journals without it read as before.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tb::platform::journal {

constexpr const char* JournalFile = "journal";
constexpr const char* KeptDirectory = "kept";
constexpr std::string_view Header = "tbupgrade undo journal 3";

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

// What restores one path: the kept original (with its mode and stamp), or
// nothing (KeptName empty).
struct Guard {
    std::string Path;
    std::string KeptName;
    mode_t Mode = 0;
    FileStamp Original;
    bool WholeImage = false;  // an "image" line: put back like a kept file
    size_t Line = 0;          // its line in the journal (from 1), as read
};

struct LeftEntry {
    std::string Path;
    FileStamp Stamp;
    size_t Line = 0;
};

enum class RunEnd : uint8_t { NotEnded, Completed, Stopped, Interrupted };

struct JournalContents {
    std::string DataSet;
    std::vector<std::string> Roots;
    int64_t Started = 0;
    std::string Arguments;
    std::vector<Guard> Guards;
    std::vector<LeftEntry> Left;
    RunEnd End = RunEnd::NotEnded;
    bool Undoing = false;
};

// The lines that open a run's journal, through its "args" line.
std::string OpeningLines(const JournalContents& run);
std::string GuardLine(const Guard& guard);
std::string LeftLine(const LeftEntry& entry);
std::string EndLine(RunEnd end);
constexpr std::string_view UndoingLine = "undoing\n";

// Reads the journal file at path. roots are the directories its data set
// allows (DataSetStore roots): the journal's own root lines widen nothing.
// 0 on success; ENOENT when there is none (or one cut off before its first
// line); EINVAL for a journal that holds what no run of ours records (a
// line it cannot read, a root or a path outside roots, a kept name not of
// its own making, a mode beyond 0777, a record after the end), with problem
// naming the line; or another errno value.
int ReadJournal(const std::string& path, const std::vector<std::string>& roots,
                JournalContents& contents, std::string& problem);
// The same from the journal's text, path naming it in problem.
int ParseJournal(std::string_view text, const std::string& path,
                 const std::vector<std::string>& roots, JournalContents& contents,
                 std::string& problem);

// The kept names that the kept and image lines of a journal's text name,
// read leniently (also from a journal that does not read as a whole): the
// kept files a drop of the run may remove.
std::vector<std::string> KeptNamesNamed(std::string_view text);
// The text of the file at path; false with error set when it cannot be read.
bool ReadWhole(const std::string& path, std::string& text, int& error);
// The line that names a record, for a message: "PATH: line N (TEXT)".
std::string LineName(const std::string& path, size_t line, std::string_view text);

// A line of the root kind.
std::string RootLine(const std::string& root);

// The converted files of a data set: "SIZE S NS PATH" lines. A missing or
// unreadable file reads as none.
std::vector<LeftEntry> ReadConverted(const std::string& path);
// Replaces the file through a work file, synced; 0 or an errno value.
int WriteConverted(const std::string& path, const std::vector<LeftEntry>& entries);

std::string EscapePath(std::string_view path);
// The absolute path (no empty, "." or ".." names) that text escapes.
bool UnescapeAbsolutePath(std::string_view text, std::string& path);
// The path that EscapePath wrote as text; false when text is no such escape.
bool UnescapeText(std::string_view text, std::string& path);

// Whether path lies in directory (or is it), both absolute host paths.
bool PathWithin(std::string_view path, std::string_view directory);
bool WithinARoot(const std::string& path, const std::vector<std::string>& roots);

}  // namespace tb::platform::journal
