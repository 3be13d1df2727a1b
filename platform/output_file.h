// The files a program makes for the user (an export, a CSV file): each is
// written into a new file beside its target, synced, and renamed over the
// target, so that the target is the old file or the new one, whole, and
// nothing is ever written through a name that leads elsewhere. A target
// that is a symbolic link (dangling too), a file with other names (hard
// links) or no regular file is refused before anything is written.
#pragma once

#include <string>
#include <string_view>

namespace tb::platform {

struct OutputFile {
    std::string Target;
    std::string Temporary;  // beside Target, until it takes Target's name
    int Fd = -1;
    std::string Pending;  // written, not yet handed to the file
    int Error = 0;        // the first failure of a write, as errno
};

// Empty when a file may be written at target, or why not: target is a
// symbolic link, has other names, or is no regular file.
std::string OutputTargetProblem(const std::string& target);

// Empty when dir may take output files, or why not: it is a symbolic
// link, or it lies in readDir (the data a program reads; none when empty)
// or below it.
std::string OutputDirectoryProblem(const std::string& dir, const std::string& readDir);

// True when path, its links followed, lies in dir or below it.
bool PathInside(const std::string& path, const std::string& dir);

// Starts file for target: false with the reason when the target is
// refused or no new file can be made beside it.
bool OpenOutputFile(const std::string& target, OutputFile& file, std::string& error);

// Adds text to file; a failure is kept for CommitOutputFile.
void WriteOutputFile(OutputFile& file, std::string_view text);

// Writes what is pending, syncs the new file, checks the target once more
// and renames the new file over it, then syncs the directory: false with
// the reason, the new file removed and the target unchanged, otherwise.
bool CommitOutputFile(OutputFile& file, std::string& error);

// Removes the new file; the target stays as it was.
void DiscardOutputFile(OutputFile& file);

}  // namespace tb::platform
