// Where the undo journal lives: a state directory of the user's with one
// directory per data set, and in it the journals of the data set's runs,
// oldest first.
//   STATE/                   nothing but data-set directories
//     set-HHHHHHHHHHHHHHHH/  one data set, named by a hash of its path
//       data-set             the data directory's resolved host path
//       lock                 held by the program that works on the data set
//       converted            the files completed runs left (size, time)
//       roots                the directories runs of the data set changed
//                            entries in, one a line, each on disk before the
//                            first change there: with the data directory the
//                            only places an undo of the data set may touch
//       run-N/               run N (1, 2, ...): its journal and kept/
//       drop-N/              run N being dropped (undone or discarded)
// Every directory is the user's with mode 0700, every file of ours 0600;
// a state directory that is another user's, open to others, or holds
// anything else is refused, so nothing of anybody else's is ever removed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tb::platform::journal {

struct DataSetStore {
    std::string DataSet;    // the data directory, resolved
    std::string Directory;  // STATE/set-...
    int LockFd = -1;
    std::vector<uint32_t> Runs;      // the numbers of the runs kept, ascending
    std::vector<std::string> Roots;  // as the roots file lists them
};

enum class StoreOpen : uint8_t { Opened, None, Busy, Refused };

// Opens the store of the data set in dataDir under stateDir, checking the
// state directory, and takes its lock. With create, what is missing is
// made; without, None when the data set has no store. Busy when another
// program holds the lock; Refused, with error saying why, otherwise.
StoreOpen OpenDataSetStore(const std::string& stateDir, const std::string& dataDir, bool create,
                           DataSetStore& store, std::string& error);
void CloseDataSetStore(DataSetStore& store);

// The data sets whose history stateDir keeps, by their resolved paths, in
// the order of their directories; one whose data-set file does not read is
// left out.
std::vector<std::string> StoredDataSets(const std::string& stateDir);

std::string RunDirectory(const DataSetStore& store, uint32_t run);
std::string ConvertedPath(const DataSetStore& store);

// The places an undo of the data set may touch: the data directory (for a
// place in a disk image, the image file) and the store's roots.
std::vector<std::string> StoreRoots(const DataSetStore& store);
// Adds directory to the store's roots, on disk; 0 or an errno value.
int AddStoreRoot(DataSetStore& store, const std::string& directory);

// Makes the directory of a new run, after the last one, with its kept/.
// 0 or an errno value.
int MakeRunDirectory(DataSetStore& store, uint32_t& run);

// Drops run from the store: its directory goes first under another name
// (synced), then its kept originals the journal names, the journal and
// the directory. A kept file that no line names and that has no other
// link stays, named in error (ENOTEMPTY): it may be the only copy of a
// file. 0, or an errno value with error set.
int DropRun(DataSetStore& store, uint32_t run, std::string& error);

// The resolved host path of directory; empty with error set when it does
// not resolve.
std::string ResolvedDirectory(const std::string& directory, std::string& error);

// The kept files in the run's kept/ that its journal text does not name and
// that have no other link: what a drop would leave.
std::vector<std::string> UnnamedKeptFiles(const std::string& runDirectory,
                                          std::string_view journalText);

// fsync of a directory; 0 or an errno value.
int SyncDirectory(const std::string& path);

}  // namespace tb::platform::journal
