// The category list Category.Fil held in memory: a linked list of nodes of
// eight records, each node with a change byte, written back only where it
// changed; the lookup tables from a main category's code to its record; the
// positions of the two category lists.
#pragma once

#include <array>
#include <cstdint>

#include "core/list_position.h"
#include "layouts/category_record.h"
#include "platform/dos/dos.h"

namespace tb {

extern platform::DosFile CategoryFile;  // "Category.Fil", 32-byte records

constexpr int CategorySlots = 8;
// What one node costs in the machine's memory: a 4-byte link, the change
// byte and eight records.
constexpr uint32_t CategoryNodeBytes = 261;
static_assert(CategoryNodeBytes == 4 + 1 + CategorySlots * sizeof(CategoryRecord));

// Node n holds the records 8n to 8n + 7, the record of index i in slot
// i AND 7. Bit s of Changed is set when slot s was written since the last
// flush.
struct CategoryNode {
    CategoryNode* Next = nullptr;
    uint8_t Changed = 0;
    std::array<CategoryRecord, CategorySlots> Slots{};
};

struct CategoryNodeList {
    CategoryNode* First = nullptr;
    CategoryNode* Last = nullptr;
    int32_t Count = 0;  // nodes in the list
};
extern CategoryNodeList CategoryCache;

// The unit's state (the file and the nodes apart), assigned whole by
// InitCategoryCache.
struct CategoryCacheState {
    // The number of records of the category list.
    int32_t CategoryCount = 0;
    // The number of main categories in the tables (at most 255).
    int32_t MainCategoryCount = 0;
    // By ordinal 1 to 255: the record index of that main category, -1 for
    // none.
    std::array<int32_t, 256> OrdinalToIndex{};
    // The main-category list and the sub-category list of the category box.
    ListPosition GroupsPosition;
    ListPosition ItemsPosition;
    // By main category code: its ordinal (1 for the first main category of
    // the file), 0 for a code not in use.
    std::array<uint8_t, 256> CodeToOrdinal{};
    // True while Category.Fil is open and the cache is in use.
    bool CategoryFileOpen = false;
    bool operator==(const CategoryCacheState&) const = default;
};
inline CategoryCacheState CategoryCacheUnit;

// Start-up: an empty cache, the category list closed and nothing counted.
// Nodes left from before are freed and their memory given back.
void InitCategoryCache();

// Reads or writes record index in the cache; the file is not touched. A
// write beyond the last node first grows the cache up to it; when memory
// runs out the run ends with "Category.Fil" and "I/O Error #8". A read of a
// record the cache does not hold gives a zeroed record.
void AccessCategory(int32_t index, CategoryRecord& record, bool write);
// Adds one empty node at the end of the cache if memory allows; false when
// it does not.
bool AppendCategoryNode();
// Fills the cache from Category.Fil when it is empty, then rebuilds the
// lookup tables and the two list positions.
void LoadCategoryIndex();
// Writes every changed record below CategoryCount back to Category.Fil and
// cuts the file to CategoryCount records.
void FlushCategoryCache();
// Flushes, closes Category.Fil and empties the cache, if the category list
// is open.
void CloseCategoryFile();

}  // namespace tb
