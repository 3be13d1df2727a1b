/*
 * Keeps the table of DOS drives in DosUnit and translates between DOS paths and host directories
 * through it. StartDrives fills the table and has to run before the calls that read it. A DOS path
 * is resolved as text alone, against the directory remembered for its drive; the way back from a
 * host directory resolves links and looks for the deepest mapped root that holds it. Names keep
 * their case while parsed and turn to upper case when stored or written out.
 */
#include "platform/dos/dos_drives.h"

#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>

#include <algorithm>
#include <array>

#include "platform/ascii_case.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_unit.h"

namespace tb::platform {

namespace {

bool IsSeparator(char ch) {
    return ch == '\\' || ch == '/';
}

// letter has to be an ASCII letter: 'c' gives 2, and anything else could index outside the 26
// drives.
int DriveIndex(char letter) {
    return tb::UpperAscii(letter) - 'A';
}

std::string HostCurrentDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

// A mapped directory as an absolute host path without a trailing "/".
std::string AbsoluteHostRoot(const std::string& dir) {
    // dir must not be empty. With the host at /srv, "home/" becomes "/srv/home", while "/" alone
    // keeps its slash.
    std::string root = dir.front() == '/' ? dir : HostCurrentDirectory() + "/" + dir;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// The host's spelling of a directory with links resolved, to compare with getcwd.
std::string CanonicalHostPath(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : path;
}

// The part of path below root ("" for root itself); false when path is not under root.
bool HostPathBelow(const std::string& path, const std::string& root, std::string& rest) {
    // The general test below expects a "/" right after the root's text; for the root "/" that
    // place holds the first letter of a name.
    if (root == "/") {
        rest = path.substr(1);
        return path.front() == '/';
    }
    if (path.compare(0, root.size(), root) != 0) return false;
    if (path.size() == root.size()) {
        rest.clear();
        return true;
    }
    // A match must end at a whole name: "/a/dat" begins "/a/data", but the next character is "a"
    // and not "/".
    if (path[root.size()] != '/') return false;
    rest = path.substr(root.size() + 1);
    return true;
}

// The non-empty names of a path between separators.
std::vector<std::string_view> SplitNames(std::string_view text, bool (*separator)(char)) {
    std::vector<std::string_view> names;
    size_t start = 0;
    // The last name ends at text.size(), which moves start one past it and ends the loop. The
    // names are views into text, so text has to outlive them.
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && !separator(text[end])) ++end;
        if (end > start) names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool IsHostSeparator(char ch) {
    return ch == '/';
}

}  // namespace

namespace {

// The drive (index) whose root holds hostPath deepest, with the names below
// that root in upper case; -1 when no mapped drive holds it.
int DriveHolding(const std::string& hostPath, std::vector<std::string>& names) {
    int best = -1;
    size_t bestLength = 0;
    std::string bestRest;
    // An empty hostPath, as a failed getcwd gives, is on no drive. It must not reach
    // HostPathBelow, where substr(1) would throw.
    for (int index = 0; index < 26 && !hostPath.empty(); ++index) {
        if (!DosUnit.Drives[index].Mapped) continue;
        std::string root = CanonicalHostPath(DosUnit.Drives[index].HostRoot);
        std::string rest;
        // The longer root is the deeper one and wins. Two drives on one root go to the lower
        // letter, because an equal length does not replace the first.
        if (!HostPathBelow(hostPath, root, rest) || (best >= 0 && root.size() <= bestLength)) {
            continue;
        }
        best = index;
        bestLength = root.size();
        bestRest = rest;
    }
    names.clear();
    if (best < 0) return best;
    for (std::string_view name : SplitNames(bestRest, IsHostSeparator)) {
        names.push_back(tb::UpperAscii(name));
    }
    return best;
}

}  // namespace

void EnterHostCurrentDirectory() {
    std::vector<std::string> names;
    const int drive = DriveHolding(HostCurrentDirectory(), names);
    if (drive < 0) return;
    DosUnit.CurrentDrive = drive;
    DosUnit.Drives[DosUnit.CurrentDrive].Directory = names;
}

namespace {

// "C:\" followed by the names, upper case.
std::string DosPathText(char drive, const std::vector<std::string>& names) {
    std::string text = {drive, ':', '\\'};
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += '\\';
        text += tb::UpperAscii(names[i]);
    }
    return text;
}

}  // namespace

std::string DosPathOfHost(const std::string& hostPath) {
    std::vector<std::string> names;
    const int drive = DriveHolding(CanonicalHostPath(AbsoluteHostRoot(hostPath)), names);
    return drive < 0 ? std::string() : DosPathText(static_cast<char>('A' + drive), names);
}

DriveMap DeriveDriveMap(const std::vector<std::string>& hostDirs) {
    std::string common;
    for (const std::string& dir : hostDirs) {
        if (dir.empty()) continue;
        std::string parent = CanonicalHostPath(AbsoluteHostRoot(dir));
        // The parent of "/tmp" is "/": rfind gives 0, and the minimum length of 1 keeps that
        // slash.
        parent = parent.substr(0, std::max<size_t>(parent.rfind('/'), 1));
        if (common.empty()) {
            common = parent;
            continue;
        }
        std::string rest;
        // Drops one name at a time until common holds parent: "/h/Dos" against the parent "/h"
        // becomes "/h". The loop ends at "/" at the latest, which holds any absolute path.
        while (common != "/" && !HostPathBelow(parent, common, rest)) {
            common = common.substr(0, std::max<size_t>(common.rfind('/'), 1));
        }
    }
    return {{'C', common.empty() ? std::string("/") : common}};
}

DosPath ParseDosPath(std::string_view text) {
    DosPath path;
    path.Drive = static_cast<char>('A' + DosUnit.CurrentDrive);
    if (text.size() >= 2 && text[1] == ':' && tb::IsAsciiLetter(text[0])) {
        path.Drive = tb::UpperAscii(text[0]);
        text.remove_prefix(2);
    }
    // Without a leading separator the path continues from its own drive's directory, even when
    // another drive is current: "d:new" with D: at \SUB gives the names SUB and new.
    if (text.empty() || !IsSeparator(text.front())) {
        path.Names = DosUnit.Drives[DriveIndex(path.Drive)].Directory;
    }
    for (std::string_view name : SplitNames(text, IsSeparator)) {
        if (name == "..") {
            if (!path.Names.empty()) path.Names.pop_back();
        } else if (name != ".") {
            path.Names.emplace_back(name);
        }
    }
    return path;
}

const std::string* DriveRoot(char drive) {
    if (!tb::IsAsciiLetter(drive)) return nullptr;
    const DosDrive& entry = DosUnit.Drives[DriveIndex(drive)];
    return entry.Mapped ? &entry.HostRoot : nullptr;
}

void SetCurrentDrive(char drive) {
    DosUnit.CurrentDrive = DriveIndex(drive);
}

void SetDriveDirectory(const DosPath& path) {
    std::vector<std::string>& directory = DosUnit.Drives[DriveIndex(path.Drive)].Directory;
    directory.clear();
    for (const std::string& name : path.Names) directory.push_back(tb::UpperAscii(name));
}

bool ParseDriveMap(std::string_view text, DriveMap& map) {
    // Entries gather here first, so a malformed one leaves the caller's map as it was.
    DriveMap parsed;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        if (entry.size() < 3 || !tb::IsAsciiLetter(entry[0]) || entry[1] != '=') return false;
        char letter = tb::UpperAscii(entry[0]);
        // A later entry for a letter replaces the earlier one and moves to the end:
        // "C=/a;D=/d;C=/b" gives D, then C.
        std::erase_if(parsed, [letter](const auto& known) { return known.first == letter; });
        parsed.emplace_back(letter, std::string(entry.substr(2)));
    }
    map = std::move(parsed);
    return true;
}

bool StartDrives(const DriveMap& map) {
    DosUnit.Drives = {};
    const DriveMap hostRootOnly = {{'C', "/"}};
    int firstDrive = 26;
    for (const auto& [letter, dir] : map.empty() ? hostRootOnly : map) {
        if (!tb::IsAsciiLetter(letter) || dir.empty()) return false;
        DosDrive& drive = DosUnit.Drives[DriveIndex(letter)];
        drive.Mapped = true;
        drive.HostRoot = AbsoluteHostRoot(dir);
        firstDrive = std::min(firstDrive, DriveIndex(letter));
    }
    // firstDrive is the lowest mapped letter, whatever the map's order. The loop has run at least
    // once, so it is below 26 by now.
    DosUnit.CurrentDrive = DosUnit.Drives['C' - 'A'].Mapped ? 'C' - 'A' : firstDrive;
    return true;
}

std::string DriveMapProblem(const DriveMap& map) {
    for (const auto& [letter, dir] : map) {
        // stat follows links, so a link to a directory passes. The first entry that fails is the
        // one reported.
        struct stat info {};
        if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return std::string("drive ") + letter + ": is " + dir + ", which is no directory";
        }
    }
    return {};
}

std::string GetCurrentDirectory(int drive) {
    // 1 is A: and 3 is C:; 0 or a number outside 1 to 26 means the current drive.
    int index = drive >= 1 && drive <= 26 ? drive - 1 : DosUnit.CurrentDrive;
    return DosPathText(static_cast<char>('A' + index), DosUnit.Drives[index].Directory);
}

std::string ExpandDosPath(std::string_view path) {
    DosPath parsed = ParseDosPath(path);
    return DosPathText(parsed.Drive, parsed.Names);
}

}  // namespace tb::platform
