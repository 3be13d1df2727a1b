// tbinspect: shows what the files of a data set hold, of either version,
// as text, CSV or JSON Lines; and checks a data set by running the
// conversion on a scratch copy of it. It never writes to the files it reads.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "export/ordered_pieces.h"
#include "inspect/csv_output.h"
#include "inspect/file_decoder.h"
#include "inspect/file_kinds.h"
#include "inspect/json_output.h"
#include "inspect/text_output.h"
#include "layouts/settings_record.h"
#include "platform/dos/dos.h"
#include "platform/host_file.h"
#include "platform/images/disk_image.h"
#include "platform/images/image_drives.h"
#include "platform/standard_descriptors.h"
#include "precheck/data_set_check.h"
#include "precheck/headless_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tb::inspect;
using namespace tb::precheck;
using tb::platform::ReadHostFile;

constexpr int ProblemsFound = 1;
constexpr int BadOptions = 2;
// Output is handed on in pieces of this size.
constexpr std::size_t FlushSize = 1 << 20;

constexpr const char* Usage =
    "Usage: tbinspect [--as KIND] FILE...\n"
    "       tbinspect --csv DIR [--as KIND] FILE...\n"
    "       tbinspect --json [--as KIND] FILE...\n"
    "       tbinspect --check [--program-dir DIR] [--data-dir DIR | DATA-DIR]\n"
    "                 FISCAL-YEAR [--up]\n"
    "A FILE or DATA-DIR inside a FAT disk image is written FILE.img::\\DIR\\NAME\n"
    "(FILE.img@N::\\... for partition N of a hard-disk image); drives on disk\n"
    "images in TBUPGRADE_DRIVES are checked on the images' files.\n"
    "Shows every record of each FILE with its fields, of either version's layout;\n"
    "a damaged file is shown as far as it goes, with each problem and its offset.\n"
    "  --as KIND   read every FILE as KIND instead of recognising it\n"
    "  --csv DIR   write DIR/FILE.csv for each FILE: a header row, one row a record\n"
    "              (DIR is made when missing)\n"
    "  --json      JSON Lines on standard output, one record a line\n"
    "  --check     say what tbupgrade, started here with the same settings\n"
    "              (TBUPGRADE_DRIVES, TB, PATH), would find: the program directory,\n"
    "              the data directory and fiscal year, paths too long, names that\n"
    "              differ only in case, places it may not write; then run the\n"
    "              conversion on a scratch copy and say whether it would complete,\n"
    "              where it would stop, which files it would change and what it\n"
    "              would leave behind. Nothing is changed. (--up: the run with UP)\n"
    "  --program-dir DIR  with --check: the program directory, as tbupgrade takes it\n"
    "  --data-dir DIR     with --check: the data directory (else DATA-DIR, else the\n"
    "              one the run offers: TB.CFG's or the current directory)\n"
    "  --help      this text\n"
    "  --version   the version\n"
    "Exit status: 0 no problem found (--check: the run would complete), 1 problems\n"
    "found or a file not read (--check: the run would stop), 2 bad options.\n";

enum class Format { Text, Csv, Json };

struct Options {
    Format OutputFormat = Format::Text;
    std::string CsvDirectory;
    std::optional<FileKind> As;
    std::vector<std::string> Files;
    bool Check = false;
    bool Up = false;
    std::string ProgramDir;
    std::string DataDir;
};

[[noreturn]] void Refuse(const std::string& why) {
    std::cerr << "tbinspect: " << why << "; see tbinspect --help\n";
    std::exit(BadOptions);
}

// The kinds' names, comma-separated, in lines of at most 80 columns after
// a lead of first columns.
std::string KindList(std::size_t first) {
    std::string list;
    std::size_t column = first;
    for (const FileKindInfo& info : FileKinds()) {
        const std::string name(info.Name);
        if (!list.empty()) {
            list += ',';
            ++column;
            if (column + 1 + name.size() + 1 > 80) {
                list += "\n ";
                column = 1;
            } else {
                list += ' ';
                ++column;
            }
        }
        list += name;
        column += name.size();
    }
    return list;
}

Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) Refuse(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--help") {
            std::cout << Usage << "KIND is one of: " << KindList(16) << "\n";
            std::exit(0);
        } else if (arg == "--version") {
            std::cout << "tbinspect " << int{tb::DataVersionMajor} << ".0"
                      << int{tb::DataVersionMinor} << "\n";
            std::exit(0);
        } else if (arg == "--csv") {
            options.OutputFormat = Format::Csv;
            options.CsvDirectory = value();
        } else if (arg == "--json") {
            options.OutputFormat = Format::Json;
        } else if (arg == "--as") {
            options.As = KindNamed(value());
            if (!options.As) Refuse("no kind \"" + args[i] + "\"");
        } else if (arg == "--check") {
            options.Check = true;
        } else if (arg == "--up") {
            options.Up = true;
        } else if (arg == "--program-dir") {
            options.ProgramDir = value();
        } else if (arg == "--data-dir") {
            options.DataDir = value();
        } else if (arg == "--") {
            options.Files.insert(options.Files.end(), args.begin() + static_cast<long>(i) + 1,
                                 args.end());
            break;
        } else if (arg.starts_with("--")) {
            Refuse("unknown option " + arg);
        } else {
            options.Files.push_back(arg);
        }
    }
    if (options.Check && options.Files.size() == 2 && options.DataDir.empty()) {
        options.DataDir = options.Files[0];
        options.Files.erase(options.Files.begin());
    }
    if (options.Check &&
        (options.Files.size() != 1 || options.As || options.OutputFormat != Format::Text)) {
        Refuse(
            "--check takes [DATA-DIR] FISCAL-YEAR, and no other options but --up, --program-dir "
            "and --data-dir");
    }
    if ((options.Up || !options.ProgramDir.empty() || !options.DataDir.empty()) && !options.Check) {
        Refuse("--up, --program-dir and --data-dir go with --check");
    }
    if (options.Files.empty()) Refuse("no FILE given");
    return options;
}

// A file on the host, or inside a disk image ("FILE.img::\DATA\TB.PH1"):
// false with the reason when it cannot be read.
bool ReadFileOrImageFile(const std::string& name, std::vector<uint8_t>& bytes,
                         std::string& reason) {
    if (tb::platform::NamesFileInImage(name))
        return tb::platform::ReadImageFile(name, bytes, reason);
    return ReadHostFile(name, bytes, reason);
}

// The file beside path whose name matches without regard to letter case.
std::optional<std::vector<uint8_t>> ReadSibling(const fs::path& path, std::string_view name) {
    if (tb::platform::NamesFileInImage(path.string())) {
        // mtools matches names without regard to letter case.
        const std::string text = path.string();
        const size_t cut = text.find_last_of("\\/");
        std::vector<uint8_t> bytes;
        std::string error;
        if (tb::platform::ReadImageFile(text.substr(0, cut + 1) + std::string(name), bytes, error))
            return bytes;
        return std::nullopt;
    }
    std::error_code code;
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (const auto& entry : fs::directory_iterator(dir, code)) {
        const std::string other = entry.path().filename().string();
        if (other.size() == name.size() &&
            std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) ==
                       std::toupper(static_cast<unsigned char>(b));
            })) {
            return ReadHostFile(entry.path().string());
        }
    }
    return std::nullopt;
}

class Output {
  public:
    explicit Output(std::ostream& out) : out_(out) { buffer_.reserve(2 * FlushSize); }
    ~Output() { Flush(); }
    std::string& Buffer() { return buffer_; }
    void FlushWhenFull() {
        if (buffer_.size() >= FlushSize) Flush();
    }
    void Flush() {
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }

  private:
    std::ostream& out_;
    std::string buffer_;
};

// Each writes one decoded file and answers whether it was free of problems.
bool ShowText(const std::string& name, FileKind kind, const std::vector<uint8_t>& bytes,
              Output& out) {
    DecodedFile file;
    file.Name = name;
    file.Description = std::string(KindInfo(kind).Description);
    file.Size = bytes.size();
    out.Buffer() += TextFileHeading(file);
    bool clean = true;
    DecodeFile(name, kind, bytes, file, [&](const DecodedRecord& record) {
        clean &= record.Problems.empty();
        AppendTextRecord(out.Buffer(), record);
        out.FlushWhenFull();
    });
    out.Buffer() += TextFileEnd(file);
    return clean && file.Problems.empty();
}

bool ShowJson(const std::string& name, FileKind kind, const std::vector<uint8_t>& bytes,
              Output& out) {
    DecodedFile file;
    bool clean = true;
    DecodeFile(name, kind, bytes, file, [&](const DecodedRecord& record) {
        clean &= record.Problems.empty();
        out.Buffer() += JsonRecordLine(name, record);
        out.FlushWhenFull();
    });
    for (const Problem& problem : file.Problems) out.Buffer() += JsonProblemLine(name, problem);
    return clean && file.Problems.empty();
}

fs::path CsvTarget(const std::string& directory, const std::string& name) {
    return fs::path(directory) / (fs::path(name).filename().string() + ".csv");
}

// A CSV file is never written through a symbolic link or into a file that
// has other names: what it would overwrite lies elsewhere.
bool IsLink(const fs::path& path) {
    std::error_code code;
    const fs::file_status status = fs::symlink_status(path, code);
    return fs::is_symlink(status) ||
           (fs::is_regular_file(status) && fs::hard_link_count(path, code) > 1);
}

// What makes two names one file: its device and its number on it.
using FileIdentity = std::pair<dev_t, ino_t>;

std::optional<FileIdentity> IdentityOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

// Writes DIRECTORY/NAME.csv of one file and answers whether it was free of
// problems. What goes wrong, and the problems that concern no single
// record, go to errors, for standard error.
bool WriteCsv(const std::string& directory, const std::string& name, FileKind kind,
              const std::vector<uint8_t>& bytes, std::ostream& errors) {
    const fs::path target = CsvTarget(directory, name);
    if (IsLink(target)) {
        errors << "tbinspect: " << target.string() << " is a link; nothing is written through it\n";
        return false;
    }
    std::ofstream csv(target, std::ios::binary | std::ios::trunc);
    if (!csv) {
        errors << "tbinspect: cannot write " << target.string() << "\n";
        return false;
    }
    Output rows(csv);
    // A help file's fields depend on its pages, so it is decoded first.
    DecodedFile file = kind == FileKind::Help ? DecodeFile(name, kind, bytes) : DecodedFile{};
    CsvColumns columns = MakeCsvColumns(FieldNames(kind, file));
    rows.Buffer() += CsvHeaderRow(columns);
    bool clean = true;
    const auto sink = [&](const DecodedRecord& record) {
        clean &= record.Problems.empty();
        AppendCsvRow(rows.Buffer(), record, columns);
        rows.FlushWhenFull();
    };
    if (kind == FileKind::Help) {
        for (const DecodedRecord& record : file.Records) sink(record);
    } else {
        DecodeFile(name, kind, bytes, file, sink);
    }
    for (const Problem& problem : file.Problems) {
        errors << "tbinspect: " << name << ": offset " << problem.Offset << ": " << problem.Text
               << "\n";
    }
    rows.Flush();
    if (!csv.flush()) {
        errors << "tbinspect: cannot write " << target.string() << "\n";
        return false;
    }
    return clean && file.Problems.empty();
}

// Reads a file and finds its kind: false, with the reason in errors, when
// it cannot be read or is of no known kind.
bool ReadKnownFile(const Options& options, const std::string& name, std::vector<uint8_t>& bytes,
                   FileKind& kind, std::ostream& errors) {
    if (std::string reason; !ReadFileOrImageFile(name, bytes, reason)) {
        errors << "tbinspect: cannot read " << name << ": " << reason << "\n";
        return false;
    }
    std::optional<FileKind> known = options.As;
    if (!known) {
        known = RecogniseFile(
            name, bytes, [&name](std::string_view sibling) { return ReadSibling(name, sibling); });
    }
    if (!known) {
        errors << "tbinspect: " << name
               << ": a name of no known file; --as KIND reads it as KIND\n";
        return false;
    }
    kind = *known;
    return true;
}

// Each file's CSV file is written side by side with the others, on as many
// threads as the export uses, with what each reports to standard error
// kept and written in the files' order. Files inside disk images are read
// by mtools, one file after the other.
int WriteCsvFiles(const Options& options) {
    const std::size_t count = options.Files.size();
    std::vector<std::string> reports(count);
    std::vector<char> clean(count, 0);
    const bool inImages =
        std::any_of(options.Files.begin(), options.Files.end(),
                    [](const std::string& name) { return tb::platform::NamesFileInImage(name); });
    tb::exports::RunSideBySide(
        count, inImages ? 1 : tb::exports::ExportThreads(), [&](std::size_t i) {
            const std::string& name = options.Files[i];
            std::ostringstream errors;
            std::vector<uint8_t> bytes;
            FileKind kind{};
            clean[i] = ReadKnownFile(options, name, bytes, kind, errors) &&
                       WriteCsv(options.CsvDirectory, name, kind, bytes, errors);
            reports[i] = std::move(errors).str();
        });
    int status = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::cerr << reports[i];
        if (clean[i] == 0) status = ProblemsFound;
    }
    return status;
}

bool ShowFile(const Options& options, const std::string& name, FileKind kind,
              const std::vector<uint8_t>& bytes, Output& out) {
    if (options.OutputFormat == Format::Json) return ShowJson(name, kind, bytes, out);
    return ShowText(name, kind, bytes, out);
}

int ShowFiles(const Options& options) {
    if (options.OutputFormat == Format::Csv) {
        std::set<std::string> names;
        for (const std::string& file : options.Files) {
            if (!names.insert(fs::path(file).filename().string()).second) {
                Refuse("two FILEs named " + fs::path(file).filename().string() +
                       " would share one CSV file");
            }
        }
        std::error_code code;
        fs::create_directories(options.CsvDirectory, code);
        if (!fs::is_directory(options.CsvDirectory, code)) {
            std::cerr << "tbinspect: cannot make the directory " << options.CsvDirectory
                      << (code ? ": " + code.message() : std::string()) << "\n";
            return ProblemsFound;
        }
        // Each input's identity once, and each target's: a target that is an
        // input is named with the first of its names among the inputs.
        std::map<FileIdentity, const std::string*> inputs;
        for (const std::string& input : options.Files) {
            if (const auto identity = IdentityOf(input)) inputs.try_emplace(*identity, &input);
        }
        for (const std::string& file : options.Files) {
            const fs::path target = CsvTarget(options.CsvDirectory, file);
            const auto identity = IdentityOf(target);
            const auto input = identity ? inputs.find(*identity) : inputs.end();
            if (input != inputs.end())
                Refuse(target.string() + " is the input " + *input->second +
                       "; it is not overwritten");
        }
        return WriteCsvFiles(options);
    }
    Output out(std::cout);
    int status = 0;
    std::vector<uint8_t> bytes;  // one buffer for every file
    for (const std::string& name : options.Files) {
        FileKind kind{};
        std::ostringstream errors;
        if (!ReadKnownFile(options, name, bytes, kind, errors)) {
            out.Flush();
            std::cerr << errors.str();
            status = ProblemsFound;
            continue;
        }
        if (!ShowFile(options, name, kind, bytes, out)) status = ProblemsFound;
    }
    return status;
}

// The disk images a check reads: each drive of TBUPGRADE_DRIVES on an
// image, and a data directory inside one, read out into a working tree as
// a run on the image reads them; the trees go when the check is done.
class ImageTrees {
  public:
    ~ImageTrees() { RemoveAll(); }

    // The drive map with each image replaced by its tree.
    std::string DrivesOnTrees(const std::string& drives) {
        tb::platform::DriveMap map;
        if (!tb::platform::ParseDriveMap(drives, map)) return drives;
        std::string text;
        for (auto& [letter, dir] : map) {
            if (tb::platform::ImagePlace place; tb::platform::ParseImagePlace(dir, place)) {
                dir = CopyOut(dir, place);
            }
            text += (text.empty() ? "" : ";") + std::string(1, letter) + "=" + dir;
        }
        return text;
    }

    // A host directory as it stands, or the tree of one inside an image:
    // the tree of a drive on the same image where there is one.
    std::string HostDirectory(const std::string& dir) {
        tb::platform::ImagePlace place;
        if (!tb::platform::ParseImagePlace(dir, place)) return dir;
        for (const Tree& tree : trees_) {
            std::string found;
            if (SameImage(tree.Place, place) &&
                tb::platform::FindInImageTree(tree.WorkRoot, place.Inside, found))
                return found;
        }
        return CopyOut(dir, place);
    }

    // The image whose tree holds the host directory dir, if one does.
    const tb::platform::ImagePlace* ImageHolding(const std::string& dir) const {
        for (const Tree& tree : trees_) {
            const std::string root = tree.WorkRoot + "/";
            if ((dir + "/").starts_with(root)) return &tree.Place;
        }
        return nullptr;
    }

    // The trees' host paths in text named as places in their images:
    // "/home/ann/disk.img::/DATA/1989".
    std::string NamedByImages(std::string text) const {
        for (const Tree& tree : trees_) {
            const std::string root = tree.WorkRoot + "/fs";
            const std::string image =
                fs::absolute(tree.Place.File).lexically_normal().string() + "::";
            for (size_t at = 0; (at = text.find(root, at)) != std::string::npos;) {
                const bool atRoot =
                    at + root.size() == text.size() || text[at + root.size()] != '/';
                text.replace(at, root.size(), atRoot ? image + "/" : image);
                at += image.size();
            }
        }
        return text;
    }

  private:
    struct Tree {
        tb::platform::ImagePlace Place;
        std::string WorkRoot;
    };

    static bool SameImage(const tb::platform::ImagePlace& a, const tb::platform::ImagePlace& b) {
        std::error_code code;
        return a.Partition == b.Partition && fs::equivalent(a.File, b.File, code);
    }

    std::string CopyOut(const std::string& text, const tb::platform::ImagePlace& place) {
        std::string workRoot;
        std::string treeDir;
        std::string error;
        const bool copied = tb::platform::CopyImageOut(text, workRoot, treeDir, error);
        if (!workRoot.empty()) trees_.push_back({place, workRoot});
        if (!copied) {
            RemoveAll();
            Refuse(error);
        }
        return treeDir;
    }

    void RemoveAll() {
        std::error_code code;
        for (const Tree& tree : trees_) fs::remove_all(tree.WorkRoot, code);
        trees_.clear();
    }

    std::vector<Tree> trees_;
};

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

int RunCheck(const Options& options) {
    // A year as a shell's completion gives it, "1989/", is the year.
    std::string year = options.Files[0];
    while (year.size() > 1 && year.back() == '/') year.pop_back();
    if (year.empty() || year.size() > 4 || !std::all_of(year.begin(), year.end(), ::isdigit)) {
        Refuse("FISCAL-YEAR is a year of up to four digits, not \"" + options.Files[0] + "\"");
    }
    ImageTrees images;
    RunSettings settings;
    settings.Drives = images.DrivesOnTrees(Variable("TBUPGRADE_DRIVES"));
    settings.DataDir = images.HostDirectory(options.DataDir);
    std::error_code code;
    for (const std::string& dir : {options.ProgramDir, settings.DataDir}) {
        if (!dir.empty() && !fs::is_directory(dir, code)) Refuse(dir + " is no directory");
    }
    for (char** entry = environ; *entry != nullptr; ++entry)
        settings.Environment.emplace_back(*entry);
    settings.ProgramDir = options.ProgramDir;
    settings.FiscalYear = year;
    settings.UpMode = options.Up;
    CheckReport report = CheckDataSet(HeadlessProgramPath(), settings);
    // A data set inside an image has the room its image has, not the host's.
    if (const tb::platform::ImagePlace* place = images.ImageHolding(settings.DataDir);
        place != nullptr && report.FreeBytes >= 0) {
        tb::platform::DiskImage image;
        report.FreeBytes = tb::platform::LocateFileSystem(*place, image).empty()
                               ? tb::platform::FreeBytesInImage(image)
                               : -1;
    }
    std::cout << images.NamedByImages(CheckReportText(report, settings));
    return report.WouldComplete() ? 0 : ProblemsFound;
}

}  // namespace

int main(int argc, char** argv) {
    tb::platform::OpenClosedStandardDescriptors();
    const Options options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    return options.Check ? RunCheck(options) : ShowFiles(options);
}
