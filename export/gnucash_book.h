// The export as a GnuCash book: an SQLite file with the tables GnuCash 4
// and 5 create and read (versions, books, commodities, accounts,
// transactions, splits, slots, and the empty tables of the objects the
// suite has none of), so that GnuCash opens it as its own file.
//
// Rules:
// - the account tree is the plan's: Assets and Liabilities with the
//   suite's account types below them (Checking and Regular accounts of
//   GnuCash's type Bank, Credit Card of type Credit Card, Loan of type
//   Liability), Income and Expenses with the categories, Equity:Opening
//   Balances (marked as GnuCash's opening-balance account); a level that
//   only holds others is a placeholder; an account's code is the suite's
//   account number, its description the suite's name, its notes the
//   registers it comes from; a category's description is its name in the
//   suite ("Main:Sub");
// - one transaction for each opening and entry, in the book's currency,
//   posted on its day at 10:59 UTC (the time GnuCash gives every posted
//   date) and entered at the same time, so that the same data set always
//   gives the same book; the account's split carries the register place
//   as its memo ("1989/Account.001/5"); amounts are exact fractions of
//   the currency's smallest unit, or of a power of ten where an amount is
//   finer than that unit (counted in a note: GnuCash rounds those to the
//   unit when it reads them); a description with control characters has
//   them as blanks, the original in the transaction's notes;
// - every identifier is derived from the data set and from what it names
//   (an account's path, a transaction's place in date order), so the same
//   data set gives the same book.
#pragma once

#include <string>
#include <vector>

#include "export/currency_codes.h"
#include "export/export_data_set.h"
#include "export/export_plan.h"

namespace tb::exports {

// Writes the book into a new file beside path and renames it to path,
// never through a link: a path that is a link is refused. False with
// error set when the book cannot be written; path is then left as it was.
bool WriteGnuCashBook(const ExportDataSet& set, const ExportPlan& plan,
                      const CurrencyCode& currency, const std::string& path,
                      std::vector<std::string>& notes, std::string& error);

}  // namespace tb::exports
