// An entry of an earlier register file "Account.nnn": 65 bytes, no header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/counted_string.h"
#include "core/date5.h"
#include "layouts/old_amount_layout.h"

namespace tb {

constexpr uint16_t OldRegisterRecordSize = 65;

// One entry of an earlier register file; the file has no header.
struct OldRegisterRecord {
    Date5 Date;
    CountedString<35> Description;
    uint8_t CategoryCode;
    uint8_t CategorySub;
    OldAmount Amount;
    OldAmount Balance;
    uint8_t Byte63;
    uint8_t Byte64;
};

static_assert(sizeof(OldRegisterRecord) == OldRegisterRecordSize);
static_assert(offsetof(OldRegisterRecord, Amount) == 43);
static_assert(offsetof(OldRegisterRecord, Balance) == 53);
static_assert(std::is_trivially_copyable_v<OldRegisterRecord>);

}  // namespace tb
