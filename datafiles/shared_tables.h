// The data unit's fixed tables: the titles of the suite's screens and
// pop-up tools by topic number, the names of the account types, the
// start-up rectangles of the list and form windows, and two shared prompt
// texts.
#pragma once

#include <array>

#include "core/counted_string.h"

namespace tb {

constexpr int AccountTypeCount = 4;

// The unit's state, assigned whole by StartSharedTables.
struct SharedTablesState {
    // By AccountRecord::AccountType: checking, regular, loan, credit card.
    std::array<CountedString<15>, AccountTypeCount> AccountTypeNames{};
    // Colour texts that open with a colour switch, which the start-up
    // colour step sets to the configured colours: "Every 1,2,3, ...," in
    // the highlight colour and the prompt word "Enter " in the normal
    // colour.
    CountedString<20> EveryText;
    CountedString<8> EnterText;
    bool operator==(const SharedTablesState&) const = default;
};
extern SharedTablesState SharedTables;
inline std::array<CountedString<15>, AccountTypeCount>& AccountTypeNames =
    SharedTables.AccountTypeNames;

// The tables as a fresh process holds them: no account type names yet, the
// two prompt texts in the default colours.
void StartSharedTables();
// Sets windows 10 and 15 to 22, the account type names and the topic
// titles; the colour switches of the two prompt texts follow the current
// scheme.
void InitSharedTables();
// Topic 0 empty, topics 1 to 31 the suite's titles; the others stay as
// they are.
void InitTopicTitles();

}  // namespace tb
