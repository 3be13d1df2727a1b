// How the names of the suite become names the target formats can hold.
// One rule per format, applied to every account, category and description:
//   hledger, ledger: ":" (the separator of account names) and ";" (the
//     start of a comment) become "-", control characters and runs of blanks
//     one blank, leading and trailing blanks go;
//   beancount: every run of ASCII characters other than letters and digits
//     becomes "-", leading and trailing "-" go, letters beyond ASCII stay
//     (bean-check takes them), the first letter is made upper case (its
//     names start with a capital, a digit or a letter beyond ASCII);
//   QIF: ":" and "/" (the separators of its category field) and "[" "]"
//     (its mark of a transfer) become "-", blanks as for hledger;
//   GnuCash: ":" (the separator of its account names) becomes "-", blanks
//     as for hledger.
// A name that maps to nothing is whenEmpty. Where a name changes, the
// writers keep the original beside it (a comment or metadata).
#pragma once

#include <string>
#include <string_view>

namespace tb::exports {

enum class ExportFormat { Hledger, Ledger, Beancount, Qif, GnuCash };

std::string NameComponent(ExportFormat format, std::string_view name,
                          std::string_view whenEmpty = "Unnamed");

enum class TopLevel { Assets, Liabilities, Equity, Income, Expenses };
// "assets" for hledger and ledger, "Assets" for beancount and GnuCash.
std::string TopLevelName(ExportFormat format, TopLevel top);

// The suite's account type names: "Checking", "Regular", "Loan", "Credit
// Card"; another code gives "Type N". Loan and Credit Card are liabilities.
std::string AccountTypeName(int accountType);
bool IsLiabilityType(int accountType);

// A description as a transaction line holds it: hledger and ledger end a
// description at ";", so that becomes ","; control characters become
// blanks, trailing blanks go. Beancount quotes it (QuotedText).
std::string DescriptionText(ExportFormat format, std::string_view description);

// False when DescriptionText would give the description unchanged.
bool NeedsDescriptionText(ExportFormat format, std::string_view description);

// A double-quoted string with its quotes and backslashes escaped.
std::string QuotedText(std::string_view text);

}  // namespace tb::exports
