// The command line of tbwrite-old:
//   tbwrite-old [--program-dir DIR] DESCRIPTION-FILE DATA-DIR FISCAL-YEAR-DIR
//       writes the data set that the description file ("-" for standard
//       input) describes, in the format of doc/tbwrite-old.1; the fiscal
//       year is a name inside DATA-DIR, or a path when it holds a "/"
//   tbwrite-old --sample DIR
//       writes the sample data set under DIR and says how to convert it
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tb::oldwriter {

constexpr int WriteOldFailed = 1;  // unreadable or faulty description, or a file not written
constexpr int WriteOldBadUsage = 2;

// args without the program's name. Messages go to out, faults to err.
int RunWriteOld(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err);

}  // namespace tb::oldwriter
