/*
 * Checks the layouts against independent figures: the size and gapless field list of every record,
 * then a few sampled fields for name, kind, offset, count and width. The two tests share no state.
 */
#include "inspect/record_layouts.h"

#include <gtest/gtest.h>

namespace tb::inspect {
namespace {

// Each layout names every byte of its record once: a field left out or
// listed out of place shows as a gap or an overlap.
TEST(RecordLayoutsTest, FieldsCoverEveryRecordWithoutGapOrOverlap) {
    // The sizes are written out because the struct-based layouts take theirs from sizeof and would
    // agree with any changed struct.
    const struct {
        const RecordLayout& Layout;
        uint16_t Size;
    } layouts[] = {
        {OldControlHeaderLayout(), 65},  {OldControlSpareLayout(), 65},
        {OldAccountLayout(), 65},        {OldRegisterLayout(), 65},
        {OldCodesHeaderLayout(), 26},    {OldCodeLayout(), 26},
        {OldSummaryHeaderLayout(), 240}, {OldSummaryLayout(), 240},
        {OldBillsHeaderLayout(), 55},    {OldBillLayout(), 55},
        {PhoneHeader1Layout(), 32},      {PhoneHeader2Layout(), 256},
        {OldReminderHeaderLayout(), 68}, {OldReminderLayout(), 68},
        {SettingsLayout(), 46},          {AccountLayout(), 60},
        {RegisterLayout(), 57},          {CategoryLayout(), 32},
        {SummaryLayout(), 144},          {BillLayout(), 47},
        {PhoneEntry1Layout(), 32},       {PhoneEntry2Layout(), 256},
        {ReminderLayout(), 64},          {ConfigLayout(), 322},
    };
    for (const auto& l : layouts) {
        EXPECT_EQ(l.Layout.Size, l.Size) << l.Layout.Name;
        EXPECT_TRUE(FieldsTileRecord(l.Layout)) << l.Layout.Name;
    }
}

TEST(RecordLayoutsTest, KindsFollowTheMembersTypes) {
    const RecordLayout& bill = OldBillLayout();
    // Ends the test here when the count is off, as the indexes below could run past the end.
    ASSERT_EQ(bill.Fields.size(), 9u);
    EXPECT_EQ(bill.Fields[0].Name, "Description");
    EXPECT_EQ(bill.Fields[0].Kind, FieldKind::Text);
    EXPECT_EQ(bill.Fields[3].Kind, FieldKind::Date);
    EXPECT_EQ(bill.Fields[5].Kind, FieldKind::OldAmountValue);
    EXPECT_EQ(bill.Fields[5].Offset, 33);
    const RecordLayout& summary = SummaryLayout();
    ASSERT_EQ(summary.Fields.size(), 2u);
    EXPECT_EQ(summary.Fields[1].Kind, FieldKind::Real6Value);
    // Twelve values of 6 bytes make 72 bytes, and two such series fill the 144 bytes of the
    // record.
    EXPECT_EQ(summary.Fields[1].Count, 12);
    EXPECT_EQ(summary.Fields[1].Width, 6);
    EXPECT_EQ(ConfigLayout().Fields.back().Kind, FieldKind::Corner);
}

}  // namespace
}  // namespace tb::inspect
