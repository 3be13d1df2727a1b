/*
 * Runs a loop that edits a path, tries to make it the current directory and offers to create it
 * when DOS reports that it is missing. FileErrors.LastIoStatus carries the outcome: the helpers
 * write it, the loop tests it and AskDataDirectory returns it. DataDirectoryPrompt.SavedDirectory
 * must be set before the prompt runs, because the prompt ends by changing back to it.
 */
#include "driver/data_directory_prompt.h"

#include <string>

#include "core/unit_state.h"
#include "driver/next_steps.h"
#include "errors/file_errors.h"
#include "input/field_editor.h"
#include "platform/ascii_case.h"
#include "platform/dos/dos.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/video.h"

namespace tb {

namespace {
[[maybe_unused]] const bool Registered =
    RegisterUnitState("data_directory_prompt", DataDirectoryPrompt);
}  // namespace

void StartDataDirectoryPrompt() {
    DataDirectoryPrompt = {};
}

namespace {

constexpr int16_t GaveUp = 255;

bool EndsInBackslash(const CountedString<67>& path) {
    return path.Size() > 0 && path.Chars[path.Size() - 1] == '\\';
}

void TrimAndUpperCase(CountedString<67>& path) {
    // The edited text spans the whole field, so its trailing blanks are cut here. The cut stops at
    // one character: an all-blank field becomes a single space, not an empty text.
    size_t length = path.Size();
    while (length > 1 && path.Chars[length - 1] == ' ') --length;
    path.SetLength(length);
    for (size_t i = 0; i < length; ++i) path.Chars[i] = UpperAscii(path.Chars[i]);
}

// Offers to create the missing directory. Returns true when the prompt
// should show the error line (a failed creation).
bool OfferToCreate(CountedString<67>& path) {
    ShowMessageLines(FileErrors.IoStatusMessage.View(), "Do you want to create this directory? ");
    if (!ReadYesNo()) {
        // The status stays non-zero, so the loop's test of the key decides: N asks again, while
        // Esc ends the prompt with this status.
        FileErrors.LastIoStatus = platform::DosStatus::PathNotFound;
        return false;
    }
    // Takes off the backslash that EnterDirectory added: "C:\NEW\" becomes "C:\NEW". A root such
    // as "C:\" has three characters and keeps its own. The caller sees the shortened path.
    if (path.Size() > 3 && EndsInBackslash(path)) path.SetLength(path.Size() - 1);
    platform::MakeDirectory(path.View());
    FileErrors.LastIoStatus = platform::TakeIoStatus();
    if (FileErrors.LastIoStatus == 0) return false;
    IoStatusText(FileErrors.LastIoStatus);
    return true;
}

}  // namespace

void EnterDirectory(CountedString<67>& path) {
    size_t length = path.Size();
    std::string_view target = path.View();
    // target is a view into path without the final backslash, so the directory change must come
    // before the Append below.
    if (length > 3 && EndsInBackslash(path)) target = target.substr(0, length - 1);
    int16_t status = 0;
    // An empty path attempts no change and counts as success; it leaves as "\".
    if (!target.empty()) {
        platform::ChangeDirectory(target);
        status = platform::TakeIoStatus();
    }
    if (!EndsInBackslash(path)) path.Append("\\");
    FileErrors.LastIoStatus = status;
}

int16_t AskDataDirectory(CountedString<67>& path) {
    // Blanks the tail once, before the loop stretches the length to the full field; otherwise
    // leftover characters would become part of the text.
    for (size_t i = path.Size(); i < path.Chars.size(); ++i) path.Chars[i] = ' ';
    PushWindow(MessageWindow);
    do {
        // Set before each edit, so that leaving the field by Esc returns 255.
        FileErrors.LastIoStatus = GaveUp;
        SetMessageText1(std::string(MessageLines.NormalSwitch.View()) +
                        "Enter drive and directory path where the data files are going to be");
        ShowMessageLines(MessageLines.MessageText1.View(), "");
        path.SetLength(path.Chars.size());
        FieldEdit(path, FieldKind::UpperCaseText);
        if (Keyboard.Key == Keys::Esc) break;
        TrimAndUpperCase(path);
        EnterDirectory(path);
        NextSteps.MissingDataDirectory =
            FileErrors.LastIoStatus == platform::DosStatus::PathNotFound ? std::string(path.View())
                                                                         : "";
        if (FileErrors.LastIoStatus == 0) break;
        IoStatusText(FileErrors.LastIoStatus);
        // The create question is asked only for a missing path; other errors go straight to the
        // error line.
        bool showError =
            FileErrors.LastIoStatus != platform::DosStatus::PathNotFound || OfferToCreate(path);
        if (showError) {
            MessageLines.ErrorText.Assign(FileErrors.IoStatusMessage.View());
            ShowErrorAndWait();
            // An Esc that dismissed the error must not end the prompt.
            Keyboard.Key = ' ';
        }
    } while (FileErrors.LastIoStatus != 0 && Keyboard.Key != Keys::Esc);
    // A directory just created left its name recorded above, so success clears it here.
    if (FileErrors.LastIoStatus == 0) NextSteps.MissingDataDirectory.clear();
    PopWindow();
    // The result is kept before changing back; the status of that change is taken and not
    // reported.
    int16_t result = FileErrors.LastIoStatus;
    platform::ChangeDirectory(DataDirectoryPrompt.SavedDirectory.View());
    platform::TakeIoStatus();
    return result;
}

}  // namespace tb
