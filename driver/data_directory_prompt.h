// The data directory prompt, and the directory change it shares with the
// run.
#pragma once

#include <cstdint>

#include "core/counted_string.h"

namespace tb {

// The unit's state, assigned whole by StartDataDirectoryPrompt.
struct DataDirectoryPromptState {
    // The drive and directory that were current when the run started; the
    // prompt returns to it, and so does the run at its end.
    CountedString<67> SavedDirectory;
    bool operator==(const DataDirectoryPromptState&) const = default;
};
inline DataDirectoryPromptState DataDirectoryPrompt;

// No directory saved.
void StartDataDirectoryPrompt();

// Makes path the current drive and directory, then makes sure it ends in
// "\". The status of the change is left in LastIoStatus.
void EnterDirectory(CountedString<67>& path);

// Asks for the data directory on the message lines, offering to create a
// missing one. 0: the directory exists (or was just created); 255: Esc in
// the field; 3: Esc at the question. The current directory is the saved
// one again on return.
int16_t AskDataDirectory(CountedString<67>& path);

}  // namespace tb
