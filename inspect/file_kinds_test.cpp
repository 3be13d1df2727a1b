/*
 * Checks recognition in both directions: earlier files made by the old-file writer, and version-3
 * files put together here from records or plain bytes. Several sizes are chosen to be whole
 * records under both layouts, so that the size cannot give the answer and the contents or the tie
 * rule must. The last tests cover the TB.PH1 reader and the table that links kinds to names.
 */
#include "inspect/file_kinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "layouts/bill_record.h"
#include "layouts/register_record.h"
#include "layouts/reminder_record.h"
#include "oldwriter/old_file_images.h"
#include "support/small_data_set.h"

namespace tb::inspect {
namespace {

// Builds the whole set on each call and picks one file out of it. The checks are non-fatal ones
// because ASSERT macros need a function that returns void; after a failure the caller gets empty
// bytes and goes on.
std::vector<uint8_t> OldFileBytes(const oldwriter::OldDataSet& set, const std::string& name) {
    std::vector<oldwriter::OldFile> files;
    std::string error;
    EXPECT_TRUE(oldwriter::BuildOldFiles(set, files, error)) << error;
    for (const oldwriter::OldFile& file : files) {
        if (file.Name == name) return file.Bytes;
    }
    ADD_FAILURE() << "no " << name;
    return {};
}

// Record's size in memory must equal its size in the file, because the copies are laid end to end
// as raw bytes.
template <typename Record>
std::vector<uint8_t> RecordsOf(const Record& record, std::size_t count) {
    std::vector<uint8_t> bytes(count * sizeof(Record));
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(&bytes[i * sizeof(Record)], &record, sizeof record);
    return bytes;
}

Real6 Amount(const char* text) {
    Real6 value{};
    Real6FromDecimal(text, value);
    return value;
}

TEST(FileKindsTest, EarlierFilesByNameAndContents) {
    oldwriter::OldDataSet set = oldwriter::testing::SmallSet();
    // As many entries as make both register layouts fit the size: 57 of 65
    // bytes are 65 of 57.
    set.Accounts[0].Entries.resize(57, set.Accounts[0].Entries[0]);
    const struct {
        std::string Name;
        FileKind Kind;
    } cases[] = {
        {"CONTROL.FIL", FileKind::OldControl}, {"ACCOUNT.007", FileKind::OldRegister},
        {"CODES.FIL", FileKind::Codes},        {"SUMMARY.FIL", FileKind::OldSummary},
        {"BILLS.FIL", FileKind::OldBills},     {"TB.PH1", FileKind::OldPhone1},
        {"TB.PH2", FileKind::OldPhone2},       {"TB.RMD", FileKind::OldReminders},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = OldFileBytes(set, c.Name);
        // The directory part checks that the path is stripped. No sibling reader is given, so
        // TB.PH2 has to be recognised from its own first record.
        EXPECT_EQ(RecogniseFile("/data/1989/" + c.Name, bytes), c.Kind) << c.Name;
    }
    // 57 * 65 = 3705 = 65 * 57. Should this size change, the ACCOUNT.007 case would no longer test
    // the choice by contents.
    EXPECT_EQ(OldFileBytes(set, "ACCOUNT.007").size(), 3705u);
}

TEST(FileKindsTest, VersionThreeFilesByNameAndContents) {
    RegisterRecord entry{};
    // 1 December 1989 was a Friday, and 5 lies within the 0 to 6 that a date's weekday may have.
    entry.Date.Year = 1989;
    entry.Date.Month = 12;
    entry.Date.Day = 1;
    entry.Date.DayOfWeek = 5;
    entry.Description.Assign("Rent");
    entry.Amount = Amount("-650");
    entry.Balance = Amount("1234.56");
    BillRecord bill{};
    bill.Description.Assign("Phone");
    bill.AmountDue = Amount("48.75");
    ReminderRecord reminder{};
    reminder.Text.Assign("Gifts");
    std::vector<uint8_t> phone1(4 * 32, 0);
    // A text of length 3 puts the second letter of Ann in byte 2. An n is 110, far above the
    // highest print mode of 3, so this is not taken for the earlier header.
    phone1[0] = 3;
    std::memcpy(&phone1[1], "Ann", 3);
    const struct {
        std::string Name;
        std::vector<uint8_t> Bytes;
        FileKind Kind;
    } cases[] = {
        {"Control.Fil", std::vector<uint8_t>(46, 3), FileKind::Settings},
        {"Account.005", RecordsOf(entry, 65), FileKind::Register},  // 3705 bytes, as 57 old entries
        {"account.123", RecordsOf(entry, 2), FileKind::Register},
        {"Summary.Fil", std::vector<uint8_t>(720, 0), FileKind::Summary},  // 5 new or 3 old records
        {"Bills.Fil", RecordsOf(bill, 55), FileKind::Bills},               // 55 new or 47 old
        {"TB.RMD", RecordsOf(reminder, 17), FileKind::Reminders},          // 17 new or 16 old
        {"TB.PH1", phone1, FileKind::Phone1},
        {"Accounts.Fil", {}, FileKind::Accounts},
        {"Category.Fil", {}, FileKind::Category},
        {"Summary.Tot", {}, FileKind::SummaryTotals},
        {"TB.CFG", {}, FileKind::Config},
        {"TBHELP.HLP", {}, FileKind::Help},
        {".HLP", {}, FileKind::Help},
        {"Temp.acc", {}, FileKind::Register},
        {"Bill.New", {}, FileKind::Bills},
    };
    for (const auto& c : cases) EXPECT_EQ(RecogniseFile(c.Name, c.Bytes), c.Kind) << c.Name;
    // Two digits are one too few for a register.
    EXPECT_EQ(RecogniseFile("ACCOUNT.01", {}), std::nullopt);
    EXPECT_EQ(RecogniseFile("README", {}), std::nullopt);
}

// TB.PH2 takes its version from the TB.PH1 beside it.
TEST(FileKindsTest, SecondPhoneFileFollowsTheFirst) {
    // Alone, these zeros would pass for an earlier header. The version-3 case below therefore
    // shows that the TB.PH1 beside the file outweighs its own contents.
    const std::vector<uint8_t> entries(2 * 256, 0);
    std::vector<uint8_t> oldPhone1(32, 0);
    oldPhone1[0] = 1;
    // Byte 2 is a print mode of 1 and byte 3 a format of 0, both within the earlier header's
    // ranges.
    oldPhone1[2] = 1;
    std::vector<uint8_t> newPhone1(32, 0);
    newPhone1[0] = 3;
    newPhone1[2] = 'n';
    const auto beside = [](const std::vector<uint8_t>& phone1) {
        // The bytes are captured by copy, so the reader does not depend on the argument it was
        // made from.
        return [phone1](std::string_view name) -> std::optional<std::vector<uint8_t>> {
            if (name == "TB.PH1") return phone1;
            return std::nullopt;
        };
    };
    EXPECT_EQ(RecogniseFile("TB.PH2", entries, beside(oldPhone1)), FileKind::OldPhone2);
    EXPECT_EQ(RecogniseFile("TB.PH2", entries, beside(newPhone1)), FileKind::Phone2);
    EXPECT_EQ(RecogniseFile("TB.PH1", oldPhone1), FileKind::OldPhone1);
    EXPECT_EQ(RecogniseFile("TB.PH1", newPhone1), FileKind::Phone1);
}

TEST(FileKindsTest, EveryKindHasItsAsName) {
    for (const FileKindInfo& info : FileKinds()) {
        EXPECT_EQ(KindNamed(info.Name), info.Kind) << info.Name;
        // Comparing addresses proves that each row stands at its enumerator's index; a row out of
        // order fails here.
        EXPECT_EQ(&KindInfo(info.Kind), &info);
    }
    EXPECT_EQ(KindNamed("nothing"), std::nullopt);
}

}  // namespace
}  // namespace tb::inspect
