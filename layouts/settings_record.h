// The data set's settings: the 46 bytes of Control.Fil in the fiscal-year
// directory.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "core/date5.h"

namespace tb {

// The data version this program writes, 3.05, kept in the first two bytes.
constexpr uint8_t DataVersionMajor = 3;
constexpr uint8_t DataVersionMinor = 5;

constexpr int BillsBlockSize = 24;

struct SettingsRecord {
    uint8_t VersionMajor;
    uint8_t VersionMinor;
    uint8_t CurrentAccount;  // FileNumber of the current account
    Date5 FiscalYearStart;
    uint8_t Byte8;
    Date5 SecondDate;
    uint8_t Byte14;
    uint8_t BillsByte;
    uint8_t Byte16;
    std::array<uint8_t, BillsBlockSize> BillsBlock;
    Date5 ThirdDate;
    bool operator==(const SettingsRecord&) const = default;
};

constexpr int SettingsRecordSize = 46;
static_assert(sizeof(SettingsRecord) == SettingsRecordSize);
static_assert(std::is_trivially_copyable_v<SettingsRecord>);

}  // namespace tb
