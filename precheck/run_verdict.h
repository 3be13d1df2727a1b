// How a run ended, read from its last screen: the message lines say
// whether it completed and, if not, why it stopped, in the run's words.
#pragma once

#include <string>
#include <vector>

namespace tb::precheck {

enum class RunEnding {
    Completed,         // "Congratulations!   Upgrade completed."
    FileError,         // "Error on File: " with the name, the status text below
    ConvertedAlready,  // the data set was converted before
    OtherStop,         // any other last screen
};

struct RunVerdict {
    RunEnding Ending = RunEnding::OtherStop;
    std::string Line1;     // message line 1, trailing blanks dropped
    std::string Line2;     // message line 2
    std::string FileName;  // for FileError: the name the run gives
};

// screen: the 25 lines of the run's last screen.
RunVerdict ReadRunVerdict(const std::vector<std::string>& screen);

}  // namespace tb::precheck
