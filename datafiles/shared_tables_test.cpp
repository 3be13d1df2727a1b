/*
 * Runs InitSharedTables on a fresh machine and compares what it puts into the message lines, the
 * video layer and the unit's own state. Where a slot must be cleared, kept or recoloured, the test
 * first changes it or the scheme, so that an untouched default cannot pass for a result.
 */
#include "datafiles/shared_tables.h"

#include <string>

#include "screen/message_lines.h"
#include "screen/video.h"
#include "support/machine_fixture.h"

namespace tb {
namespace {

using SharedTablesTest = testing::MachineFixture;

TEST_F(SharedTablesTest, TopicTitlesFillSlotsOneToThirtyOne) {
    // Slot 0 must be emptied and slot 32, just past the last title, must be kept; text in both
    // beforehand makes either mistake visible.
    MessageLines.TopicTitles[0].Assign("left over");
    MessageLines.TopicTitles[32].Assign("untouched");
    InitSharedTables();
    EXPECT_EQ(MessageLines.TopicTitles[0].Size(), 0u);
    EXPECT_EQ(MessageLines.TopicTitles[1].View(), "  SELECT DATE  ");
    EXPECT_EQ(MessageLines.TopicTitles[2].View(), "  CALCULATOR   ");
    EXPECT_EQ(MessageLines.TopicTitles[27].View(), "PRINTER SET UP ");
    EXPECT_EQ(MessageLines.TopicTitles[29].View(), " EXIT  PROGRAM ");
    EXPECT_EQ(MessageLines.TopicTitles[31].View(), "CARRY OVER INST");
    for (int topic = 1; topic <= 31; ++topic)
        EXPECT_EQ(MessageLines.TopicTitles[topic].Size(), 15u) << topic;
    EXPECT_EQ(MessageLines.TopicTitles[32].View(), "untouched");
}

// The trailing spaces count: each name is as long as "Credit Card", 11 characters.
TEST_F(SharedTablesTest, AccountTypeNamesArePaddedToElevenCharacters) {
    InitSharedTables();
    EXPECT_EQ(AccountTypeNames[0].View(), "Checking   ");
    EXPECT_EQ(AccountTypeNames[1].View(), "Regular    ");
    EXPECT_EQ(AccountTypeNames[2].View(), "Loan       ");
    EXPECT_EQ(AccountTypeNames[3].View(), "Credit Card");
}

TEST_F(SharedTablesTest, SetsTheListAndFormWindows) {
    struct Case {
        int Window;
        WindowRect Rect;
    };
    // Windows 18 and 19 are computed from left and top 2: 2 + 30 = 32, 32 + 8 = 40, 40 + 30 = 70,
    // with bottoms 2 + 19 = 21 and 2 + 8 = 10.
    const Case cases[] = {
        {10, {1, 3, 80, 22}}, {22, {1, 2, 80, 22}}, {15, {2, 2, 79, 3}},   {17, {2, 6, 79, 15}},
        {16, {2, 6, 79, 17}}, {18, {2, 2, 32, 21}}, {19, {40, 2, 70, 10}},
    };
    InitSharedTables();
    for (const Case& c : cases) {
        const WindowRect& rect = VideoLayer.WindowTable[c.Window];
        EXPECT_EQ(rect.Left, c.Rect.Left) << c.Window;
        EXPECT_EQ(rect.Top, c.Rect.Top) << c.Window;
        EXPECT_EQ(rect.Right, c.Rect.Right) << c.Window;
        EXPECT_EQ(rect.Bottom, c.Rect.Bottom) << c.Window;
    }
    EXPECT_EQ(VideoLayer.WindowTable[HeadedWorkAreaWindow].Top, 3) << "fixed windows stay";
}

TEST_F(SharedTablesTest, PromptTextsOpenWithTheSwitchesInForce) {
    InitSharedTables();
    // The length 2 keeps the leading zero byte, at which the literal would otherwise end. The
    // words stand in a literal of their own because the E of "Every" is a hex digit and would be
    // drawn into the escape \x0F.
    EXPECT_EQ(SharedTables.EveryText.View(), std::string("\0\x0F", 2) + "Every 1,2,3, ...,");
    EXPECT_EQ(SharedTables.EnterText.View(), std::string("\0\x07", 2) + "Enter ");
    ColourScheme scheme = DefaultColourScheme;
    scheme.Normal = 0x03;
    scheme.Highlight = 0x0C;
    SetColourScheme(scheme, false);
    // The prompts hold copies of the switches, so they take the new colours only when built again.
    InitSharedTables();
    EXPECT_EQ(SharedTables.EveryText.View(), std::string("\0\x0C", 2) + "Every 1,2,3, ...,");
    EXPECT_EQ(SharedTables.EnterText.View(), std::string("\0\x03", 2) + "Enter ");
}

}  // namespace
}  // namespace tb
