// The monthly figures of one category, a record of Summary.Fil or
// Summary.Tot: two series of twelve amounts, 144 bytes.
#pragma once

#include <array>
#include <type_traits>

#include "core/real6.h"

namespace tb {

constexpr int MonthCount = 12;

struct SummaryRecord {
    std::array<Real6, MonthCount> FirstSeries;   // months 1 to 12
    std::array<Real6, MonthCount> SecondSeries;  // months 1 to 12
    bool operator==(const SummaryRecord&) const = default;
};

constexpr int SummaryRecordSize = 144;
static_assert(sizeof(SummaryRecord) == SummaryRecordSize);
static_assert(std::is_trivially_copyable_v<SummaryRecord>);

}  // namespace tb
