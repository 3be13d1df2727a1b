// Any bytes read as a fiscal year export without a fault, in every format.
// The input is cut into files at each "\n--\n": Control.Fil, then the
// category list (Codes.fil or Category.Fil, by Control.Fil's version),
// Accounts.Fil, then the registers Account.001, Account.002 and so on. Every
// transaction of the plan is an entry or an opening, and every journal
// line that the writers produce ends its text.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "export/data_set_reader.h"
#include "export/export_plan.h"
#include "export/export_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tb::exports;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find("\n--\n", start);
        parts.push_back(input.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 4;
    }
    std::map<std::string, std::string_view> files;
    const bool earlier = parts[0].size() >= 65 && parts[0].size() != 46;
    files["CONTROL.FIL"] = parts[0];
    if (parts.size() > 1) files[earlier ? "CODES.FIL" : "CATEGORY.FIL"] = parts[1];
    if (parts.size() > 2) files["ACCOUNTS.FIL"] = parts[2];
    for (std::size_t k = 3; k < parts.size(); ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "ACCOUNT.%03zu", (k - 2) % 1000);
        files[name] = parts[k];
    }
    const YearFiles lookup = [&files](std::string_view name, std::vector<uint8_t>& bytes) {
        std::string upper(name);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const auto found = files.find(upper);
        if (found == files.end()) return false;
        bytes.assign(found->second.begin(), found->second.end());
        return true;
    };

    ExportDataSet set;
    std::vector<std::string> notes;
    std::string error;
    if (!ReadFiscalYear(1989, lookup, set.Years.emplace_back(), notes, error, 2)) return 0;
    std::size_t entries = 0;
    for (const ExportAccount& account : set.Years[0].Accounts) entries += account.Entries.size();
    for (const ExportFormat format : {ExportFormat::Hledger, ExportFormat::Ledger,
                                      ExportFormat::Beancount, ExportFormat::Qif}) {
        ExportPlan plan;
        PlanExport(set, format, plan);
        if (plan.Points.size() != entries + set.Years[0].Accounts.size()) std::abort();
        if (plan.Order.size() != plan.Points.size()) std::abort();
        std::string text;
        const TextSink sink = [&text](std::string_view piece) { text += piece; };
        if (format == ExportFormat::Qif) {
            WriteQif(set, plan, sink, 2);
        } else {
            WriteJournal(set, plan, format == ExportFormat::Beancount ? "XXX" : "", "fuzz", sink,
                         2);
        }
        if (!text.empty() && text.back() != '\n') std::abort();
    }
    return 0;
}
