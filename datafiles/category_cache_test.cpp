/*
 * Exercises the in-memory category cache on its own: the lookup tables built from the file, reads
 * and writes by index, the flush back to disk, and what happens when memory or a read fails. A
 * typical test lays down a file, opens it with the fixture's helper, loads the index and then
 * inspects the nodes and tables directly. LoadCategoryIndex reads the file only while the cache is
 * empty, so a test that opens a second list calls InitCategoryCache before it.
 */
#include "datafiles/category_cache.h"
#include "errors/file_errors.h"
#include "popups/layout_tables.h"

#include <cstring>
#include <string>
#include <vector>

#include "support/data_files_fixture.h"

namespace tb {
namespace {

CategoryRecord Main(uint8_t code, uint8_t subCount, const char* name = "Main") {
    CategoryRecord record{};
    record.MainCode = code;
    record.SubCount = subCount;
    record.Name.Assign(name);
    return record;
}

// The SubCount of 238 is a trap: if the index walk took such a record for the start of a block, it
// would jump 239 records ahead.
CategoryRecord Sub(uint8_t code, uint8_t number) {
    CategoryRecord record = Main(code, 0, "Sub");
    record.SubNumber = number;
    record.SubCount = 0xEE;  // a sub-category's carried byte
    return record;
}

bool SameBytes(const CategoryRecord& a, const CategoryRecord& b) {
    return std::memcmp(&a, &b, sizeof(CategoryRecord)) == 0;
}

// Follows the links instead of using CategoryCache.Count, so it checks the list itself.
int NodeCount() {
    int count = 0;
    for (const CategoryNode* node = CategoryCache.First; node != nullptr; node = node->Next) {
        ++count;
    }
    return count;
}

class CategoryCacheTest : public testing::DataFilesFixture {
  protected:
    // Lays down Category.Fil and opens it as the category list does.
    void OpenCategories(const std::vector<CategoryRecord>& records) {
        // Only the file, the count and the flag are set up here; filling the cache is left to the
        // test, since some tests need it empty or partly filled.
        WriteRecords("Category.Fil", records);
        platform::AssignFile(CategoryFile, "Category.Fil", CategoryRecordSize);
        platform::OpenFile(CategoryFile, platform::FileMode::ReadWrite);
        ASSERT_EQ(platform::TakeIoStatus(), 0);
        CategoryCacheUnit.CategoryCount = static_cast<int32_t>(records.size());
        CategoryCacheUnit.CategoryFileOpen = true;
    }
};

// P with two sub-categories, Q with none, R with one.
const std::vector<CategoryRecord> ThreeBlocks = {Main(10, 2, "P"), Sub(10, 1),       Sub(10, 2),
                                                 Main(20, 0, "Q"), Main(30, 1, "R"), Sub(30, 1)};

// The walk goes from index 0 over two sub-categories to 3, from there to 4, and past one more to
// 6, where it ends. So ordinals 1, 2 and 3 belong to records 0, 3 and 4.
TEST_F(CategoryCacheTest, IndexOfThreeBlocks) {
    // Set before the load, which copies it into both list positions as the page size.
    LayoutTables.CategoryListRows = 10;
    OpenCategories(ThreeBlocks);
    LoadCategoryIndex();

    EXPECT_EQ(CategoryCacheUnit.MainCategoryCount, 3);
    std::array<uint8_t, 256> ordinals{};
    ordinals[10] = 1;
    ordinals[20] = 2;
    ordinals[30] = 3;
    EXPECT_EQ(CategoryCacheUnit.CodeToOrdinal, ordinals);
    std::array<int32_t, 256> indexes{};
    indexes.fill(-1);
    indexes[1] = 0;
    indexes[2] = 3;
    indexes[3] = 4;
    EXPECT_EQ(CategoryCacheUnit.OrdinalToIndex, indexes);

    // The items position covers the two sub-categories of the first main category, the groups
    // position the three main categories. Both fit on a page of ten, so the bottom equals the last
    // entry.
    EXPECT_EQ(PositionText(CategoryCacheUnit.ItemsPosition), "1 2 1 2 1 1");
    EXPECT_EQ(PositionText(CategoryCacheUnit.GroupsPosition), "1 3 1 3 1 1");

    for (int32_t i = 0; i < 6; ++i) {
        CategoryRecord record{};
        AccessCategory(i, record, false);
        EXPECT_TRUE(SameBytes(record, ThreeBlocks[i])) << i;
    }
    // Loading stores the records through AccessCategory, which sets their change bits; the load
    // has to clear them again or the next flush would rewrite the whole file.
    for (const CategoryNode* node = CategoryCache.First; node != nullptr; node = node->Next) {
        EXPECT_EQ(node->Changed, 0) << "a fresh load has nothing to write back";
    }
}

TEST_F(CategoryCacheTest, ListBottomsStopAtThePage) {
    struct Case {
        int MainCount;
        uint8_t FirstSubCount;
        int32_t GroupsBottom;
        int32_t ItemsBottom;
    };
    // The bottom is the smaller of the page size and the length of the list: 25 main categories
    // and 14 sub-categories both stop at 10, while 3 and 2 end before the page does. The last row
    // sits exactly on the limit.
    const std::vector<Case> cases = {{3, 2, 3, 2}, {25, 14, 10, 10}, {10, 10, 10, 10}};
    for (const Case& c : cases) {
        std::vector<CategoryRecord> records = {Main(1, c.FirstSubCount)};
        for (uint8_t s = 1; s <= c.FirstSubCount; ++s) records.push_back(Sub(1, s));
        for (int m = 2; m <= c.MainCount; ++m) records.push_back(Main(static_cast<uint8_t>(m), 0));
        // Empties the cache of the case before; otherwise the load would keep those nodes and not
        // read the new file.
        InitCategoryCache();
        LayoutTables.CategoryListRows = 10;
        OpenCategories(records);
        LoadCategoryIndex();
        EXPECT_EQ(CategoryCacheUnit.GroupsPosition.Last, c.MainCount);
        EXPECT_EQ(CategoryCacheUnit.GroupsPosition.Bottom, c.GroupsBottom) << c.MainCount;
        EXPECT_EQ(CategoryCacheUnit.ItemsPosition.Last, c.FirstSubCount);
        EXPECT_EQ(CategoryCacheUnit.ItemsPosition.Bottom, c.ItemsBottom) << c.MainCount;
    }
}

TEST_F(CategoryCacheTest, IllFormedListsStillEndAndStayInTheTables) {
    // A sub-category where a main record belongs starts a block of its own.
    CategoryRecord stray = Sub(2, 1);
    // With 0 the walk moves on by one record and still reaches Main(3, 0) at index 3.
    stray.SubCount = 0;
    OpenCategories({Main(1, 1), Sub(1, 1), stray, Main(3, 0)});
    LoadCategoryIndex();
    EXPECT_EQ(CategoryCacheUnit.MainCategoryCount, 3);
    EXPECT_EQ(CategoryCacheUnit.OrdinalToIndex[2], 2);
    EXPECT_EQ(CategoryCacheUnit.CodeToOrdinal[2], 2);
    EXPECT_EQ(CategoryCacheUnit.CodeToOrdinal[3], 3);

    // Blocks that claim more records than the file holds.
    InitCategoryCache();
    // The first block claims no sub-categories, so the record at index 1 starts the second one.
    // Its SubCount of 238 takes the walk to index 240, beyond the three records, and the loop ends
    // there without visiting index 2.
    OpenCategories({Main(1, 0), Sub(1, 1), Main(2, 200)});
    LoadCategoryIndex();
    EXPECT_EQ(CategoryCacheUnit.MainCategoryCount, 2);
    EXPECT_EQ(CategoryCacheUnit.OrdinalToIndex[2], 1);

    // Main categories past the 255th are left out of the tables.
    std::vector<CategoryRecord> many;
    // Record 254 has code 254 and gets the last ordinal, 255. From record 256 on the codes start
    // again at 0, but these records are no longer indexed and so do not replace earlier entries.
    for (int m = 0; m < 300; ++m) many.push_back(Main(static_cast<uint8_t>(m % 256), 0));
    InitCategoryCache();
    OpenCategories(many);
    LoadCategoryIndex();
    EXPECT_EQ(CategoryCacheUnit.MainCategoryCount, 255);
    EXPECT_EQ(CategoryCacheUnit.OrdinalToIndex[255], 254);
    EXPECT_EQ(CategoryCacheUnit.CodeToOrdinal[254], 255);
    EXPECT_EQ(CategoryCacheUnit.CodeToOrdinal[255], 0) << "the 256th main category is not indexed";
    EXPECT_EQ(CategoryCacheUnit.GroupsPosition.Last, 255);
}

// Index 17 is node 2, slot 1, so the write has to append three nodes, and only bit 1 of the last
// one is set.
TEST_F(CategoryCacheTest, WritingIndexSeventeenIntoAnEmptyCache) {
    const CategoryRecord record = Main(17, 0, "Seventeen");
    CategoryRecord written = record;
    AccessCategory(17, written, true);
    ASSERT_EQ(NodeCount(), 3);
    EXPECT_EQ(CategoryCache.First->Changed, 0);
    EXPECT_EQ(CategoryCache.First->Next->Changed, 0);
    EXPECT_EQ(CategoryCache.Last, CategoryCache.First->Next->Next);
    EXPECT_EQ(CategoryCache.Last->Changed, 0b10);
    EXPECT_TRUE(SameBytes(CategoryCache.Last->Slots[1], record));

    // Filled with other values first, to show that a read overwrites the record even when there is
    // nothing to find.
    CategoryRecord read = Main(99, 9);
    AccessCategory(17, read, false);
    EXPECT_TRUE(SameBytes(read, record));
    // Indexes 16 and 3 lie in nodes that exist but were never written there, 24 and 1000 lie
    // beyond the last node, and -1 is no index at all.
    for (int32_t absent : {16, 3, 24, 1000, -1}) {
        read = Main(99, 9);
        AccessCategory(absent, read, false);
        EXPECT_TRUE(SameBytes(read, CategoryRecord{})) << absent;
    }
    EXPECT_EQ(NodeCount(), 3) << "reads do not grow the cache";
}

TEST_F(CategoryCacheTest, FlushWritesOnlyTheChangedRecords) {
    std::vector<CategoryRecord> records;
    for (uint8_t m = 1; m <= 12; ++m) records.push_back(Main(m, 0));
    OpenCategories(records);
    LoadCategoryIndex();
    CategoryRecord third = Main(3, 0, "Changed three");
    // Index 3 is slot 3 of the first node and index 9 is slot 1 of the second, so the flush has to
    // find a change in each node.
    AccessCategory(3, third, true);
    CategoryRecord ninth = Main(9, 0, "Changed nine");
    AccessCategory(9, ninth, true);

    int writes = 0;
    CountOps(platform::FileOp::Write, "Category.Fil", &writes);
    FlushCategoryCache();
    EXPECT_EQ(writes, 2);
    for (const CategoryNode* node = CategoryCache.First; node != nullptr; node = node->Next) {
        EXPECT_EQ(node->Changed, 0);
    }
    // The first flush cleared the change bits, so a second one has nothing to do.
    FlushCategoryCache();
    EXPECT_EQ(writes, 2) << "nothing left to write";

    records[3] = third;
    records[9] = ninth;
    CategoryCacheUnit.CategoryFileOpen = true;
    CloseCategoryFile();
    EXPECT_EQ(platform::TakeIoStatus(), 0);
    const auto onDisk = ReadRecords<CategoryRecord>("Category.Fil");
    ASSERT_EQ(onDisk.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) EXPECT_TRUE(SameBytes(onDisk[i], records[i])) << i;
}

TEST_F(CategoryCacheTest, FlushCutsTheFileToTheCount) {
    std::vector<CategoryRecord> records;
    for (uint8_t m = 1; m <= 10; ++m) records.push_back(Main(m, 0));
    OpenCategories(records);
    LoadCategoryIndex();
    // Records written past the count stay in memory only.
    CategoryRecord beyond = Main(77, 0);
    // The record is marked as changed while the count is still 10. Once the count drops to 6, the
    // flush must skip index 7 and cut the file after record 5.
    AccessCategory(7, beyond, true);
    CategoryCacheUnit.CategoryCount = 6;
    CloseCategoryFile();
    EXPECT_EQ(platform::TakeIoStatus(), 0);
    const auto onDisk = ReadRecords<CategoryRecord>("Category.Fil");
    ASSERT_EQ(onDisk.size(), 6u);
    for (size_t i = 0; i < onDisk.size(); ++i) EXPECT_TRUE(SameBytes(onDisk[i], records[i])) << i;
    EXPECT_EQ(CategoryCache.First, nullptr);
    EXPECT_EQ(CategoryCache.Last, nullptr);
    EXPECT_FALSE(CategoryCacheUnit.CategoryFileOpen);
}

TEST_F(CategoryCacheTest, NodesTakeMemoryAndGiveItBack) {
    // A node is granted only while more than its own size is free, so a budget of three nodes
    // yields two.
    machine->SetMemoryBudget(3 * CategoryNodeBytes);
    EXPECT_TRUE(AppendCategoryNode());
    EXPECT_TRUE(AppendCategoryNode());
    // What is left is exactly one node: not more than one node, so no room.
    EXPECT_FALSE(AppendCategoryNode());
    EXPECT_EQ(NodeCount(), 2);
    EXPECT_EQ(machine->LargestFreeBlock(), CategoryNodeBytes);
    CategoryRecord record = Main(1, 0);
    // Index 15 is the last slot of the second node, so this write needs no further memory.
    AccessCategory(15, record, true);
    // Sets the open flag, without which the close would return at once and free nothing. The count
    // becomes 0, so the changed record 15 is not written to the file.
    OpenCategories({});
    CloseCategoryFile();
    EXPECT_EQ(machine->LargestFreeBlock(), 3 * CategoryNodeBytes);
}

// The extra byte in the budget lets the second node pass the check for more than one node's size.
// The memory limit and the ban on changes are set inside the exit statement, after the file has
// been laid down.
TEST_F(CategoryCacheTest, RunningOutOfMemoryEndsTheRunAndWritesNothing) {
    std::vector<CategoryRecord> records;
    for (uint8_t m = 1; m <= 20; ++m) records.push_back(Main(m, 0));
    OpenCategories(records);
    ShowScreenAtExit();
    // Room for two nodes: the load fails at record 16.
    EXPECT_EXIT(
        {
            machine->SetMemoryBudget(2 * CategoryNodeBytes + 1);
            ForbidChanges("Category.Fil");
            LoadCategoryIndex();
        },
        ::testing::ExitedWithCode(StoppedExitCode),
        "Error on File: Category.Fil +\nI/O Error #8 +\n");
}

TEST_F(CategoryCacheTest, AWriteThatFindsNoRoomLandsNowhere) {
    // Enough for the first node; the one byte left over cannot hold a second.
    machine->SetMemoryBudget(CategoryNodeBytes + 1);
    CategoryRecord first = Main(1, 0);
    AccessCategory(0, first, true);
    // Checks the cache as the run ends and puts the verdict into the output, where the pattern
    // below can match it. The refused write is for index 8, slot 0 of the missing second node, so
    // the check makes sure that slot 0 of the first node still holds its record.
    ShowScreenAtExit([first] {
        const CategoryNode* node = CategoryCache.First;
        bool kept = NodeCount() == 1 && node->Changed == 1 && SameBytes(node->Slots[0], first);
        for (int slot = 1; slot < CategorySlots; ++slot) {
            kept = kept && SameBytes(node->Slots[slot], CategoryRecord{});
        }
        return std::string(kept ? "cache kept\n" : "cache changed\n");
    });
    EXPECT_EXIT(
        {
            CategoryRecord other = Main(2, 0, "Other");
            AccessCategory(8, other, true);
        },
        ::testing::ExitedWithCode(StoppedExitCode),
        "cache kept\n(.|\n)*Error on File: Category.Fil +\nI/O Error #8");
}

TEST_F(CategoryCacheTest, FailedLoadReadEndsTheRun) {
    OpenCategories(ThreeBlocks);
    ShowScreenAtExit();
    EXPECT_EXIT(
        {
            platform::SetFileOpObserver({[](platform::FileOp op, const std::string&) {
                                             // Every read reports status 100, and other operations
                                             // succeed. The load checks the status once after its
                                             // loop, before it clears the change bits or builds
                                             // the tables.
                                             return op == platform::FileOp::Read ? int16_t{100}
                                                                                 : int16_t{0};
                                         },
                                         {}});
            LoadCategoryIndex();
        },
        ::testing::ExitedWithCode(StoppedExitCode),
        "Error on File: Category.Fil +\nDisk read error\\.");
}

}  // namespace
}  // namespace tb
