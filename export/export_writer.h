// One writer per export format behind one interface: the plan (accounts,
// categories, openings, entries, paired transfers) is made once by
// PlanExport; a writer only turns it into its format's text, or, for a
// writer that makes a file of its own (a database), into that file.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "export/export_data_set.h"
#include "export/export_plan.h"
#include "export/ordered_pieces.h"

namespace tb::exports {

struct WriteSettings {
    std::string Commodity;   // written after every amount; empty for none
    std::string Heading;     // lines said first, as comments where the format has them
    std::string OutputFile;  // for a writer that makes its own file
    unsigned Threads = 1;    // the text is made on this many threads, the same text as on one
    // Called now and then with the share of the export written so far
    // (0 to 1); may be empty.
    std::function<void(double)> Progress;
    // Called with each note worth saying that the writer finds (amounts it
    // cannot hold exactly); may be empty.
    std::function<void(const std::string&)> Note;
};

class ExportWriter {
  public:
    virtual ~ExportWriter() = default;
    // True when the export is text handed to the sink; false when the
    // writer makes settings.OutputFile itself.
    virtual bool WritesText() const { return true; }
    // False, with error, when the export could not be made.
    virtual bool Write(const ExportDataSet& set, const ExportPlan& plan,
                       const WriteSettings& settings, const TextSink& sink,
                       std::string& error) const = 0;
};

std::unique_ptr<ExportWriter> HledgerWriter();
std::unique_ptr<ExportWriter> LedgerWriter();
std::unique_ptr<ExportWriter> BeancountWriter();
std::unique_ptr<ExportWriter> QifWriter();
// A GnuCash SQLite book; makes settings.OutputFile itself.
std::unique_ptr<ExportWriter> GnuCashWriter();

// The writer of a format.
std::unique_ptr<ExportWriter> WriterFor(ExportFormat format);

}  // namespace tb::exports
