// tbexport: takes a whole data set, of either version or of both across
// its fiscal years, into hledger, ledger, beancount or QIF, with a balance
// assertion after every entry so that the accounting program checks the
// export against the balances the suite stored, or into a GnuCash book.
// It never writes to the data set.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "export/data_set_reader.h"
#include "export/export_plan.h"
#include "export/export_writers.h"
#include "export/gnucash_book.h"
#include "layouts/settings_record.h"

namespace {

namespace fs = std::filesystem;
using namespace tb::exports;

constexpr int Disagreement = 1;
constexpr int BadOptions = 2;

constexpr const char* Usage =
    "Usage: tbexport --format hledger|ledger|beancount|qif [--year YEAR]...\n"
    "                [--commodity SYMBOL] [--strict] DATA-DIR [-o FILE]\n"
    "       tbexport --format gnucash [--year YEAR]... [--commodity CODE] [--strict]\n"
    "                DATA-DIR -o FILE.gnucash\n"
    "Writes every account, register entry and category of the data set in\n"
    "DATA-DIR (its fiscal-year directories, of either version) for an accounting\n"
    "program: one transaction an entry, an opening balance per account and fiscal\n"
    "year, and a balance assertion after every entry from the stored balance.\n"
    "  --format F      hledger, ledger, beancount, qif, or gnucash: a GnuCash book\n"
    "                  (SQLite) that GnuCash opens as its own\n"
    "  --year YEAR     only this fiscal year; repeatable (default: every one)\n"
    "  --commodity S   write S after every amount (beancount: default XXX, the\n"
    "                  code for no currency, as it needs one; gnucash: an ISO 4217\n"
    "                  code such as USD, default XXX, GnuCash's no currency)\n"
    "  --strict        a stored balance that the amounts do not give is an error\n"
    "  -o FILE         write to FILE instead of standard output\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "Stored balances that do not add up are named on standard error and written\n"
    "as comments. Exit status: 0 written, 1 the data set could not be read, the\n"
    "book not written or (--strict) balances disagree, 2 bad options.\n";

struct Options {
    ExportFormat Format = ExportFormat::Hledger;
    bool FormatGiven = false;
    std::vector<int> Years;
    std::string Commodity;
    bool Strict = false;
    std::string DataDir;
    std::string OutputFile;
};

[[noreturn]] void Refuse(const std::string& why) {
    std::cerr << "tbexport: " << why << "\n" << Usage;
    std::exit(BadOptions);
}

bool ValidCommodity(const std::string& symbol, ExportFormat format) {
    if (symbol.empty() || symbol.size() > 24) return false;
    for (const char c : symbol) {
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        if (!upper && !(lower && format != ExportFormat::Beancount)) return false;
    }
    // beancount's currencies have at least two characters.
    return format != ExportFormat::Beancount || symbol.size() >= 2;
}

Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string inlineValue;
        bool hasInline = false;
        if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
            inlineValue = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            hasInline = true;
        }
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
            if (year.size() != 4 || year.find_first_not_of("0123456789") != std::string::npos)
                Refuse("--year takes a four-digit year, not \"" + year + "\"");
            options.Years.push_back(std::stoi(year));
        } else if (arg == "--commodity") {
            options.Commodity = value();
        } else if (arg == "--strict") {
            options.Strict = true;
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
        if (!FindCurrency(options.Commodity))
            Refuse(
                "a GnuCash book's currency is an ISO 4217 code GnuCash knows, such as USD, "
                "not \"" +
                options.Commodity + "\"");
        return options;
    }
    if (!options.Commodity.empty() && !ValidCommodity(options.Commodity, options.Format))
        Refuse("a commodity is letters (beancount: two or more capitals), not \"" +
               options.Commodity + "\"");
    return options;
}

// True when path lies in dir or below it.
bool Inside(const fs::path& path, const fs::path& dir) {
    std::error_code code;
    const fs::path target = fs::weakly_canonical(fs::absolute(path), code);
    const fs::path base = fs::weakly_canonical(fs::absolute(dir), code);
    const auto [end, unused] =
        std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    return end == base.end();
}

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

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.OutputFile.empty() && Inside(options.OutputFile, options.DataDir))
        Refuse("-o " + options.OutputFile +
               " lies in the data set, which tbexport never writes to");

    ExportDataSet set;
    std::vector<std::string> notes;
    std::string error;
    if (!ReadDataSet(options.DataDir, options.Years, set, notes, error, ExportThreads())) {
        std::cerr << "tbexport: " << error << "\n";
        return Disagreement;
    }
    ExportPlan plan;
    PlanExport(set, options.Format, plan, ExportThreads());

    for (const std::string& note : notes) std::cerr << "tbexport: note: " << note << "\n";
    for (const std::string& note : plan.Notes) std::cerr << "tbexport: note: " << note << "\n";
    for (const std::string& disagreement : plan.Disagreements)
        std::cerr << "tbexport: disagrees: " << disagreement << "\n";
    if (options.Strict && plan.DisagreementCount > 0) {
        std::cerr << "tbexport: " << plan.DisagreementCount
                  << " stored balances disagree; nothing written (--strict)\n";
        return Disagreement;
    }

    if (options.Format == ExportFormat::GnuCash) {
        std::vector<std::string> bookNotes;
        const bool written = WriteGnuCashBook(set, plan, *FindCurrency(options.Commodity),
                                              options.OutputFile, bookNotes, error);
        for (const std::string& note : bookNotes) std::cerr << "tbexport: note: " << note << "\n";
        if (!written) std::cerr << "tbexport: " << error << "\n";
        return written ? 0 : Disagreement;
    }
    std::ofstream file;
    if (!options.OutputFile.empty()) {
        file.open(options.OutputFile, std::ios::binary | std::ios::trunc);
        if (!file) {
            std::cerr << "tbexport: cannot write " << options.OutputFile << "\n";
            return BadOptions;
        }
    }
    std::ostream& out = options.OutputFile.empty() ? std::cout : file;
    const TextSink sink = [&out](std::string_view text) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    };
    if (options.Format == ExportFormat::Qif) {
        WriteQif(set, plan, sink, ExportThreads());
    } else {
        WriteJournal(set, plan, options.Commodity, Heading(options, set), sink, ExportThreads());
    }
    out.flush();
    if (!out) {
        std::cerr << "tbexport: writing the export failed\n";
        return Disagreement;
    }
    return 0;
}
