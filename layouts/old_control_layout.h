// The earlier Control.Fil: 65-byte records, the header in record 0, the
// accounts from record 4 on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/counted_string.h"
#include "core/date5.h"
#include "core/little_endian.h"
#include "layouts/old_amount_layout.h"

namespace tb {

constexpr uint16_t OldControlRecordSize = 65;
// Records 1 to 3 hold nothing the conversion reads; the accounts follow.
constexpr int32_t FirstOldAccount = 4;

// Record 0 of the old file; the header fills its first 63 bytes.
struct OldControlHeader {
    uint8_t DataVersion;
    uint8_t Byte1;
    LeU16 PrinterPort;  // 0 LPT1, 1 LPT2, 2 LPT3, 3 COM1, 4 COM2
    CountedString<40> PrinterStartText;
    uint8_t PauseBetweenPages;
    uint8_t CurrentAccount;
    uint8_t SupportFormfeed;
    uint8_t CarriedOption;
    Date5 FiscalYearStart;
    Date5 SecondDate;
    LeI16 RecordTotal;  // records in the file, the header records included
    uint8_t Byte61;
    uint8_t Byte62;
    std::array<uint8_t, 2> Unused63;
};

static_assert(sizeof(OldControlHeader) == OldControlRecordSize);
static_assert(offsetof(OldControlHeader, PauseBetweenPages) == 45);
static_assert(offsetof(OldControlHeader, FiscalYearStart) == 49);
static_assert(offsetof(OldControlHeader, RecordTotal) == 59);
static_assert(offsetof(OldControlHeader, Byte62) == 62);

struct OldAccountRecord {
    CountedString<20> Name;
    CountedString<16> Number;
    uint8_t FileNumber;
    uint8_t Byte39;
    uint8_t Byte40;
    uint8_t Byte41;  // dropped by the conversion
    LeI16 RecordCount;
    uint8_t AccountType;
    uint8_t Byte45;
    LeU16 Word46;
    OldAmount Balance;
    LeI16 CurrentRecord;
    LeI16 TopRecord;
    LeI16 BottomRecord;
    uint8_t Byte64;
};

static_assert(sizeof(OldAccountRecord) == OldControlRecordSize);
static_assert(offsetof(OldAccountRecord, RecordCount) == 42);
static_assert(offsetof(OldAccountRecord, Balance) == 48);
static_assert(offsetof(OldAccountRecord, Byte64) == 64);
static_assert(std::is_trivially_copyable_v<OldAccountRecord>);

}  // namespace tb
