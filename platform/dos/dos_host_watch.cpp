#include "platform/dos/dos_host_watch.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ascii_case.h"

namespace tb::platform {

namespace {

constexpr uint32_t WatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Every watch is let go and every listing forgotten: what the notices
// missed cannot be known.
void ForgetWatchedListings() {
    for (const auto& [watch, dir] : DosUnit.WatchedDirectories) DosUnit.Listings.erase(dir);
    DosUnit.WatchedDirectories.clear();
    if (DosUnit.WatchFd >= 0) close(DosUnit.WatchFd);
    DosUnit.WatchFd = -1;
}

// A child made by fork shares the parent's notices, which it must leave to
// the parent: it starts without watched listings of its own.
void LeaveNoticesToParent() {
    ForgetWatchedListings();
}

void ApplyNotice(const inotify_event& event) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
        ForgetWatchedListings();
        return;
    }
    auto watched = DosUnit.WatchedDirectories.find(event.wd);
    if (watched == DosUnit.WatchedDirectories.end()) return;
    auto at = DosUnit.Listings.find(watched->second);
    if (at == DosUnit.Listings.end()) {
        DosUnit.WatchedDirectories.erase(watched);
        return;
    }
    HostListing& listing = at->second;
    if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
        // The directory has gone from its place: its path names something
        // else now, if anything.
        UnwatchListing(listing);
        DosUnit.Listings.erase(at);
        return;
    }
    if (event.len == 0) return;
    const std::string_view name(event.name, strnlen(event.name, event.len));
    if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) AddListedSpelling(listing, name);
    if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) RemoveListedSpelling(listing, name);
}

// What a search of dir needs, as far as its stat tells without asking the
// host: otherwise a name's look-up could fail otherwise than as missing.
bool Searchable(const struct stat& dirInfo) {
    static const uid_t user = geteuid();
    if (user == 0) return (dirInfo.st_mode & 0111) != 0;
    if (dirInfo.st_uid == user) return (dirInfo.st_mode & S_IXUSR) != 0;
    return (dirInfo.st_mode & (S_IXGRP | S_IXOTH)) == (S_IXGRP | S_IXOTH);
}

}  // namespace

void AddListedSpelling(HostListing& listing, std::string_view name) {
    std::vector<std::string>& spellings = listing.Spellings[tb::UpperAscii(name)];
    auto at = std::lower_bound(spellings.begin(), spellings.end(), name);
    if (at == spellings.end() || *at != name) spellings.insert(at, std::string(name));
}

void RemoveListedSpelling(HostListing& listing, std::string_view name) {
    auto spellings = listing.Spellings.find(tb::UpperAscii(name));
    if (spellings != listing.Spellings.end()) std::erase(spellings->second, name);
}

void UnwatchListing(HostListing& listing) {
    if (listing.Watch < 0) return;
    DosUnit.WatchedDirectories.erase(listing.Watch);
    if (DosUnit.WatchFd >= 0) inotify_rm_watch(DosUnit.WatchFd, listing.Watch);
    listing.Watch = -1;
}

void WatchListing(const std::string& dir, HostListing& listing, int dirFd) {
    UnwatchListing(listing);
    if (DosUnit.WatchFd < 0 && !DosUnit.WatchRefused) {
        [[maybe_unused]] static const bool forks =
            pthread_atfork(nullptr, nullptr, LeaveNoticesToParent) == 0;
        DosUnit.WatchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        DosUnit.WatchRefused = DosUnit.WatchFd < 0;
    }
    struct stat info;
    if (DosUnit.WatchFd < 0 || fstat(dirFd, &info) != 0) return;
    // The watch is on the directory open, whatever its path names by now.
    const std::string opened = "/proc/self/fd/" + std::to_string(dirFd);
    const int watch = inotify_add_watch(DosUnit.WatchFd, opened.c_str(), WatchedChanges);
    if (watch < 0) return;
    // One directory under two paths keeps the watch of the first.
    auto [at, added] = DosUnit.WatchedDirectories.try_emplace(watch, dir);
    if (!added && at->second != dir) return;
    listing.Watch = watch;
    listing.Device = info.st_dev;
    listing.Inode = info.st_ino;
}

void ApplyHostNotices() {
    if (DosUnit.WatchFd < 0) return;
    constexpr size_t Largest = sizeof(inotify_event) + NAME_MAX + 1;
    alignas(inotify_event) char notices[16 * Largest];
    for (;;) {
        const ssize_t got = read(DosUnit.WatchFd, notices, sizeof notices);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // EAGAIN: nothing more. Anything else: no notice can be trusted.
            if (got == 0 || errno != EAGAIN) ForgetWatchedListings();
            return;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(notices + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            ApplyNotice(*event);
            if (DosUnit.WatchFd < 0) return;
        }
        // A read that left room for the largest notice took all there were.
        if (static_cast<size_t>(got) + Largest <= sizeof notices) return;
    }
}

bool ListedAbsent(const std::string& dir, const struct stat& dirInfo, std::string_view name) {
    if (!DosUnit.TrustWatchedListings || !Searchable(dirInfo)) return false;
    auto at = DosUnit.Listings.find(dir);
    if (at == DosUnit.Listings.end() || at->second.Watch < 0) return false;
    ApplyHostNotices();
    at = DosUnit.Listings.find(dir);
    if (at == DosUnit.Listings.end()) return false;
    const HostListing& listing = at->second;
    if (listing.Watch < 0 || listing.Device != dirInfo.st_dev || listing.Inode != dirInfo.st_ino)
        return false;
    auto spellings = listing.Spellings.find(tb::UpperAscii(name));
    return spellings == listing.Spellings.end() || spellings->second.empty();
}

void StopHostWatch() {
    if (DosUnit.WatchFd >= 0) close(DosUnit.WatchFd);
    DosUnit.WatchFd = -1;
}

}  // namespace tb::platform
