/*
 * Turns the records of an undo journal into lines of text and reads them back with strict checks.
 * Each line is a kind word followed by blank-separated fields, with the path last and escaped so
 * that it holds no blank or line end. Reading goes from ReadWhole through CompleteLines to
 * ParseLine, which adds to a JournalContents, and Trespass then checks what that line added
 * against the allowed roots. The line builders and the parser must change together. The list of
 * files left by completed runs shares the stamp and path format but has its own reader and writer.
 */
#include "platform/journal/journal_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

namespace tb::platform::journal {

namespace {

// Blanks and control bytes would split a field or a line, and a raw percent sign would read as the
// start of an escape. Bytes from 0x80 up pass unchanged.
bool NeedsEscape(unsigned char ch) {
    return ch <= ' ' || ch == '%' || ch == 0x7F;
}

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// Reverses EscapePath: "%20" gives 2 * 16 + 0 = 32, a blank. On failure path holds what was
// decoded so far.
bool Unescape(std::string_view text, std::string& path) {
    path.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        // The bounds are checked before each digit, so an escape cut short at the end of the text,
        // such as "%2", gives -1 and is refused.
        int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) return false;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// An absolute path without empty, "." or ".." names: what the DOS layer
// gives the journal.
bool PlainAbsolutePath(std::string_view path) {
    if (path.empty() || path[0] != '/') return false;
    // The root alone has no names; the loop below would see one empty name and refuse it.
    if (path == "/") return true;
    // The bound includes path.size() so that a trailing slash is caught: for "/a/" the second
    // round starts at 3, the size, finds an empty name and refuses the path.
    for (size_t start = 1; start <= path.size();) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view name = path.substr(start, slash - start);
        if (name.empty() || name == "." || name == "..") return false;
        start = slash + 1;
    }
    return true;
}

// The check runs on the decoded path, so an escaped dot or slash cannot slip a ".." name past it.
bool UnescapePath(std::string_view text, std::string& path) {
    return Unescape(text, path) && PlainAbsolutePath(path);
}

// Splits off the next blank-separated field of rest.
std::string_view NextField(std::string_view& rest) {
    // Two blanks in a row give an empty field, which ParseInt refuses. Without a blank the whole
    // text is the field and rest becomes empty.
    size_t blank = rest.find(' ');
    std::string_view field = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
    return field;
}

bool ParseInt(std::string_view text, int64_t& value, int base = 10) {
    // from_chars stops at the first character that is no digit, so the end is compared too: "12x"
    // is refused instead of read as 12. Numbers out of range are refused as well.
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return !text.empty() && problem == std::errc{} && end == text.data() + text.size();
}

// "SIZE S NS" as written before a path.
bool ParseStamp(std::string_view& rest, FileStamp& stamp) {
    stamp.Exists = true;
    // The fields are taken off rest from left to right and && keeps that order. What remains of
    // rest afterwards is the path.
    return ParseInt(NextField(rest), stamp.Size) && ParseInt(NextField(rest), stamp.Seconds) &&
           ParseInt(NextField(rest), stamp.Nanoseconds);
}

std::string StampText(const FileStamp& stamp) {
    return std::to_string(stamp.Size) + " " + std::to_string(stamp.Seconds) + " " +
           std::to_string(stamp.Nanoseconds);
}

// Reads one line into contents; false when it is none of ours.
bool ParseLine(std::string_view line, JournalContents& contents) {
    std::string_view rest = line;
    std::string_view kind = NextField(rest);
    std::string path;
    // After the end only the mark of an undo may follow, and nothing after it.
    if ((contents.End != RunEnd::NotEnded && kind != "undoing") || contents.Undoing) return false;
    if (kind == "data-set") {
        if (!UnescapePath(rest, path)) return false;
        contents.DataSet = path;
        return true;
    }
    if (kind == "root") {
        if (!UnescapePath(rest, path)) return false;
        contents.Roots.push_back(path);
        return true;
    }
    if (kind == "started") return ParseInt(rest, contents.Started);
    if (kind == "args") return Unescape(rest, contents.Arguments);
    // Both kinds have the same fields: kept name, octal mode, stamp and path. They differ in the
    // WholeImage flag alone.
    if (kind == "kept" || kind == "image") {
        Guard guard;
        guard.KeptName = NextField(rest);
        guard.WholeImage = kind == "image";
        int64_t mode = 0;
        if (!ParseInt(NextField(rest), mode, 8) || mode < 0 || mode > 0777) return false;
        guard.Mode = static_cast<mode_t>(mode);
        if (!ParseStamp(rest, guard.Original) || !UnescapePath(rest, guard.Path)) return false;
        contents.Guards.push_back(guard);
        return true;
    }
    if (kind == "absent") {
        if (!UnescapePath(rest, path)) return false;
        // An empty kept name is what marks a guard as "there was nothing here"; GuardLine writes
        // such a guard as an absent line again.
        contents.Guards.push_back({path, {}, 0, {}});
        return true;
    }
    if (kind == "left") {
        LeftEntry entry;
        if (!ParseStamp(rest, entry.Stamp) || !UnescapePath(rest, entry.Path)) return false;
        contents.Left.push_back(entry);
        return true;
    }
    if (kind == "gone") {
        if (!UnescapePath(rest, path)) return false;
        // The empty stamp says that no file was left at the path, the counterpart of LeftLine's
        // gone line.
        contents.Left.push_back({path, {}});
        return true;
    }
    if (kind == "end") {
        // An unknown word is stored as Stopped, but the return below refuses the line, so the
        // whole journal is refused with it.
        contents.End = rest == "completed"     ? RunEnd::Completed
                       : rest == "interrupted" ? RunEnd::Interrupted
                                               : RunEnd::Stopped;
        return rest == "completed" || rest == "stopped" || rest == "interrupted";
    }
    if (kind == "undoing") {
        contents.Undoing = true;
        return rest.empty();
    }
    return false;
}

// What a line that ParseLine read asks that its run did not record: a root
// or a path outside the data set's roots, a kept name not of its making
// (the run names its kept files 1, 2, 3 ... in the order of their lines).
// Empty when none.
std::string Trespass(const JournalContents& contents, size_t roots, size_t guards, size_t left,
                     const std::vector<std::string>& allowed, size_t& keptCount) {
    // The three counts were taken before the line was parsed, so each loop looks at the new
    // entries alone and earlier ones are not checked again.
    for (size_t i = roots; i < contents.Roots.size(); ++i) {
        if (!WithinARoot(contents.Roots[i], allowed))
            return contents.Roots[i] + " is no directory of the data set";
    }
    for (size_t i = guards; i < contents.Guards.size(); ++i) {
        const Guard& guard = contents.Guards[i];
        // The root directory itself is refused even when it is an allowed root, as a guard stands
        // for an entry inside a directory.
        if (!WithinARoot(guard.Path, allowed) || guard.Path == "/")
            return guard.Path + " lies outside the data set's directories";
        if (guard.KeptName.empty()) continue;
        // Absent guards are skipped above and use up no number. After kept 1, an absent line and
        // kept 2 the count is 2, so the next kept name must be 3.
        if (guard.KeptName != std::to_string(++keptCount))
            return "\"" + guard.KeptName + "\" is no kept name of the run";
    }
    for (size_t i = left; i < contents.Left.size(); ++i) {
        if (!WithinARoot(contents.Left[i].Path, allowed))
            return contents.Left[i].Path + " lies outside the data set's directories";
    }
    return {};
}

}  // namespace

bool UnescapeAbsolutePath(std::string_view text, std::string& path) {
    return UnescapePath(text, path);
}

// With no roots at all nothing is within, so every path in a journal read that way is refused.
bool WithinARoot(const std::string& path, const std::vector<std::string>& roots) {
    for (const std::string& root : roots) {
        if (PathWithin(path, root)) return true;
    }
    return false;
}

bool ReadWhole(const std::string& path, std::string& text, int& error) {
    // O_NOFOLLOW makes the open fail when the last name in path is a symbolic link, so the text
    // comes from the file itself.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    text.clear();
    error = 0;
    char buffer[1 << 16];
    // read returns 0 at the end of the file, which ends the loop with error still 0. After an
    // error text holds the part read so far.
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            error = errno;
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return error == 0;
}

namespace {

// The complete lines of text: a last line without its line end is left out.
std::vector<std::string_view> CompleteLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    // A line counts once its line end is there, so a write cut off in the middle of a record
    // leaves nothing half read. The views point into text, which must outlive them.
    for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

}  // namespace

FileStamp StampOf(const std::string& path) {
    struct stat info;
    // lstat describes a symbolic link itself, not its target. Any failure, not just a missing
    // file, gives the empty stamp.
    if (lstat(path.c_str(), &info) != 0) return {};
    return {true, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

// Takes any decoded bytes, whereas UnescapeAbsolutePath also demands a plain absolute path.
bool UnescapeText(std::string_view text, std::string& path) {
    return Unescape(text, path);
}

std::string EscapePath(std::string_view path) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(path.size());
    for (char ch : path) {
        // Made unsigned first: as a negative char, a byte from 0x80 up would compare below a
        // blank, and its shifted value would be no valid index into Digits.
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

bool PathWithin(std::string_view path, std::string_view directory) {
    // The rule below looks for a slash right after the directory's name, which for "/" would be
    // found in no ordinary path such as "/data".
    if (directory == "/") return !path.empty() && path[0] == '/';
    // The slash test keeps apart names that merely begin alike: "/data2" is not within "/data",
    // while "/data/x" and "/data" itself are.
    return path.starts_with(directory) &&
           (path.size() == directory.size() || path[directory.size()] == '/');
}

// The header must be the first line, as ParseJournal compares that line before it reads any other.
std::string OpeningLines(const JournalContents& run) {
    std::string text = std::string(Header) + "\ndata-set " + EscapePath(run.DataSet) + "\n";
    for (const std::string& root : run.Roots) text += RootLine(root);
    return text + "started " + std::to_string(run.Started) + "\nargs " + EscapePath(run.Arguments) +
           "\n";
}

std::string GuardLine(const Guard& guard) {
    if (guard.KeptName.empty()) return "absent " + EscapePath(guard.Path) + "\n";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(guard.Mode & 07777));
    // The order of the fields is the order in which ParseLine takes them off. A file of mode 0444
    // kept as 1 starts with "kept 1 0444".
    return (guard.WholeImage ? "image " : "kept ") + guard.KeptName + " " + mode + " " +
           StampText(guard.Original) + " " + EscapePath(guard.Path) + "\n";
}

std::string LeftLine(const LeftEntry& entry) {
    return entry.Stamp.Exists
               ? "left " + StampText(entry.Stamp) + " " + EscapePath(entry.Path) + "\n"
               : "gone " + EscapePath(entry.Path) + "\n";
}

std::string EndLine(RunEnd end) {
    switch (end) {
        case RunEnd::Completed:
            return "end completed\n";
        case RunEnd::Interrupted:
            return "end interrupted\n";
        case RunEnd::Stopped:
        // A run without a known end is written as stopped, so that it cannot pass for a completed
        // one.
        case RunEnd::NotEnded:
            break;
    }
    return "end stopped\n";
}

std::string LineName(const std::string& path, size_t line, std::string_view text) {
    return path + ": line " + std::to_string(line) + " (" + std::string(text) + ")";
}

std::string RootLine(const std::string& root) {
    return "root " + EscapePath(root) + "\n";
}

int ParseJournal(std::string_view text, const std::string& path,
                 const std::vector<std::string>& roots, JournalContents& contents,
                 std::string& problem) {
    contents = {};
    problem.clear();
    std::vector<std::string_view> lines = CompleteLines(text);
    // Cut off while it was being made: no change followed.
    if (lines.empty()) return ENOENT;
    if (lines.front() != Header) {
        problem = path + ": line 1 is no undo journal's first line (of this version)";
        return EINVAL;
    }
    // Counts the kept names over the whole journal; Trespass moves it on from line to line.
    size_t keptCount = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t rootCount = contents.Roots.size();
        const size_t guards = contents.Guards.size();
        const size_t left = contents.Left.size();
        // Trespass runs once ParseLine has accepted the line, since it judges the entries that the
        // line added.
        std::string why = ParseLine(lines[i], contents)
                              ? Trespass(contents, rootCount, guards, left, roots, keptCount)
                              : "it is no record of a run";
        if (!why.empty()) {
            problem = LineName(path, i + 1, lines[i]) + ": " + why;
            return EINVAL;
        }
        if (contents.Guards.size() > guards) contents.Guards.back().Line = i + 1;
        if (contents.Left.size() > left) contents.Left.back().Line = i + 1;
    }
    // The stamps of what the run left and its end line are written and
    // synced as one record: stamps without the end are a record cut off by
    // a power loss, which may have kept them and lost the files' last
    // writes. The run counts as cut off before its end.
    if (contents.End == RunEnd::NotEnded) contents.Left.clear();
    return 0;
}

int ReadJournal(const std::string& path, const std::vector<std::string>& roots,
                JournalContents& contents, std::string& problem) {
    contents = {};
    problem.clear();
    std::string text;
    int error = 0;
    // A file that is missing and one cut off within its first line both come back as ENOENT, so
    // callers need not tell them apart.
    if (!ReadWhole(path, text, error)) return error;
    return ParseJournal(text, path, roots, contents, problem);
}

// Picks out kept names without checking the header, the other fields or the paths, so it also
// gives names from a journal that ParseJournal refuses.
std::vector<std::string> KeptNamesNamed(std::string_view text) {
    std::vector<std::string> names;
    for (std::string_view line : CompleteLines(text)) {
        std::string_view kind = NextField(line);
        if (kind == "kept" || kind == "image") names.emplace_back(NextField(line));
    }
    return names;
}

std::vector<LeftEntry> ReadConverted(const std::string& path) {
    std::vector<LeftEntry> entries;
    std::string text;
    int error = 0;
    // A list that cannot be read counts as empty, and a line that does not parse is passed over
    // below; the reason is not reported in either case.
    if (!ReadWhole(path, text, error)) return entries;
    for (std::string_view line : CompleteLines(text)) {
        LeftEntry entry;
        if (ParseStamp(line, entry.Stamp) && UnescapePath(line, entry.Path))
            entries.push_back(entry);
    }
    return entries;
}

// Replaces the list as a whole: the new text goes to a work file beside it, which is renamed over
// the old one once it is written and synced. Up to the rename the old list stays as it was.
int WriteConverted(const std::string& path, const std::vector<LeftEntry>& entries) {
    std::string text;
    for (const LeftEntry& entry : entries)
        text += StampText(entry.Stamp) + " " + EscapePath(entry.Path) + "\n";
    const std::string work = path + ".new";
    // A work file left by an earlier attempt would make the O_EXCL open fail with EEXIST.
    unlink(work.c_str());
    int fd = open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int error = 0;
    for (size_t done = 0; error == 0 && done < text.size();) {
        // write may take fewer bytes than asked, so the loop goes on from the count already
        // written.
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0) error = errno;
        if (written > 0) done += static_cast<size_t>(written);
    }
    // Synced before the rename; otherwise a power loss could leave the final name on a file whose
    // bytes never reached the disk.
    if (error == 0 && fdatasync(fd) != 0) error = errno;
    // close runs even after an earlier error, so the descriptor is not leaked, and the first error
    // is the one reported.
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(work.c_str(), path.c_str()) != 0) error = errno;
    // After a failure the work file is removed.
    if (error != 0) unlink(work.c_str());
    return error;
}

}  // namespace tb::platform::journal
