// Every problem the inspector found in a decoded file, each as its offset
// and its text, the records' problems first: the form the tests compare.
#pragma once

#include <string>
#include <vector>

#include "inspect/file_decoder.h"

namespace tb::inspect::testing {

inline std::vector<std::string> AllProblems(const DecodedFile& file) {
    std::vector<std::string> problems;
    for (const DecodedRecord& record : file.Records) {
        for (const Problem& p : record.Problems)
            problems.push_back(std::to_string(p.Offset) + " " + p.Text);
    }
    for (const Problem& p : file.Problems)
        problems.push_back(std::to_string(p.Offset) + " " + p.Text);
    return problems;
}

}  // namespace tb::inspect::testing
