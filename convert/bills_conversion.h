// The conversion of the earlier Bills.Fil: a header record, then one
// 55-byte record per bill with its amounts in the old decimal format.
#pragma once

namespace tb {

// Writes the bills as BillRecords to the work file Bill.New, replaces
// Bills.Fil with it, and moves the old header's byte and block into
// Settings. The old file is erased only once every bill is written.
void ConvertBillsFile();

}  // namespace tb
