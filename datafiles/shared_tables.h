// The data unit's fixed tables: the titles of the suite's screens and
// pop-up tools by topic number, the names of the account types, the
// start-up rectangles of the list and form windows, and two shared prompt
// texts.
#pragma once

#include <array>

#include "core/counted_string.h"

namespace tb {

constexpr int AccountTypeCount = 4;
// By AccountRecord::AccountType: checking, regular, loan, credit card.
extern std::array<CountedString<15>, AccountTypeCount> AccountTypeNames;

// Colour texts that open with a colour switch, which the start-up colour
// step sets to the configured colours: "Every 1,2,3, ...," in the highlight
// colour and the prompt word "Enter " in the normal colour.
extern CountedString<20> EveryText;
extern CountedString<8> EnterText;

// Sets windows 10 and 15 to 22, the account type names and the topic
// titles; the colour switches of the two prompt texts follow the current
// scheme.
void InitSharedTables();
// Topic 0 empty, topics 1 to 31 the suite's titles; the others stay as
// they are.
void InitTopicTitles();

}  // namespace tb
