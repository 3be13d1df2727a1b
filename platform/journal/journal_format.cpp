#include "platform/journal/journal_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/file.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tb::platform::journal {

namespace {

bool NeedsEscape(unsigned char ch) {
    return ch <= ' ' || ch == '%' || ch == 0x7F;
}

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

bool UnescapePath(std::string_view text, std::string& path) {
    path.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) return false;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return !path.empty();
}

// Splits off the next blank-separated field of rest.
std::string_view NextField(std::string_view& rest) {
    size_t blank = rest.find(' ');
    std::string_view field = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
    return field;
}

bool ParseInt(std::string_view text, int64_t& value) {
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && problem == std::errc{} && end == text.data() + text.size();
}

// "SIZE S NS PATH" as written after "left".
bool ParseStamped(std::string_view rest, LeftEntry& entry) {
    entry.Stamp.Exists = true;
    return ParseInt(NextField(rest), entry.Stamp.Size) &&
           ParseInt(NextField(rest), entry.Stamp.Seconds) &&
           ParseInt(NextField(rest), entry.Stamp.Nanoseconds) && UnescapePath(rest, entry.Path);
}

std::string StampedText(const LeftEntry& entry) {
    return std::to_string(entry.Stamp.Size) + " " + std::to_string(entry.Stamp.Seconds) + " " +
           std::to_string(entry.Stamp.Nanoseconds) + " " + EscapePath(entry.Path);
}

bool ParseLine(std::string_view line, JournalContents& contents) {
    std::string_view rest = line;
    std::string_view kind = NextField(rest);
    if (kind == "kept" || kind == "image") {
        Guard guard;
        guard.KeptName = NextField(rest);
        guard.WholeImage = kind == "image";
        contents.Guards.push_back(guard);
        return !contents.Guards.back().KeptName.empty() &&
               UnescapePath(rest, contents.Guards.back().Path);
    }
    if (kind == "absent") {
        contents.Guards.emplace_back();
        return UnescapePath(rest, contents.Guards.back().Path);
    }
    if (kind == "left") {
        contents.Left.emplace_back();
        return ParseStamped(rest, contents.Left.back());
    }
    if (kind == "gone") {
        contents.Left.emplace_back();
        return UnescapePath(rest, contents.Left.back().Path);
    }
    if (kind == "end") {
        contents.End = rest == "completed" ? RunEnd::Completed : RunEnd::Stopped;
        return rest == "completed" || rest == "stopped";
    }
    return false;
}

bool ReadWhole(const std::string& path, std::string& text, int& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = errno != 0 ? errno : ENOENT;
        return false;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    text = contents.str();
    error = in.bad() ? EIO : 0;
    return error == 0;
}

// The complete lines of text: a last line without its line end is left out.
std::vector<std::string_view> CompleteLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

}  // namespace

FileStamp StampOf(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return {};
    return {true, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

std::string EscapePath(std::string_view path) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(path.size());
    for (char ch : path) {
        auto byte = static_cast<unsigned char>(ch);
        if (!NeedsEscape(byte)) {
            text += ch;
            continue;
        }
        text += '%';
        text += Digits[byte >> 4];
        text += Digits[byte & 15];
    }
    return text;
}

std::string GuardLine(const Guard& guard) {
    if (guard.KeptName.empty()) return "absent " + EscapePath(guard.Path) + "\n";
    return (guard.WholeImage ? "image " : "kept ") + guard.KeptName + " " + EscapePath(guard.Path) +
           "\n";
}

std::string LeftLine(const LeftEntry& entry) {
    return entry.Stamp.Exists ? "left " + StampedText(entry) + "\n"
                              : "gone " + EscapePath(entry.Path) + "\n";
}

std::string EndLine(RunEnd end) {
    return end == RunEnd::Completed ? "end completed\n" : "end stopped\n";
}

int ReadJournal(const std::string& dir, JournalContents& contents) {
    contents = {};
    std::string text;
    int error = 0;
    if (!ReadWhole(dir + "/" + JournalFile, text, error)) return error;
    std::vector<std::string_view> lines = CompleteLines(text);
    // Cut off while it was being made: no change followed.
    if (lines.empty()) return ENOENT;
    if (lines.front() != Header) return EINVAL;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (!ParseLine(lines[i], contents)) return EINVAL;
    }
    return 0;
}

std::string DamagedJournalText(const std::string& dir) {
    return dir + "/" + JournalFile + " is no undo journal (--discard-undo drops it)";
}

std::vector<LeftEntry> ReadConverted(const std::string& dir) {
    std::vector<LeftEntry> entries;
    std::string text;
    int error = 0;
    if (!ReadWhole(dir + "/" + ConvertedFile, text, error)) return entries;
    for (std::string_view line : CompleteLines(text)) {
        LeftEntry entry;
        if (ParseStamped(line, entry)) entries.push_back(entry);
    }
    return entries;
}

int WriteConverted(const std::string& dir, const std::vector<LeftEntry>& entries) {
    std::string text;
    for (const LeftEntry& entry : entries) text += StampedText(entry) + "\n";
    const std::string path = dir + "/" + ConvertedFile;
    const std::string work = path + ".new";
    int fd = open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int error = 0;
    for (size_t done = 0; error == 0 && done < text.size();) {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0) error = errno;
        if (written > 0) done += static_cast<size_t>(written);
    }
    if (error == 0 && fdatasync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(work.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) unlink(work.c_str());
    return error;
}

int RemoveJournalFiles(const std::string& dir) {
    // The journal goes first, so that one cut off here leaves no journal
    // that has lost its originals.
    if (unlink((dir + "/" + JournalFile).c_str()) != 0 && errno != ENOENT) return errno;
    const std::string kept = dir + "/" + KeptDirectory;
    if (DIR* listing = opendir(kept.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((kept + "/" + name).c_str());
        }
        closedir(listing);
    }
    if (rmdir(kept.c_str()) != 0 && errno != ENOENT) return errno;
    return 0;
}

int LockJournalDirectory(const std::string& dir, int& fd) {
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        if (slash == std::string::npos) break;
    }
    fd = open((dir + "/" + LockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    int error = errno;
    close(fd);
    fd = -1;
    return error;
}

}  // namespace tb::platform::journal
