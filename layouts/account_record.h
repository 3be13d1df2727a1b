// One account of the account list Accounts.Fil: 60 bytes, no gaps.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/counted_string.h"
#include "core/little_endian.h"
#include "core/real6.h"

namespace tb {

struct AccountRecord {
    CountedString<20> Name;
    CountedString<16> Number;
    // 1 to 255: the account's slot; its register file is "Account." and
    // this number in three digits.
    uint8_t FileNumber;
    uint8_t Byte39;
    uint8_t Byte40;
    LeI16 RecordCount;  // entries in the register file
    uint8_t AccountType;
    uint8_t Byte44;
    LeU16 Word45;
    Real6 Balance;
    // The register view: selected, first shown and last shown entry.
    LeI16 CurrentRecord;
    LeI16 TopRecord;
    LeI16 BottomRecord;
    uint8_t Byte59;
    bool operator==(const AccountRecord&) const = default;
};

constexpr int AccountRecordSize = 60;
static_assert(sizeof(AccountRecord) == AccountRecordSize);
static_assert(std::is_trivially_copyable_v<AccountRecord>);

}  // namespace tb
