// The lines on standard error after the run that tell the user how to go
// on where the run last asked in vain (driver/next_steps.h): the host path
// that is missing, the fiscal years there are, what the prompt takes.
#pragma once

#include <string>
#include <vector>

namespace tb {

// program names the program; drives is the drive map as the user gave it
// or as it was derived, with where it came from.
std::vector<std::string> NextStepLines(const std::string& program, const std::string& drives);

}  // namespace tb
