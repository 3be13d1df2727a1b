/*
 * Runs the bills conversion on a temporary drive and compares the resulting file, settings and
 * screen with values worked out by hand. One pair of bills serves every test; the tests vary the
 * header's total to reach the empty, partial and failing runs. Runs that end in a file error
 * happen in a child process, whose screen text is matched through standard error.
 */
#include "convert/bills_conversion.h"
#include "errors/file_errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/settings_file.h"
#include "oldwriter/old_data_set.h"
#include "oldwriter/old_data_set_writer.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"
#include "support/written_files.h"

namespace tb {
namespace {

using oldwriter::OldBillRecord;
using oldwriter::OldDataSet;
using oldwriter::testing::Ascii;
using oldwriter::testing::Hex;
using oldwriter::testing::Join;
using oldwriter::testing::Zeros;

std::vector<uint8_t> FileBytes(const std::string& name) {
    const std::string text = testing::ReadBackThroughDos(name);
    return {text.begin(), text.end()};
}

bool Exists(const std::string& name) {
    return platform::FindEntry(name, platform::DosAttr::AnyFile).Status == 0;
}

// A header with a distinct byte everywhere and two bills: the second with a
// description length byte above its field and digit half-bytes above 9.
OldDataSet TwoBills() {
    OldDataSet set;
    set.BillsHeader.BillsByte = 0xB1;
    for (uint8_t i = 0; i < 24; ++i) set.BillsHeader.BillsBlock[i] = static_cast<uint8_t>(i + 1);
    set.BillsHeader.Patches.push_back({27, {0x77, 0x77}});  // past the header: not read
    // The single bytes and the two dates all differ, so fields swapped in the conversion would
    // show.
    set.Bills.push_back({.Description = "Telephone",
                         .Byte21 = 0x21,
                         .Byte22 = 0x22,
                         .DueDate = {1989, 12, 15, 5},
                         .PayByDate = {1989, 12, 10, 0},
                         .AmountDue = "1.00",
                         .Balance = "-25.5",
                         .Byte53 = 0x53,
                         .Byte54 = 0x54});
    // The last byte holds the leading digits, and a half-byte of F counts as zero: 1F reads as
    // 1.0, and 25 followed by 5F as 25.5. Both bills thus expect the same two amounts.
    OldBillRecord second{
        .Description = {"ABCDEFGHIJKLMNOPQRST"},
        .AmountDue = {oldwriter::OldAmountBytes{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F}},
        .Balance = {oldwriter::OldAmountBytes{0xC1, 0, 0, 0, 0, 0, 0, 0, 0x5F, 0x25}}};
    second.Description.Length = 0xFF;
    set.Bills.push_back(second);
    return set;
}

// The bill records the two bills become, worked out field by field.
std::vector<uint8_t> FirstBillBytes() {
    // Years are stored low byte first: C5 07 is 1989. In the six-byte reals 81 is the exponent of
    // 1.0; 85 scales by 16, and CC holds the minus sign and the fraction of 1.59375, giving -25.5.
    return Join({Hex("09"), Ascii("Telephone"), Zeros(11), Hex("21 22"), Hex("C5 07 0C 0F 05"),
                 Hex("C5 07 0C 0A 00"), Hex("81 00 00 00 00 00"), Hex("85 00 00 00 00 CC"),
                 Hex("53 54")});
}
std::vector<uint8_t> SecondBillBytes() {
    // The length of FF is cut to the field's 20 characters, hex 14. The 12 zeros are the two
    // single bytes and two five-byte dates this bill leaves unset.
    return Join({Hex("14"), Ascii("ABCDEFGHIJKLMNOPQRST"), Zeros(12), Hex("81 00 00 00 00 00"),
                 Hex("85 00 00 00 00 CC"), Zeros(2)});
}

class BillsConversionTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<testing::TempDrive>("bills_conversion");
        // A fill of EE rather than zero makes a stray write of zeros to the settings visible too.
        std::memset(static_cast<void*>(&SettingsFile.Settings), 0xEE,
                    sizeof(SettingsFile.Settings));
    }

    void Write(const OldDataSet& set) {
        std::string error;
        ASSERT_TRUE(oldwriter::WriteOldDataSet(set, drive->Root(), drive->Root(), error)) << error;
    }

    // Created in SetUp, after the base fixture has set up its machine.
    std::unique_ptr<testing::TempDrive> drive;
};

TEST_F(BillsConversionTest, ReplacesBillsAndMovesTheHeaderIntoTheSettings) {
    Write(TwoBills());
    drive->WriteHost("BILL.NEW", std::string(100, 'x'));  // left by a run that stopped
    ConvertBillsFile();

    // The two records take 94 bytes, fewer than the 100 left in the old work file, so a work file
    // that was not emptied first would show a tail of x here.
    EXPECT_EQ(FileBytes("Bills.Fil"), Join({FirstBillBytes(), SecondBillBytes()}));
    EXPECT_FALSE(Exists("Bill.New"));

    SettingsRecord expected;
    std::memset(static_cast<void*>(&expected), 0xEE, sizeof(expected));
    expected.BillsByte = 0xB1;
    for (uint8_t i = 0; i < 24; ++i) expected.BillsBlock[i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(std::memcmp(&SettingsFile.Settings, &expected, sizeof(SettingsFile.Settings)), 0)
        << "only the bills byte and block change";

    EXPECT_EQ(Row(24), "Processing BILLS file." + std::string(58, ' '));
    // Row counts from 1 but AttrAt from 0: this is the same screen row, at the B of BILLS.
    EXPECT_EQ(AttrAt(23, 11), MessageLines.Colours.Highlight) << "the file family stands out";
    EXPECT_EQ(Row(25).substr(0, 32), "Processing record     2 of     2");
}

// BillsTotal bounds the bills read, whatever the file holds; the header
// moves into the settings even when there is no bill.
TEST_F(BillsConversionTest, BillsTotalBoundsTheBills) {
    struct Case {
        int16_t billsTotal;
        std::vector<uint8_t> bills;
        std::string progress;
    };
    // The total includes the header, so 2 converts just the first of the two bills present. At
    // -32768 the loop bound falls below the 16-bit range. Without a bill the wait message is never
    // replaced by progress.
    const std::vector<Case> cases = {
        {-32768, {}, "* Please Wait *"},
        {-4, {}, "* Please Wait *"},
        {0, {}, "* Please Wait *"},
        {1, {}, "* Please Wait *"},
        {2, FirstBillBytes(), "Processing record     1 of     1"},
    };
    for (const Case& c : cases) {
        OldDataSet set = TwoBills();
        set.BillsHeader.BillsTotal = c.billsTotal;
        Write(set);
        // Filled again for each case, or the values moved by the case before would satisfy the
        // checks below.
        std::memset(static_cast<void*>(&SettingsFile.Settings), 0xEE,
                    sizeof(SettingsFile.Settings));
        ConvertBillsFile();
        EXPECT_EQ(FileBytes("Bills.Fil"), c.bills) << c.billsTotal;
        // An empty file and a missing one both read back as no bytes, so existence is checked
        // separately.
        EXPECT_TRUE(Exists("Bills.Fil")) << c.billsTotal;
        EXPECT_FALSE(Exists("Bill.New")) << c.billsTotal;
        EXPECT_EQ(SettingsFile.Settings.BillsByte, 0xB1) << c.billsTotal;
        EXPECT_EQ(SettingsFile.Settings.BillsBlock[23], 24) << c.billsTotal;
        EXPECT_EQ(Row(25).substr(0, c.progress.size()), c.progress) << c.billsTotal;
    }
}

// Runs in the child process of EXPECT_EXIT, which matches only standard error, so the screen is
// copied there on exit. _Exit skips the usual cleanup and need not flush streams, hence the flush
// before it.
void ConvertWithScreenAtExit(platform::VirtualMachine& vm) {
    vm.OnExit = [&vm](int code) {
        std::fputs(vm.ScreenText().c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(code);
    };
    ConvertBillsFile();
}

TEST_F(BillsConversionTest, FileErrorsEndTheRunAndKeepTheOldFile) {
    struct Case {
        std::string name;
        std::optional<int16_t> billsTotal;  // the old file is absent when empty
        std::string reason;
    };
    // The missing file has to come first, because the other case leaves a Bills.Fil on the shared
    // drive. A total of 5 claims four bills, so reading record 3 fails after two have been
    // converted.
    const std::vector<Case> cases = {
        {"missing file", {}, "File not found\\."},
        {"more bills claimed than held", 5, "Disk read error\\."},
    };
    for (const Case& c : cases) {
        std::string oldBills;
        if (c.billsTotal) {
            OldDataSet set = TwoBills();
            set.BillsHeader.BillsTotal = c.billsTotal;
            Write(set);
            oldBills = testing::ReadBackThroughDos("Bills.Fil");
        }
        EXPECT_EXIT(ConvertWithScreenAtExit(*machine), ::testing::ExitedWithCode(StoppedExitCode),
                    "Error on File: Bills\\.Fil +\n" + c.reason + " +\n")
            << c.name;
        // The child worked on the same drive, so its changes would be seen here. For the missing
        // file both sides are empty.
        EXPECT_EQ(testing::ReadBackThroughDos("Bills.Fil"), oldBills) << c.name;
    }
}

}  // namespace
}  // namespace tb
