#include "popups/help_viewer.h"

#include <cstddef>
#include <string>

#include "core/colour_text.h"
#include "core/unit_state.h"
#include "errors/file_errors.h"
#include "errors/unit_files.h"
#include "platform/dos/dos.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/screen_regions.h"
#include "screen/video.h"
#include "screen/window_image.h"

namespace tb {

namespace {

template <std::size_t N>
constexpr CountedString<N> Counted(std::string_view text) {
    CountedString<N> counted{};
    counted.Assign(text);
    return counted;
}

}  // namespace

const std::array<CountedString<5>, 3> IndicatorWords{Counted<5>("WAIT"), Counted<5>("More"),
                                                     Counted<5>("End ")};

namespace {

constexpr uint8_t WaitWord = 0;
constexpr uint8_t MoreWord = 1;
constexpr uint8_t EndWord = 2;
constexpr uint8_t InteriorCols = HelpImageCols - 2;
constexpr uint8_t InteriorRows = HelpImageRows - 2;
constexpr uint16_t PageTextStart = offsetof(HelpPageStart, Text);

// The help file while ShowHelp has it open.
platform::DosFile HelpFile;
[[maybe_unused]] const bool Registered = RegisterUnitState("help_viewer", HelpViewer) &&
                                         RegisterUnitFile("help_viewer", "HelpFile", HelpFile);

// The page being read.
std::array<uint8_t, HelpRecordSize>& RecordBuffer = HelpViewer.RecordBuffer;
uint16_t& R = HelpViewer.R;
std::array<uint16_t, HelpHistoryDepth>& PageHistory = HelpViewer.PageHistory;
uint16_t& HistoryDepth = HelpViewer.HistoryDepth;
uint16_t& PageLength = HelpViewer.PageLength;
bool& LastPage = HelpViewer.LastPage;
bool& TopicOpen = HelpViewer.TopicOpen;

// Reads record R into the buffer; false when it cannot be positioned on or
// read.
bool ReadPageRecord() {
    platform::SeekRecord(HelpFile, R);
    platform::ReadRecord(HelpFile, RecordBuffer.data());
    return platform::TakeIoStatus() == 0;
}

void WriteAt(uint8_t x, uint8_t y, std::string_view text) {
    std::string line = ColourSwitch(HelpViewer.HelpColours[1]);
    line += text.substr(0, InteriorCols);
    GotoWin(x, y);
    WriteColourText(line);
}

// Waits for one key, for a window with nothing to page.
void ShowUntilKey() {
    ShowIndicator(EndWord);
    CallKeyHook();
}

// The text bytes of the page on screen, one at a time: the position in the
// record buffer and the count of bytes taken, the next record read when the
// buffer is used up and the page's text goes on.
struct PageReader {
    uint16_t Position = PageTextStart;
    uint32_t Taken = 0;
    bool Unreadable = false;

    // The next byte, or false at the end of what may be read: past the
    // buffer once the page's text is taken, or a record that cannot be read.
    bool Next(uint8_t& byte) {
        if (Position == HelpRecordSize) {
            if (Taken >= PageLength || Unreadable) return false;
            ++R;
            if (!ReadPageRecord()) {
                Unreadable = true;
                return false;
            }
            Position = 0;
        }
        byte = RecordBuffer[Position];
        ++Position;
        ++Taken;
        return true;
    }
};

// One line of the page as colour text: at most the interior's width of
// characters, each colour switch written only before a character that
// takes it. False when the page's bytes ran out before a line end.
bool ReadLine(PageReader& reader, std::string& line) {
    line = ColourSwitch(HelpViewer.HelpColours[1]);
    uint8_t written = HelpViewer.HelpColours[1];
    uint8_t colour = written;
    uint8_t cells = 0;
    uint8_t byte = 0;
    while (reader.Next(byte)) {
        if (byte == HelpLineEnd) return true;
        if (byte >= 1 && byte <= 3) {
            colour = HelpViewer.HelpColours[byte];
            continue;
        }
        if (cells == InteriorCols) continue;
        if (colour != written) {
            line += ColourSwitch(colour);
            written = colour;
        }
        // A 0 would start a colour switch in the colour text; it shows as
        // the blank that its glyph is.
        line += byte == 0 ? ' ' : static_cast<char>(byte);
        ++cells;
    }
    return false;
}

// Writes the lines of the page whose first record is in the buffer, as
// many as the window has rows; false when a further record of the page
// could not be read, which ends the page there.
bool ShowPageLines() {
    PageReader reader;
    std::string line;
    uint8_t y = 1;
    bool more = true;
    do {
        more = ReadLine(reader, line);
        if (y <= InteriorRows) {
            GotoWin(1, y);
            WriteColourText(line);
            ++y;
        }
    } while (more && reader.Taken < PageLength);
    return !reader.Unreadable;
}

// Reads the topic index from records 0 and 1; a failure ends the run.
void LoadIndex() {
    std::array<uint8_t, HelpRecordSize * 2> bytes{};
    for (int32_t record = 0; record < 2; ++record) {
        platform::SeekRecord(HelpFile, record);
        CheckFile(HelpFile);
        platform::ReadRecord(HelpFile, &bytes[static_cast<std::size_t>(record) * HelpRecordSize]);
        CheckFile(HelpFile);
    }
    for (std::size_t t = 0; t < HelpViewer.TopicIndex.size(); ++t) {
        HelpViewer.TopicIndex[t] = static_cast<uint16_t>(bytes[2 * t] | bytes[2 * t + 1] << 8);
    }
    HelpViewer.IndexLoaded = true;
}

// The topic's first record, or 0 when the topic has no help.
uint16_t TopicStart(int32_t recordCount) {
    if (MessageLines.CurrentTopic < 1 || MessageLines.CurrentTopic > HelpTopicCount) return 0;
    const uint16_t start = HelpViewer.TopicIndex[MessageLines.CurrentTopic - 1u];
    return start <= 1 || start >= recordCount ? 0 : start;
}

void ShowTopic(int32_t recordCount) {
    const uint16_t start = TopicStart(recordCount);
    if (start == 0) {
        WriteAt(1, 1, "Sorry, no help for this topic is provided.");
        ShowUntilKey();
        return;
    }
    HistoryDepth = 1;
    PageHistory[0] = start;
    R = start;
    TopicOpen = true;
    ShowHelpPage();
    for (;;) {
        CallKeyHook();
        if (Keyboard.Key == Keys::Esc) break;
        if (Keyboard.Key == Keys::PgDn || Keyboard.Key == '3') NextHelpPage();
        if (Keyboard.Key == Keys::PgUp || Keyboard.Key == '9') PrevHelpPage();
    }
    TopicOpen = false;
}

}  // namespace

void InitHelp() {
    HelpViewer = {};
    HelpFile = platform::DosFile{};
    BuildHelpWindow(0x70, 0x07, 0x0F, 0x0F, 5, 5);
    SetHelpFile("");
}

void SetHelpFile(std::string_view base) {
    std::string name(base);
    name += ".HLP";
    HelpViewer.HelpFileName.Assign(name);
}

void BuildHelpWindow(uint8_t frame, uint8_t text, uint8_t colour2, uint8_t colour3, uint8_t left,
                     uint8_t top) {
    HelpViewer.HelpColours = {frame, text, colour2, colour3};
    SetWindowRect(HelpWindow, {left, top, static_cast<uint8_t>(left + InteriorCols - 1),
                               static_cast<uint8_t>(top + InteriorRows - 1)});
    const std::string topRow =
        "\xD5" + std::string(24, '\xCD') + "\xAF HELP \xAE" + std::string(26, '\xCD') + "\xB8";
    const std::string bottomRow = "\xD4" + std::string(3, '\xCD') +
                                  "\xAF ESC to exit   PgUp/PgDn to scroll Pages \xAE" +
                                  std::string(5, '\xCD') + "[More]\xCD\xBE";
    FillFramedImage(HelpViewer.HelpImage.data(), HelpImageRows, HelpImageCols, topRow, bottomRow,
                    frame, text);
}

void ShowIndicator(uint8_t k) {
    GotoWin(53, HelpImageRows - 1);
    std::string word =
        ColourSwitch(k == EndWord ? HelpViewer.HelpColours[0] : MessageLines.FieldColour);
    word += IndicatorWords[k].View();
    WriteColourText(word);
}

void ShowHelpPage() {
    if (!TopicOpen) return;
    ShowIndicator(WaitWord);
    const bool readable = ReadPageRecord();
    PageLength = readable ? static_cast<uint16_t>(RecordBuffer[0] | RecordBuffer[1] << 8) : 0;
    LastPage = !readable || RecordBuffer[2] != 0;
    SetCurrentAttr(HelpViewer.HelpColours[1]);
    ClearWindow();
    if (readable && !ShowPageLines()) LastPage = true;
    ++R;
    ShowIndicator(LastPage ? EndWord : MoreWord);
}

void NextHelpPage() {
    if (!TopicOpen || LastPage) return;
    if (HistoryDepth < HelpHistoryDepth) {
        ++HistoryDepth;
    } else {
        // The history keeps the latest pages; the oldest drops out.
        for (std::size_t i = 1; i < PageHistory.size(); ++i) PageHistory[i - 1] = PageHistory[i];
    }
    PageHistory[HistoryDepth - 1u] = R;
    ShowHelpPage();
}

void PrevHelpPage() {
    if (!TopicOpen || HistoryDepth <= 1) return;
    --HistoryDepth;
    R = PageHistory[HistoryDepth - 1u];
    ShowHelpPage();
}

void ShowHelp() {
    HelpViewer.HelpActive = true;
    const uint8_t attr = VideoLayer.CurrentAttr;
    const uint8_t shape = VideoLayer.CursorShape;
    ReadCursor();
    const uint8_t x = VideoLayer.WinX;
    const uint8_t y = VideoLayer.WinY;
    SetCursorShape(HiddenCursor);

    SetRegion(HelpWindow, true);
    ExchangeRegion(HelpViewer.HelpImage.data());
    PushWindow(HelpWindow);
    ShowIndicator(WaitWord);
    SetCurrentAttr(HelpViewer.HelpColours[1]);
    ClearWindow();

    platform::AssignFile(HelpFile, HelpViewer.HelpFileName.View(), HelpRecordSize);
    platform::OpenFile(HelpFile, platform::FileMode::ReadOnly);
    const int16_t status = platform::TakeIoStatus();
    if (status != 0) {
        WriteAt(1, 1, HelpViewer.HelpFileName.View());
        IoStatusText(status);
        WriteAt(1, 2, FileErrors.IoStatusMessage.View());
        ShowUntilKey();
    } else {
        if (!HelpViewer.IndexLoaded) LoadIndex();
        const int32_t recordCount = platform::FileSizeRecords(HelpFile);
        platform::TakeIoStatus();
        ShowTopic(recordCount);
    }
    platform::CloseFile(HelpFile);
    platform::TakeIoStatus();

    SetCurrentAttr(HelpViewer.HelpColours[1]);
    ClearWindow();
    SetCurrentAttr(attr);
    SetRegion(HelpWindow, true);
    ExchangeRegion(HelpViewer.HelpImage.data());
    PopWindow();
    GotoWin(x, y);
    HelpViewer.HelpActive = false;
    SetCursorShape(shape);
}

}  // namespace tb
