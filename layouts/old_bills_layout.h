// The earlier Bills.Fil: 55-byte records, the header in record 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/counted_string.h"
#include "core/date5.h"
#include "core/little_endian.h"
#include "layouts/old_amount_layout.h"
#include "layouts/settings_record.h"

namespace tb {

constexpr uint16_t OldBillsRecordSize = 55;

// Record 0 of the old file; the header fills its first 27 bytes.
struct OldBillsHeader {
    LeI16 BillsTotal;  // records in the file, the header included
    uint8_t BillsByte;
    std::array<uint8_t, BillsBlockSize> BillsBlock;
    std::array<uint8_t, 28> Unused27;
};

static_assert(sizeof(OldBillsHeader) == OldBillsRecordSize);
static_assert(offsetof(OldBillsHeader, BillsBlock) == 3);

struct OldBillRecord {
    CountedString<20> Description;
    uint8_t Byte21;
    uint8_t Byte22;
    Date5 DueDate;
    Date5 PayByDate;
    OldAmount AmountDue;
    OldAmount Balance;
    uint8_t Byte53;
    uint8_t Byte54;
};

static_assert(sizeof(OldBillRecord) == OldBillsRecordSize);
static_assert(offsetof(OldBillRecord, AmountDue) == 33);
static_assert(offsetof(OldBillRecord, Byte53) == 53);
static_assert(std::is_trivially_copyable_v<OldBillRecord>);

}  // namespace tb
