// The version the three programs report with --version: that of the
// upgrade utility they re-create.
#pragma once

namespace tb {

inline constexpr char ProgramVersion[] = "3.05";

}  // namespace tb
