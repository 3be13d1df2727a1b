// Every field of the version-3 records at the offset and width the files
// hold it.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/bill_record.h"
#include "layouts/category_record.h"
#include "layouts/register_record.h"
#include "layouts/reminder_record.h"
#include "layouts/settings_record.h"
#include "layouts/summary_record.h"

namespace tb {
namespace {

// Compares the compiled layout of the version-3 record structs with offsets and widths written out
// by hand, so a change of member order, type or packing fails here instead of shifting data in the
// files. FIELD pairs what the compiler reports with the literal numbers, a RecordLayout gathers
// those pairs for a struct, and the first test walks them with a running offset. The second test
// goes inside the summary record's arrays, which the table treats as two whole blocks.
struct FieldLayout {
    const char* Name;
    std::size_t Offset;
    std::size_t Width;
    std::size_t ExpectedOffset;
    std::size_t ExpectedWidth;
};

// The member's name serves three times: as text for failure messages, in offsetof and in sizeof.
// The last two arguments must stay literal numbers taken from the file format; deriving them from
// the struct would make the comparison agree with itself.
#define FIELD(Record, Field, offset, width)                                   \
    FieldLayout {                                                             \
#Field, offsetof(Record, Field), sizeof(Record::Field), offset, width \
    }

// A record's expected fields, in order.
struct RecordLayout {
    const char* Record;
    std::size_t Size;
    std::vector<FieldLayout> Fields;
};

// The expected fields cover each record without a gap, in order.
TEST(RecordLayoutsTest, EveryVersion3RecordFieldByField) {
    // The entries must stand in file order, because the loop below expects each to begin where the
    // one before ended. In AccountRecord, Name takes bytes 0 to 20, a length byte and 20
    // characters, so Number must begin at 21 and, being 17 wide, puts FileNumber at 38.
    const RecordLayout records[] = {
        {"AccountRecord",
         sizeof(AccountRecord),
         {FIELD(AccountRecord, Name, 0, 21), FIELD(AccountRecord, Number, 21, 17),
          FIELD(AccountRecord, FileNumber, 38, 1), FIELD(AccountRecord, Byte39, 39, 1),
          FIELD(AccountRecord, Byte40, 40, 1), FIELD(AccountRecord, RecordCount, 41, 2),
          FIELD(AccountRecord, AccountType, 43, 1), FIELD(AccountRecord, Byte44, 44, 1),
          FIELD(AccountRecord, Word45, 45, 2), FIELD(AccountRecord, Balance, 47, 6),
          FIELD(AccountRecord, CurrentRecord, 53, 2), FIELD(AccountRecord, TopRecord, 55, 2),
          FIELD(AccountRecord, BottomRecord, 57, 2), FIELD(AccountRecord, Byte59, 59, 1)}},
        {"SettingsRecord",
         sizeof(SettingsRecord),
         {FIELD(SettingsRecord, VersionMajor, 0, 1), FIELD(SettingsRecord, VersionMinor, 1, 1),
          FIELD(SettingsRecord, CurrentAccount, 2, 1), FIELD(SettingsRecord, FiscalYearStart, 3, 5),
          FIELD(SettingsRecord, Byte8, 8, 1), FIELD(SettingsRecord, SecondDate, 9, 5),
          FIELD(SettingsRecord, Byte14, 14, 1), FIELD(SettingsRecord, BillsByte, 15, 1),
          FIELD(SettingsRecord, Byte16, 16, 1), FIELD(SettingsRecord, BillsBlock, 17, 24),
          FIELD(SettingsRecord, ThirdDate, 41, 5)}},
        {"RegisterRecord",
         sizeof(RegisterRecord),
         {FIELD(RegisterRecord, Date, 0, 5), FIELD(RegisterRecord, Description, 5, 36),
          FIELD(RegisterRecord, CategoryCode, 41, 1), FIELD(RegisterRecord, CategorySub, 42, 1),
          FIELD(RegisterRecord, Amount, 43, 6), FIELD(RegisterRecord, Balance, 49, 6),
          FIELD(RegisterRecord, Byte55, 55, 1), FIELD(RegisterRecord, Byte56, 56, 1)}},
        {"CategoryRecord",
         sizeof(CategoryRecord),
         {FIELD(CategoryRecord, SubNumber, 0, 1), FIELD(CategoryRecord, MainCode, 1, 1),
          FIELD(CategoryRecord, Name, 2, 21), FIELD(CategoryRecord, Attribute, 23, 1),
          FIELD(CategoryRecord, SubCount, 24, 1), FIELD(CategoryRecord, UseCount, 25, 2),
          FIELD(CategoryRecord, Reserved27, 27, 5)}},
        {"SummaryRecord",
         sizeof(SummaryRecord),
         {FIELD(SummaryRecord, FirstSeries, 0, 72), FIELD(SummaryRecord, SecondSeries, 72, 72)}},
        {"BillRecord",
         sizeof(BillRecord),
         {FIELD(BillRecord, Description, 0, 21), FIELD(BillRecord, Byte21, 21, 1),
          FIELD(BillRecord, Byte22, 22, 1), FIELD(BillRecord, DueDate, 23, 5),
          FIELD(BillRecord, PayByDate, 28, 5), FIELD(BillRecord, AmountDue, 33, 6),
          FIELD(BillRecord, Balance, 39, 6), FIELD(BillRecord, Byte45, 45, 1),
          FIELD(BillRecord, Byte46, 46, 1)}},
        {"ReminderRecord",
         sizeof(ReminderRecord),
         {FIELD(ReminderRecord, Block0, 0, 5), FIELD(ReminderRecord, Block5, 5, 5),
          FIELD(ReminderRecord, Byte10, 10, 1), FIELD(ReminderRecord, Byte11, 11, 1),
          FIELD(ReminderRecord, Text, 12, 52)}},
    };
    for (const RecordLayout& record : records) {
        // Names such as Balance occur in several records, so a failure needs the record's name as
        // well as the field's.
        SCOPED_TRACE(record.Record);
        std::size_t next = 0;
        for (const FieldLayout& field : record.Fields) {
            EXPECT_EQ(field.Offset, field.ExpectedOffset) << field.Name;
            EXPECT_EQ(field.Width, field.ExpectedWidth) << field.Name;
            // This checks the table itself: a field left out or listed with the wrong width shows
            // up as a gap or an overlap, even where the struct is right.
            EXPECT_EQ(field.ExpectedOffset, next) << field.Name;
            next = field.ExpectedOffset + field.ExpectedWidth;
        }
        // The last field must end exactly at the struct's size, which catches a field missing from
        // the end of the table and padding after the last member. For ReminderRecord, 12 + 52
        // gives 64.
        EXPECT_EQ(next, record.Size);
    }
}

// Amounts are 6 bytes wide and follow one another without padding, the second series starting
// after 12 * 6 = 72 bytes. The twelfth month, index 11, is thus at 66 in the first series and at
// 138 in the second.
TEST(RecordLayoutsTest, SummaryRecordHoldsTwoSeriesOfTwelveMonths) {
    const SummaryRecord record{};
    const auto* base = reinterpret_cast<const unsigned char*>(&record);
    for (std::size_t month = 0; month < MonthCount; ++month) {
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(&record.FirstSeries[month]) - base,
                  static_cast<std::ptrdiff_t>(6 * month));
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(&record.SecondSeries[month]) - base,
                  static_cast<std::ptrdiff_t>(72 + 6 * month));
    }
}

}  // namespace
}  // namespace tb
