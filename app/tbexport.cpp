// tbexport: takes a whole data set, of either version or of both across
// its fiscal years, into hledger, ledger, beancount or QIF, with a balance
// assertion after every entry so that the accounting program checks the
// export against the balances the suite stored, or into a GnuCash book.
// It never writes to the data set.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "export/currency_codes.h"
#include "export/data_set_reader.h"
#include "export/export_plan.h"
#include "export/export_writer.h"
#include "layouts/settings_record.h"
#include "platform/images/disk_image.h"
#include "platform/images/image_drives.h"
#include "platform/output_file.h"

namespace {

namespace fs = std::filesystem;

using namespace tb::exports;

// Broader than its name: main also returns it when the data set cannot be read or the export
// cannot be written.
constexpr int Disagreement = 1;
constexpr int BadOptions = 2;

constexpr const char* Usage =
    "Usage: tbexport --format hledger|ledger|beancount|qif [--year YEAR]...\n"
    "                [--commodity SYMBOL] [--strict] [--no-pair-transfers]\n"
    "                DATA-DIR [-o FILE]\n"
    "       tbexport --format gnucash [--year YEAR]... [--commodity CODE] [--strict]\n"
    "                [--no-pair-transfers] DATA-DIR -o FILE.gnucash\n"
    "Writes every account, register entry and category of the data set in\n"
    "DATA-DIR (its fiscal-year directories, of either version; FILE.img::\\DIR for\n"
    "one inside a disk image) for an accounting program: one transaction an entry\n"
    "(a transfer between two accounts one transaction for both), an opening\n"
    "balance per account and fiscal year, and a balance assertion after every entry\n"
    "from the stored balance. Every category is declared, with entries or not.\n"
    "  --format F      hledger, ledger, beancount, qif, or gnucash: a GnuCash book\n"
    "                  (SQLite) that GnuCash opens as its own\n"
    "  --year YEAR     only this fiscal year; repeatable (default: every one)\n"
    "  --commodity S   write S after every amount: letters or a currency sign such\n"
    "                  as $ or \u00a3 (beancount: capitals, digits and ' . _ -, two\n"
    "                  or more, default XXX, the code for no currency; gnucash: the\n"
    "                  book's currency, an ISO 4217 code such as USD, default XXX,\n"
    "                  GnuCash's no currency)\n"
    "  --strict        a stored balance that the amounts do not give is an error\n"
    "  --no-pair-transfers  each entry of a transfer its own transaction\n"
    "  -o FILE         write to FILE instead of standard output (gnucash needs it)\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "Stored balances that do not add up are named on standard error and written\n"
    "as comments. Exit status: 0 written, 1 the data set could not be read, the\n"
    "book not written or (--strict) balances disagree, 2 bad options.\n";

// What ParseOptions hands to the rest of the program. An empty Years stands for every fiscal year,
// an empty Commodity for none and an empty OutputFile for standard output; for a GnuCash book
// ParseOptions sees to it that the last two are filled.
struct Options {
    ExportFormat Format = ExportFormat::Hledger;
    // Format has a default value, so only this flag tells whether the user named one.
    bool FormatGiven = false;
    std::vector<int> Years;
    std::string Commodity;
    bool Strict = false;
    bool PairTransfers = true;
    std::string DataDir;
    std::string OutputFile;
};

// std::exit does not destroy the local objects of the functions still running, so main calls this
// only before it reads the data set and opens the output file, while there is nothing to clean up.
[[noreturn]] void Refuse(const std::string& why) {
    std::cerr << "tbexport: " << why << "; see tbexport --help\n";
    std::exit(BadOptions);
}

// A commodity each format reads: beancount's currencies are a capital,
// then capitals, digits and ' . _ -, ending in a capital or digit, 2 to 24
// characters; hledger and ledger take any text that holds no double quote
// or control character, quoted where it is not letters or "$".
bool ValidCommodity(const std::string& symbol, ExportFormat format) {
    // The limit counts bytes and holds for every format: a pound sign in UTF-8 uses two of the 24.
    if (symbol.empty() || symbol.size() > 24) return false;
    if (format == ExportFormat::Beancount) {
        const auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        // The check above has ruled out empty text, which front() and back() need. USD passes
        // here; 2USD fails on its first character and USD- on its last.
        if (symbol.size() < 2 || !capital(symbol.front()) ||
            !(capital(symbol.back()) || digit(symbol.back())))
            return false;
        return std::all_of(symbol.begin(), symbol.end(), [&](char c) {
            return capital(c) || digit(c) || c == '\'' || c == '.' || c == '_' || c == '-';
        });
    }
    return std::none_of(symbol.begin(), symbol.end(), [](char ch) {
        // Where char is signed, a UTF-8 byte such as 0xC2 is negative and would count as a control
        // character. As unsigned it passes, so currency signs outside ASCII are accepted.
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F || ch == '"';
    });
}

// One pass takes the arguments in any order. Rules that join two options, such as format and
// commodity, wait until after the loop, because --commodity may stand before --format. Of a
// repeated --format, --commodity or -o the last value counts, while --year adds to a list and a
// second DATA-DIR is refused.
Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string inlineValue;
        bool hasInline = false;
        // Splits at the first "=", so the value may hold more of them: --output=a=b gives a=b.
        // Only long options are split; -o takes its value from the next argument.
        if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
            inlineValue = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            hasInline = true;
        }
        // Moves i past the value it takes, so that the loop does not read it again as an option or
        // as DATA-DIR. A branch must therefore call it just once, and only when its option takes a
        // value.
        auto value = [&]() -> std::string {
            if (hasInline) return inlineValue;
            if (i + 1 >= args.size()) Refuse(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--help") {
            std::cout << Usage;
            std::exit(0);
        } else if (arg == "--version") {
            std::cout << "tbexport " << int{tb::DataVersionMajor} << ".0"
                      << int{tb::DataVersionMinor} << "\n";
            std::exit(0);
        } else if (arg == "--format") {
            const std::string name = value();
            static const std::pair<const char*, ExportFormat> Formats[] = {
                {"hledger", ExportFormat::Hledger},
                {"ledger", ExportFormat::Ledger},
                {"beancount", ExportFormat::Beancount},
                {"qif", ExportFormat::Qif},
                {"gnucash", ExportFormat::GnuCash}};
            // Cleared again so that an unknown name is refused even when an earlier --format was
            // good.
            options.FormatGiven = false;
            for (const auto& [formatName, format] : Formats) {
                if (name == formatName) {
                    options.Format = format;
                    options.FormatGiven = true;
                }
            }
            if (!options.FormatGiven) Refuse("no format \"" + name + "\"");
        } else if (arg == "--year") {
            const std::string year = value();
            // Exactly four digits also keep std::stoi from throwing, as it never gets empty text
            // or a number out of range.
            if (year.size() != 4 || year.find_first_not_of("0123456789") != std::string::npos)
                Refuse("--year takes a four-digit year, not \"" + year + "\"");
            options.Years.push_back(std::stoi(year));
        } else if (arg == "--commodity") {
            options.Commodity = value();
        } else if (arg == "--strict") {
            options.Strict = true;
        } else if (arg == "--no-pair-transfers") {
            options.PairTransfers = false;
        } else if (arg == "-o" || arg == "--output") {
            options.OutputFile = value();
        } else if (arg.starts_with("-") && arg != "-") {
            Refuse("unknown option " + arg);
        } else if (options.DataDir.empty()) {
            options.DataDir = arg;
        } else {
            Refuse("one DATA-DIR only");
        }
    }
    if (!options.FormatGiven) Refuse("--format is needed");
    if (options.DataDir.empty()) Refuse("no DATA-DIR given");
    // Beancount amounts need a currency, so the default goes in here. For hledger and ledger an
    // empty commodity stays empty and skips ValidCommodity below.
    if (options.Format == ExportFormat::Beancount && options.Commodity.empty())
        options.Commodity = "XXX";
    if (!options.Commodity.empty() && options.Format == ExportFormat::Qif)
        Refuse("QIF has no commodity");
    if (options.Format == ExportFormat::GnuCash) {
        if (options.OutputFile.empty()) Refuse("a GnuCash book needs -o FILE");
        if (options.Commodity.empty()) {
            options.Commodity = "XXX";
            std::cerr << "tbexport: note: the book's currency is XXX, GnuCash's no currency; "
                         "--commodity USD (or another ISO 4217 code) names yours\n";
        }
        // Takes the place of ValidCommodity for this format: the code must be a known one, not
        // just well formed. The default XXX set above goes through the same lookup.
        if (!FindCurrency(options.Commodity))
            Refuse(
                "a GnuCash book's currency is an ISO 4217 code GnuCash knows, such as USD, "
                "not \"" +
                options.Commodity + "\"");
    } else if (!options.Commodity.empty() && !ValidCommodity(options.Commodity, options.Format)) {
        Refuse(std::string(options.Format == ExportFormat::Beancount
                               ? "beancount takes no commodity \""
                               : "no commodity \"") +
               options.Commodity + "\"");
    }
    return options;
}

// The text main passes to the writer to say where the export came from. The years appear in the
// order of set.Years, for example "1989 (earlier version), 1990 (version 3)", and DATA-DIR as the
// user typed it, so an image keeps its own name and not that of the copy.
std::string Heading(const Options& options, const ExportDataSet& set) {
    std::string years;
    for (const ExportYear& year : set.Years) {
        years += (years.empty() ? "" : ", ") + std::to_string(year.Year) +
                 (year.Earlier ? " (earlier version)" : " (version 3)");
    }
    return "Exported by tbexport from " + options.DataDir + "\nFiscal years: " + years +
           "\nEvery register entry is a transaction with the balance the suite stored after "
           "it as its assertion.";
}

// The data set read from DATA-DIR, or from a copy of the directory a disk
// image holds ("FILE.img::\\DATA"), as tbinspect reads it.
bool ReadDataSetAnywhere(const Options& options, ExportDataSet& set,
                         std::vector<std::string>& notes, std::string& error) {
    tb::platform::ImagePlace place;
    // A plain directory is read where it stands; only a place inside an image needs the working
    // copy below.
    if (!tb::platform::ParseImagePlace(options.DataDir, place))
        return ReadDataSet(options.DataDir, options.Years, set, notes, error, ExportThreads());
    // workRoot is the whole working copy, to be removed at the end; treeDir is the directory to
    // read from it.
    std::string workRoot;
    std::string treeDir;
    // A failed copy skips the reading, and error keeps what CopyImageOut put there.
    bool read = tb::platform::CopyImageOut(options.DataDir, workRoot, treeDir, error) &&
                ReadDataSet(treeDir, options.Years, set, notes, error, ExportThreads());
    // Tests workRoot and not read, so that the copy also goes when the copying or the reading
    // failed part way. Code that runs after this function cannot go back to the files of the copy.
    if (!workRoot.empty()) {
        std::error_code code;
        fs::remove_all(workRoot, code);
    }
    // An empty treeDir must not get into the loop: find matches empty text at every position, so
    // the search would never end.
    if (!read && !treeDir.empty()) {
        // The reader names the copy; the user named the image.
        for (std::size_t at = 0; (at = error.find(treeDir, at)) != std::string::npos;)
            error.replace(at, treeDir.size(), options.DataDir);
    }
    return read;
}

// A bar on standard error while the export is written, when that is a
// terminal and the export has taken more than a second so far; wiped at
// the end.
class ProgressBar {
  public:
    // The clock starts here and not at the first Show, so the time spent before the writing counts
    // towards the second that Show waits for.
    ProgressBar() : terminal_(isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}
    ~ProgressBar() {
        // The longest bar has 65 columns: 19 up to and including the "[", 40 of bar, 2 after it
        // and 4 for "100%". The 70 blanks cover it, and the last return leaves the cursor at the
        // start of the line.
        if (drawn_) std::cerr << "\r" << std::string(Width + 30, ' ') << "\r" << std::flush;
    }

    // share runs from 0 to 1: 0.5 gives 50 percent and 20 of the 40 marks. It must not pass 1,
    // since Width - filled is unsigned and would wrap round to a huge length.
    void Show(double share) {
        if (!terminal_ || Clock::now() - start_ < std::chrono::seconds(1)) return;
        const int percent = static_cast<int>(share * 100);
        // Redraws only when the whole percentage changes, so a writer may call this often without
        // flooding the terminal.
        if (drawn_ && percent == percent_) return;
        drawn_ = true;
        percent_ = percent;
        const auto filled = static_cast<std::size_t>(share * Width);
        std::cerr << "\rtbexport: writing [" << std::string(filled, '#')
                  << std::string(Width - filled, ' ') << "] " << percent << "%" << std::flush;
    }

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t Width = 40;
    bool terminal_;
    Clock::time_point start_;
    bool drawn_ = false;
    int percent_ = -1;
};

// True when FILE would be written over the data set, or over the image
// that holds it.
bool WritesOverData(const Options& options) {
    // Without an output file the export goes to standard output, and there is no path to compare.
    if (options.OutputFile.empty()) return false;
    tb::platform::ImagePlace place;
    if (tb::platform::ParseImagePlace(options.DataDir, place)) {
        std::error_code code;
        // Compares the files themselves and not their names, so a link or another spelling of the
        // image's path is noticed. When the output does not exist yet the call sets code and gives
        // false, which is right, as a new file cannot be the image.
        return fs::equivalent(options.OutputFile, place.File, code);
    }
    return tb::platform::PathInside(options.OutputFile, options.DataDir);
}

}  // namespace

// Checks the options and the target, reads the data set, plans the export, reports what was
// noticed and then writes. Everything that can be refused from the options alone comes first, so a
// mistake there costs no reading. Messages go to standard error throughout, as standard output may
// carry the export itself.
int main(int argc, char** argv) {
    const Options options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    // Made before the reading so that its clock covers it, and kept until main returns because the
    // progress callback below refers to it.
    ProgressBar bar;
    if (WritesOverData(options))
        Refuse("-o " + options.OutputFile +
               " lies in the data set, which tbexport never writes to");
    if (!options.OutputFile.empty()) {
        if (const std::string problem = tb::platform::OutputTargetProblem(options.OutputFile);
            !problem.empty())
            Refuse(problem);
    }

    ExportDataSet set;
    std::vector<std::string> notes;
    std::string error;
    if (!ReadDataSetAnywhere(options, set, notes, error)) {
        std::cerr << "tbexport: " << error << "\n";
        return Disagreement;
    }
    ExportPlan plan;
    PlanExport(set, options.Format, plan, ExportThreads(), {options.PairTransfers});
    if (options.PairTransfers) {
        std::cerr << "tbexport: transfers paired: " << plan.PairedTransfers
                  << "; entries left unpaired, their counterparts ambiguous: "
                  << plan.UnpairedTransfers << "\n";
    }

    for (const std::string& note : notes) std::cerr << "tbexport: note: " << note << "\n";
    for (const std::string& note : plan.Notes) std::cerr << "tbexport: note: " << note << "\n";
    for (const std::string& disagreement : plan.Disagreements)
        std::cerr << "tbexport: disagrees: " << disagreement << "\n";
    // Comes after the lines above, so the user still learns what disagrees, and before the output
    // is opened, so a file already at the target stays as it was.
    if (options.Strict && plan.DisagreementCount > 0) {
        std::cerr << "tbexport: " << plan.DisagreementCount
                  << " stored balances disagree; nothing written (--strict)\n";
        return Disagreement;
    }

    const std::unique_ptr<ExportWriter> writer = WriterFor(options.Format);
    // A text is written beside the target and takes its name when whole; a
    // writer that makes its own file (a database) is given its name only.
    const bool writesFile = !options.OutputFile.empty() && writer->WritesText();
    tb::platform::OutputFile file;
    std::string problem;
    if (writesFile && !tb::platform::OpenOutputFile(options.OutputFile, file, problem)) {
        std::cerr << "tbexport: " << problem << "\n";
        return BadOptions;
    }
    // The sink has no way to tell the writer of a failure. For standard output that is made up for
    // later: a stream that has failed stays failed, and the flush after Write finds it.
    const TextSink sink = [&](std::string_view text) {
        if (!writesFile)
            std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        else
            tb::platform::WriteOutputFile(file, text);
    };
    std::string writeError;
    // The values are matched to the fields of WriteSettings by position, so their order here must
    // follow the order there.
    const WriteSettings settings{
        options.Commodity,
        Heading(options, set),
        options.OutputFile,
        ExportThreads(),
        [&bar](double share) { bar.Show(share); },
        [](const std::string& note) { std::cerr << "tbexport: note: " << note << "\n"; }};
    // A failure returns before CommitOutputFile, so an unfinished text does not take the target's
    // name.
    if (!writer->Write(set, plan, settings, sink, writeError)) {
        std::cerr << "tbexport: " << writeError << "\n";
        return Disagreement;
    }
    // Buffered output may fail only when it is flushed, on a full disk for example, so success is
    // not known before this point. On the standard output path problem stays empty, and the
    // message below then gives no reason.
    const bool written = !writesFile ? static_cast<bool>(std::cout.flush())
                                     : tb::platform::CommitOutputFile(file, problem);
    if (!written) {
        std::cerr << "tbexport: writing the export failed"
                  << (problem.empty() ? "" : ": " + problem) << "\n";
        return Disagreement;
    }
    return 0;
}
