// The large data set of the benchmark and of the kill-point tests: accounts
// of many register entries, with bills, phone entries, reminders and
// categories with summaries in proportion (5,000 each and 2,000 categories
// at 255 accounts).
#pragma once

#include "oldwriter/old_data_set.h"

namespace tb::oldwriter {

OldDataSet LargeDataSet(int accounts, int entries);

}  // namespace tb::oldwriter
