// Runs the conversion on a scratch data set with the headless program as
// a child process: drive C: on the scratch root, the data directory
// C:\DATA offered at its prompt, the fiscal year typed, yes to both
// questions. The child is a program of its own, so that the run ends its
// process as it always does and the check's process goes on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "precheck/scratch_tree.h"

namespace tb::precheck {

// The data directory as the run in the scratch copy names it.
constexpr std::string_view ScratchDataDirectory = "C:\\DATA";
// The program directory as the run in the scratch copy names it.
constexpr std::string_view ScratchProgramDirectory = "C:\\TB";

struct HeadlessEnd {
    int ExitStatus = -1;              // -1 when it could not be run or was killed
    std::vector<std::string> Screen;  // its last screen, 25 lines
    std::string Error;                // why it could not be run
};

// The headless program beside this program's own executable.
std::string HeadlessProgramPath();

HeadlessEnd RunHeadless(const std::string& program, const ScratchTree& tree,
                        const std::string& fiscalYear, bool upMode);

}  // namespace tb::precheck
