// tbexport: takes a whole data set, of either version or of both across
// its fiscal years, into hledger, ledger, beancount or QIF, with a balance
// assertion after every entry so that the accounting program checks the
// export against the balances the suite stored. It never writes to the
// data set.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "export/data_set_reader.h"
#include "export/export_plan.h"
#include "export/export_writers.h"
#include "layouts/settings_record.h"
#include "platform/output_file.h"

namespace {

using namespace tb::exports;

constexpr int Disagreement = 1;
constexpr int BadOptions = 2;

constexpr const char* Usage =
    "Usage: tbexport --format hledger|ledger|beancount|qif [--year YEAR]...\n"
    "                [--commodity SYMBOL] [--strict] DATA-DIR [-o FILE]\n"
    "Writes every account, register entry and category of the data set in\n"
    "DATA-DIR (its fiscal-year directories, of either version) for an accounting\n"
    "program: one transaction an entry, an opening balance per account and fiscal\n"
    "year, and a balance assertion after every entry from the stored balance.\n"
    "  --format F      hledger, ledger, beancount or qif\n"
    "  --year YEAR     only this fiscal year; repeatable (default: every one)\n"
    "  --commodity S   write S after every amount (beancount: default XXX, the\n"
    "                  code for no currency, as it needs one)\n"
    "  --strict        a stored balance that the amounts do not give is an error\n"
    "  -o FILE         write to FILE instead of standard output\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "Stored balances that do not add up are named on standard error and written\n"
    "as comments. Exit status: 0 written, 1 the data set could not be read or\n"
    "(--strict) balances disagree, 2 bad options.\n";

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
                {"qif", ExportFormat::Qif}};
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
    if (!options.Commodity.empty() && !ValidCommodity(options.Commodity, options.Format))
        Refuse("a commodity is letters (beancount: two or more capitals), not \"" +
               options.Commodity + "\"");
    return options;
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
    if (!options.OutputFile.empty() &&
        tb::platform::PathInside(options.OutputFile, options.DataDir))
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

    // A file is written beside the target and takes its name when whole.
    tb::platform::OutputFile file;
    std::string problem;
    if (!options.OutputFile.empty() &&
        !tb::platform::OpenOutputFile(options.OutputFile, file, problem)) {
        std::cerr << "tbexport: " << problem << "\n";
        return BadOptions;
    }
    const TextSink sink = [&](std::string_view text) {
        if (options.OutputFile.empty())
            std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        else
            tb::platform::WriteOutputFile(file, text);
    };
    if (options.Format == ExportFormat::Qif) {
        WriteQif(set, plan, sink, ExportThreads());
    } else {
        WriteJournal(set, plan, options.Commodity, Heading(options, set), sink, ExportThreads());
    }
    const bool written = options.OutputFile.empty() ? static_cast<bool>(std::cout.flush())
                                                    : tb::platform::CommitOutputFile(file, problem);
    if (!written) {
        std::cerr << "tbexport: writing the export failed"
                  << (problem.empty() ? "" : ": " + problem) << "\n";
        return Disagreement;
    }
    return 0;
}
