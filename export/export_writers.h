// The export written out through the writer of the plan's format
// (export_writer.h), for callers that want the text in one call.
#pragma once

#include <string>

#include "export/export_data_set.h"
#include "export/export_plan.h"
#include "export/ordered_pieces.h"

namespace tb::exports {

// hledger, ledger or beancount as plan.Format says; commodity written after
// every amount when not empty, heading as comments at the top.
void WriteJournal(const ExportDataSet& set, const ExportPlan& plan, const std::string& commodity,
                  const std::string& heading, const TextSink& sink, unsigned threads);

// The QIF of the plan.
void WriteQif(const ExportDataSet& set, const ExportPlan& plan, const TextSink& sink,
              unsigned threads);

}  // namespace tb::exports
