// The text description of an earlier-version data set that tbwrite-old
// reads: one statement a line, a keyword, its values in order, then
// settings NAME=VALUE in any order. "#" starts a comment outside quotes;
// blank lines are skipped. Example:
//
//   control current=3 fiscal=1989-01-01
//   account 3 checking "Household" 1234.56 number="12-345-6"
//   entry 3 1989-12-01 "Rent" 5 0 -650.00 584.56
//   main 5 "Housing"
//   sub 5 1 "Rent"
//   summary 650 650 650
//   bill "Telephone" 1989-12-15 1989-12-10 42.10 0
//   raw TB.RMD 00*68
//
// Values:
//   number  decimal or 0x hex, within the field's range
//   text    "quoted", with \" \\ and \xHH, or a word without blanks, "=" or
//           quotes; each text field F also takes the setting F-length=N:
//           the length byte to store instead of the number of characters
//   amount  exact decimal (1234.56, -25.5), or x and 20 hex digits: the 10
//           bytes as they stand (x4000000000000000001F)
//   date    YYYY-MM-DD (day of the week from the calendar); YYYY-MM-DD/W
//           (W stored as the day of the week, the numbers need only fit
//           their bytes); 0 for no date
//   bytes   groups of hex digit pairs, a group followed by *N repeated N
//           times (00*240, 4000*3)
//
// Statements (settings default to 0 unless said):
//   control [version=2] [port=] [start=TEXT] [pause=] [current=]
//           [formfeed=] [option=] [fiscal=DATE] [second=DATE] [total=]
//           [byte1=] [byte61=] [byte62=]
//       the header of Control.Fil; total defaults to 4 + the accounts
//   account FILE TYPE NAME BALANCE [number=TEXT] [records=] [byte39=]
//           [byte40=] [byte41=] [byte45=] [word46=] [current=] [top=]
//           [bottom=] [byte64=]
//       TYPE is checking, regular, loan, credit or a number; records
//       defaults to the number of its entries
//   entry FILE DATE DESCRIPTION CODE SUB AMOUNT BALANCE [byte63=] [byte64=]
//       an entry of the register of the account FILE, declared above
//   codes [total=]      the header of Codes.fil; total defaults to 1 + the categories
//   main CODE NAME [subs=] [attribute=]
//       subs defaults to the number of sub statements with its CODE
//   sub CODE NUMBER NAME [attribute=] [byte25=]
//   category KIND CODE NAME BYTE23 BYTE24 BYTE25   a Codes.fil record of any kind
//   summary AMOUNT...   up to 24 monthly amounts of the category above, the rest 0
//   summaries [count=]  the header of Summary.Fil; count defaults to the categories
//   totals N AMOUNT...  up to 24 amounts of totals record N (1 to 3)
//   bills [total=] [byte=] [block=BYTES]   the header of Bills.Fil
//   bill DESCRIPTION DUE PAYBY AMOUNTDUE BALANCE [byte21=] [byte22=]
//        [byte53=] [byte54=]
//   phones [count=] [mode=1] [format=1] [left=40] [top=5]   the header of TB.PH1
//   labels [return=TEXT] [mailing=TEXT] [envelope=TEXT]     the header of TB.PH2
//   phone NAME ADDRESS  an entry of TB.PH1 and TB.PH2
//   reminder DATE DATE TEXT [byte10=] [byte11=]
//   patch OFFSET BYTES...
//       bytes over the record of the statement above (control: record 0 of
//       Control.Fil; summary: the category's Summary.Fil record; phone: its
//       two records one after the other, TB.PH2's from offset 32)
//   raw NAME [BYTES...]  the file NAME exactly as given; lines for one name add up
//   omit NAME            the file NAME is not written
//
// TB.PH1 and TB.PH2 are written only with phone entries, TB.RMD only with
// reminders; raw gives any other content, omit takes any file away.
#pragma once

#include <string>
#include <string_view>

#include "oldwriter/old_data_set.h"

namespace tb::oldwriter {

// Replaces set with the data set that text describes. False, with error
// "line N: ..." naming the statement and what is wrong with it.
bool ParseOldDataSet(std::string_view text, OldDataSet& set, std::string& error);

}  // namespace tb::oldwriter
