// The width of the terminal a program's messages go to, for the lines it
// prints after its screen is given back.
#pragma once

#include <cstddef>

namespace tb::platform {

// The columns of the terminal on descriptor fd; 0 when fd is no terminal.
size_t TerminalColumns(int fd);

}  // namespace tb::platform
