// The undo journal of a run. When it is on, every DOS operation that
// changes a host file or directory first records here what puts it back:
// an entry created where there was none is noted as absent; a file about
// to be deleted or renamed away is kept by a hard link (a copy where the
// file systems allow no link); a file about to be changed in place,
// emptied or cut is copied first. Each path is guarded once, at its first
// change, so the journal holds the state before the run. Write-ahead: no
// change is made before its record, its kept file and the directory of the
// path among the run's roots are on disk (the journal and kept/ synced; the
// records made since the last sync go in the same sync). The DOS program
// never sees the journal: it lives in a directory of its own, outside the
// data, one entry per run in the history of the run's data set
// (journal_store.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/journal/journal_format.h"
#include "platform/journal/journal_store.h"

namespace tb::platform {

// ---- For the programs that run the upgrade ----------------------------------

enum class JournalStart : uint8_t { Started, UnfinishedRun, UnfinishedUndo, Unusable };

// Why a run may not start, for the message: the data set, the run of its
// history in the way, or what failed.
struct JournalRefusal {
    std::string DataSet;
    uint32_t Run = 0;
    std::string Error;
};

// Turns the journal on for this run, in the store of the data set in
// dataDir under stateDir (made when missing): the run adds its own entry
// to the data set's history at its first change; a run that changes
// nothing adds none. UnfinishedRun when the latest run of the data set did
// not complete and left the data set half done: one that changed nothing
// but startUpFiles (names, in any letter case) outside the data directory
// does not block. UnfinishedUndo when an undo of it was cut short; the
// journal is then not on. Unusable when the store cannot be used.
// arguments are the run's parameters, kept for the history.
JournalStart StartJournal(const std::string& stateDir, const std::string& dataDir,
                          const std::string& arguments,
                          const std::vector<std::string>& startUpFiles, JournalRefusal& refusal);

// The host directory that the DOS layer's current directory stands for.
std::string HostCurrentDirectory();

enum class RunOutcome : uint8_t { NoChanges, Completed, Stopped };

// After the program's end (EndProcess): whether the run changed files and
// whether it completed or stopped on a failure.
RunOutcome JournalOutcome();

// The data set in whose history the run is kept, once it is known: a
// resolved host path, or a place in a disk image ("/home/ann/disk.img::\DATA");
// empty while the journal is off.
std::string JournalDataSet();

// ---- Inside the DOS layer ----------------------------------------------------

// The journal of this run: the unit's whole state, which StartJournal
// assigns anew. On says whether every change is journalled.
struct DosJournalState {
    bool On = false;
    std::string StateDirectory;
    std::vector<std::string> StartUpFiles;  // see StartJournal
    journal::DataSetStore Store;
    journal::JournalContents Opening;  // data set, start, parameters
    std::string Directory;             // the run's own directory, made at the first change
    int Fd = -1;                       // the journal file, made at the first change
    int KeptFd = -1;
    uint64_t KeptCount = 0;
    std::vector<journal::Guard> Guards;
    std::unordered_set<std::string> Guarded;
    // The directories the run changes entries in, each with its root line
    // and in the store's roots before the first record below it.
    std::vector<std::string> Roots;
    // Originals kept by a hard link, by inode: the run must not change
    // them in place through the name they went on under.
    std::map<std::pair<dev_t, ino_t>, std::string> LinkedInodes;
    bool Unsynced = false;
    bool StopMarked = false;
    bool Finished = false;
    // The run was refused at its data directory: what it changed before
    // (TB.CFG) is put back as it ends, so that the refusal changes nothing.
    bool RefusedAtDataSet = false;
    RunOutcome Outcome = RunOutcome::NoChanges;
    // What completed runs left, by host path.
    std::unordered_map<std::string, journal::FileStamp> Converted;
};

extern DosJournalState DosJournal;

// Each returns 0, or the errno value that fails the change before it is made.
// An entry is about to be created at path, where there is none.
int JournalBeforeCreate(const std::string& path);
// The existing file at path (device, inode) is about to be written, emptied
// or cut in place.
int JournalBeforeInPlaceChange(const std::string& path, dev_t device, ino_t inode);
// The existing file at path is about to be deleted.
int JournalBeforeRemoval(const std::string& path);
// The existing file at source is about to be renamed to target, where
// there is nothing.
int JournalBeforeRename(const std::string& source, const std::string& target);

// The disk image at path is about to be replaced whole by a copy that
// holds the run's changes: the image is kept by a hard link (a copy where
// the file systems allow no link), recorded and synced before the change.
// The files of an image's working tree are not guarded one by one.
int JournalBeforeImageReplace(const std::string& path);

// True once the run has been marked as stopped on a failure.
bool RunStopMarked();

// Whether the journal keeps the file (device, inode) by a hard link of its
// own: a link that does not make the file one with other names.
bool JournalKeepsLink(dev_t device, ino_t inode);

// The program ends with code: records what the run left and how it ended.
void FinishJournal(int code);

}  // namespace tb::platform
