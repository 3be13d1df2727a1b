// One entry of an account register file "Account.nnn": 57 bytes, no gaps.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/counted_string.h"
#include "core/date5.h"
#include "core/real6.h"

namespace tb {

struct RegisterRecord {
    Date5 Date;
    CountedString<35> Description;
    uint8_t CategoryCode;  // MainCode of the entry's main category
    uint8_t CategorySub;   // 0 for the main category, else the sub-category's number
    Real6 Amount;
    Real6 Balance;  // the register's balance after the entry
    uint8_t Byte55;
    uint8_t Byte56;
};

constexpr int RegisterRecordSize = 57;
static_assert(sizeof(RegisterRecord) == RegisterRecordSize);
static_assert(std::is_trivially_copyable_v<RegisterRecord>);

}  // namespace tb
