// The large data set of the benchmark and of the kill-point tests: accounts
// of many register entries, 2,000 categories with summaries, 5,000 bills,
// 5,000 phone entries and 5,000 reminders.
#pragma once

#include "oldwriter/old_data_set.h"

namespace tb::oldwriter {

OldDataSet LargeDataSet(int accounts, int entries);

}  // namespace tb::oldwriter
