/*
 * Answers which host spelling matches a DOS name by keeping, for each directory path, a map in
 * DosUnit from the upper-cased name to its sorted spellings. FindListedSpelling fills the map by
 * reading the directory when it must; KnownSpelling only consults what is there. The Note
 * functions apply the run's own changes and drop the time stamp, so that the next look-up adopts
 * the directory's new time instead of reading again.
 */
#include "platform/dos/dos_host_listings.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos/dos_host_watch.h"
#include "platform/dos/dos_unit.h"

namespace tb::platform {

namespace {

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int ReadListing(const std::string& dir, HostListing& listing) {
    ++DosUnit.ListingReads;
    DIR* stream = opendir(dir.c_str());
    if (stream == nullptr) {
        // Kept first, since letting the watch go can make a system call that overwrites errno.
        const int error = errno;
        UnwatchListing(listing);
        return error;
    }
    listing.Spellings.clear();
    // The watch starts before the first entry is read, so a change made during the reading is
    // still reported. An entry both read and reported is stored once.
    WatchListing(dir, listing, dirfd(stream));
    while (const dirent* entry = readdir(stream)) AddListedSpelling(listing, entry->d_name);
    closedir(stream);
    return 0;
}

// The listing that holds the entry at hostPath, when one was read; name
// is the entry's own name.
HostListing* ListingOf(const std::string& hostPath, std::string_view& name) {
    const size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return nullptr;
    // The root's entries are listed under "/".
    const std::string dir = slash == 0 ? std::string("/") : hostPath.substr(0, slash);
    auto found = DosUnit.Listings.find(dir);
    if (found == DosUnit.Listings.end()) return nullptr;
    // A view into hostPath: it must not outlive that string. "/a/b/F.TXT" gives the listing of
    // "/a/b" and "F.TXT".
    name = std::string_view(hostPath).substr(slash + 1);
    return &found->second;
}

// The first spelling of name in listing, when it has one: the exact one
// first.
bool FirstSpelling(const HostListing& listing, std::string_view name, std::string& found) {
    auto spellings = listing.Spellings.find(tb::UpperAscii(name));
    // Removing the last spelling leaves an empty vector behind, which counts as no match.
    if (spellings == listing.Spellings.end() || spellings->second.empty()) return false;
    const std::vector<std::string>& names = spellings->second;
    // With CODES.FIL and codes.fil listed, "codes.fil" gives itself and "Codes.fil" gives
    // CODES.FIL, the first in byte order.
    found =
        std::binary_search(names.begin(), names.end(), name) ? std::string(name) : names.front();
    return true;
}

}  // namespace

int FindListedSpelling(const std::string& dir, const struct stat& dirInfo, std::string_view name,
                       bool fresh, std::string& found) {
    auto [at, added] = DosUnit.Listings.try_emplace(dir);
    HostListing& listing = at->second;
    if (listing.StampKnown && !SameTime(listing.Stamp, dirInfo.st_mtim)) fresh = true;
    if (added || fresh) {
        int error = ReadListing(dir, listing);
        if (error != 0) {
            // Left in place, the failed listing would pass for a directory already read.
            DosUnit.Listings.erase(at);
            return error;
        }
    }
    listing.StampKnown = true;
    listing.Stamp = dirInfo.st_mtim;
    return FirstSpelling(listing, name, found) ? 0 : ENOENT;
}

bool KnownSpelling(const std::string& dir, const struct stat& dirInfo, std::string_view name,
                   std::string& found) {
    auto at = DosUnit.Listings.find(dir);
    if (at == DosUnit.Listings.end()) return false;
    HostListing& listing = at->second;
    // The outdated listing stays, for FindListedSpelling to read again.
    if (listing.StampKnown && !SameTime(listing.Stamp, dirInfo.st_mtim)) return false;
    listing.StampKnown = true;
    listing.Stamp = dirInfo.st_mtim;
    return FirstSpelling(listing, name, found);
}

void NoteHostEntryAdded(const std::string& hostPath) {
    std::string_view name;
    if (HostListing* listing = ListingOf(hostPath, name)) {
        AddListedSpelling(*listing, name);
        listing->StampKnown = false;
    }
}

void NoteHostEntryRemoved(const std::string& hostPath) {
    std::string_view name;
    if (HostListing* listing = ListingOf(hostPath, name)) {
        RemoveListedSpelling(*listing, name);
        listing->StampKnown = false;
    }
}

uint64_t HostListingReads() {
    return DosUnit.ListingReads;
}

}  // namespace tb::platform
