/*
 * Keeps the category summaries on disk in step with memory: records of Summary.Fil are accessed
 * one by one, while the totals move as a block between SummaryTotals and Summary.Tot.
 * OpenSummaryFiles creates what is missing, loads the totals and sets up the list positions. It
 * reads CategoryCount, MainCategoryCount and ItemsPosition, so the category list has to be loaded
 * before it runs.
 */
#include "datafiles/summary_files.h"

#include <string>

#include "core/fiscal_year.h"
#include "core/unit_state.h"
#include "datafiles/category_cache.h"
#include "datafiles/record_access.h"
#include "datafiles/settings_file.h"
#include "errors/file_errors.h"
#include "input/dates.h"
#include "screen/message_lines.h"

namespace tb {

platform::DosFile SummaryFile;

namespace {

// The file is registered apart from the state, since it is not a member of SummaryFiles.
[[maybe_unused]] const bool Registered =
    RegisterUnitState("summary_files", SummaryFiles) &&
    RegisterUnitFile("summary_files", "SummaryFile", SummaryFile);

void BindSummaryFile() {
    platform::AssignFile(SummaryFile, "Summary.Fil", SummaryRecordSize);
}

// EmptySummary is cleared first because it is the pattern for the totals, and OpenSummaryFiles
// also writes it to the new records.
void EmptySummaryTotals() {
    EmptySummary = SummaryRecord{};
    SummaryTotals.fill(EmptySummary);
}

}  // namespace

void AccessSummaryRecord(int32_t index, SummaryRecord& record, bool write) {
    AccessRecord(SummaryFile, index, &record, write);
}

void AccessSummaryTotals(bool write) {
    platform::DosFile totals;
    platform::AssignFile(totals, "Summary.Tot", SummaryRecordSize);
    // A missing file read is first created from the empty totals, then read
    // back.
    std::array<bool, 2> passWrites{write, false};
    // Pass 0 follows the caller's wish; a second pass is added only when a missing file had to be
    // made.
    int passes = 1;
    if (write) {
        platform::CreateFile(totals);
        CheckFile(totals);
    } else {
        platform::OpenFile(totals, platform::FileMode::ReadOnly);
        // False stands for a missing file only; another failure to open ends the run here.
        if (!CheckOptionalOpen(totals)) {
            EmptySummaryTotals();
            passWrites = {true, false};
            passes = 2;
            platform::CreateFile(totals);
            CheckFile(totals);
        }
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (int32_t k = 0; k < SummaryTotalCount; ++k) {
            AccessRecord(totals, k, &SummaryTotals[k], passWrites[pass]);
        }
    }
    // A file that was written is checked at its close, where its bytes
    // reach the disk; one only read is closed without a check.
    platform::CloseFile(totals);
    // The first pass tells whether anything was written: it is true for a requested write and for
    // a file just created.
    if (passWrites[0]) {
        CheckFile(totals);
    } else {
        // The status is taken and dropped, so it is not left for a later check.
        platform::TakeIoStatus();
    }
}

void OpenSummaryFiles() {
    SummaryMonths.fill(Today.Month);
    BindSummaryFile();
    platform::OpenFile(SummaryFile, platform::FileMode::ReadWrite);
    if (!CheckOptionalOpen(SummaryFile)) {
        platform::CreateFile(SummaryFile);
        CheckFile(SummaryFile);
        SetMessageText1(std::string(NormalSwitch.View()) + "Creating Summary files");
        ShowMessageLines(MessageText1.View(), PleaseWaitText.View());
        // A new summary file begins with January 1 of the current fiscal year; the weekday in the
        // field is not touched.
        Settings.FiscalYearStart.Year = static_cast<uint16_t>(FiscalYear);
        Settings.FiscalYearStart.Month = 1;
        Settings.FiscalYearStart.Day = 1;
        EmptySummaryTotals();
        // The bound is inclusive: 6 categories give records 0 to 6, seven in all.
        for (int32_t k = 0; k <= CategoryCount; ++k) AccessSummaryRecord(k, EmptySummary, true);
        platform::CloseFile(SummaryFile);
        CheckFile(SummaryFile);
        AccessSummaryTotals(true);
    }
    // Also covers a Summary.Fil whose totals file alone is missing, which is then created here.
    AccessSummaryTotals(false);
    BindSummaryFile();
    platform::OpenFile(SummaryFile, platform::FileMode::ReadWrite);
    CheckFile(SummaryFile);
    SummaryGroupsPosition.First = 1;
    SummaryGroupsPosition.Last = MainCategoryCount;
    SummaryGroupsPosition.Top = 1;
    SummaryGroupsPosition.Current = 1;
    SummaryGroupsPosition.Row = 1;
    // The item list starts on the same range as the category screens' list. Bottom is left to
    // others in both positions.
    SummaryItemsPosition.First = ItemsPosition.First;
    SummaryItemsPosition.Last = ItemsPosition.Last;
    SummaryItemsPosition.Top = ItemsPosition.First;
    SummaryItemsPosition.Current = ItemsPosition.First;
    SummaryItemsPosition.Row = 1;
    // Set last, after the checks have passed.
    SummaryFilesOpen = true;
}

void StartSummaryFiles() {
    SummaryFiles = {};
    SummaryFile = platform::DosFile{};
}

}  // namespace tb
