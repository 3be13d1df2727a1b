// The per-installation settings record: TB.CFG in the program directory
// holds its bytes. The conversions move settings into it, the pop-up tools
// edit it (printer set-up, window positions), the driver loads and saves it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/counted_string.h"
#include "core/little_endian.h"

namespace tb {

// The top-left corner of a movable window, 1-based.
struct WindowCorner {
    uint8_t Column;
    uint8_t Row;
    bool operator==(const WindowCorner&) const = default;
};

constexpr int ConfigColourCount = 37;
constexpr int ConfigWindowCount = 6;

// The windows whose corners the record keeps, in the order it keeps them:
// the GROUPS / ITEMS box, help, calculator, ACCOUNTS box, SEARCH CRITERIA
// box and calendar.
constexpr std::array<uint16_t, ConfigWindowCount> ConfiguredWindows = {12, 2, 3, 20, 21, 5};

struct ConfigRecord {
    uint8_t CfgReserved;
    CountedString<67> DataDirectory;
    CountedString<31> PrinterFileName;
    CountedString<31> StartListingCodes;
    CountedString<31> ResetCodes;
    CountedString<31> ReturnLabelCodes;
    CountedString<31> MailingLabelCodes;
    CountedString<31> EnvelopeCodes;
    uint8_t PauseBetweenPages;  // 0 no, 1 yes
    uint8_t SupportFormfeed;    // 0 no, 1 yes
    uint8_t PhonePrintMode;     // 1 listing, 2 label, 3 envelope
    uint8_t PhonePrintFormat;   // 0 return label, 1 current, 2 all, 3 selected address
    LeI16 EnvelopeLeftMargin;
    LeI16 FormLength;
    LeI16 EnvelopeTopMargin;
    uint8_t CarriedOption;
    uint8_t RetraceWait;
    std::array<uint8_t, ConfigColourCount> ColourAttributes;
    std::array<WindowCorner, ConfigWindowCount> WindowCorners;  // of ConfiguredWindows
    bool operator==(const ConfigRecord&) const = default;
};

constexpr int ConfigRecordSize = 322;
static_assert(sizeof(ConfigRecord) == ConfigRecordSize);
static_assert(std::is_trivially_copyable_v<ConfigRecord>);
static_assert(offsetof(ConfigRecord, PrinterFileName) == 69);
static_assert(offsetof(ConfigRecord, PauseBetweenPages) == 261);
static_assert(offsetof(ConfigRecord, EnvelopeLeftMargin) == 265);
static_assert(offsetof(ConfigRecord, RetraceWait) == 272);
static_assert(offsetof(ConfigRecord, ColourAttributes) == 273);
static_assert(offsetof(ConfigRecord, WindowCorners) == 310);

// The unit's state, assigned whole by StartConfig.
struct ConfigState {
    ConfigRecord Config{};
    // Set when the user changes a configuration value; cleared by loading
    // and saving.
    bool ConfigChanged = false;
    bool operator==(const ConfigState&) const = default;
};
inline ConfigState ConfigUnit;

// The record all zero and unchanged, as before any configuration is set.
void StartConfig();

}  // namespace tb
