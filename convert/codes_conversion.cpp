#include "convert/codes_conversion.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "convert/old_amount.h"
#include "convert/old_codes_layout.h"
#include "core/counted_string.h"
#include "core/little_endian.h"
#include "datafiles/category_cache.h"
#include "datafiles/category_record.h"
#include "datafiles/record_access.h"
#include "datafiles/summary_files.h"
#include "datafiles/summary_record.h"
#include "errors/file_errors.h"
#include "platform/dos.h"
#include "screen/message_lines.h"
#include "screen/record_progress.h"

namespace tb {

namespace {

// The old summary file, when there is one.
struct OldFigures {
    platform::DosFile File;
    bool OldSummaryPresent = false;
    int32_t OldSummaryCount = 0;
};

void ShowProcessingCodes() {
    std::string text(NormalSwitch.View());
    text += "Processing ";
    text += HighlightSwitch.View();
    text += "CODES";
    text += NormalSwitch.View();
    text += " and ";
    text += HighlightSwitch.View();
    text += "SUMMARY";
    text += NormalSwitch.View();
    text += " files.";
    MessageText1.Assign(text);
    ShowMessageLines(MessageText1.View(), PleaseWaitText.View());
}

void ConvertOldFigures(OldFigures& figures, int32_t index, SummaryRecord& converted) {
    OldSummaryBytes old{};
    AccessRecord(figures.File, index, old.data(), false);
    ConvertOldSummaryRecord(old, converted);
}

// Probes the old Summary.Fil and fills SummaryTotals from it, or with empty
// totals when there is none. One that is there but cannot be opened stops
// the run under its own name; taken for absent, it would stop the run
// later at the rename of Temp.Sum, under that name.
void OpenOldFigures(OldFigures& figures) {
    platform::AssignFile(figures.File, "Summary.Fil", OldSummaryRecordSize);
    platform::OpenFile(figures.File, platform::FileMode::ReadOnly);
    figures.OldSummaryPresent = CheckOptionalOpen(figures.File);
    EmptySummary = SummaryRecord{};
    if (!figures.OldSummaryPresent) {
        SummaryTotals.fill(EmptySummary);
        return;
    }
    OldSummaryHeader header{};
    AccessRecord(figures.File, 0, &header, false);
    figures.OldSummaryCount = header.OldSummaryCount.Get();
    for (int32_t k = 0; k < SummaryTotalCount; ++k) {
        ConvertOldFigures(figures, figures.OldSummaryCount + 1 + k, SummaryTotals[k]);
    }
}

// The figures of Codes.fil record index go to the index of the category
// record about to be written.
void WriteFigures(OldFigures& figures, int32_t index) {
    SummaryRecord converted = EmptySummary;
    if (figures.OldSummaryPresent && index <= figures.OldSummaryCount) {
        ConvertOldFigures(figures, index, converted);
    }
    AccessSummaryRecord(CategoryCount, converted, true);
}

// Stores record at the next index of the category list.
void AppendCategory(CategoryRecord& record) {
    AccessCategory(CategoryCount, record, true);
    ++CategoryCount;
}

CategoryRecord MainCategoryOf(const OldCodeRecord& old) {
    CategoryRecord main{};
    main.SubNumber = 0;
    main.MainCode = old.Code;
    main.Name.Assign(old.Name.View());
    main.Attribute = old.Byte23;
    main.SubCount = 0;
    return main;
}

CategoryRecord SubCategoryOf(const OldCodeRecord& old, uint8_t mainCode) {
    CategoryRecord sub{};
    sub.SubNumber = old.Byte23;
    sub.MainCode = mainCode;
    sub.Name.Assign(old.Name.View());
    sub.Attribute = old.Byte24;
    sub.SubCount = old.Byte25;
    return sub;
}

// Searches forward from Codes.fil record first for the sub-categories the
// main category declares, wherever they lie, and writes each behind it,
// counting it in the main record's SubCount.
void TakeSubCategories(platform::DosFile& codes, OldFigures& figures, int32_t first, int32_t last,
                       const OldCodeRecord& oldMain, CategoryRecord& main, int32_t mainIndex) {
    int remaining = oldMain.Byte24;
    for (int32_t j = first; remaining > 0 && j <= last; ++j) {
        ShowRecordProgress(j, last);
        OldCodeRecord old{};
        AccessRecord(codes, j, &old, false);
        if (old.Kind != SubKind || old.Code != oldMain.Code) continue;
        ++main.SubCount;
        AccessCategory(mainIndex, main, true);
        WriteFigures(figures, j);
        CategoryRecord sub = SubCategoryOf(old, main.MainCode);
        AppendCategory(sub);
        --remaining;
    }
}

}  // namespace

void ConvertCodesAndSummary() {
    ShowProcessingCodes();

    platform::DosFile codes;
    platform::AssignFile(codes, "Codes.fil", OldCodeRecordSize);
    platform::OpenFile(codes, platform::FileMode::ReadOnly);
    CheckFile(codes);
    OldCodesHeader header{};
    AccessRecord(codes, 0, &header, false);

    CategoryCount = 0;
    platform::AssignFile(CategoryFile, "Category.Fil", CategoryRecordSize);
    platform::CreateFile(CategoryFile);
    CheckFile(CategoryFile);
    CategoryFileOpen = true;

    OldFigures figures;
    OpenOldFigures(figures);

    platform::AssignFile(SummaryFile, "Temp.Sum", SummaryRecordSize);
    platform::CreateFile(SummaryFile);
    CheckFile(SummaryFile);

    // Sub-category records are taken up by the search of their main
    // category; the outer walk passes over them again and skips them.
    const int32_t last = header.CodesTotal.Get() - 1;
    for (int32_t i = 1; i <= last; ++i) {
        ShowRecordProgress(i, last);
        OldCodeRecord old{};
        AccessRecord(codes, i, &old, false);
        if (old.Kind != MainKind) continue;
        WriteFigures(figures, i);
        CategoryRecord main = MainCategoryOf(old);
        const int32_t mainIndex = CategoryCount;
        AppendCategory(main);
        TakeSubCategories(codes, figures, i + 1, last, old, main, mainIndex);
    }

    platform::CloseFile(codes);
    CheckFile(codes);
    CloseCategoryFile();
    AccessSummaryTotals(true);
    if (figures.OldSummaryPresent) {
        platform::CloseFile(figures.File);
        CheckFile(figures.File);
    }
    platform::CloseFile(SummaryFile);
    CheckFile(SummaryFile);
    // The old files go only now, when everything they held is written anew.
    if (figures.OldSummaryPresent) {
        platform::EraseFile(figures.File);
        CheckFile(figures.File);
    }
    platform::RenameFile(SummaryFile, "Summary.Fil");
    CheckFile(SummaryFile);
    platform::EraseFile(codes);
    CheckFile(codes);
}

}  // namespace tb
