// The scratch copy of a data set that the check runs the conversion on:
// the data directory's files and its fiscal-year directory in a fresh
// temporary tree, beside a program directory with a stand-in TB.EXE and a
// copy of the user's TB.CFG. Files the run only reads and deletes are
// hard-linked (copied where a link cannot be made); every file it may
// write in place is copied, so that nothing the run does reaches the
// user's files. Every name is carried as what it is: directories, FIFOs,
// sockets and device nodes as the same kind, symbolic links as links to a
// copy of what they name; files and directories keep their permissions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tb::precheck {

// A file of the data set as the tree held it: its identity on the host
// and its size.
struct TreeEntry {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Size = 0;
};

// The regular files of the data directory and of its fiscal-year directory,
// by name relative to the data directory ("TB.RMD", "1989/BILLS.FIL"),
// names in upper case.
using TreeListing = std::map<std::string, TreeEntry>;

// What the scratch tree stands for: host paths.
struct ScratchSource {
    std::string DataDirectory;
    std::string FiscalYear;
    std::string ProgramDirectory;  // empty: none; its permissions are taken
    std::string Config;            // its TB.CFG; empty: none, as the run finds
};

struct ScratchTree {
    std::string Root;           // removed by RemoveScratchTree
    std::string DataDirectory;  // Root/DATA: drive C: is Root
    std::string ProgramDirectory;
    std::string OutputDirectory;  // the run's screen file, outside the data set
    TreeListing Before;           // the scratch data set before the run
    // Names of entries that could not be made as their kind (device nodes).
    std::vector<std::string> NotMade;
    int LinkCount = 0;  // the copies of what links name, under Root/LINKS
};

// False, with error, when the tree cannot be made (nothing is left then).
bool MakeScratchTree(const ScratchSource& source, ScratchTree& tree, std::string& error);
void RemoveScratchTree(const ScratchTree& tree);
// The same in a process of its own that the caller does not wait for:
// freeing the files the run wrote takes as long as a good part of the run,
// and the verdict needs none of it.
void RemoveScratchTreeInBackground(const ScratchTree& tree);

TreeListing ListDataSet(const std::string& dataDir, const std::string& fiscalYear);

// The host path of a listed name under dataDir, found without regard to
// letter case; empty when there is none.
std::string HostPathOf(const std::string& dataDir, const std::string& name);

// True when the two files hold the same bytes.
bool SameContents(const std::string& a, const std::string& b);

}  // namespace tb::precheck
