/*
 * Runs the conversion of Codes.fil and the old summary file on data sets made by the old-format
 * writer. A case describes the old categories, writes them to a fresh drive, calls
 * ConvertCodesAndSummary and compares Category.Fil, Summary.Fil and Summary.Tot byte by byte with
 * expected records. Each old record can carry figures made from one number, so the order of those
 * numbers in the new summary shows which old record a category's figures came from. A plain
 * step-by-step search serves as the model for random lists, and the last cases cover short totals
 * and runs that stop on an error.
 */
#include "convert/codes_conversion.h"
#include "errors/file_errors.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/real6.h"
#include "datafiles/category_cache.h"
#include "datafiles/summary_files.h"
#include "layouts/category_record.h"
#include "layouts/summary_record.h"
#include "oldwriter/old_data_set.h"
#include "oldwriter/old_data_set_writer.h"
#include "support/data_files_fixture.h"

namespace tb {
namespace {

using oldwriter::MainCategory;
using oldwriter::OldCategory;
using oldwriter::OldDataSet;
using oldwriter::OldSummaryRecord;
using oldwriter::SubCategory;

// Figures told apart by one value: value in the first month of the first
// series, its negative in the last month of the second.
void SetFigures(OldSummaryRecord& record, int value) {
    // The amounts are given as decimal text. Index 23 is the last of two runs of twelve, the place
    // that Figures expects at SecondSeries[MonthCount - 1]; filling both ends shows a shift or a
    // swap of the series.
    record.Amounts[0] = std::to_string(value);
    record.Amounts[23] = std::to_string(-value);
}

// Takes and returns the category by value, so calls can stand directly in the initializer lists of
// the cases.
OldCategory WithFigures(OldCategory category, int value) {
    SetFigures(category.Summary, value);
    return category;
}

// Differs from a main category in its kind alone, so only the check of Kind can keep it out of the
// result.
OldCategory OtherKind(uint8_t kind, uint8_t code) {
    OldCategory category = MainCategory(code, "Odd", 0);
    category.Kind = kind;
    return category;
}

// The converted figures of SetFigures(value); 0 gives the empty record.
SummaryRecord Figures(int value) {
    // Value-initialized, so the 22 amounts left unset must be zero bytes in the converted record
    // too.
    SummaryRecord record{};
    if (value != 0) {
        record.FirstSeries[0] = Real6FromInt(value);
        record.SecondSeries[MonthCount - 1] = Real6FromInt(-value);
    }
    return record;
}

CategoryRecord Category(uint8_t subNumber, uint8_t code, const char* name, uint8_t attribute,
                        uint8_t subCount) {
    // Fields not set here, the use count among them, stay zero, and the byte comparison requires
    // the same of the conversion.
    CategoryRecord record{};
    record.SubNumber = subNumber;
    record.MainCode = code;
    record.Name.Assign(name);
    record.Attribute = attribute;
    record.SubCount = subCount;
    return record;
}

bool Exists(const std::string& name) {
    return platform::FindEntry(name, platform::DosAttr::AnyFile).Status == 0;
}

// Compares whole records, including name bytes beyond the stored length, which a comparison of
// fields would miss.
template <typename Record>
bool SameBytes(const Record& a, const Record& b) {
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

class CodesConversionTest : public testing::DataFilesFixture {
  protected:
    void SetUp() override {
        DataFilesFixture::SetUp();
        // The totals differ from each other and from the small figures of the categories, so a
        // total read from the wrong record is recognized by its value.
        SetFigures(totals[0], 100);
        SetFigures(totals[1], 200);
        SetFigures(totals[2], 300);
    }

    // Writes the old files of set on a drive of their own, so that no file
    // of an earlier case remains.
    void Write(OldDataSet set) {
        // Assignment alone would create the new drive while the old one still exists; the reset
        // removes the old one first.
        drive.reset();
        drive = std::make_unique<testing::TempDrive>("codes");
        // Replaces whatever totals the set holds, so cases need not give them.
        set.SummaryTotals = totals;
        std::string error;
        ASSERT_TRUE(oldwriter::WriteOldDataSet(set, drive->Root(), drive->Root(), error)) << error;
    }

    void ExpectCategories(const std::vector<CategoryRecord>& expected,
                          const std::string& what) const {
        const auto records = ReadRecords<CategoryRecord>("Category.Fil");
        // A differing count ends the check here, since the loop indexes both lists by the same k.
        ASSERT_EQ(records.size(), expected.size()) << what;
        for (std::size_t k = 0; k < records.size(); ++k) {
            EXPECT_TRUE(SameBytes(records[k], expected[k]))
                << what << ": record " << k << " is " << std::string(records[k].Name.View());
        }
    }

    // A value of 0 stands for an empty record. The values are listed in the order of the new file,
    // not of Codes.fil.
    void ExpectFigures(const std::string& name, const std::vector<int>& values,
                       const std::string& what) const {
        const auto records = ReadRecords<SummaryRecord>(name);
        ASSERT_EQ(records.size(), values.size()) << what << " " << name;
        for (std::size_t k = 0; k < records.size(); ++k) {
            EXPECT_TRUE(SameBytes(records[k], Figures(values[k])))
                << what << ": " << name << " record " << k << " should hold " << values[k]
                << ", holds " << Real6ToFixed(records[k].FirstSeries[0], 0);
        }
    }

    // Summary.Fil is the name of both the old and the new file, so its presence proves only that
    // the rename left one there; its contents are checked by ExpectFigures.
    static void ExpectOldFilesGone(const std::string& what) {
        EXPECT_FALSE(Exists("Codes.fil")) << what;
        EXPECT_FALSE(Exists("Temp.Sum")) << what;
        EXPECT_TRUE(Exists("Summary.Fil")) << what;
        EXPECT_FALSE(CategoryCacheUnit.CategoryFileOpen) << what;
        EXPECT_EQ(CategoryCache.First, nullptr) << what;
    }

    // The totals of the old summary file: 100, 200 and 300.
    std::array<OldSummaryRecord, 3> totals{};
};

// Main 5 declares two sub-categories and finds them in records 2 and 4, passing over main 7 in
// record 3. The old records are therefore written in the order 1, 2, 4, 3, which is also the order
// of the figures.
TEST_F(CodesConversionTest, SubCategoriesFollowTheirMainCategoryWithTheirFigures) {
    OldDataSet set;
    set.Categories = {WithFigures(MainCategory(5, "Housing", 2, 0x17), 1),
                      WithFigures(SubCategory(5, 1, "Rent", 0x18, 0x19), 2),
                      WithFigures(MainCategory(7, "Food", 0, 0x27), 3),
                      WithFigures(SubCategory(5, 2, "Repairs", 0x28, 0x29), 4)};
    Write(set);
    int codesReads = 0;
    // Counting must start after Write, which puts the files on a new drive, and before the
    // conversion.
    CountOps(platform::FileOp::Read, "Codes.fil", &codesReads);

    ConvertCodesAndSummary();

    EXPECT_EQ(CategoryCacheUnit.CategoryCount, 4);
    ExpectCategories({Category(0, 5, "Housing", 0x17, 2), Category(1, 5, "Rent", 0x18, 0x19),
                      Category(2, 5, "Repairs", 0x28, 0x29), Category(0, 7, "Food", 0x27, 0)},
                     "example");
    ExpectFigures("Summary.Fil", {1, 2, 4, 3}, "example");
    ExpectFigures("Summary.Tot", {100, 200, 300}, "example");
    ExpectOldFilesGone("example");
    // The header and each record once: the search of main 5 over records 2
    // to 4 goes through what it has read, not through the file again.
    EXPECT_EQ(codesReads, 5);
    EXPECT_EQ(Row(24).substr(0, 36), "Processing CODES and SUMMARY files. ");
    // "Processing " takes columns 0 to 10, so CODES starts at 11 and column 16 is the blank after
    // it, back in the normal colour.
    EXPECT_EQ(AttrAt(23, 11), MessageLines.Colours.Highlight);
    EXPECT_EQ(AttrAt(23, 16), MessageLines.Colours.Normal);
    EXPECT_EQ(Row(25).substr(0, 32), "Processing record     4 of     4");
}

TEST_F(CodesConversionTest, WhatTheSearchTakesAndWhatIsDropped) {
    OldCategory longName = MainCategory(9, "ABCDEFGHIJKLMNOPQRST", 0, 0x33);
    // The length byte claims 30 characters while the text has 20; the name converted must be cut
    // to the field and not read on into the bytes behind it.
    longName.Name.Length = 30;
    struct Case {
        const char* What;
        std::vector<OldCategory> Old;
        // Without a value the count that fits the written records is used; a value replaces it in
        // the header and leaves the records as they are.
        std::optional<int16_t> OldSummaryCount;
        std::vector<CategoryRecord> Categories;
        std::vector<int> Figures;
        std::vector<int> Totals;
    };
    // SubCount holds the sub-categories found, not those declared: 3 declared and 1 present gives
    // 1. In the third case main 5 is record 2 and declares one, so record 1 lies before it, record
    // 3 has another code, record 4 is taken and record 5 comes too late. With a stored summary
    // count of 2, record 3 is past the count and gets empty figures, while the totals are read
    // from records 3, 4 and 5.
    const std::vector<Case> cases = {
        {"a main category declaring 3 of which 1 exists",
         {WithFigures(MainCategory(5, "A", 3, 1), 1), WithFigures(SubCategory(5, 1, "a", 2, 3), 2)},
         {},
         {Category(0, 5, "A", 1, 1), Category(1, 5, "a", 2, 3)},
         {1, 2},
         {100, 200, 300}},
        {"kinds other than 0 and 1 are dropped with their figures",
         {WithFigures(MainCategory(5, "A", 0), 1), WithFigures(OtherKind(2, 5), 2),
          WithFigures(OtherKind(255, 6), 3), WithFigures(MainCategory(6, "B", 0), 4)},
         {},
         {Category(0, 5, "A", 0, 0), Category(0, 6, "B", 0, 0)},
         {1, 4},
         {100, 200, 300}},
        {"sub-categories before their main, past its count or of no main are dropped",
         {WithFigures(SubCategory(5, 1, "early"), 1), WithFigures(MainCategory(5, "A", 1), 2),
          WithFigures(SubCategory(9, 1, "orphan"), 3), WithFigures(SubCategory(5, 2, "b"), 4),
          WithFigures(SubCategory(5, 3, "c"), 5)},
         {},
         {Category(0, 5, "A", 0, 1), Category(2, 5, "b", 0, 0)},
         {2, 4},
         {100, 200, 300}},
        {"categories past the old summary count get empty figures",
         {WithFigures(MainCategory(5, "A", 1), 1), WithFigures(SubCategory(5, 1, "a"), 2),
          WithFigures(MainCategory(6, "B", 0), 3)},
         2,
         {Category(0, 5, "A", 0, 1), Category(1, 5, "a", 0, 0), Category(0, 6, "B", 0, 0)},
         {1, 2, 0},
         // The totals follow the stored count: record 3, then the first two.
         {3, 100, 200}},
        {"a name with a length byte above its field keeps 20 characters",
         {longName},
         {},
         {Category(0, 9, "ABCDEFGHIJKLMNOPQRST", 0x33, 0)},
         {0},
         {100, 200, 300}},
    };
    // Write gives each case a new drive, so files erased or created by one case cannot affect the
    // next.
    for (const Case& c : cases) {
        OldDataSet set;
        set.Categories = c.Old;
        set.Summary.OldSummaryCount = c.OldSummaryCount;
        Write(set);
        ConvertCodesAndSummary();
        EXPECT_EQ(CategoryCacheUnit.CategoryCount, static_cast<int32_t>(c.Categories.size()))
            << c.What;
        ExpectCategories(c.Categories, c.What);
        ExpectFigures("Summary.Fil", c.Figures, c.What);
        ExpectFigures("Summary.Tot", c.Totals, c.What);
        ExpectOldFilesGone(c.What);
    }
}

// The search step by step: for each main category, the records after it
// until it has the sub-categories it declares or the file ends. Gives the
// category records and, for each, the Codes.fil record its figures are from.
void SearchStepByStep(const std::vector<OldCategory>& old, std::vector<CategoryRecord>& categories,
                      std::vector<int>& figuresFrom) {
    // Rescans the list for each main category, which is slow but simple enough to judge the
    // indexed search by. The same sub-category may be taken twice: two mains of code 5 that each
    // declare one, followed by a single sub-category 5, give four category records from three old
    // ones.
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (old[i].Kind != 0) continue;
        // Kept as an index and not as a reference, because push_back may move the records while
        // SubCount is still being raised.
        const std::size_t mainIndex = categories.size();
        categories.push_back(Category(0, old[i].Code, old[i].Name.Chars.c_str(), old[i].Byte23, 0));
        // Records of Codes.fil count from 1, as record 0 is the header, so element i of the list
        // is record i + 1.
        figuresFrom.push_back(static_cast<int>(i + 1));
        int remaining = old[i].Byte24;
        for (std::size_t j = i + 1; remaining > 0 && j < old.size(); ++j) {
            if (old[j].Kind != 1 || old[j].Code != old[i].Code) continue;
            ++categories[mainIndex].SubCount;
            // The same bytes mean different things by kind: Byte23 is the attribute of a main
            // category but the number of a sub-category, whose attribute is in Byte24 and whose
            // SubCount is in Byte25.
            categories.push_back(Category(old[j].Byte23, old[i].Code, old[j].Name.Chars.c_str(),
                                          old[j].Byte24, old[j].Byte25));
            figuresFrom.push_back(static_cast<int>(j + 1));
            --remaining;
        }
    }
}

// Main categories of a few codes that declare up to four sub-categories,
// sub-categories of those codes and of others, and records of other kinds,
// in any order: the same categories and figures as the step-by-step search.
TEST_F(CodesConversionTest, TheSearchTakesWhatASearchStepByStepTakes) {
    // A fixed seed gives the same forty lists on every run, so a failing round can be repeated.
    uint32_t seed = 7;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        // The upper 16 bits are used because the low bits of such a generator repeat after short
        // periods. The result runs from 0 to below - 1.
        return (seed >> 16) % below;
    };
    for (int round = 0; round < 40; ++round) {
        OldDataSet set;
        const int count = 1 + static_cast<int>(next(30));
        for (int r = 0; r < count; ++r) {
            // Only four codes for up to 30 records, so several mains share a code and compete for
            // the same sub-categories.
            const auto code = static_cast<uint8_t>(1 + next(4));
            // Of the ten values, 0 to 3 give a main category, 4 to 8 a sub-category and 9 a record
            // of kind 2, which must be dropped.
            const uint32_t kind = next(10);
            const std::string name = "C" + std::to_string(r + 1);
            OldCategory category =
                kind < 4 ? MainCategory(code, name, static_cast<uint8_t>(next(5)),
                                        static_cast<uint8_t>(next(256)))
                : kind < 9
                    ? SubCategory(code, static_cast<uint8_t>(1 + next(9)), name,
                                  static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256)))
                    : OtherKind(2, code);
            // The figure equals the record number, so the list of source records from the model
            // can be passed to ExpectFigures as the expected values.
            set.Categories.push_back(WithFigures(category, r + 1));
        }
        std::vector<CategoryRecord> expected;
        std::vector<int> figuresFrom;
        SearchStepByStep(set.Categories, expected, figuresFrom);
        Write(set);
        ConvertCodesAndSummary();
        const std::string what = "round " + std::to_string(round);
        EXPECT_EQ(CategoryCacheUnit.CategoryCount, static_cast<int32_t>(expected.size())) << what;
        ExpectCategories(expected, what);
        ExpectFigures("Summary.Fil", figuresFrom, what);
        // Stops at the first round that differs, since later rounds would only add to its
        // messages.
        if (HasFailure()) return;
    }
}

// The largest Codes.fil: 32,766 main categories that each declare 255
// sub-categories and have none. Each search runs to the end of the file,
// yet every record is read once.
TEST_F(CodesConversionTest, ALargeFileOfMainCategoriesIsReadOnce) {
    // The header's total is a signed 16-bit number that is one more than the last record, so 32767
    // allows 32766 records.
    constexpr int Mains = 32766;
    OldDataSet set;
    for (int m = 0; m < Mains; ++m) {
        // The codes run from 1 to 255 and start again, so each code has over a hundred mains, all
        // searching in vain for sub-categories.
        set.Categories.push_back(MainCategory(static_cast<uint8_t>(1 + m % 255), "M", 255));
    }
    set.OmittedFiles = {"Summary.Fil"};
    Write(set);
    int codesReads = 0;
    CountOps(platform::FileOp::Read, "Codes.fil", &codesReads);
    ConvertCodesAndSummary();
    // One read more than there are records, for the header. Reading the rest of the file anew for
    // each main would take about 537 million reads.
    EXPECT_EQ(codesReads, Mains + 1);
    EXPECT_EQ(CategoryCacheUnit.CategoryCount, Mains);
    const auto records = ReadRecords<CategoryRecord>("Category.Fil");
    ASSERT_EQ(records.size(), static_cast<std::size_t>(Mains));
    // 32765 leaves 125 when divided by 255, so the last main has code 126.
    EXPECT_EQ(records.back().MainCode, 1 + (Mains - 1) % 255);
    EXPECT_EQ(records.back().SubCount, 0);
    EXPECT_EQ(Row(25).substr(0, 32), "Processing record 32766 of 32766");
}

// The figures given here never reach the drive, as the file that would hold them is omitted. The
// categories must convert all the same, and a new Summary.Fil must still appear.
TEST_F(CodesConversionTest, WithoutAnOldSummaryFileAllFiguresAreEmpty) {
    OldDataSet set;
    set.Categories = {WithFigures(MainCategory(5, "A", 1), 1),
                      WithFigures(SubCategory(5, 1, "a"), 2)};
    set.OmittedFiles = {"Summary.Fil"};
    Write(set);
    ConvertCodesAndSummary();
    ExpectCategories({Category(0, 5, "A", 0, 1), Category(1, 5, "a", 0, 0)}, "no summary");
    ExpectFigures("Summary.Fil", {0, 0}, "no summary");
    ExpectFigures("Summary.Tot", {0, 0, 0}, "no summary");
    ExpectOldFilesGone("no summary");
}

// The last record is the total less one, so totals of 1, 0 and -5 give 0, -1 and -6 and the walk
// does not start. The space reserved for records is held at 0 or more; -6 taken as an unsigned
// size would be too large for the vector. The summary totals do not depend on the categories and
// are still carried over.
TEST_F(CodesConversionTest, ACodesTotalOfOneOrLessConvertsNoCategory) {
    struct Case {
        const char* What;
        int16_t CodesTotal;
        bool OldSummary;
        std::vector<int> Totals;
    };
    const std::vector<Case> cases = {{"total 1", 1, true, {100, 200, 300}},
                                     {"total 0", 0, true, {100, 200, 300}},
                                     {"total -5, no old summary", -5, false, {0, 0, 0}}};
    for (const Case& c : cases) {
        OldDataSet set;
        // This record is in the file but beyond what the total admits, so it must not appear in
        // the result.
        set.Categories = {WithFigures(MainCategory(5, "A", 0), 1)};
        set.Codes.CodesTotal = c.CodesTotal;
        if (!c.OldSummary) set.OmittedFiles = {"Summary.Fil"};
        Write(set);
        ConvertCodesAndSummary();
        EXPECT_EQ(CategoryCacheUnit.CategoryCount, 0) << c.What;
        EXPECT_TRUE(Exists("Category.Fil")) << c.What;
        ExpectCategories({}, c.What);
        ExpectFigures("Summary.Fil", {}, c.What);
        ExpectFigures("Summary.Tot", c.Totals, c.What);
        ExpectOldFilesGone(c.What);
    }
}

TEST_F(CodesConversionTest, FailuresEndTheRunBeforeAnOldFileIsErased) {
    struct Case {
        const char* What;
        std::vector<std::string> Omitted;
        std::optional<int16_t> CodesTotal;
        std::optional<int16_t> OldSummaryCount;
        const char* FailingCreate;  // a file whose creation (or, for Summary.Fil, open) is refused
        uint32_t MemoryBudget;      // 0: no limit set
        const char* Report;
    };
    // The sets hold ten categories. A codes total of 12 makes record 11 the last, one more than
    // exists. A summary count of 11 puts the totals at records 12 to 14, while the file ends with
    // record 13: the header, ten figures and three totals. The stop comes at different stages,
    // from the first open to the filling of the cache, and the old files must survive each of
    // them.
    const std::vector<Case> cases = {
        {"no Codes.fil",
         {"Codes.fil"},
         {},
         {},
         "",
         0,
         "Error on File: Codes.fil +\nFile not found\\."},
        {"Codes.fil shorter than its total",
         {},
         12,
         {},
         "",
         0,
         "Error on File: Codes.fil +\nDisk read error\\."},
        {"old Summary.Fil shorter than its count and the totals",
         {},
         {},
         11,
         "",
         0,
         "Error on File: Summary.Fil +\nDisk read error\\."},
        // An old summary file that is there but cannot be opened is no absent
        // one: the stop names it, not Temp.Sum at the rename.
        {"old Summary.Fil cannot be opened",
         {},
         {},
         {},
         "Summary.Fil",
         0,
         "Error on File: Summary.Fil +\nFile Access denied\\."},
        {"Temp.Sum cannot be created",
         {},
         {},
         {},
         "Temp.Sum",
         0,
         "Error on File: Temp.Sum +\nFile Access denied\\."},
        {"the cache has room for one node of eight",
         {},
         {},
         {},
         "",
         CategoryNodeBytes + 1,
         "Error on File: Category.Fil +\nI/O Error #8"},
    };
    for (const Case& c : cases) {
        OldDataSet set;
        // Ten categories exceed the single cache node that the last case leaves memory for, so
        // that case fails while categories are being added.
        for (uint8_t code = 1; code <= 10; ++code) {
            set.Categories.push_back(WithFigures(MainCategory(code, "Main", 0), code));
        }
        set.Codes.CodesTotal = c.CodesTotal;
        set.Summary.OldSummaryCount = c.OldSummaryCount;
        for (const std::string& name : c.Omitted) set.OmittedFiles.push_back(name);
        Write(set);
        // Taken after Write and before the run, as the state that both old files must still have
        // afterwards.
        const std::string oldSummary = drive->ReadHost("SUMMARY.FIL");
        const std::string oldCodes = drive->ReadHost("CODES.FIL");
        // The error report appears on the screen, while EXPECT_EXIT looks for it in the process's
        // stderr.
        ShowScreenAtExit();
        const std::string refused = c.FailingCreate;
        EXPECT_EXIT(
            {
                if (c.MemoryBudget != 0) machine->SetMemoryBudget(c.MemoryBudget);
                platform::SetFileOpObserver(
                    {[refused](platform::FileOp op, const std::string& name) {
                         // The conversion opens the old Summary.Fil but creates Temp.Sum, so the
                         // refusal has to be tied to a different operation for each.
                         const platform::FileOp refusedOp = refused == "Summary.Fil"
                                                                ? platform::FileOp::Open
                                                                : platform::FileOp::Create;
                         const bool refuse = op == refusedOp && name == refused;
                         // A nonzero result makes the operation fail with that status; 0 lets it
                         // go ahead.
                         return refuse ? platform::DosStatus::AccessDenied : int16_t{0};
                     },
                     {}});
                ConvertCodesAndSummary();
            },
            ::testing::ExitedWithCode(StoppedExitCode), c.Report)
            << c.What;
        // The conversion erases old files only after the new ones are written and closed, so a
        // stop before that point must leave both unchanged byte for byte.
        EXPECT_TRUE(drive->ReadHost("SUMMARY.FIL") == oldSummary) << c.What;
        EXPECT_TRUE(drive->ReadHost("CODES.FIL") == oldCodes) << c.What;
    }
}

}  // namespace
}  // namespace tb
