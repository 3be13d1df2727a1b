/*
 * Builds in memory the exact bytes of each file of an earlier-version data set. Each file has its
 * own function, which appends fixed-size records through RecordImage: fields at their offsets
 * first, then the record's patches over them. Faults do not stop the building; they go to one
 * shared error text that keeps the first, and BuildOldFiles reads it at the end as the verdict.
 * Omitted and raw files are dealt with last, on the finished list.
 */
#include "oldwriter/old_file_images.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <set>

#include "layouts/old_amount_layout.h"
#include "layouts/old_bills_layout.h"
#include "layouts/old_codes_layout.h"
#include "layouts/old_control_layout.h"
#include "layouts/old_register_layout.h"
#include "layouts/old_reminder_layout.h"
#include "layouts/phone_layout.h"

namespace tb::oldwriter {
namespace {

// Decides the directory by name alone, for raw files as well as built ones; a name not listed here
// belongs to the fiscal year's directory.
bool InDataDirectory(const std::string& name) {
    for (const char* dataFile : {"TB.PH1", "TB.PH2", "TB.RMD", "TEMP.RMD"}) {
        if (SameFileName(name, dataFile)) return true;
    }
    return false;
}

// Pads to three digits, 7 to ACCOUNT.007. A uint8_t has at most three, so the subtraction cannot
// wrap.
std::string RegisterFileName(uint8_t fileNumber) {
    std::string digits = std::to_string(fileNumber);
    return "ACCOUNT." + std::string(3 - digits.size(), '0') + digits;
}

// One record appended to a file image; its writers take offsets within the
// record. The first fault found is kept in error, naming file and record.
class RecordImage {
  public:
    // The record begins where the file ends now, and resize fills it with zeros, so bytes that no
    // writer touches are stored as 0. The position is kept as an offset, not a pointer, because
    // appending may move the vector's storage. The index serves only the error messages.
    RecordImage(OldFile& file, std::size_t size, std::size_t index, std::string& error)
        : file_(file), start_(file.Bytes.size()), size_(size), index_(index), error_(error) {
        file.Bytes.resize(start_ + size);
    }

    // No bound is checked here or in Word and Copy: the caller's offset must lie within the
    // record.
    void Byte(std::size_t offset, uint8_t value) { file_.Bytes[start_ + offset] = value; }

    // Low byte first: 1989 is 07C5 and is stored as C5 07.
    void Word(std::size_t offset, uint16_t value) {
        Byte(offset, static_cast<uint8_t>(value & 0xFF));
        Byte(offset + 1, static_cast<uint8_t>(value >> 8));
    }

    // A given count replaces the actual one in the stored number only; the records stay as they
    // are. A negative one keeps its bit pattern, so -1 is stored as FF FF.
    void Count(std::size_t offset, std::optional<int16_t> given, std::size_t actual) {
        Word(offset, static_cast<uint16_t>(given ? *given : static_cast<int16_t>(actual)));
    }

    void Copy(std::size_t offset, const uint8_t* bytes, std::size_t count) {
        std::copy_n(bytes, count,
                    file_.Bytes.begin() + static_cast<std::ptrdiff_t>(start_ + offset));
    }

    // A text is a length byte followed by its characters, so it takes capacity + 1 bytes: capacity
    // 40 at offset 4 fills 4 to 44, and the next field starts at 45. Characters beyond the
    // capacity are a fault, since they would run into that field. A given Length is stored
    // unchecked, even above the capacity, and does not cut the characters; unused places stay
    // zero.
    void Text(std::size_t offset, std::size_t capacity, const TextField& text, const char* field) {
        if (text.Chars.size() > capacity) {
            Fail(std::string(field) + " has " + std::to_string(text.Chars.size()) +
                 " characters, more than its " + std::to_string(capacity));
            return;
        }
        Byte(offset, text.Length ? *text.Length : static_cast<uint8_t>(text.Chars.size()));
        Copy(offset + 1, reinterpret_cast<const uint8_t*>(text.Chars.data()), text.Chars.size());
    }

    // The field already holds its stored bytes; a decimal that could not be converted shows only
    // in Valid and is reported here, where file and record are known.
    void Amount(std::size_t offset, const AmountField& amount, const char* field) {
        if (!amount.Valid) {
            Fail(std::string(field) + " is no decimal of at most 18 significant digits");
            return;
        }
        Copy(offset, amount.Bytes.data(), amount.Bytes.size());
    }

    // A date outside the calendar is accepted if it brings its own day of the week: 1989, 13, 40
    // with 9 is stored as C5 07 0D 28 09. Without one, nothing can be computed and the record
    // fails.
    void Date(std::size_t offset, const DateField& date, const char* field) {
        const std::optional<uint8_t> dayOfWeek = StoredDayOfWeek(date);
        if (!dayOfWeek) {
            Fail(std::string(field) + " is outside the calendar and gives no day of the week");
            return;
        }
        Word(offset, date.Year);
        Byte(offset + 2, date.Month);
        Byte(offset + 3, date.Day);
        Byte(offset + 4, *dayOfWeek);
    }

    // Must come after the record's fields, which would otherwise overwrite the patched bytes.
    // Patches apply in order, so a later one wins where two overlap. One may end exactly at the
    // record's end: in 26 bytes, offset 24 with two bytes fits, while 25 with two makes 27 and
    // fails.
    void Apply(const std::vector<Patch>& patches) {
        for (const Patch& patch : patches) {
            if (patch.Offset + patch.Bytes.size() > size_) {
                Fail("a patch of " + std::to_string(patch.Bytes.size()) + " bytes at offset " +
                     std::to_string(patch.Offset) + " runs past the record's " +
                     std::to_string(size_) + " bytes");
                return;
            }
            Copy(patch.Offset, patch.Bytes.data(), patch.Bytes.size());
        }
    }

  private:
    void Fail(const std::string& message) {
        // Later faults are dropped, so the message names the first one in the order of building.
        if (error_.empty()) {
            error_ = file_.Name + " record " + std::to_string(index_) + ": " + message;
        }
    }

    OldFile& file_;
    std::size_t start_;
    std::size_t size_;
    std::size_t index_;
    std::string& error_;
};

OldFile NewFile(std::string name, std::size_t records, std::size_t recordSize) {
    OldFile file;
    // The directory is looked up before the name is moved from.
    file.InDataDirectory = InDataDirectory(name);
    file.Name = std::move(name);
    // Reserves only: the size must stay 0, as the first RecordImage starts at the end of Bytes.
    file.Bytes.reserve(records * recordSize);
    return file;
}

OldFile ControlFile(const OldDataSet& set, std::string& error) {
    OldFile file =
        NewFile("CONTROL.FIL", FirstOldAccount + set.Accounts.size(), OldControlRecordSize);
    const OldControlHeader& header = set.Control;
    RecordImage record(file, OldControlRecordSize, 0, error);
    record.Byte(0, header.DataVersion);
    record.Byte(1, header.Byte1);
    record.Word(2, header.PrinterPort);
    record.Text(4, 40, header.PrinterStartText, "PrinterStartText");
    record.Byte(45, header.PauseBetweenPages);
    record.Byte(46, header.CurrentAccount);
    record.Byte(47, header.SupportFormfeed);
    record.Byte(48, header.CarriedOption);
    record.Date(49, header.FiscalYearStart, "FiscalYearStart");
    record.Date(54, header.SecondDate, "SecondDate");
    // The total takes in this header and the three zero records: one account makes 5.
    record.Count(59, header.RecordTotal, FirstOldAccount + set.Accounts.size());
    record.Byte(61, header.Byte61);
    record.Byte(62, header.Byte62);
    record.Apply(header.Patches);
    // Needed before the accounts are appended, as each starts at the current end; this puts the
    // first at 4 * 65 = 260.
    file.Bytes.resize(FirstOldAccount * OldControlRecordSize);  // records 1 to 3: zeros

    std::size_t index = FirstOldAccount;
    for (const OldAccount& account : set.Accounts) {
        RecordImage accountRecord(file, OldControlRecordSize, index++, error);
        accountRecord.Text(0, 20, account.Name, "Name");
        accountRecord.Text(21, 16, account.Number, "Number");
        accountRecord.Byte(38, account.FileNumber);
        accountRecord.Byte(39, account.Byte39);
        accountRecord.Byte(40, account.Byte40);
        accountRecord.Byte(41, account.Byte41);
        accountRecord.Word(42, account.RecordCount ? *account.RecordCount
                                                   : static_cast<uint16_t>(account.Entries.size()));
        accountRecord.Byte(44, account.AccountType);
        accountRecord.Byte(45, account.Byte45);
        accountRecord.Word(46, account.Word46);
        accountRecord.Amount(48, account.Balance, "Balance");
        accountRecord.Word(58, account.CurrentRecord);
        accountRecord.Word(60, account.TopRecord);
        accountRecord.Word(62, account.BottomRecord);
        accountRecord.Byte(64, account.Byte64);
        accountRecord.Apply(account.Patches);
    }
    return file;
}

// A register file has no header: record 0 is the first entry, and an account without entries gives
// an empty file.
OldFile RegisterFile(const OldAccount& account, std::string& error) {
    OldFile file = NewFile(RegisterFileName(account.FileNumber), account.Entries.size(),
                           OldRegisterRecordSize);
    std::size_t index = 0;
    for (const OldRegisterRecord& entry : account.Entries) {
        RecordImage record(file, OldRegisterRecordSize, index++, error);
        record.Date(0, entry.Date, "Date");
        record.Text(5, 35, entry.Description, "Description");
        record.Byte(41, entry.CategoryCode);
        record.Byte(42, entry.CategorySub);
        record.Amount(43, entry.Amount, "Amount");
        record.Amount(53, entry.Balance, "Balance");
        record.Byte(63, entry.Byte63);
        record.Byte(64, entry.Byte64);
        record.Apply(entry.Patches);
    }
    return file;
}

OldFile CodesFile(const OldDataSet& set, std::string& error) {
    OldFile file = NewFile("CODES.FIL", 1 + set.Categories.size(), OldCodeRecordSize);
    RecordImage header(file, OldCodeRecordSize, 0, error);
    // This count includes the header record itself, so two categories give 3.
    header.Count(0, set.Codes.CodesTotal, 1 + set.Categories.size());
    header.Apply(set.Codes.Patches);
    std::size_t index = 1;
    for (const OldCategory& category : set.Categories) {
        RecordImage record(file, OldCodeRecordSize, index++, error);
        record.Byte(0, category.Kind);
        record.Byte(1, category.Code);
        record.Text(2, 20, category.Name, "Name");
        record.Byte(23, category.Byte23);
        record.Byte(24, category.Byte24);
        record.Byte(25, category.Byte25);
        record.Apply(category.Patches);
    }
    return file;
}

void SummaryRecord(OldFile& file, std::size_t index, const OldSummaryRecord& summary,
                   std::string& error) {
    RecordImage record(file, OldSummaryRecordSize, index, error);
    // The amounts lie ten bytes apart: the thirteenth starts at offset 120.
    for (std::size_t month = 0; month < summary.Amounts.size(); ++month) {
        record.Amount(10 * month, summary.Amounts[month], "an amount");
    }
    record.Apply(summary.Patches);
}

// The order is a header, one record for each category in the order of CODES.FIL, then the totals
// records. Record n here therefore belongs to record n there, and a change to one order must be
// made in both.
OldFile SummaryFile(const OldDataSet& set, std::string& error) {
    OldFile file = NewFile("SUMMARY.FIL", 4 + set.Categories.size(), OldSummaryRecordSize);
    RecordImage header(file, OldSummaryRecordSize, 0, error);
    // Unlike in CODES.FIL, neither the header nor the totals are counted: two categories give 2.
    header.Count(0, set.Summary.OldSummaryCount, set.Categories.size());
    header.Apply(set.Summary.Patches);
    std::size_t index = 1;
    for (const OldCategory& category : set.Categories) {
        SummaryRecord(file, index++, category.Summary, error);
    }
    for (const OldSummaryRecord& totals : set.SummaryTotals) {
        SummaryRecord(file, index++, totals, error);
    }
    return file;
}

OldFile BillsFile(const OldDataSet& set, std::string& error) {
    OldFile file = NewFile("BILLS.FIL", 1 + set.Bills.size(), OldBillsRecordSize);
    const OldBillsHeader& header = set.BillsHeader;
    RecordImage headerRecord(file, OldBillsRecordSize, 0, error);
    headerRecord.Count(0, header.BillsTotal, 1 + set.Bills.size());
    headerRecord.Byte(2, header.BillsByte);
    headerRecord.Copy(3, header.BillsBlock.data(), header.BillsBlock.size());
    headerRecord.Apply(header.Patches);
    std::size_t index = 1;
    for (const OldBillRecord& bill : set.Bills) {
        RecordImage record(file, OldBillsRecordSize, index++, error);
        record.Text(0, 20, bill.Description, "Description");
        record.Byte(21, bill.Byte21);
        record.Byte(22, bill.Byte22);
        record.Date(23, bill.DueDate, "DueDate");
        record.Date(28, bill.PayByDate, "PayByDate");
        record.Amount(33, bill.AmountDue, "AmountDue");
        record.Amount(43, bill.Balance, "Balance");
        record.Byte(53, bill.Byte53);
        record.Byte(54, bill.Byte54);
        record.Apply(bill.Patches);
    }
    return file;
}

void PhoneFiles(const OldDataSet& set, std::vector<OldFile>& files, std::string& error) {
    const std::size_t records = 1 + set.Phones.size();
    OldFile first = NewFile("TB.PH1", records, PhoneRecord1Size);
    OldFile second = NewFile("TB.PH2", records, PhoneRecord2Size);

    const PhoneHeader1& settings = set.PhoneSettings;
    RecordImage settingsRecord(first, PhoneRecord1Size, 0, error);
    // Counts the entries without the header record, unlike the bills.
    settingsRecord.Count(0, settings.EntryCount, set.Phones.size());
    settingsRecord.Byte(2, settings.PhonePrintMode);
    settingsRecord.Byte(3, settings.PhonePrintFormat);
    settingsRecord.Byte(4, settings.EnvelopeLeftMargin);
    settingsRecord.Byte(5, settings.EnvelopeTopMargin);
    settingsRecord.Apply(settings.Patches);

    const PhoneHeader2& labels = set.PhoneLabels;
    RecordImage labelsRecord(second, PhoneRecord2Size, 0, error);
    labelsRecord.Text(0, 31, labels.ReturnLabelCodes, "ReturnLabelCodes");
    labelsRecord.Text(32, 31, labels.MailingLabelCodes, "MailingLabelCodes");
    labelsRecord.Text(64, 31, labels.EnvelopeCodes, "EnvelopeCodes");
    labelsRecord.Apply(labels.Patches);

    // An entry is built as its two records one after the other, as its
    // patches address it, then split between the files.
    OldFile both{"TB.PH1 and TB.PH2", false, {}};
    std::size_t index = 1;
    for (const OldPhoneEntry& entry : set.Phones) {
        // Emptied for each entry, so that the record starts at 0 and the split falls after its
        // first 32 bytes. A patch of three bytes at offset 30 thus puts two in TB.PH1 and the
        // third on the address's length byte in TB.PH2. Both files gain one record each time,
        // which keeps an entry at the same index in both.
        both.Bytes.clear();
        RecordImage record(both, PhoneRecord1Size + PhoneRecord2Size, index++, error);
        record.Text(0, 31, entry.Name, "Name");
        record.Text(PhoneRecord1Size, 255, entry.Address, "Address");
        record.Apply(entry.Patches);
        const auto split = both.Bytes.begin() + PhoneRecord1Size;
        first.Bytes.insert(first.Bytes.end(), both.Bytes.begin(), split);
        second.Bytes.insert(second.Bytes.end(), split, both.Bytes.end());
    }
    files.push_back(std::move(first));
    files.push_back(std::move(second));
}

OldFile ReminderFile(const OldDataSet& set, std::string& error) {
    OldFile file = NewFile("TB.RMD", 1 + set.Reminders.size(), OldReminderRecordSize);
    // Record 0 is all zeros, and the reminders start at record 1.
    file.Bytes.resize(OldReminderRecordSize);
    std::size_t index = 1;
    for (const OldReminderRecord& reminder : set.Reminders) {
        RecordImage record(file, OldReminderRecordSize, index++, error);
        record.Date(0, reminder.Block0, "Block0");
        record.Date(5, reminder.Block5, "Block5");
        record.Byte(10, reminder.Byte10);
        record.Byte(11, reminder.Byte11);
        record.Text(12, 55, reminder.Text, "Text");
        record.Apply(reminder.Patches);
    }
    return file;
}

// Two accounts with one number would yield two images of the same name, one overwriting the other
// on disk.
bool CheckFileNumbers(const OldDataSet& set, std::string& error) {
    std::set<uint8_t> seen;
    for (const OldAccount& account : set.Accounts) {
        if (!seen.insert(account.FileNumber).second) {
            error = "two accounts have file number " + std::to_string(account.FileNumber) +
                    " and so one register file";
            return false;
        }
    }
    return true;
}

// Omissions come first and must each find a built file, so omitting a name twice fails. A raw file
// of an omitted name is then added as a new one. Of two raw files with matching names, the later
// replaces the earlier.
bool OmitAndReplace(const OldDataSet& set, std::vector<OldFile>& files, std::string& error) {
    for (const std::string& omitted : set.OmittedFiles) {
        const auto named = std::find_if(files.begin(), files.end(), [&](const OldFile& file) {
            return SameFileName(file.Name, omitted);
        });
        if (named == files.end()) {
            error = "the omitted file " + omitted + " is no file of the data set";
            return false;
        }
        files.erase(named);
    }
    for (const RawFile& raw : set.RawFiles) {
        auto named = std::find_if(files.begin(), files.end(), [&](const OldFile& file) {
            return SameFileName(file.Name, raw.Name);
        });
        // insert may move the list's storage, so the iterator it returns is the one to use from
        // here on.
        if (named == files.end()) named = files.insert(files.end(), OldFile{});
        named->Name = raw.Name;
        named->InDataDirectory = InDataDirectory(raw.Name);
        named->Bytes = raw.Bytes;
    }
    return true;
}

}  // namespace

// The error text must start empty: Fail writes only into an empty one, and emptiness at the end
// means success. On failure, files may hold part of the set and is not to be used. Without phones
// or reminders their files are not built, whatever the phone settings say.
bool BuildOldFiles(const OldDataSet& set, std::vector<OldFile>& files, std::string& error) {
    files.clear();
    error.clear();
    if (!CheckFileNumbers(set, error)) return false;
    files.push_back(ControlFile(set, error));
    for (const OldAccount& account : set.Accounts) files.push_back(RegisterFile(account, error));
    files.push_back(CodesFile(set, error));
    files.push_back(SummaryFile(set, error));
    files.push_back(BillsFile(set, error));
    if (!set.Phones.empty()) PhoneFiles(set, files, error);
    if (!set.Reminders.empty()) files.push_back(ReminderFile(set, error));
    return error.empty() && OmitAndReplace(set, files, error);
}

}  // namespace tb::oldwriter
