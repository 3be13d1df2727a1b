/*
 * Describes binary records field by field: each function hands out one layout with a name, a size
 * in bytes and an ordered field list. Nearly all are generated by a local macro from the record
 * struct itself, so their sizes follow the struct; two records without fields of their own are
 * built from a name and a size instead. A layout is made on the first call of its function and the
 * same object is returned from then on, so callers can keep the reference. The functions do not
 * depend on each other and can be called in any order.
 */
#include "inspect/record_layouts.h"

#include "layouts/account_record.h"
#include "layouts/bill_record.h"
#include "layouts/category_record.h"
#include "layouts/config_record.h"
#include "layouts/old_bills_layout.h"
#include "layouts/old_codes_layout.h"
#include "layouts/old_control_layout.h"
#include "layouts/old_register_layout.h"
#include "layouts/old_reminder_layout.h"
#include "layouts/phone_layout.h"
#include "layouts/register_record.h"
#include "layouts/reminder_record.h"
#include "layouts/settings_record.h"
#include "layouts/summary_record.h"

namespace tb::inspect {

// Expands to a whole function definition, which is why the uses carry no semicolon. #Record puts
// the struct's name in the layout, not the function's: PhoneEntry1Layout gives "PhoneRecord1". The
// size comes from sizeof, so padding inside a struct would count as record bytes. The TB_FIELD
// calls become the field list in the order written; their inner commas do not split them, as they
// stand in parentheses. The static object is initialised once, even when several threads make the
// first call together.
#define TB_LAYOUT(Function, Record, ...)                                          \
    const RecordLayout& Function() {                                              \
        static const RecordLayout layout{#Record, sizeof(Record), {__VA_ARGS__}}; \
        return layout;                                                            \
    }

// Record 0 of the control file, whose RecordTotal bounds the account records behind it. Fields are
// listed in ascending offset with none left out, since FieldsTileRecord accepts neither gap nor
// overlap; here they must fill 65 bytes. That is why Byte61, Byte62 and Unused63 are listed too. A
// member added to a struct needs its TB_FIELD at the same place in the list.
TB_LAYOUT(OldControlHeaderLayout, OldControlHeader, TB_FIELD(OldControlHeader, DataVersion),
          TB_FIELD(OldControlHeader, Byte1), TB_FIELD(OldControlHeader, PrinterPort),
          TB_FIELD(OldControlHeader, PrinterStartText),
          TB_FIELD(OldControlHeader, PauseBetweenPages), TB_FIELD(OldControlHeader, CurrentAccount),
          TB_FIELD(OldControlHeader, SupportFormfeed), TB_FIELD(OldControlHeader, CarriedOption),
          TB_FIELD(OldControlHeader, FiscalYearStart), TB_FIELD(OldControlHeader, SecondDate),
          TB_FIELD(OldControlHeader, RecordTotal), TB_FIELD(OldControlHeader, Byte61),
          TB_FIELD(OldControlHeader, Byte62), TB_FIELD(OldControlHeader, Unused63))

const RecordLayout& OldControlSpareLayout() {
    // No struct describes these records, so the name is written out and the size is the control
    // file's record size, 65 bytes, the same as for the header and the accounts. The equal size
    // lets one index address the whole file: record 3 starts at byte 3 * 65 = 195. The object must
    // be static because a reference to it is returned.
    static const RecordLayout layout = UnusedRecordLayout("OldControlSpare", OldControlRecordSize);
    return layout;
}

// Has one field more than AccountLayout, Byte41, and 65 bytes against 60, so the two lists cannot
// stand in for each other: 130 bytes are two records here, while 60-byte records would leave 10
// bytes over. RunLeftovers reads FileNumber from this record to pair accounts with register files.
TB_LAYOUT(OldAccountLayout, OldAccountRecord, TB_FIELD(OldAccountRecord, Name),
          TB_FIELD(OldAccountRecord, Number), TB_FIELD(OldAccountRecord, FileNumber),
          TB_FIELD(OldAccountRecord, Byte39), TB_FIELD(OldAccountRecord, Byte40),
          TB_FIELD(OldAccountRecord, Byte41), TB_FIELD(OldAccountRecord, RecordCount),
          TB_FIELD(OldAccountRecord, AccountType), TB_FIELD(OldAccountRecord, Byte45),
          TB_FIELD(OldAccountRecord, Word46), TB_FIELD(OldAccountRecord, Balance),
          TB_FIELD(OldAccountRecord, CurrentRecord), TB_FIELD(OldAccountRecord, TopRecord),
          TB_FIELD(OldAccountRecord, BottomRecord), TB_FIELD(OldAccountRecord, Byte64))

TB_LAYOUT(OldRegisterLayout, OldRegisterRecord, TB_FIELD(OldRegisterRecord, Date),
          TB_FIELD(OldRegisterRecord, Description), TB_FIELD(OldRegisterRecord, CategoryCode),
          TB_FIELD(OldRegisterRecord, CategorySub), TB_FIELD(OldRegisterRecord, Amount),
          TB_FIELD(OldRegisterRecord, Balance), TB_FIELD(OldRegisterRecord, Byte63),
          TB_FIELD(OldRegisterRecord, Byte64))

TB_LAYOUT(OldCodesHeaderLayout, OldCodesHeader, TB_FIELD(OldCodesHeader, CodesTotal),
          TB_FIELD(OldCodesHeader, Unused2))

TB_LAYOUT(OldCodeLayout, OldCodeRecord, TB_FIELD(OldCodeRecord, Kind),
          TB_FIELD(OldCodeRecord, Code), TB_FIELD(OldCodeRecord, Name),
          TB_FIELD(OldCodeRecord, Byte23), TB_FIELD(OldCodeRecord, Byte24),
          TB_FIELD(OldCodeRecord, Byte25))

TB_LAYOUT(OldSummaryHeaderLayout, OldSummaryHeader, TB_FIELD(OldSummaryHeader, OldSummaryCount),
          TB_FIELD(OldSummaryHeader, Unused2))

TB_LAYOUT(OldSummaryLayout, OldSummaryRecord, TB_FIELD(OldSummaryRecord, FirstSeries),
          TB_FIELD(OldSummaryRecord, SecondSeries))

TB_LAYOUT(OldBillsHeaderLayout, OldBillsHeader, TB_FIELD(OldBillsHeader, BillsTotal),
          TB_FIELD(OldBillsHeader, BillsByte), TB_FIELD(OldBillsHeader, BillsBlock),
          TB_FIELD(OldBillsHeader, Unused27))

TB_LAYOUT(OldBillLayout, OldBillRecord, TB_FIELD(OldBillRecord, Description),
          TB_FIELD(OldBillRecord, Byte21), TB_FIELD(OldBillRecord, Byte22),
          TB_FIELD(OldBillRecord, DueDate), TB_FIELD(OldBillRecord, PayByDate),
          TB_FIELD(OldBillRecord, AmountDue), TB_FIELD(OldBillRecord, Balance),
          TB_FIELD(OldBillRecord, Byte53), TB_FIELD(OldBillRecord, Byte54))

TB_LAYOUT(PhoneHeader1Layout, PhoneHeader1, TB_FIELD(PhoneHeader1, EntryCount),
          TB_FIELD(PhoneHeader1, PrintMode), TB_FIELD(PhoneHeader1, PrintFormat),
          TB_FIELD(PhoneHeader1, EnvelopeLeftMargin), TB_FIELD(PhoneHeader1, EnvelopeTopMargin),
          TB_FIELD(PhoneHeader1, Unused6))

TB_LAYOUT(PhoneHeader2Layout, PhoneHeader2, TB_FIELD(PhoneHeader2, ReturnLabelText),
          TB_FIELD(PhoneHeader2, MailingLabelText), TB_FIELD(PhoneHeader2, EnvelopeText),
          TB_FIELD(PhoneHeader2, Unused96))

const RecordLayout& OldReminderHeaderLayout() {
    // The first reminder record is described as wholly unused. It still takes a full 68 bytes, so
    // the first reminder is record 1 and starts at byte 68.
    static const RecordLayout layout =
        UnusedRecordLayout("OldReminderHeader", OldReminderRecordSize);
    return layout;
}

// The field names are those of ReminderLayout, but this record takes 68 bytes and the later one
// 64. RunLeftovers measures Text here against the capacity of the later Text.
TB_LAYOUT(OldReminderLayout, OldReminderRecord, TB_FIELD(OldReminderRecord, Block0),
          TB_FIELD(OldReminderRecord, Block5), TB_FIELD(OldReminderRecord, Byte10),
          TB_FIELD(OldReminderRecord, Byte11), TB_FIELD(OldReminderRecord, Text))

TB_LAYOUT(SettingsLayout, SettingsRecord, TB_FIELD(SettingsRecord, VersionMajor),
          TB_FIELD(SettingsRecord, VersionMinor), TB_FIELD(SettingsRecord, CurrentAccount),
          TB_FIELD(SettingsRecord, FiscalYearStart), TB_FIELD(SettingsRecord, Byte8),
          TB_FIELD(SettingsRecord, SecondDate), TB_FIELD(SettingsRecord, Byte14),
          TB_FIELD(SettingsRecord, BillsByte), TB_FIELD(SettingsRecord, Byte16),
          TB_FIELD(SettingsRecord, BillsBlock), TB_FIELD(SettingsRecord, ThirdDate))

TB_LAYOUT(AccountLayout, AccountRecord, TB_FIELD(AccountRecord, Name),
          TB_FIELD(AccountRecord, Number), TB_FIELD(AccountRecord, FileNumber),
          TB_FIELD(AccountRecord, Byte39), TB_FIELD(AccountRecord, Byte40),
          TB_FIELD(AccountRecord, RecordCount), TB_FIELD(AccountRecord, AccountType),
          TB_FIELD(AccountRecord, Byte44), TB_FIELD(AccountRecord, Word45),
          TB_FIELD(AccountRecord, Balance), TB_FIELD(AccountRecord, CurrentRecord),
          TB_FIELD(AccountRecord, TopRecord), TB_FIELD(AccountRecord, BottomRecord),
          TB_FIELD(AccountRecord, Byte59))

TB_LAYOUT(RegisterLayout, RegisterRecord, TB_FIELD(RegisterRecord, Date),
          TB_FIELD(RegisterRecord, Description), TB_FIELD(RegisterRecord, CategoryCode),
          TB_FIELD(RegisterRecord, CategorySub), TB_FIELD(RegisterRecord, Amount),
          TB_FIELD(RegisterRecord, Balance), TB_FIELD(RegisterRecord, Byte55),
          TB_FIELD(RegisterRecord, Byte56))

TB_LAYOUT(CategoryLayout, CategoryRecord, TB_FIELD(CategoryRecord, SubNumber),
          TB_FIELD(CategoryRecord, MainCode), TB_FIELD(CategoryRecord, Name),
          TB_FIELD(CategoryRecord, Attribute), TB_FIELD(CategoryRecord, SubCount),
          TB_FIELD(CategoryRecord, UseCount), TB_FIELD(CategoryRecord, Reserved27))

TB_LAYOUT(SummaryLayout, SummaryRecord, TB_FIELD(SummaryRecord, FirstSeries),
          TB_FIELD(SummaryRecord, SecondSeries))

TB_LAYOUT(BillLayout, BillRecord, TB_FIELD(BillRecord, Description), TB_FIELD(BillRecord, Byte21),
          TB_FIELD(BillRecord, Byte22), TB_FIELD(BillRecord, DueDate),
          TB_FIELD(BillRecord, PayByDate), TB_FIELD(BillRecord, AmountDue),
          TB_FIELD(BillRecord, Balance), TB_FIELD(BillRecord, Byte45), TB_FIELD(BillRecord, Byte46))

TB_LAYOUT(PhoneEntry1Layout, PhoneRecord1, TB_FIELD(PhoneRecord1, Name))

TB_LAYOUT(PhoneEntry2Layout, PhoneRecord2, TB_FIELD(PhoneRecord2, Address))

TB_LAYOUT(ReminderLayout, ReminderRecord, TB_FIELD(ReminderRecord, Block0),
          TB_FIELD(ReminderRecord, Block5), TB_FIELD(ReminderRecord, Byte10),
          TB_FIELD(ReminderRecord, Byte11), TB_FIELD(ReminderRecord, Text))

TB_LAYOUT(ConfigLayout, ConfigRecord, TB_FIELD(ConfigRecord, CfgReserved),
          TB_FIELD(ConfigRecord, DataDirectory), TB_FIELD(ConfigRecord, PrinterFileName),
          TB_FIELD(ConfigRecord, StartListingCodes), TB_FIELD(ConfigRecord, ResetCodes),
          TB_FIELD(ConfigRecord, ReturnLabelCodes), TB_FIELD(ConfigRecord, MailingLabelCodes),
          TB_FIELD(ConfigRecord, EnvelopeCodes), TB_FIELD(ConfigRecord, PauseBetweenPages),
          TB_FIELD(ConfigRecord, SupportFormfeed), TB_FIELD(ConfigRecord, PhonePrintMode),
          TB_FIELD(ConfigRecord, PhonePrintFormat), TB_FIELD(ConfigRecord, EnvelopeLeftMargin),
          TB_FIELD(ConfigRecord, FormLength), TB_FIELD(ConfigRecord, EnvelopeTopMargin),
          TB_FIELD(ConfigRecord, CarriedOption), TB_FIELD(ConfigRecord, RetraceWait),
          TB_FIELD(ConfigRecord, ColourAttributes), TB_FIELD(ConfigRecord, WindowCorners))

#undef TB_LAYOUT

}  // namespace tb::inspect
