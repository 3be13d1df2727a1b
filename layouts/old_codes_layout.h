// The earlier Codes.fil (26-byte records, a header in record 0) and the
// header of the earlier Summary.Fil, whose records run parallel to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/counted_string.h"
#include "core/little_endian.h"
#include "layouts/old_amount_layout.h"

namespace tb {

constexpr uint16_t OldCodeRecordSize = 26;
constexpr uint8_t MainKind = 0;
constexpr uint8_t SubKind = 1;

// One record of Codes.fil from record 1 on.
struct OldCodeRecord {
    uint8_t Kind;  // MainKind, SubKind; any other kind is not converted
    uint8_t Code;  // the main category's code, for a sub-category too
    CountedString<20> Name;
    uint8_t Byte23;  // main: its attribute; sub: its number
    uint8_t Byte24;  // main: the sub-categories it declares; sub: its attribute
    uint8_t Byte25;  // sub: carried to SubCount
};

static_assert(sizeof(OldCodeRecord) == OldCodeRecordSize);
static_assert(offsetof(OldCodeRecord, Byte23) == 23);
static_assert(std::is_trivially_copyable_v<OldCodeRecord>);

// Record 0 of Codes.fil.
struct OldCodesHeader {
    LeI16 CodesTotal;  // records in the file, the header included
    std::array<uint8_t, OldCodeRecordSize - 2> Unused2;
};

static_assert(sizeof(OldCodesHeader) == OldCodeRecordSize);

// Record 0 of the old Summary.Fil.
struct OldSummaryHeader {
    // Records 1 to OldSummaryCount belong to the Codes.fil records of the
    // same numbers; the three totals records follow them.
    LeI16 OldSummaryCount;
    std::array<uint8_t, OldSummaryRecordSize - 2> Unused2;
};

static_assert(sizeof(OldSummaryHeader) == OldSummaryRecordSize);

// Records 1 on of the old Summary.Fil: the two series of twelve monthly
// amounts, as ConvertOldSummaryRecord reads them.
struct OldSummaryRecord {
    std::array<OldAmount, MonthCount> FirstSeries;
    std::array<OldAmount, MonthCount> SecondSeries;
};

static_assert(sizeof(OldSummaryRecord) == OldSummaryRecordSize);
static_assert(std::is_trivially_copyable_v<OldSummaryRecord>);

}  // namespace tb
