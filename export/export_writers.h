// The export written out: a journal for hledger, ledger or beancount, or
// QIF for GnuCash and other importers. The text goes to sink in pieces.
#pragma once

#include <string>

#include "export/export_data_set.h"
#include "export/export_plan.h"
#include "export/ordered_pieces.h"

namespace tb::exports {

// hledger and ledger: account directives, then the transactions in date
// order, each posting to the account with its assertion "= BALANCE" (as a
// comment where it would not hold, with the reason). beancount: "open"
// directives with the names as metadata, the transactions, and a
// "balance" directive on the next day after the last entry of a day (the
// others as comments, beancount checking balances only at the start of a
// day). commodity: written after every amount when not empty. The text is
// made on threads threads at once, the same text as on one.
void WriteJournal(const ExportDataSet& set, const ExportPlan& plan, const std::string& commodity,
                  const std::string& heading, const TextSink& sink, unsigned threads);

// One "!Account" block per account (type Bank for Checking and Regular,
// CCard for Credit Card, Oth L for Loan) followed by its transactions:
// dates as MM/DD/YYYY, "T" the amount, "P" the description, "L" the
// category as Main:Sub; the opening balance as a transfer from the
// account itself, the form importers take for an opening balance.
void WriteQif(const ExportDataSet& set, const ExportPlan& plan, const TextSink& sink,
              unsigned threads);

}  // namespace tb::exports
