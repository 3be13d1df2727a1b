/*
 * Turns the earlier bills into the new layout one record at a time. The header is read first: its
 * count bounds the loop, and two of its fields stay in memory until the work file has taken the
 * place of Bills.Fil. Settings changes last, so an error that ends the run earlier leaves it as it
 * was.
 */
#include "convert/bills_conversion.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "convert/old_amount.h"
#include "convert/processing_text.h"
#include "core/counted_string.h"
#include "core/date5.h"
#include "core/little_endian.h"
#include "datafiles/record_access.h"
#include "datafiles/settings_file.h"
#include "datafiles/work_file.h"
#include "errors/file_errors.h"
#include "layouts/bill_record.h"
#include "layouts/old_bills_layout.h"
#include "platform/dos/dos.h"
#include "screen/message_lines.h"
#include "screen/record_progress.h"

namespace tb {

namespace {

void ShowProcessingBills() {
    SetProcessingText("BILLS", " file.");
    ShowMessageLines(MessageLines.MessageText1.View(), MessageLines.PleaseWaitText.View());
}

// The two amounts shrink from ten bytes to six each, so the bytes at offsets 53 and 54 land at 45
// and 46.
BillRecord ConvertBill(const OldBillRecord& old) {
    BillRecord bill{};
    bill.Description.Assign(old.Description.View());
    bill.Byte21 = old.Byte21;
    bill.Byte22 = old.Byte22;
    bill.DueDate = old.DueDate;
    bill.PayByDate = old.PayByDate;
    bill.AmountDue = OldAmountToReal6(old.AmountDue);
    bill.Balance = OldAmountToReal6(old.Balance);
    bill.Byte45 = old.Byte53;
    bill.Byte46 = old.Byte54;
    return bill;
}

}  // namespace

void ConvertBillsFile() {
    ShowProcessingBills();

    platform::DosFile oldFile;
    platform::AssignFile(oldFile, "Bills.Fil", OldBillsRecordSize);
    platform::OpenFile(oldFile, platform::FileMode::ReadOnly);
    CheckFile(oldFile);
    OldBillsHeader header{};
    AccessRecord(oldFile, 0, &header, false);

    platform::DosFile newFile;
    platform::AssignFile(newFile, "Bill.New", BillRecordSize);
    platform::CreateFile(newFile);
    CheckFile(newFile);
    // The total counts the header too: 2 means one bill, while 1 or less skips the loop and leaves
    // an empty file.
    const int32_t last = header.BillsTotal.Get() - 1;
    for (int32_t i = 1; i <= last; ++i) {
        ShowRecordProgress(i, last);
        OldBillRecord old{};
        AccessRecord(oldFile, i, &old, false);
        BillRecord bill = ConvertBill(old);
        // The new file has no header, so old record 1 becomes record 0.
        AccessRecord(newFile, i - 1, &bill, true);
    }

    ReplaceWithWorkFile(oldFile, newFile, "Bills.Fil");

    SettingsFile.Settings.BillsBlock = header.BillsBlock;
    SettingsFile.Settings.BillsByte = header.BillsByte;
}

}  // namespace tb
