/*
 * Builds the unit's own prompt texts and account type names, and fills tables that belong to other
 * units: window rectangles in the video layer and topic titles in MessageLines. A fresh state
 * carries the default colours and no type names. InitSharedTables then completes it from the
 * colour switches held in MessageLines, so those must be set first, and it has to run again after
 * a change of scheme for the prompts to follow.
 */
#include "datafiles/shared_tables.h"

#include <cstdint>
#include <string_view>

#include "core/colour_text.h"
#include "core/unit_state.h"
#include "datafiles/account_files.h"
#include "screen/message_lines.h"
#include "screen/video.h"

namespace tb {

namespace {

constexpr std::string_view EveryWords = "Every 1,2,3, ...,";
constexpr std::string_view EnterWord = "Enter ";

// N must hold the two bytes of the colour switch as well as the words. "Every 1,2,3, ...," needs 2
// + 17 = 19 of its 20 characters; "Enter " needs 2 + 6 = 8 and fills its string exactly, so it has
// no room to grow.
template <std::size_t N>
CountedString<N> Coloured(uint8_t attr, std::string_view words) {
    CountedString<N> text;
    text.Assign(ColourSwitch(attr));
    text.Append(words);
    return text;
}

// The attribute of a colour switch.
uint8_t SwitchAttr(const CountedString<2>& colourSwitch) {
    // A switch is a zero byte followed by the attribute: "\0\x0F" yields 0x0F.
    return static_cast<uint8_t>(colourSwitch.Chars[1]);
}

// The position in the list is the topic number, so entries cannot be reordered or dropped without
// retitling other screens. Titles are padded to 15 characters.
constexpr std::array<std::string_view, 32> Titles = {
    "",
    "  SELECT DATE  ",
    "  CALCULATOR   ",
    " ACCOUNT MENU  ",
    " SUMMARY  MENU ",
    "     EDIT      ",
    "JUGGLE DATABASE",
    "  MARK  RANGE  ",
    "    SEARCH     ",
    "  CATEGORIES   ",
    "ACCOUNTS SYSTEM",
    "     PRINT     ",
    " TAILOR SYSTEM ",
    "   RECONCILE   ",
    "BILLING  SYSTEM",
    "   SUMMARIZE   ",
    " INSTALLATION  ",
    "     GRAPH     ",
    "  INFORMATION  ",
    "PHONE DIRECTORY",
    " JUGGLE PHONE  ",
    " SEARCH PHONE  ",
    "   REMINDER    ",
    "JUGGLE REMINDER",
    "SELECT CATEGORY",
    "SELECT  ACCOUNT",
    "   INVENTORY   ",
    "PRINTER SET UP ",
    "  SET  COLORS  ",
    " EXIT  PROGRAM ",
    "   CONFIGURE   ",
    "CARRY OVER INST",
};

constexpr std::array<std::string_view, AccountTypeCount> TypeNames = {"Checking   ", "Regular    ",
                                                                      "Loan       ", "Credit Card"};

// The two side-by-side list boxes: the second stands 8 columns right of
// the first and is as wide, but shorter.
void SetListBoxes(uint8_t left, uint8_t top) {
    // With left and top 2, the first box is columns 2 to 32 and rows 2 to 21, the second columns
    // 40 to 70 and rows 2 to 10. The casts are needed because the sums are int, which braces do
    // not narrow.
    const WindowRect first{left, top, static_cast<uint8_t>(left + 30),
                           static_cast<uint8_t>(top + 19)};
    const auto secondLeft = static_cast<uint8_t>(first.Right + 8);
    SetWindowRect(18, first);
    SetWindowRect(19, {secondLeft, top, static_cast<uint8_t>(secondLeft + 30),
                       static_cast<uint8_t>(top + 8)});
}

}  // namespace

namespace {

SharedTablesState FreshSharedTables() {
    SharedTablesState tables;
    tables.EveryText = Coloured<20>(DefaultColourScheme.Highlight, EveryWords);
    tables.EnterText = Coloured<8>(DefaultColourScheme.Normal, EnterWord);
    return tables;
}

}  // namespace

// Stands before the registration because globals of one file are initialised in order of
// definition; the registration thus gets a finished object.
SharedTablesState SharedTables = FreshSharedTables();

namespace {
[[maybe_unused]] const bool Registered = RegisterUnitState("shared_tables", SharedTables);
}  // namespace

// Assigns in place, so the reference AccountTypeNames stays valid and shows empty names again.
void StartSharedTables() {
    SharedTables = FreshSharedTables();
}

void InitSharedTables() {
    SetWindowRect(10, {1, 3, 80, 22});
    SetWindowRect(22, {1, 2, 80, 22});
    SetWindowRect(15, {2, 2, 79, 3});
    SetWindowRect(17, {2, 6, 79, 15});
    SetWindowRect(16, {2, 6, 79, 17});
    SetListBoxes(2, 2);
    MarkDataFilesClosed();
    // Built from the switches in force rather than from DefaultColourScheme, replacing the default
    // colours of the fresh state.
    SharedTables.EveryText = Coloured<20>(SwitchAttr(MessageLines.HighlightSwitch), EveryWords);
    SharedTables.EnterText = Coloured<8>(SwitchAttr(MessageLines.NormalSwitch), EnterWord);
    for (int i = 0; i < AccountTypeCount; ++i) AccountTypeNames[i].Assign(TypeNames[i]);
    InitTopicTitles();
}

void InitTopicTitles() {
    for (std::size_t topic = 0; topic < Titles.size(); ++topic) {
        MessageLines.TopicTitles[topic].Assign(Titles[topic]);
    }
}

}  // namespace tb
