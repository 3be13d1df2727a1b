/*
 * Picks the writer for a format and wraps writers in single calls: each Write function fills a
 * WriteSettings from its arguments and has the writer send its text to the sink.
 */
#include "export/export_writers.h"

#include "export/export_writer.h"

namespace tb::exports {

std::unique_ptr<ExportWriter> WriterFor(ExportFormat format) {
    switch (format) {
        case ExportFormat::Hledger:
            return HledgerWriter();
        case ExportFormat::Ledger:
            return LedgerWriter();
        case ExportFormat::Beancount:
            return BeancountWriter();
        case ExportFormat::Qif:
            return QifWriter();
        case ExportFormat::GnuCash:
            return GnuCashWriter();
    }
    // A value without a case above falls back to hledger.
    return HledgerWriter();
}

void WriteJournal(const ExportDataSet& set, const ExportPlan& plan, const std::string& commodity,
                  const std::string& heading, const TextSink& sink, unsigned threads) {
    std::string error;
    WriteSettings settings;
    settings.Commodity = commodity;
    settings.Heading = heading;
    settings.Threads = threads;
    WriterFor(plan.Format)->Write(set, plan, settings, sink, error);
}

// Writes QIF whatever plan.Format says, unlike WriteJournal, which follows it.
void WriteQif(const ExportDataSet& set, const ExportPlan& plan, const TextSink& sink,
              unsigned threads) {
    std::string error;
    WriteSettings settings;
    settings.Threads = threads;
    QifWriter()->Write(set, plan, settings, sink, error);
}

}  // namespace tb::exports
