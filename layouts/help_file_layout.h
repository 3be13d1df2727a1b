// The help file: records of 64 bytes, a topic index in records 0 and 1,
// then pages of text. All integers are unsigned 16-bit, low byte first.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "core/little_endian.h"

namespace tb {

constexpr uint16_t HelpRecordSize = 64;
constexpr int HelpTopicCount = 64;
constexpr int HelpIndexRecords = 2;
constexpr int HelpTopicsPerRecord = HelpTopicCount / HelpIndexRecords;

// Records 0 and 1: the record where each topic's first page starts. An
// entry of 0 or 1, or one not below the file's record count, means that
// the topic has no help.
struct HelpIndexRecord {
    std::array<LeU16, HelpTopicsPerRecord> FirstPage;
};

// The first record of a page; its following records hold 64 text bytes
// each, and the page's text is its first Length text bytes.
constexpr int HelpFirstTextBytes = 61;
struct HelpPageStart {
    LeU16 Length;
    uint8_t LastPage;  // 0: another page of the topic follows
    std::array<uint8_t, HelpFirstTextBytes> Text;
};

// Page text: lines ended by HelpLineEnd; inside a line the bytes 1 to 3
// switch to help colour 1 to 3. A page shows at most 11 lines of 58
// characters.
constexpr uint8_t HelpLineEnd = 255;
constexpr uint8_t HelpColourSwitches = 3;
constexpr int HelpPageLines = 11;
constexpr int HelpLineWidth = 58;

static_assert(sizeof(HelpIndexRecord) == HelpRecordSize);
static_assert(sizeof(HelpPageStart) == HelpRecordSize);
static_assert(std::is_trivially_copyable_v<HelpPageStart>);

}  // namespace tb
