// A data set of the earlier version described as plain structs: the header
// fields, accounts with their register entries, categories with their
// monthly figures, bills, phone entries and reminders. A default-constructed
// OldDataSet is a valid empty data set. Counts that the files store (record
// totals, entry counts) follow the lists unless given; a given count changes
// only the stored number, never which records are written, so a fixture can
// claim more records than the file holds.
//
// Fields the earlier layouts leave unnamed are named by their offset in the
// old record (`Byte41`); the names of the fields they become are noted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oldwriter/old_amount_encoder.h"

namespace tb::oldwriter {

// Bytes laid over a record after its fields are written: the way to store
// what no field can hold (a digit half-byte above 9, a stray byte).
struct Patch {
    std::size_t Offset = 0;
    std::vector<uint8_t> Bytes{};
};

// An amount given as exact decimal text or as its 10 bytes. Decimal text
// that EncodeOldAmount refuses leaves the field invalid, and the writer
// reports it.
struct AmountField {
    OldAmountBytes Bytes{};
    bool Valid = true;

    AmountField() = default;
    AmountField(const char* decimal);
    AmountField(const std::string& decimal);
    AmountField(std::string_view decimal);
    AmountField(const OldAmountBytes& bytes) : Bytes(bytes) {}
};

// A counted text. The length byte is the number of characters unless
// Length gives another value, which may exceed the field's size; the
// characters must fit the field.
struct TextField {
    std::string Chars{};
    std::optional<uint8_t> Length{};

    TextField() = default;
    TextField(const char* chars) : Chars(chars) {}
    TextField(std::string chars) : Chars(std::move(chars)) {}
};

// A 5-byte date: 16-bit year, month, day, day of the week (0 = Sunday).
// All zero is no date. The day of the week is worked out from the calendar
// unless given; a date outside the calendar must give it.
struct DateField {
    uint16_t Year = 0;
    uint8_t Month = 0;
    uint8_t Day = 0;
    std::optional<uint8_t> DayOfWeek{};
};

// The day-of-week byte the writer stores for date: the given one, 0 for no
// date, or the calendar's; empty for a date outside the calendar that gives
// none.
std::optional<uint8_t> StoredDayOfWeek(const DateField& date);

// Record 0 of Control.Fil (65 bytes; the fields fill the first 63).
struct OldControlHeader {
    uint8_t DataVersion = 2;  // 3 marks a data set converted already
    uint8_t Byte1 = 0;
    uint16_t PrinterPort = 0;      // 0 LPT1, 1 LPT2, 2 LPT3, 3 COM1, 4 COM2
    TextField PrinterStartText{};  // of 40
    uint8_t PauseBetweenPages = 0;
    uint8_t CurrentAccount = 0;
    uint8_t SupportFormfeed = 0;
    uint8_t CarriedOption = 0;
    DateField FiscalYearStart{};
    DateField SecondDate{};
    std::optional<int16_t> RecordTotal{};  // default: 4 header records + the accounts
    uint8_t Byte61 = 0;
    uint8_t Byte62 = 0;            // becomes Byte14
    std::vector<Patch> Patches{};  // over the 65 bytes
};

// One register entry, 65 bytes.
struct OldRegisterRecord {
    DateField Date{};
    TextField Description{};  // of 35
    uint8_t CategoryCode = 0;
    uint8_t CategorySub = 0;
    AmountField Amount{};
    AmountField Balance{};
    uint8_t Byte63 = 0;  // becomes Byte55
    uint8_t Byte64 = 0;  // becomes Byte56
    std::vector<Patch> Patches{};
};

// An account record of Control.Fil (65 bytes) and the register file
// "ACCOUNT." plus the three-digit file number.
struct OldAccount {
    TextField Name{};    // of 20
    TextField Number{};  // of 16
    uint8_t FileNumber = 1;
    uint8_t Byte39 = 0;
    uint8_t Byte40 = 0;
    uint8_t Byte41 = 0;                     // dropped by the conversion
    std::optional<uint16_t> RecordCount{};  // default: the number of Entries
    uint8_t AccountType = 0;                // 0 checking, 1 regular, 2 loan, 3 credit card
    uint8_t Byte45 = 0;                     // becomes Byte44
    uint16_t Word46 = 0;                    // becomes Word45
    AmountField Balance{};
    uint16_t CurrentRecord = 0;
    uint16_t TopRecord = 0;
    uint16_t BottomRecord = 0;
    uint8_t Byte64 = 0;            // becomes Byte59
    std::vector<Patch> Patches{};  // over the Control.Fil record
    std::vector<OldRegisterRecord> Entries{};
};

// 24 monthly amounts, 240 bytes: the first series of 12, then the second.
struct OldSummaryRecord {
    std::array<AmountField, 24> Amounts{};
    std::vector<Patch> Patches{};
};

// A record of Codes.fil (26 bytes) and its figures, the record of the same
// number in Summary.Fil.
struct OldCategory {
    uint8_t Kind = 0;    // 0 main category, 1 sub-category, others not converted
    uint8_t Code = 0;    // of the main category, for a sub-category too
    TextField Name{};    // of 20
    uint8_t Byte23 = 0;  // main: its attribute; sub: its sub-category number
    uint8_t Byte24 = 0;  // main: the number of its sub-categories; sub: its attribute
    uint8_t Byte25 = 0;  // sub: carried to SubCount
    std::vector<Patch> Patches{};
    OldSummaryRecord Summary{};
};

OldCategory MainCategory(uint8_t code, std::string name, uint8_t subCount, uint8_t attribute = 0);
OldCategory SubCategory(uint8_t code, uint8_t number, std::string name, uint8_t attribute = 0,
                        uint8_t byte25 = 0);

// Record 0 of Codes.fil.
struct OldCodesHeader {
    std::optional<int16_t> CodesTotal{};  // default: 1 + the categories
    std::vector<Patch> Patches{};
};

// Record 0 of Summary.Fil; the three totals records follow the categories'.
struct OldSummaryHeader {
    std::optional<int16_t> OldSummaryCount{};  // default: the number of categories
    std::vector<Patch> Patches{};
};

// Record 0 of Bills.Fil (55 bytes; the fields fill the first 27).
struct OldBillsHeader {
    std::optional<int16_t> BillsTotal{};  // default: 1 + the bills
    uint8_t BillsByte = 0;
    std::array<uint8_t, 24> BillsBlock{};
    std::vector<Patch> Patches{};
};

// A bill, 55 bytes.
struct OldBillRecord {
    TextField Description{};  // of 20
    uint8_t Byte21 = 0;
    uint8_t Byte22 = 0;
    DateField DueDate{};
    DateField PayByDate{};
    AmountField AmountDue{};
    AmountField Balance{};
    uint8_t Byte53 = 0;  // becomes Byte45
    uint8_t Byte54 = 0;  // becomes Byte46
    std::vector<Patch> Patches{};
};

// Record 0 of TB.PH1 (32 bytes).
struct PhoneHeader1 {
    std::optional<int16_t> EntryCount{};  // default: the number of phone entries
    uint8_t PhonePrintMode = 1;
    uint8_t PhonePrintFormat = 1;
    uint8_t EnvelopeLeftMargin = 40;
    uint8_t EnvelopeTopMargin = 5;
    std::vector<Patch> Patches{};
};

// Record 0 of TB.PH2 (256 bytes).
struct PhoneHeader2 {
    TextField ReturnLabelCodes{};   // of 31
    TextField MailingLabelCodes{};  // of 31
    TextField EnvelopeCodes{};      // of 31
    std::vector<Patch> Patches{};
};

// A phone entry: a 32-byte record of TB.PH1 and a 256-byte record of
// TB.PH2. The upgrade carries them unchanged; the writer puts Name at the
// start of the first as a counted text of 31 and Address at the start of
// the second as a counted text of 255, so that entries can be told apart.
struct OldPhoneEntry {
    TextField Name{};
    TextField Address{};
    std::vector<Patch> Patches{};  // over the two records one after the other: 0-31, then 32-287
};

// A reminder, 68 bytes; record 0 of TB.RMD is a header of zeros.
struct OldReminderRecord {
    DateField Block0{};
    DateField Block5{};
    uint8_t Byte10 = 0;
    uint8_t Byte11 = 0;
    TextField Text{};  // of 55
    std::vector<Patch> Patches{};
};

// A file written exactly as given, in place of the writer's file of the same
// name (letter case aside) or beside them. TB.PH1, TB.PH2, TB.RMD and
// TEMP.RMD go to the data directory, every other name to the fiscal-year
// directory.
struct RawFile {
    std::string Name{};
    std::vector<uint8_t> Bytes{};
};

// File names compare as DOS compares them: ASCII letters without regard to case.
bool SameFileName(std::string_view a, std::string_view b);

struct OldDataSet {
    OldControlHeader Control{};
    std::vector<OldAccount> Accounts{};
    OldCodesHeader Codes{};
    std::vector<OldCategory> Categories{};
    OldSummaryHeader Summary{};
    std::array<OldSummaryRecord, 3> SummaryTotals{};
    OldBillsHeader BillsHeader{};
    std::vector<OldBillRecord> Bills{};
    PhoneHeader1 PhoneSettings{};
    PhoneHeader2 PhoneLabels{};
    std::vector<OldPhoneEntry> Phones{};         // none: TB.PH1 and TB.PH2 are not written
    std::vector<OldReminderRecord> Reminders{};  // none: TB.RMD is not written
    std::vector<std::string> OmittedFiles{};     // names not to write, letter case aside
    std::vector<RawFile> RawFiles{};
};

}  // namespace tb::oldwriter
