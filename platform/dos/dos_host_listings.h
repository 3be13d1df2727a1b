// Inside the DOS layer: the listings of host directories, for names that a
// DOS path spells in another letter case than the host. A directory is
// read once in a run and then kept in step with the run's own changes; a
// directory whose modification time has moved since is read again.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tb::platform {

// The host spelling in dir (whose stat is dirInfo) of the entry that
// matches name without regard to ASCII letter case, the first in byte
// order when several do. 0, ENOENT when none matches, or the errno of a
// failed read of the directory. fresh reads the directory again first.
int FindListedSpelling(const std::string& dir, const struct stat& dirInfo, std::string_view name,
                       bool fresh, std::string& found);

// The same from a listing read already and still in step, without a system
// call: false when there is none or it holds no match.
bool KnownSpelling(const std::string& dir, const struct stat& dirInfo, std::string_view name,
                   std::string& found);

// The run has made or removed the entry at hostPath ("dir/name").
void NoteHostEntryAdded(const std::string& hostPath);
void NoteHostEntryRemoved(const std::string& hostPath);

// How many times a directory was read since the start, for tests and
// measurements.
uint64_t HostListingReads();

}  // namespace tb::platform
