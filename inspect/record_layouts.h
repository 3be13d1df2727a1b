// The layouts of every record of both versions' files, built from the
// record structs that the converters and datafiles/ use.
#pragma once

#include "inspect/field_layout.h"

namespace tb::inspect {

// Earlier version.
const RecordLayout& OldControlHeaderLayout();
const RecordLayout& OldControlSpareLayout();  // records 1 to 3 of Control.Fil
const RecordLayout& OldAccountLayout();
const RecordLayout& OldRegisterLayout();
const RecordLayout& OldCodesHeaderLayout();
const RecordLayout& OldCodeLayout();
const RecordLayout& OldSummaryHeaderLayout();
const RecordLayout& OldSummaryLayout();
const RecordLayout& OldBillsHeaderLayout();
const RecordLayout& OldBillLayout();
const RecordLayout& PhoneHeader1Layout();
const RecordLayout& PhoneHeader2Layout();
const RecordLayout& OldReminderHeaderLayout();
const RecordLayout& OldReminderLayout();

// Version 3, and the phone entries of both.
const RecordLayout& SettingsLayout();
const RecordLayout& AccountLayout();
const RecordLayout& RegisterLayout();
const RecordLayout& CategoryLayout();
const RecordLayout& SummaryLayout();
const RecordLayout& BillLayout();
const RecordLayout& PhoneEntry1Layout();
const RecordLayout& PhoneEntry2Layout();
const RecordLayout& ReminderLayout();
const RecordLayout& ConfigLayout();

}  // namespace tb::inspect
