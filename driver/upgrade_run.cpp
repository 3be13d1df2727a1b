#include "driver/upgrade_run.h"

#include <string>

#include "input/dates.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/video.h"

namespace tb {

bool UpMode = false;
CountedString<67> SavedDirectory;

bool IsUpParameter(std::string_view parameter) {
    if (parameter.size() != 2) return false;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return upper(parameter[0]) == 'U' && upper(parameter[1]) == 'P';
}

namespace {

// The key procedure of the upgrade run: one plain key, with the clock on.
void PlainKeyReader() {
    ClockOn = true;
    GetKey();
}

void StartSharedUnits() {
    InitVideo();
    InitKeyHook();
    InitMessageLines();
    InitCalendar();
    InitKeyboard();
}

void DrawTitleLine() {
    std::string title(HighlightSwitch.View());
    title += std::string(12, '\xCD') + " ";
    title += NormalSwitch.View();
    title += "UPGRADE";
    title += HighlightSwitch.View();
    title += " " + std::string(13, '\xCD');
    PushWindow(WholeScreenWindow);
    GotoWin(23, 20);
    WriteColourText(title);
    PopWindow();
}

void ShowCompletion() {
    MessageText1.Assign("Congratulations!   Upgrade completed.");
    MessageText2.Assign("You may start to enjoy Tallybook Version 3");
    ShowMessageLines(MessageText1.View(), MessageText2.View());
}

}  // namespace

void RunUpgrade() {
    StartSharedUnits();
    DrawTitleLine();
    KeyHook = PlainKeyReader;
    ClockOn = true;
    SavedDirectory.Assign(platform::GetCurrentDirectory());
    UpMode = platform::ParameterCount() >= 1 && IsUpParameter(platform::ParameterText(1));
    // The conversions join here.
    platform::ChangeDirectory(SavedDirectory.View());
    platform::TakeIoStatus();
    ShowCompletion();
    platform::EndProcess(0);
}

}  // namespace tb
