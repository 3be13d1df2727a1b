/*
 * Keeps the monthly category figures on disk and their totals in memory. OpenSummaryFiles creates
 * both files when Summary.Fil is missing, loads the totals and leaves SummaryFile open for
 * AccessSummaryRecord, while Summary.Tot is opened and closed within each AccessSummaryTotals
 * call. The category cache, the fiscal year and today's date must be set before opening, since
 * record count, list ranges and months come from them.
 */
#include "datafiles/summary_files.h"

#include <string>

#include "core/fiscal_year.h"
#include "core/unit_state.h"
#include "datafiles/category_cache.h"
#include "datafiles/record_access.h"
#include "datafiles/settings_file.h"
#include "errors/file_errors.h"
#include "errors/unit_files.h"
#include "input/dates.h"
#include "screen/message_lines.h"

namespace tb {

platform::DosFile SummaryFile;

namespace {

[[maybe_unused]] const bool Registered =
    RegisterUnitState("summary_files", SummaryFiles) &&
    RegisterUnitFile("summary_files", "SummaryFile", SummaryFile);

void BindSummaryFile() {
    platform::AssignFile(SummaryFile, "Summary.Fil", SummaryRecordSize);
}

// The totals are filled from EmptySummary, so it is cleared first.
void EmptySummaryTotals() {
    SummaryFiles.EmptySummary = SummaryRecord{};
    SummaryFiles.SummaryTotals.fill(SummaryFiles.EmptySummary);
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
    // Passes run as follows: a save makes one writing pass, a read of an existing file one reading
    // pass, and a read of a missing file a writing pass followed by a reading one.
    int passes = 1;
    if (write) {
        platform::CreateFile(totals);
        CheckFile(totals);
    } else {
        platform::OpenFile(totals, platform::FileMode::ReadOnly);
        if (!CheckOptionalOpen(totals)) {
            // The writing pass takes its records from SummaryTotals, so they must be zero before
            // it starts.
            EmptySummaryTotals();
            passWrites = {true, false};
            passes = 2;
            platform::CreateFile(totals);
            CheckFile(totals);
        }
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (int32_t k = 0; k < SummaryTotalCount; ++k) {
            AccessRecord(totals, k, &SummaryFiles.SummaryTotals[k], passWrites[pass]);
        }
    }
    // A file that was written is checked at its close, where its bytes
    // reach the disk; one only read is closed without a check.
    platform::CloseFile(totals);
    // The first pass tells whether anything was written: it writes both in a save and after
    // creating a missing file.
    if (passWrites[0]) {
        CheckFile(totals);
    } else {
        // Takes the status of the close and drops it, so that it does not turn up at a later
        // check.
        platform::TakeIoStatus();
    }
}

void OpenSummaryFiles() {
    // Both month settings start at the current month.
    SummaryFiles.SummaryMonths.fill(Dates.Today.Month);
    BindSummaryFile();
    platform::OpenFile(SummaryFile, platform::FileMode::ReadWrite);
    if (!CheckOptionalOpen(SummaryFile)) {
        platform::CreateFile(SummaryFile);
        CheckFile(SummaryFile);
        SetMessageText1(std::string(MessageLines.NormalSwitch.View()) + "Creating Summary files");
        ShowMessageLines(MessageLines.MessageText1.View(), MessageLines.PleaseWaitText.View());
        // The new data set's fiscal year starts on 1 January of FiscalYear. This changes the
        // settings in memory; nothing here writes them to Control.Fil.
        SettingsFile.Settings.FiscalYearStart.Year =
            static_cast<uint16_t>(FiscalYearUnit.FiscalYear);
        SettingsFile.Settings.FiscalYearStart.Month = 1;
        SettingsFile.Settings.FiscalYearStart.Day = 1;
        EmptySummaryTotals();
        // The bound is inclusive because records count from 0: with 40 categories, records 0 to 40
        // are written, 41 in all.
        for (int32_t k = 0; k <= CategoryCacheUnit.CategoryCount; ++k)
            AccessSummaryRecord(k, SummaryFiles.EmptySummary, true);
        platform::CloseFile(SummaryFile);
        CheckFile(SummaryFile);
        // Replaces any Summary.Tot still present, so old totals do not outlive the summary file
        // they belonged to.
        AccessSummaryTotals(true);
    }
    AccessSummaryTotals(false);
    BindSummaryFile();
    platform::OpenFile(SummaryFile, platform::FileMode::ReadWrite);
    CheckFile(SummaryFile);
    SummaryFiles.SummaryGroupsPosition.First = 1;
    SummaryFiles.SummaryGroupsPosition.Last = CategoryCacheUnit.MainCategoryCount;
    SummaryFiles.SummaryGroupsPosition.Top = 1;
    SummaryFiles.SummaryGroupsPosition.Current = 1;
    SummaryFiles.SummaryGroupsPosition.Row = 1;
    // The sub-category list takes over the range the category cache currently holds, with the
    // first item on top and current.
    SummaryFiles.SummaryItemsPosition.First = CategoryCacheUnit.ItemsPosition.First;
    SummaryFiles.SummaryItemsPosition.Last = CategoryCacheUnit.ItemsPosition.Last;
    SummaryFiles.SummaryItemsPosition.Top = CategoryCacheUnit.ItemsPosition.First;
    SummaryFiles.SummaryItemsPosition.Current = CategoryCacheUnit.ItemsPosition.First;
    SummaryFiles.SummaryItemsPosition.Row = 1;
    // Set last, since a failed check above ends the run before the files count as open.
    SummaryFiles.SummaryFilesOpen = true;
}

// The file variable is not part of the state structure, so it is reset separately.
void StartSummaryFiles() {
    SummaryFiles = {};
    SummaryFile = platform::DosFile{};
}

}  // namespace tb
