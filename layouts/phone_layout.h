// The records of the phone directory files TB.PH1 (32 bytes) and TB.PH2
// (256 bytes), and the header records that the earlier version began
// them with.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "core/counted_string.h"
#include "core/little_endian.h"

namespace tb {

// An entry of TB.PH1 and of TB.PH2, the same in both versions: the upgrade
// carries entries unchanged. The first file holds the name, the second the
// address.
constexpr int PhoneRecord1Size = 32;
constexpr int PhoneRecord2Size = 256;
struct PhoneRecord1 {
    CountedString<31> Name;
};
struct PhoneRecord2 {
    CountedString<255> Address;
};
static_assert(sizeof(PhoneRecord1) == PhoneRecord1Size);
static_assert(sizeof(PhoneRecord2) == PhoneRecord2Size);
static_assert(std::is_trivially_copyable_v<PhoneRecord2>);

// Record 0 of the earlier TB.PH1.
struct PhoneHeader1 {
    LeI16 EntryCount;
    uint8_t PrintMode;
    uint8_t PrintFormat;
    uint8_t EnvelopeLeftMargin;
    uint8_t EnvelopeTopMargin;
    std::array<uint8_t, 26> Unused6;
};

// Record 0 of the earlier TB.PH2.
struct PhoneHeader2 {
    CountedString<31> ReturnLabelText;
    CountedString<31> MailingLabelText;
    CountedString<31> EnvelopeText;
    std::array<uint8_t, 160> Unused96;
};

static_assert(sizeof(PhoneHeader1) == PhoneRecord1Size);
static_assert(sizeof(PhoneHeader2) == PhoneRecord2Size);

}  // namespace tb
