// One main category or sub-category of the category list Category.Fil:
// 32 bytes, no gaps.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "core/counted_string.h"
#include "core/little_endian.h"

namespace tb {

struct CategoryRecord {
    uint8_t SubNumber;  // 0 for a main category, else the number within it
    uint8_t MainCode;   // 1 to 255: the code of the main category
    CountedString<20> Name;
    uint8_t Attribute;
    // Main category: the number of sub-category records that follow it.
    // Sub-category: a byte carried from the earlier format.
    uint8_t SubCount;
    LeU16 UseCount;  // register entries that refer to the category
    std::array<uint8_t, 5> Reserved27;
};

constexpr int CategoryRecordSize = 32;
static_assert(sizeof(CategoryRecord) == CategoryRecordSize);
static_assert(std::is_trivially_copyable_v<CategoryRecord>);

}  // namespace tb
