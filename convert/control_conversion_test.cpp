/*
 * Runs the conversion against old data sets written to a temporary drive and compares the
 * resulting files, shared records and screen rows byte by byte. The fixture first fills the shared
 * state with marker values, so a byte that was wrongly kept or wrongly changed shows up. Runs that
 * end the process are made in death tests, where ConvertAndReport prints the child's final state
 * to stderr for the parent to match. Expected bytes are written out by hand instead of being built
 * with the conversion's own code.
 */
#include "convert/control_conversion.h"
#include "errors/file_errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/account_files.h"
#include "datafiles/category_cache.h"
#include "datafiles/settings_file.h"
#include "layouts/config_record.h"
#include "oldwriter/old_data_set.h"
#include "oldwriter/old_data_set_writer.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"
#include "support/written_files.h"

namespace tb {
namespace {

using oldwriter::OldAccount;
using oldwriter::OldDataSet;
using oldwriter::testing::Ascii;
using oldwriter::testing::Hex;
using oldwriter::testing::Join;
using oldwriter::testing::Zeros;

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Copies the record's memory as it lies, so the comparison covers the layout as well as the
// values. A std::string argument picks the overload above, since a plain function wins over an
// equally good template.
template <typename Record>
std::vector<uint8_t> Bytes(const Record& record) {
    std::vector<uint8_t> bytes(sizeof(Record));
    std::memcpy(bytes.data(), &record, sizeof(Record));
    return bytes;
}

// Two accounts with a distinct value in every field; the second has length
// bytes above its fields and an amount with a digit half-byte above 9.
OldDataSet TwoAccounts() {
    OldDataSet set;
    set.Control.Byte1 = 0x11;
    set.Control.PrinterPort = 2;
    // The hex escape ends at 1b because '@' is not a hex digit, so the text is two characters
    // long.
    set.Control.PrinterStartText = "\x1b@";
    set.Control.PauseBetweenPages = 1;
    set.Control.CurrentAccount = 7;
    set.Control.SupportFormfeed = 1;
    set.Control.CarriedOption = 5;
    set.Control.FiscalYearStart = {1989, 1, 2, 1};
    set.Control.SecondDate = {1989, 12, 21, 4};
    // Byte1 and Byte61 have no place in the new records. Their distinct values would show up if a
    // neighbouring field were read from the wrong offset.
    set.Control.Byte61 = 0x61;
    set.Control.Byte62 = 0x0E;
    set.Accounts.push_back({.Name = "Household",
                            .Number = "12-345",
                            .FileNumber = 7,
                            .Byte39 = 0x39,
                            .Byte40 = 0x40,
                            .Byte41 = 0x41,
                            .RecordCount = 0x1234,
                            .AccountType = 3,
                            .Byte45 = 0x45,
                            .Word46 = 0x4647,
                            .Balance = "-25.5",
                            .CurrentRecord = 0x0201,
                            .TopRecord = 0x0403,
                            .BottomRecord = 0x0605,
                            .Byte64 = 0x64});
    OldAccount second{.Name = {"ABCDEFGHIJKLMNOPQRST"},
                      .Number = {"0123456789abcdef"},
                      .FileNumber = 8,
                      .Byte41 = 0xFF,
                      .Balance = {oldwriter::OldAmountBytes{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F}}};
    // Both lengths exceed their fields, 25 against 20 characters and 200 against 16. The expected
    // record holds the lengths cut to 14 and 10 hex, with no bytes taken from the field behind.
    second.Name.Length = 25;
    second.Number.Length = 200;
    set.Accounts.push_back(second);
    return set;
}

// The account records the two accounts become, worked out field by field.
std::vector<uint8_t> FirstAccountBytes() {
    // Words are stored low byte first, so 0x1234 appears as 34 12. The balance -25.5 is 1.59375
    // times 2 to the 4th: the exponent byte is 129 + 4 = 85 hex, and the last byte CC joins the
    // sign bit 80 to the fraction's top bits 4C. Byte41 is absent, which with the amount's drop
    // from 10 bytes to 6 turns 65 bytes into 60.
    return Join({Hex("09"), Ascii("Household"), Zeros(11), Hex("06"), Ascii("12-345"), Zeros(10),
                 Hex("07 39 40"), Hex("34 12"), Hex("03 45"), Hex("47 46"),
                 Hex("85 00 00 00 00 CC"), Hex("01 02 03 04 05 06"), Hex("64")});
}
std::vector<uint8_t> SecondAccountBytes() {
    // The amount becomes 1.0: exponent byte 81 stands for 2 to the 0th, and the sign and fraction
    // bits are zero. The fields the old account left unset come out as zeros.
    return Join({Hex("14"), Ascii("ABCDEFGHIJKLMNOPQRST"), Hex("10"), Ascii("0123456789abcdef"),
                 Hex("08 00 00"), Zeros(6), Hex("81 00 00 00 00 00"), Zeros(7)});
}

class ControlConversionTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<testing::TempDrive>("control_conversion");
        // What an earlier start-up left: texts the conversion must replace or
        // keep, settings bytes it must leave alone, counters it must reset.
        std::memset(static_cast<void*>(&ConfigUnit.Config), 0xA5, sizeof(ConfigUnit.Config));
        // All 31 characters are set and then the length is cut to 3. The characters past the
        // length stay in the field, and the conversion is expected to bring them back into view.
        ConfigUnit.Config.StartListingCodes.Assign("abcdefghijklmnopqrstuvwxyz01234");
        ConfigUnit.Config.StartListingCodes.SetLength(3);
        // Longer than any port name, so a tail left behind the new name would be seen.
        ConfigUnit.Config.PrinterFileName.Assign("C:\\PRINT\\OUT.TXT");
        std::memset(static_cast<void*>(&SettingsFile.Settings), 0xEE,
                    sizeof(SettingsFile.Settings));
        AccountFiles.AccountCount = 99;
        CategoryCacheUnit.CategoryCount = 98;
    }

    // Returns void because ASSERT_TRUE can only be used in a function without a result.
    void Write(const OldDataSet& set) {
        std::string error;
        ASSERT_TRUE(oldwriter::WriteOldDataSet(set, drive->Root(), drive->Root(), error)) << error;
    }

    static std::vector<uint8_t> Accounts() {
        return Bytes(testing::ReadBackThroughDos("Accounts.Fil"));
    }

    std::unique_ptr<testing::TempDrive> drive;
};

TEST_F(ControlConversionTest, SplitsTheFileIntoAccountsSettingsAndConfiguration) {
    Write(TwoAccounts());
    // Taken before the conversion, so that the comparison below proves the old file was left as it
    // was.
    const std::string oldControl = testing::ReadBackThroughDos("Control.Fil");
    ConvertControlFile();

    EXPECT_EQ(Accounts(), Join({FirstAccountBytes(), SecondAccountBytes()}));
    EXPECT_EQ(AccountFiles.AccountCount, 2);
    // The fixture set 98, so this zero comes from the conversion.
    EXPECT_EQ(CategoryCacheUnit.CategoryCount, 0);
    EXPECT_EQ(testing::ReadBackThroughDos("Control.Fil"), oldControl) << "left for the end";

    // Version 3.05, account 7, the two dates and byte 62 of the header; the
    // bills part cleared; bytes 8 and 16 and the third date untouched.
    EXPECT_EQ(Bytes(SettingsFile.Settings),
              Join({Hex("03 05 07"), Hex("C5 07 01 02 01"), Hex("EE"), Hex("C5 07 0C 15 04"),
                    Hex("0E 00 EE"), Zeros(24), Hex("EE EE EE EE EE")}));

    EXPECT_EQ(ConfigUnit.Config.PrinterFileName.Length, 31);
    EXPECT_EQ(ConfigUnit.Config.PrinterFileName.View(), "LPT3" + std::string(27, ' '));
    // The two new characters replace "ab"; the rest, from "c" on, is the earlier text at the full
    // length of 31.
    EXPECT_EQ(ConfigUnit.Config.StartListingCodes.View(), "\x1b@cdefghijklmnopqrstuvwxyz01234");
    EXPECT_EQ(ConfigUnit.Config.PauseBetweenPages, 1);
    EXPECT_EQ(ConfigUnit.Config.SupportFormfeed, 1);
    EXPECT_EQ(ConfigUnit.Config.CarriedOption, 5);
    EXPECT_EQ(ConfigUnit.Config.ResetCodes.Length, 0xA5) << "the other printer texts stay";

    // The text is 24 characters long, and 56 spaces fill the row of 80.
    EXPECT_EQ(Row(24), "Processing CONTROL file." + std::string(56, ' '));
    // Counted from zero, this is the "C" of CONTROL, behind the 11 characters of "Processing " on
    // the row read above.
    EXPECT_EQ(AttrAt(23, 11), MessageLines.Colours.Highlight) << "the file family stands out";
    // Four header records and two accounts make six records, numbered from 0, so the last one is
    // 5.
    EXPECT_EQ(Row(25).substr(0, 32), "Processing record     5 of     5");
}

// RecordTotal bounds the accounts read, whatever the file holds: the first
// four records are the header's.
TEST_F(ControlConversionTest, RecordTotalBoundsTheAccounts) {
    struct Case {
        int16_t recordTotal;
        std::vector<uint8_t> accounts;
        std::string progress;
    };
    // The lowest 16-bit value is here because the conversion subtracts 1 from the total: in 16
    // bits that would wrap to 32767 and read on, while in int it stays negative. Totals 4 and 5
    // stand on either side of the first account.
    const std::vector<Case> cases = {
        {-32768, {}, "* Please Wait *"},
        {-1, {}, "* Please Wait *"},
        {0, {}, "* Please Wait *"},
        {4, {}, "* Please Wait *"},
        {5, FirstAccountBytes(), "Processing record     4 of     4"},
    };
    for (const Case& c : cases) {
        OldDataSet set = TwoAccounts();
        // The file still holds both accounts, so a case with fewer shows that the total decides
        // and not the file size.
        set.Control.RecordTotal = c.recordTotal;
        Write(set);
        // Set again for each case, since the previous conversion left its own count and a missing
        // reset would go unnoticed.
        AccountFiles.AccountCount = 99;
        ConvertControlFile();
        EXPECT_EQ(Accounts(), c.accounts) << c.recordTotal;
        // 60 is the size of a new account record, so the file length gives the expected count.
        EXPECT_EQ(AccountFiles.AccountCount, static_cast<int32_t>(c.accounts.size() / 60))
            << c.recordTotal;
        // Without accounts the loop draws no progress, and the waiting text from the start is
        // still on the row.
        EXPECT_EQ(Row(25).substr(0, c.progress.size()), c.progress) << c.recordTotal;
    }
}

TEST_F(ControlConversionTest, PortNumberNamesThePrinterAndTheStartTextIsCut) {
    const std::string forty = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
    struct Case {
        uint16_t port;
        std::string startText;
        std::optional<uint8_t> startLength;
        std::string printer;
        std::string startListing;
    };
    // Ports 0 to 4 have names, with 2 covered by the first test; 5 is the first number past the
    // table. 0xFFFF would pass for -1 if the port were compared as a signed number. The
    // 40-character text is cut to 31, and a stored length of 255 gives the same result as the true
    // one.
    const std::vector<Case> cases = {
        {0, "", {}, "LPT1", "abcdefghijklmnopqrstuvwxyz01234"},
        {1, "x", {}, "LPT2", "xbcdefghijklmnopqrstuvwxyz01234"},
        {3, forty, {}, "COM1", forty.substr(0, 31)},
        {4, forty, 255, "COM2", forty.substr(0, 31)},
        {5, "", {}, "", "abcdefghijklmnopqrstuvwxyz01234"},
        {7, "", {}, "", "abcdefghijklmnopqrstuvwxyz01234"},
        {0xFFFF, "", {}, "", "abcdefghijklmnopqrstuvwxyz01234"},
    };
    for (const Case& c : cases) {
        OldDataSet set;
        set.Control.PrinterPort = c.port;
        set.Control.PrinterStartText = c.startText;
        set.Control.PrinterStartText.Length = c.startLength;
        Write(set);
        // Restored for each case, because the expected texts include earlier characters that the
        // previous conversion may have overwritten.
        ConfigUnit.Config.StartListingCodes.Assign("abcdefghijklmnopqrstuvwxyz01234");
        ConfigUnit.Config.StartListingCodes.SetLength(3);
        ConfigUnit.Config.PrinterFileName.Assign("C:\\PRINT\\OUT.TXT");
        ConvertControlFile();
        const std::string printer = c.printer + std::string(31 - c.printer.size(), ' ');
        EXPECT_EQ(ConfigUnit.Config.PrinterFileName.View(), printer) << c.port;
        EXPECT_EQ(ConfigUnit.Config.StartListingCodes.View(), c.startListing) << c.port;
    }
}

// The end of the run inside a death test: what the child saw goes to
// stderr, where the parent matches it.
void ConvertAndReport(platform::VirtualMachine& vm, const ConfigRecord& config,
                      const SettingsRecord& settings) {
    // The lambda captures config and settings by value, although they arrive as references. The
    // callers pass the shared records themselves, so these copies, made before the conversion
    // starts, are what the later state is compared with. Capturing by reference would compare each
    // record with itself.
    vm.OnExit = [&vm, config, settings](int code) {
        // Screen, events and summary are printed in this order, and the expected patterns rely on
        // it.
        std::fputs(vm.ScreenText().c_str(), stderr);
        for (const std::string& event : vm.Events()) std::fprintf(stderr, "%s\n", event.c_str());
        const bool configKept =
            std::memcmp(&ConfigUnit.Config, &config, sizeof(ConfigUnit.Config)) == 0;
        const bool settingsKept =
            std::memcmp(&SettingsFile.Settings, &settings, sizeof(SettingsFile.Settings)) == 0;
        std::fprintf(stderr, "config %s, settings %s, accounts %d\n",
                     configKept ? "kept" : "changed", settingsKept ? "kept" : "changed",
                     static_cast<int>(AccountFiles.AccountCount));
        std::fflush(stderr);
        // Ends the child at once with the code the program gave, without destructors or exit
        // handlers. _Exit need not flush streams, hence the flush before it.
        std::_Exit(code);
    };
    // If this returned, the child would not exit and EXPECT_EXIT would fail.
    ConvertControlFile();
}

// An old control file whose data version is 3, and the 46-byte control
// file a completed upgrade writes: both stop the run as converted already.
TEST_F(ControlConversionTest, ConvertedControlFilesStopTheRunWithNothingChanged) {
    OldDataSet set = TwoAccounts();
    set.Control.DataVersion = 3;
    Write(set);
    // The first file is of full size and is caught by the version in its header. The second has 2
    // + 44 = 46 bytes, no whole old record, and is caught by its size and first byte.
    const std::vector<std::string> controls = {
        testing::ReadBackThroughDos("Control.Fil"),
        "\x03\x05" + std::string(44, '\x11'),
    };
    for (const std::string& control : controls) {
        drive->WriteHost("CONTROL.FIL", control);
        // Line 1 says so, line 2 is blank, and the run ends without an alarm
        // or a wait for a key.
        EXPECT_EXIT(ConvertAndReport(*machine, ConfigUnit.Config, SettingsFile.Settings),
                    ::testing::ExitedWithCode(0),
                    "Convertion of Tallybook' files has been done already +\n {80}\n"
                    "exit 0\nconfig kept, settings kept, accounts 99\n$")
            << control.size();
        // The child's memory is gone, but its files would remain on the shared temporary drive, so
        // the parent can check here that no account file was created.
        EXPECT_EQ(platform::FindEntry("Accounts.Fil", platform::DosAttr::AnyFile).Status,
                  platform::DosStatus::FileNotFound);
        EXPECT_EQ(testing::ReadBackThroughDos("Control.Fil"), control);
    }
}

TEST_F(ControlConversionTest, FileErrorsEndTheRunNamingTheFile) {
    struct Case {
        std::string name;
        std::string control;  // absent when empty
        std::string reason;
    };
    // Each of the short files breaks one condition of the settings check: the version with the
    // right size, or the size with the right version. They all hold zero whole records, so reading
    // the header fails.
    const std::vector<Case> cases = {
        {"missing file", "", "File not found\\."},
        // Shorter than a record and not the 46 bytes of a version-3 file.
        {"46 bytes of another version", "\x02\x05" + std::string(44, '\0'), "Disk read error\\."},
        {"47 bytes of version 3", "\x03\x05" + std::string(45, '\0'), "Disk read error\\."},
        {"one byte short of a record", "\x03" + std::string(63, '\0'), "Disk read error\\."},
    };
    for (const Case& c : cases) {
        // The missing-file case must stay first, because later cases leave their control file on
        // the drive.
        if (!c.control.empty()) drive->WriteHost("CONTROL.FIL", c.control);
        EXPECT_EXIT(ConvertAndReport(*machine, ConfigUnit.Config, SettingsFile.Settings),
                    ::testing::ExitedWithCode(StoppedExitCode),
                    "Error on File: Control\\.Fil +\n" + c.reason + " +\n")
            << c.name;
    }
}

TEST_F(ControlConversionTest, RecordTotalPastTheEndFailsAtTheFirstMissingRecord) {
    OldDataSet set = TwoAccounts();
    // The loop would run from record 4 to 8, but the file ends with record 5. Two accounts are
    // written before the read of record 6 fails, so the count is 2. The configuration and settings
    // are not matched, as they have been moved by then.
    set.Control.RecordTotal = 9;
    Write(set);
    EXPECT_EXIT(ConvertAndReport(*machine, ConfigUnit.Config, SettingsFile.Settings),
                ::testing::ExitedWithCode(StoppedExitCode),
                "Error on File: Control\\.Fil +\nDisk read error\\. +\n.*accounts 2\n$");
}

}  // namespace
}  // namespace tb
