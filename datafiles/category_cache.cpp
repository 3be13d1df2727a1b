#include "datafiles/category_cache.h"
#include "popups/layout_tables.h"

#include <algorithm>
#include <string>

#include "core/unit_state.h"
#include "errors/file_errors.h"
#include "errors/unit_files.h"
#include "platform/machine/machine.h"

namespace tb {

platform::DosFile CategoryFile;
CategoryNodeList CategoryCache;

namespace {

constexpr int32_t MaxOrdinal = 255;

// The node reached by the last walk and its number: a walk to a node at or
// after it starts there, so that a pass over the records in order does not
// walk the list from its start for each record.
CategoryNode* WalkNode = nullptr;
int32_t WalkNumber = 0;

// Frees every node and gives its memory back to the machine.
void EmptyCategoryCache() {
    CategoryNode* node = CategoryCache.First;
    while (node != nullptr) {
        CategoryNode* next = node->Next;
        delete node;
        platform::TheMachine().ReleaseMemory(CategoryNodeBytes);
        node = next;
    }
    CategoryCache = {};
    WalkNode = nullptr;
}

// The nodes are read by their count and their ends and the walk's place,
// and changed by a record written into a second node and read back.
[[maybe_unused]] const bool Registered =
    RegisterUnitState("category_cache", CategoryCacheUnit) &&
    RegisterUnitFile("category_cache", "CategoryFile", CategoryFile) &&
    RegisterUnitPart(
        "category_cache", "CategoryCache",
        [] {
            return std::to_string(CategoryCache.Count) + "|" +
                   std::to_string(CategoryCache.First != nullptr) +
                   std::to_string(CategoryCache.Last != nullptr) +
                   std::to_string(WalkNode != nullptr) + "|" + std::to_string(WalkNumber);
        },
        [] {
            CategoryRecord record{};
            AccessCategory(CategorySlots, record, true);
            AccessCategory(CategorySlots, record, false);
        });

// The node of number n, or null when the cache does not reach it.
CategoryNode* NodeAt(int32_t n) {
    if (n >= CategoryCache.Count) return nullptr;
    if (WalkNode == nullptr || WalkNumber > n) {
        WalkNode = CategoryCache.First;
        WalkNumber = 0;
    }
    for (; WalkNumber < n; ++WalkNumber) WalkNode = WalkNode->Next;
    return WalkNode;
}

// The node of number n, the cache grown up to it; null when memory ran out.
CategoryNode* GrowToNode(int32_t n) {
    while (CategoryCache.Count <= n) {
        if (!AppendCategoryNode()) return nullptr;
    }
    return CategoryCache.Last;
}

void SetListStart(ListPosition& position, int32_t last) {
    position.First = 1;
    position.Top = 1;
    position.Current = 1;
    position.Row = 1;
    position.Last = last;
    position.PageRows = LayoutTables.CategoryListRows;
}

}  // namespace

void InitCategoryCache() {
    EmptyCategoryCache();
    WalkNumber = 0;
    CategoryFile = platform::DosFile{};
    CategoryCacheUnit = {};
}

void AccessCategory(int32_t index, CategoryRecord& record, bool write) {
    if (index < 0) {
        if (!write) record = CategoryRecord{};
        return;
    }
    const int32_t n = index / CategorySlots;
    const int32_t slot = index % CategorySlots;
    CategoryNode* node = NodeAt(n);
    if (write) {
        if (node == nullptr) node = GrowToNode(n);
        if (node == nullptr)
            ReportFileError("Category.Fil", platform::DosStatus::InsufficientMemory);
        node->Slots[slot] = record;
        node->Changed = static_cast<uint8_t>(node->Changed | (1u << slot));
    } else {
        record = node != nullptr ? node->Slots[slot] : CategoryRecord{};
    }
}

bool AppendCategoryNode() {
    platform::Machine& machine = platform::TheMachine();
    if (machine.LargestFreeBlock() <= CategoryNodeBytes) return false;
    if (!machine.ReserveMemory(CategoryNodeBytes)) return false;
    auto* node = new CategoryNode{};
    if (CategoryCache.Last == nullptr) {
        CategoryCache.First = node;
    } else {
        CategoryCache.Last->Next = node;
    }
    CategoryCache.Last = node;
    ++CategoryCache.Count;
    return true;
}

void LoadCategoryIndex() {
    if (CategoryCache.First == nullptr) {
        for (int32_t i = 0; i < CategoryCacheUnit.CategoryCount; ++i) {
            CategoryRecord record{};
            platform::SeekRecord(CategoryFile, i);
            platform::ReadRecord(CategoryFile, &record);
            AccessCategory(i, record, true);
        }
        // A failed read would leave garbage in the cache that a later flush
        // writes over the file: report it now, before anything changes.
        CheckFile(CategoryFile);
        for (CategoryNode* node = CategoryCache.First; node != nullptr; node = node->Next) {
            node->Changed = 0;
        }
    }
    CategoryCacheUnit.CodeToOrdinal.fill(0);
    CategoryCacheUnit.OrdinalToIndex.fill(-1);
    CategoryCacheUnit.MainCategoryCount = 0;
    int32_t i = 0;
    while (i < CategoryCacheUnit.CategoryCount) {
        CategoryRecord main{};
        AccessCategory(i, main, false);
        // Every record where a block starts counts as its main record, so
        // the walk always moves on; ordinals end at 255.
        if (CategoryCacheUnit.MainCategoryCount < MaxOrdinal) {
            ++CategoryCacheUnit.MainCategoryCount;
            CategoryCacheUnit.CodeToOrdinal[main.MainCode] =
                static_cast<uint8_t>(CategoryCacheUnit.MainCategoryCount);
            CategoryCacheUnit.OrdinalToIndex[CategoryCacheUnit.MainCategoryCount] = i;
            if (CategoryCacheUnit.MainCategoryCount == 1) {
                SetListStart(CategoryCacheUnit.ItemsPosition, main.SubCount);
                CategoryCacheUnit.ItemsPosition.Bottom =
                    std::min<int32_t>(CategoryCacheUnit.ItemsPosition.Top +
                                          CategoryCacheUnit.ItemsPosition.PageRows - 1,
                                      CategoryCacheUnit.ItemsPosition.Last);
            }
        }
        i += main.SubCount + 1;
    }
    SetListStart(CategoryCacheUnit.GroupsPosition, CategoryCacheUnit.MainCategoryCount);
    CategoryCacheUnit.GroupsPosition.Bottom = std::min<int32_t>(
        CategoryCacheUnit.GroupsPosition.PageRows, CategoryCacheUnit.MainCategoryCount);
}

void FlushCategoryCache() {
    int32_t base = 0;
    for (CategoryNode* node = CategoryCache.First; node != nullptr; node = node->Next) {
        for (int32_t slot = 0; slot < CategorySlots; ++slot) {
            const int32_t i = base + slot;
            if ((node->Changed & (1u << slot)) != 0 && i < CategoryCacheUnit.CategoryCount) {
                platform::SeekRecord(CategoryFile, i);
                platform::WriteRecord(CategoryFile, &node->Slots[slot]);
            }
        }
        node->Changed = 0;
        base += CategorySlots;
    }
    if (platform::FileSizeRecords(CategoryFile) > CategoryCacheUnit.CategoryCount) {
        platform::SeekRecord(CategoryFile, CategoryCacheUnit.CategoryCount);
        platform::TruncateFile(CategoryFile);
    }
}

void CloseCategoryFile() {
    if (!CategoryCacheUnit.CategoryFileOpen) return;
    CategoryCacheUnit.CategoryFileOpen = false;
    FlushCategoryCache();
    platform::CloseFile(CategoryFile);
    CheckFile(CategoryFile);
    EmptyCategoryCache();
}

}  // namespace tb
