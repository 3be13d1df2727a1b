// Inside the DOS layer: the layer's own state, one struct that InitDos
// assigns whole, so that a second start in one process finds the drives,
// the environment, the kept file modes and the directory listings as a
// first start left them.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos.h"

namespace tb::platform {

struct DosDrive {
    bool Mapped = false;
    std::string HostRoot;                // absolute, no trailing "/" except for "/" itself
    std::vector<std::string> Directory;  // upper case, from the root down
};

// What the layer knows of the names a host directory holds.
struct HostListing {
    // The directory's modification time when it was read; unknown after
    // the run's own change, until the next look-up takes it.
    bool StampKnown = false;
    timespec Stamp{};
    // Upper-case name to the host spellings of it, in byte order.
    std::unordered_map<std::string, std::vector<std::string>> Spellings;
    // The directory read, and the watch that reports every entry made,
    // removed or renamed in it since (-1: none; the time stamp is then all
    // there is to go by).
    dev_t Device = 0;
    ino_t Inode = 0;
    int Watch = -1;
};

struct DosUnitState {
    // The pending status: after a failure later file operations do nothing
    // until it is fetched.
    int16_t PendingIoStatus = DosStatus::Ok;
    // The file whose operation failed last.
    std::string FailedIoFile;
    // Where file checks are asserted: the file whose operation set the
    // pending status; empty when no operation ran since it was last fetched.
    std::optional<std::string> PendingIoStatusFile;
    FileOpObserver FileObserver;
    // The host files of the devices started by this run, each started once.
    std::vector<std::string> StartedFiles;

    std::array<DosDrive, 26> Drives;
    int CurrentDrive = 'C' - 'A';

    // The program's environment ("NAME=value") and command line.
    std::vector<std::string> Environment;
    std::vector<std::string> Parameters;

    // The modes of the files the run deleted, by host path: a file renamed
    // into a deleted one's name takes its mode, as the file it replaces.
    std::unordered_map<std::string, mode_t> ErasedModes;
    // The modes the files that replace others take when the run ends, by
    // host path. Until then each stays writable by its owner, so that the
    // run can go on writing it where the original was read-only.
    std::unordered_map<std::string, mode_t> ModesAtEnd;
    // The mode of a new file, by host directory.
    std::unordered_map<std::string, mode_t> NewFileModes;

    // The listings read, by host directory, and how many reads were made.
    std::unordered_map<std::string, HostListing> Listings;
    uint64_t ListingReads = 0;
    // The host's notices of changes in the listed directories (-1 until the
    // first listing, or when the host gives none), and the directory of
    // each watch.
    int WatchFd = -1;
    bool WatchRefused = false;
    std::unordered_map<int, std::string> WatchedDirectories;
    // Whether a watched listing answers for the names it does not hold;
    // off, each such name is looked for on the host.
    bool TrustWatchedListings = true;
};

extern DosUnitState DosUnit;

// Lets go of the host's notices; InitDos does so before it starts afresh.
void StopHostWatch();

// Gives the files whose modes wait for the run's end those modes; InitDos
// does so before it starts the layer afresh, and so does the process's end.
void ApplyModesAtEnd();

}  // namespace tb::platform
