// The monthly figures of the categories: Summary.Fil, one record per
// category record in the same order, and Summary.Tot, the three totals
// records.
#pragma once

#include <array>
#include <cstdint>

#include "core/list_position.h"
#include "layouts/summary_record.h"
#include "platform/dos/dos.h"

namespace tb {

// Normally bound to "Summary.Fil"; the CODES conversion binds it to its
// work file while it builds the new summary file.
extern platform::DosFile SummaryFile;

constexpr int SummaryTotalCount = 3;

// The unit's state (the file apart), assigned whole by StartSummaryFiles.
struct SummaryFilesState {
    // The main-category list and the sub-category list of the summary
    // screens.
    ListPosition SummaryGroupsPosition;
    ListPosition SummaryItemsPosition;
    // The two month settings of the summary screens.
    std::array<int16_t, 2> SummaryMonths{};
    std::array<SummaryRecord, SummaryTotalCount> SummaryTotals{};
    SummaryRecord EmptySummary{};  // all zero
    bool SummaryFilesOpen = false;
    bool operator==(const SummaryFilesState&) const = default;
};
inline SummaryFilesState SummaryFiles;

// The summary files closed, the totals and positions zero.
void StartSummaryFiles();

// Record access on SummaryFile: position, read or write, check.
void AccessSummaryRecord(int32_t index, SummaryRecord& record, bool write);
// Writes SummaryTotals to Summary.Tot, or reads them from it; a missing
// Summary.Tot is created with three empty records when read.
void AccessSummaryTotals(bool write);
// Opens Summary.Fil and loads SummaryTotals; creates both files, empty,
// when Summary.Fil is missing. Summary.Fil stays open.
void OpenSummaryFiles();

}  // namespace tb
