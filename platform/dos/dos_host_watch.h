// Inside the DOS layer: a listing that the host keeps the run told of every
// entry made, removed or renamed in its directory, by the run or anyone
// else, answers for the names it does not hold, so that a name the run is
// about to create or rename into is not looked for on the host first. A
// change by another program within one tick of the directory's time stamp
// is seen as soon as any other.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/dos/dos_unit.h"

namespace tb::platform {

// Asks the host to report the changes in the directory open as dirFd,
// which listing is about to be read from.
void WatchListing(const std::string& dir, HostListing& listing, int dirFd);

// Lets the watch of listing go, before the listing is forgotten.
void UnwatchListing(HostListing& listing);

// Brings every watched listing up to the changes reported so far.
void ApplyHostNotices();

// True when the watched listing of dir, which dirInfo describes, holds no
// spelling of name: the host holds none either.
bool ListedAbsent(const std::string& dir, const struct stat& dirInfo, std::string_view name);

// The listing's spellings, as the run's own changes and the notices keep
// them.
void AddListedSpelling(HostListing& listing, std::string_view name);
void RemoveListedSpelling(HostListing& listing, std::string_view name);

}  // namespace tb::platform
