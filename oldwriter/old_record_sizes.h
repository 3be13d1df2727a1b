// Record sizes of the earlier version's files.
#pragma once

#include <cstddef>

namespace tb::oldwriter {

constexpr std::size_t ControlRecordSize = 65;
constexpr std::size_t ControlHeaderRecords = 4;  // records 0 to 3 come before the accounts
constexpr std::size_t RegisterRecordSize = 65;
constexpr std::size_t CodesRecordSize = 26;
constexpr std::size_t SummaryRecordSize = 240;
constexpr std::size_t BillsRecordSize = 55;
constexpr std::size_t Phone1RecordSize = 32;
constexpr std::size_t Phone2RecordSize = 256;
constexpr std::size_t ReminderRecordSize = 68;

}  // namespace tb::oldwriter
