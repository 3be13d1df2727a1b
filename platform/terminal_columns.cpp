/*
 * Asks the terminal driver for the window's width; a failed size query gives 0 too.
 */
#include "platform/terminal_columns.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace tb::platform {

size_t TerminalColumns(int fd) {
    struct winsize size {};
    if (isatty(fd) == 0 || ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace tb::platform
