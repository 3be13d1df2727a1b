#include "convert/codes_conversion.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "convert/old_amount.h"
#include "core/counted_string.h"
#include "core/little_endian.h"
#include "datafiles/category_cache.h"
#include "datafiles/record_access.h"
#include "datafiles/summary_files.h"
#include "errors/file_errors.h"
#include "layouts/category_record.h"
#include "layouts/old_codes_layout.h"
#include "layouts/summary_record.h"
#include "platform/dos/dos.h"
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
    std::string text(MessageLines.NormalSwitch.View());
    text += "Processing ";
    text += MessageLines.HighlightSwitch.View();
    text += "CODES";
    text += MessageLines.NormalSwitch.View();
    text += " and ";
    text += MessageLines.HighlightSwitch.View();
    text += "SUMMARY";
    text += MessageLines.NormalSwitch.View();
    text += " files.";
    SetMessageText1(text);
    ShowMessageLines(MessageLines.MessageText1.View(), MessageLines.PleaseWaitText.View());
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
    SummaryFiles.EmptySummary = SummaryRecord{};
    if (!figures.OldSummaryPresent) {
        SummaryFiles.SummaryTotals.fill(SummaryFiles.EmptySummary);
        return;
    }
    OldSummaryHeader header{};
    AccessRecord(figures.File, 0, &header, false);
    figures.OldSummaryCount = header.OldSummaryCount.Get();
    for (int32_t k = 0; k < SummaryTotalCount; ++k) {
        ConvertOldFigures(figures, figures.OldSummaryCount + 1 + k, SummaryFiles.SummaryTotals[k]);
    }
}

// The figures of Codes.fil record index go to the index of the category
// record about to be written.
void WriteFigures(OldFigures& figures, int32_t index) {
    SummaryRecord converted = SummaryFiles.EmptySummary;
    if (figures.OldSummaryPresent && index <= figures.OldSummaryCount) {
        ConvertOldFigures(figures, index, converted);
    }
    AccessSummaryRecord(CategoryCacheUnit.CategoryCount, converted, true);
}

// Stores record at the next index of the category list.
void AppendCategory(CategoryRecord& record) {
    AccessCategory(CategoryCacheUnit.CategoryCount, record, true);
    ++CategoryCacheUnit.CategoryCount;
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

// Codes.fil, each record read once, in order, as far as the conversion has
// needed it; the search of a main category for its sub-categories goes
// through what was read already by where the sub-category records of each
// code lie, so that its cost grows with the records and not their square.
struct CodesFile {
    platform::DosFile File;
    int32_t Last = 0;
    std::vector<OldCodeRecord> Records;  // records 1 to Records.size()
    // The record numbers of the sub-category records read so far, by code,
    // and the first of them after the main category being converted.
    std::array<std::vector<int32_t>, 256> SubsByCode;
    std::array<size_t, 256> FirstAfterMain{};
};

int32_t RecordsRead(const CodesFile& codes) {
    return static_cast<int32_t>(codes.Records.size());
}

const OldCodeRecord& CodeRecord(const CodesFile& codes, int32_t index) {
    return codes.Records[static_cast<size_t>(index - 1)];
}

// Shows the progress line of the next record, then reads it.
const OldCodeRecord& ReadNextCode(CodesFile& codes) {
    const int32_t index = RecordsRead(codes) + 1;
    ShowRecordProgress(index, codes.Last);
    OldCodeRecord old{};
    AccessRecord(codes.File, index, &old, false);
    codes.Records.push_back(old);
    if (old.Kind == SubKind) codes.SubsByCode[old.Code].push_back(index);
    return codes.Records.back();
}

// Writes Codes.fil record index behind its main category, counted in the
// main record's SubCount.
void TakeSubCategory(const CodesFile& codes, OldFigures& figures, int32_t index,
                     CategoryRecord& main, int32_t mainIndex) {
    ++main.SubCount;
    AccessCategory(mainIndex, main, true);
    WriteFigures(figures, index);
    CategoryRecord sub = SubCategoryOf(CodeRecord(codes, index), main.MainCode);
    AppendCategory(sub);
}

// Takes the sub-categories that the main category of record mainRecord
// declares: the first records after it of its code, wherever they lie,
// until it has as many as it declares or Codes.fil ends. The progress line
// shows each record taken and, where the search runs to the end, the last.
void TakeSubCategories(CodesFile& codes, OldFigures& figures, int32_t mainRecord,
                       const OldCodeRecord& oldMain, CategoryRecord& main, int32_t mainIndex) {
    int remaining = oldMain.Byte24;
    if (remaining == 0 || mainRecord >= codes.Last) return;
    const std::vector<int32_t>& subs = codes.SubsByCode[oldMain.Code];
    size_t& next = codes.FirstAfterMain[oldMain.Code];
    while (next < subs.size() && subs[next] <= mainRecord) ++next;
    int32_t shown = mainRecord;
    for (size_t k = next; remaining > 0 && k < subs.size(); ++k) {
        shown = subs[k];
        ShowRecordProgress(shown, codes.Last);
        TakeSubCategory(codes, figures, shown, main, mainIndex);
        --remaining;
    }
    while (remaining > 0 && RecordsRead(codes) < codes.Last) {
        const OldCodeRecord& old = ReadNextCode(codes);
        shown = RecordsRead(codes);
        if (old.Kind != SubKind || old.Code != oldMain.Code) continue;
        TakeSubCategory(codes, figures, shown, main, mainIndex);
        --remaining;
    }
    if (shown != codes.Last && remaining > 0) ShowRecordProgress(codes.Last, codes.Last);
}

}  // namespace

void ConvertCodesAndSummary() {
    ShowProcessingCodes();

    CodesFile codes;
    platform::AssignFile(codes.File, "Codes.fil", OldCodeRecordSize);
    platform::OpenFile(codes.File, platform::FileMode::ReadOnly);
    CheckFile(codes.File);
    OldCodesHeader header{};
    AccessRecord(codes.File, 0, &header, false);
    codes.Last = header.CodesTotal.Get() - 1;
    codes.Records.reserve(static_cast<size_t>(std::max(codes.Last, 0)));

    CategoryCacheUnit.CategoryCount = 0;
    platform::AssignFile(CategoryFile, "Category.Fil", CategoryRecordSize);
    platform::CreateFile(CategoryFile);
    CheckFile(CategoryFile);
    CategoryCacheUnit.CategoryFileOpen = true;

    OldFigures figures;
    OpenOldFigures(figures);

    platform::AssignFile(SummaryFile, "Temp.Sum", SummaryRecordSize);
    platform::CreateFile(SummaryFile);
    CheckFile(SummaryFile);

    // Sub-category records are taken up by the search of their main
    // category; the outer walk passes over them again and skips them.
    for (int32_t i = 1; i <= codes.Last; ++i) {
        if (i > RecordsRead(codes)) {
            ReadNextCode(codes);
        } else {
            ShowRecordProgress(i, codes.Last);
        }
        const OldCodeRecord old = CodeRecord(codes, i);
        if (old.Kind != MainKind) continue;
        WriteFigures(figures, i);
        CategoryRecord main = MainCategoryOf(old);
        const int32_t mainIndex = CategoryCacheUnit.CategoryCount;
        AppendCategory(main);
        TakeSubCategories(codes, figures, i, old, main, mainIndex);
    }

    platform::CloseFile(codes.File);
    CheckFile(codes.File);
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
    platform::EraseFile(codes.File);
    CheckFile(codes.File);
}

}  // namespace tb
