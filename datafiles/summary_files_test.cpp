/*
 * Checks how Summary.Fil and Summary.Tot are opened, created, read and written, with both files
 * missing, one missing, both present, or one refused. The fixture fills the shared state with
 * marker values before a test, so that a check can tell what the open has set from what it left
 * alone. The tests then put files on disk, run the open and compare the state, the screen rows and
 * the file bytes. The last two use death tests, since a file error ends the program.
 */
#include "datafiles/summary_files.h"
#include "errors/file_errors.h"

#include <string>
#include <vector>

#include "core/real6.h"
#include "support/data_files_fixture.h"

namespace tb {
namespace {

// Each month gets its own value, and the second series is the negative of the first: Figures(10)
// starts 10, 11, 12 and -10, -11, -12. Records made from different numbers differ in every month,
// so a swapped or shifted record shows.
SummaryRecord Figures(int32_t first) {
    SummaryRecord record{};
    for (int month = 0; month < MonthCount; ++month) {
        record.FirstSeries[month] = Real6FromInt(first + month);
        record.SecondSeries[month] = Real6FromInt(-first - month);
    }
    return record;
}

// Compares the stored bytes rather than the numbers, as the records reach the file in that form.
bool SameBytes(const SummaryRecord& a, const SummaryRecord& b) {
    return std::memcmp(&a, &b, sizeof(SummaryRecord)) == 0;
}

CategoryRecord Main(uint8_t code, uint8_t subCount) {
    CategoryRecord record{};
    record.MainCode = code;
    record.SubCount = subCount;
    return record;
}

// P with two sub-categories, Q with none, R with one.
const std::vector<CategoryRecord> ThreeBlocks = {Main(10, 2), Main(10, 0), Main(10, 0),
                                                 Main(20, 0), Main(30, 1), Main(30, 0)};

class SummaryFilesTest : public testing::DataFilesFixture {
  protected:
    void SetUp() override {
        DataFilesFixture::SetUp();
        SettingsFile.Settings.FiscalYearStart = {LeU16{}, 4, 1, 6};
        SettingsFile.Settings.FiscalYearStart.Year = 1988;
        // The opens are expected to leave Bottom alone: the -7 turns up again in the position
        // texts below.
        SummaryFiles.SummaryGroupsPosition.Bottom = SummaryFiles.SummaryItemsPosition.Bottom = -7;
        // Non-zero totals, so that zeros after an open prove they were cleared.
        SummaryFiles.SummaryTotals.fill(Figures(500));
    }
    // The 22 columns are exactly the length of "Creating Summary files".
    std::string Line1() const { return Row(24).substr(0, 22); }
};

TEST_F(SummaryFilesTest, MissingSummaryFilesAreCreatedEmpty) {
    WriteRecords("Category.Fil", ThreeBlocks);
    // Differs from the 1988 of the fixture, so a changed start year is seen to follow this one.
    FiscalYearUnit.FiscalYear = 1991;
    OpenCategoryList();

    EXPECT_TRUE(CategoryCacheUnit.CategoryFileOpen);
    EXPECT_TRUE(SummaryFiles.SummaryFilesOpen);
    EXPECT_EQ(CategoryCacheUnit.CategoryCount, 6);
    EXPECT_EQ(Line1(), "Creating Summary files");
    EXPECT_EQ(Row(25).substr(0, 15), "* Please Wait *");
    EXPECT_EQ(SettingsFile.Settings.FiscalYearStart.Year, 1991);
    EXPECT_EQ(SettingsFile.Settings.FiscalYearStart.Month, 1);
    EXPECT_EQ(SettingsFile.Settings.FiscalYearStart.Day, 1);
    EXPECT_EQ(SettingsFile.Settings.FiscalYearStart.DayOfWeek, 6)
        << "the weekday is left as it was";
    for (const SummaryRecord& totals : SummaryFiles.SummaryTotals)
        EXPECT_TRUE(SameBytes(totals, {}));
    EXPECT_EQ(SummaryFiles.SummaryMonths, (std::array<int16_t, 2>{12, 12}));

    // Their Bottom is not set here.
    EXPECT_EQ(PositionText(SummaryFiles.SummaryGroupsPosition), "1 3 1 -7 1 1");
    EXPECT_EQ(PositionText(SummaryFiles.SummaryItemsPosition), "1 2 1 -7 1 1");

    // Summary.Fil stays open for record access: one empty record more than
    // there are categories.
    EXPECT_EQ(platform::FileSizeRecords(SummaryFile), 7);
    for (int32_t k = 0; k < 7; ++k) {
        // Starts non-zero, so the zeros must come from the file.
        SummaryRecord figures = Figures(1);
        AccessSummaryRecord(k, figures, false);
        EXPECT_TRUE(SameBytes(figures, {})) << k;
    }
    // Record 7 lies just past the last one, 6, so this write lengthens the file to eight records.
    SummaryRecord figures = Figures(7);
    AccessSummaryRecord(7, figures, true);
    // Closed before it is read back by name, so that the new record is on disk by then.
    platform::CloseFile(SummaryFile);
    ASSERT_EQ(platform::TakeIoStatus(), 0);
    EXPECT_EQ(testing::ReadBackThroughDos("Summary.Fil"),
              std::string(7 * SummaryRecordSize, '\0') +
                  std::string(reinterpret_cast<const char*>(&figures), SummaryRecordSize));
    EXPECT_EQ(testing::ReadBackThroughDos("Summary.Tot"), std::string(3 * SummaryRecordSize, '\0'));
}

TEST_F(SummaryFilesTest, MissingTotalsAloneAreCreatedEmpty) {
    // Two records, so that a rebuilt Summary.Fil would show: record 1 must still hold Figures(2)
    // at the end.
    WriteRecords("Summary.Fil", std::vector{Figures(1), Figures(2)});
    const Date5 fiscalStart = SettingsFile.Settings.FiscalYearStart;
    OpenSummaryFiles();
    EXPECT_TRUE(SummaryFiles.SummaryFilesOpen);
    EXPECT_EQ(Line1(), std::string(22, ' '));
    EXPECT_EQ(std::memcmp(&SettingsFile.Settings.FiscalYearStart, &fiscalStart, sizeof(Date5)), 0);
    for (const SummaryRecord& totals : SummaryFiles.SummaryTotals)
        EXPECT_TRUE(SameBytes(totals, {}));
    EXPECT_EQ(testing::ReadBackThroughDos("Summary.Tot"), std::string(3 * SummaryRecordSize, '\0'));
    SummaryRecord second{};
    AccessSummaryRecord(1, second, false);
    EXPECT_TRUE(SameBytes(second, Figures(2)));
}

TEST_F(SummaryFilesTest, TotalsReadAndWritten) {
    WriteRecords("Summary.Fil", std::vector{Figures(1)});
    // One record more than there are totals: the fourth is not loaded, and the write below leaves
    // it out of the file.
    WriteRecords("Summary.Tot", std::vector{Figures(10), Figures(20), Figures(30), Figures(40)});
    OpenSummaryFiles();
    EXPECT_TRUE(SameBytes(SummaryFiles.SummaryTotals[0], Figures(10)));
    EXPECT_TRUE(SameBytes(SummaryFiles.SummaryTotals[1], Figures(20)));
    EXPECT_TRUE(SameBytes(SummaryFiles.SummaryTotals[2], Figures(30)));

    SummaryFiles.SummaryTotals[1] = Figures(99);
    AccessSummaryTotals(true);
    const auto written = ReadRecords<SummaryRecord>("Summary.Tot");
    ASSERT_EQ(written.size(), 3u) << "the file is replaced by exactly three records";
    EXPECT_TRUE(SameBytes(written[1], Figures(99)));
    EXPECT_TRUE(SameBytes(written[2], Figures(30)));
}

// Makes every operation op on Summary.Tot fail with status.
void RefuseOnTotals(platform::FileOp refused, int16_t status) {
    platform::SetFileOpObserver({[refused, status](platform::FileOp op, const std::string& name) {
                                     // Both must match: the same operation on Summary.Fil goes
                                     // through, so the failure met is that of the totals.
                                     return op == refused && name == "Summary.Tot"
                                                ? status
                                                : platform::DosStatus::Ok;
                                 },
                                 {}});
}

// The open's own reason, under the file's name: a file that is there but
// cannot be opened is not taken for a missing one.
TEST_F(SummaryFilesTest, UnreadableTotalsEndTheRunWithTheReason) {
    WriteRecords("Summary.Fil", std::vector{Figures(1)});
    WriteRecords("Summary.Tot", std::vector{Figures(10), Figures(20), Figures(30)});
    ShowScreenAtExit();
    // The refusal is set inside the statement, so it lives only in the child process. The blanks
    // and line break in the pattern skip the padding up to the second message row.
    EXPECT_EXIT(
        {
            RefuseOnTotals(platform::FileOp::Open, platform::DosStatus::AccessDenied);
            OpenSummaryFiles();
        },
        ::testing::ExitedWithCode(StoppedExitCode),
        "Error on File: Summary.Tot +\nFile Access denied\\.");
}

// The close of a written file is where its bytes reach the disk: a failure
// there stops the run under that file's name, not at a later file's check.
TEST_F(SummaryFilesTest, AFailedCloseOfWrittenTotalsEndsTheRunUnderTheirName) {
    WriteRecords("Summary.Fil", std::vector{Figures(1)});
    ShowScreenAtExit();
    // The run has to end inside AccessSummaryTotals; the open after it stands for the later file
    // check that must not be the one to report the failure.
    EXPECT_EXIT(
        {
            RefuseOnTotals(platform::FileOp::Close, platform::DosStatus::WriteFailed);
            AccessSummaryTotals(true);
            OpenSummaryFiles();
        },
        ::testing::ExitedWithCode(StoppedExitCode),
        "Error on File: Summary.Tot +\nDisk write error\\.");
}

}  // namespace
}  // namespace tb
