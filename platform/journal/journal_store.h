// Where the undo journal lives: a state directory of the user's with one
// directory per data set, and in it the journals of the data set's runs,
// oldest first.
//   STATE/                   nothing but data-set directories
//     set-HHHHHHHHHHHHHHHH/  one data set, named by a hash of its path
//       data-set             the data directory's resolved host path
//       lock                 held by the program that works on the data set
//       converted            the files completed runs left (size, time)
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
    std::vector<uint32_t> Runs;  // the numbers of the runs kept, ascending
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

// Makes the directory of a new run, after the last one, with its kept/.
// 0 or an errno value.
int MakeRunDirectory(DataSetStore& store, uint32_t& run);

// Drops run from the store: its directory goes first under another name
// (synced), then its kept originals the journal lists, the journal and
// the directory. 0, or an errno value with error set.
int DropRun(DataSetStore& store, uint32_t run, std::string& error);

// The resolved host path of directory; empty with error set when it does
// not resolve.
std::string ResolvedDirectory(const std::string& directory, std::string& error);

// fsync of a directory; 0 or an errno value.
int SyncDirectory(const std::string& path);

}  // namespace tb::platform::journal
