// The help viewer: the help text of the current topic in a framed pop-up
// window, read from a file of 64-byte records (a topic index in records 0
// and 1, then pages of coloured text), paged with PgUp and PgDn.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/counted_string.h"
#include "layouts/help_file_layout.h"

namespace tb {

constexpr uint16_t HelpWindow = 2;
constexpr int HelpHistoryDepth = 16;

// The help window framed: 13 rows of 60 cells, two bytes per cell.
constexpr int HelpImageRows = 13;
constexpr int HelpImageCols = 60;
using HelpPicture = std::array<uint8_t, HelpImageRows * HelpImageCols * 2>;

// The unit's state, assigned whole by InitHelp; the help file is kept
// beside it.
struct HelpViewerState {
    std::array<uint16_t, HelpTopicCount> TopicIndex{};  // topics 1 to 64
    // The page being read.
    uint16_t R = 0;  // the record where the next page read starts
    std::array<uint16_t, HelpHistoryDepth> PageHistory{};
    uint16_t HistoryDepth = 0;
    uint16_t PageLength = 0;  // L of the page on screen
    std::array<uint8_t, HelpRecordSize> RecordBuffer{};
    bool LastPage = true;
    bool TopicOpen = false;  // a topic's pages are being shown

    CountedString<63> HelpFileName;
    bool HelpActive = false;  // the viewer is open
    // [0] frame, [1] text (help colour 1), [2] help colour 2, [3] help colour 3.
    std::array<uint8_t, 4> HelpColours{};
    bool IndexLoaded = false;
    HelpPicture HelpImage{};
    bool operator==(const HelpViewerState&) const = default;
};
inline HelpViewerState HelpViewer;
// "WAIT", "More" and "End ".
extern const std::array<CountedString<5>, 3> IndicatorWords;

// Start-up: the window in the start-up place and colours, the name ".HLP",
// the index not yet read, the viewer closed.
void InitHelp();

// The help file's name: base followed by ".HLP", cut to 63 characters.
void SetHelpFile(std::string_view base);

// Places window 2 with its top-left interior cell at left, top and fills
// the image in the given colours.
void BuildHelpWindow(uint8_t frame, uint8_t text, uint8_t colour2, uint8_t colour3, uint8_t left,
                     uint8_t top);

// Shows the help of CurrentTopic until ESC; the screen under the window
// comes back afterwards.
void ShowHelp();

// The page starting at the current record, and the paging between pages of
// the topic shown; they act only while ShowHelp has a topic open.
void ShowHelpPage();
void NextHelpPage();
void PrevHelpPage();

// Writes indicator word k (0 "WAIT", 1 "More", 2 "End ") into the bottom
// frame row of the open window.
void ShowIndicator(uint8_t k);

}  // namespace tb
