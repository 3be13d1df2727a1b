// The standard input, output and error of a program started with any of
// them closed: the first file it opened would take that number, and its
// messages would go into that file.
#pragma once

namespace tb::platform {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null. Every
// program calls it first, before it opens any file.
void OpenClosedStandardDescriptors();

}  // namespace tb::platform
