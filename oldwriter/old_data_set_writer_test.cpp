/*
 * Writes data sets below a temporary directory with WriteOldDataSet and compares the files found
 * there with bytes spelled out by hand. SmallSet is the usual starting point: one test checks it
 * whole, others change some fields and look at the bytes, names or message that must follow.
 * Expected records are joined from pieces in field order, zeros included, so a wrong record length
 * fails as well. The fixture keeps the directory and the error text of the last call.
 */
#include "oldwriter/old_data_set_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/small_data_set.h"
#include "support/temp_directory.h"
#include "support/written_files.h"

namespace tb::oldwriter {
namespace {

using testing::Ascii;
using testing::FileBytes;
using testing::Hex;
using testing::Join;
using testing::SmallSet;
using testing::Zeros;

// The digits stand two to a byte and read from the last byte back: 1234.5678 ends in 78 56 34 12.
// The first byte is 40 plus the power of ten of the leading digit, so 40 for 1.00 and 43 for
// 1234.5678; a negative amount adds 80, which makes C1 of -25.5.
const std::vector<uint8_t> One = Hex("40 00 00 00 00 00 00 00 00 10");
const std::vector<uint8_t> MinusTwentyFiveAndAHalf = Hex("C1 00 00 00 00 00 00 00 50 25");
const std::vector<uint8_t> Odd = Hex("43 00 00 00 00 00 78 56 34 12");  // 1234.5678

struct ExpectedFile {
    std::string Path;  // below the test directory
    std::vector<uint8_t> Bytes;
};

class WriteOldDataSetTest : public ::testing::Test {
  protected:
    // The second directory lies inside the first, so one walk from DATA finds the files of both.
    bool Write(const OldDataSet& set) {
        return WriteOldDataSet(set, dir / "DATA", dir / "DATA/1989", error);
    }

    // With an error code, the walk over a missing DATA directory is empty and does not throw.
    // Directories are passed over; names are relative to the test directory, as in ExpectedFile.
    std::set<std::string> Written() const {
        std::set<std::string> names;
        std::error_code ignored;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(dir / "DATA", ignored)) {
            if (entry.is_regular_file()) {
                names.insert(std::filesystem::relative(entry.path(), dir / "").string());
            }
        }
        return names;
    }

    void ExpectFiles(const std::vector<ExpectedFile>& files) {
        std::set<std::string> expectedNames;
        for (const ExpectedFile& file : files) {
            expectedNames.insert(file.Path);
            EXPECT_EQ(FileBytes(dir / file.Path), file.Bytes) << file.Path;
        }
        // The loop above looks only at files it expects; comparing the names catches one too many.
        EXPECT_EQ(Written(), expectedNames);
    }

    tb::testing::TempDirectory dir{"tbwrite"};
    std::string error;
};

TEST_F(WriteOldDataSetTest, EveryFileByteForByte) {
    ASSERT_TRUE(Write(SmallSet())) << error;
    // Words are stored low byte first, so 1989, 07C5, reads C5 07. The last byte of a date is its
    // weekday from Sunday as 0: 1989-01-01 gives 00 and 1989-12-21, a Thursday, 04. The record
    // total of 5 counts this header, three zero records and one account.
    const std::vector<uint8_t> controlHeader = Join({
        Hex("02 11 0200"),                   // data version, byte 1, printer port
        Hex("02 1B40"), Zeros(38),           // printer start text
        Hex("01 07 01 05"),                  // pause, current account, form feed, option
        Hex("C507 01 01 00 C507 0C 15 04"),  // the two dates
        Hex("0500 61 0E 0000"),              // record total, byte 61, byte 62
    });
    const std::vector<uint8_t> account = Join({
        Hex("09"),
        Ascii("Household"),
        Zeros(11),
        Hex("06"),
        Ascii("12-345"),
        Zeros(10),
        Hex("07 39 40 41 0200 03 45 4746"),
        Odd,
        Hex("0100 0000 0100 64"),
    });
    const std::vector<uint8_t> entry = Join({
        Hex("C507 0C 01 05"),
        Hex("04"),
        Ascii("Rent"),
        Zeros(31),
        Hex("05 02"),
        MinusTwentyFiveAndAHalf,
        One,
        Hex("63 64"),
    });
    const std::vector<uint8_t> main =
        Join({Hex("00 05 07"), Ascii("Housing"), Zeros(13), Hex("17 01 00")});
    const std::vector<uint8_t> sub =
        Join({Hex("01 05 04"), Ascii("Rent"), Zeros(16), Hex("02 18 19")});
    const std::vector<uint8_t> bill = Join({
        Hex("09"),
        Ascii("Telephone"),
        Zeros(11),
        Hex("21 22"),
        Hex("C507 0C 0F 05 C507 0C 0A 00"),
        One,
        MinusTwentyFiveAndAHalf,
        Hex("53 54"),
    });
    // The counts differ in what they cover: CODES.FIL and BILLS.FIL count their header record,
    // giving 3 for two categories and 2 for one bill, while SUMMARY.FIL and TB.PH1 count only the
    // categories and the entries. The amount after 120 zeros in the second totals record is its
    // thirteenth, at ten bytes each.
    ExpectFiles({
        {"DATA/1989/CONTROL.FIL", Join({controlHeader, Zeros(3 * 65), account})},
        {"DATA/1989/ACCOUNT.007", Join({entry, Zeros(65)})},
        {"DATA/1989/CODES.FIL", Join({Hex("0300"), Zeros(24), main, sub})},
        {"DATA/1989/SUMMARY.FIL",
         Join({Hex("0200"), Zeros(238), Zeros(240), One, Zeros(220), MinusTwentyFiveAndAHalf,
               Zeros(240), Zeros(120), Odd, Zeros(110), Zeros(240)})},
        {"DATA/1989/BILLS.FIL",
         Join({Hex("0200 B1 0102030405060708090A0B0C0D0E0F101112131415161718"), Zeros(28), bill})},
        {"DATA/TB.PH1",
         Join({Hex("0100 02 03 C8 08"), Zeros(26), Hex("03"), Ascii("Ann"), Zeros(28)})},
        {"DATA/TB.PH2",
         Join({Hex("01"), Ascii("R"), Zeros(30), Hex("02"), Ascii("MM"), Zeros(29), Hex("01"),
               Ascii("E"), Zeros(30), Zeros(160), Hex("09"), Ascii("12 Elm St"), Zeros(246)})},
        {"DATA/TB.RMD",
         Join({Zeros(68), Hex("C507 0C 18 00 C507 0C 14 03 10 11 05"), Ascii("Gifts"), Zeros(50)})},
    });
}

// Four files exist even without any data, each with its header and counts. The phone and reminder
// files appear only when the set has entries for them, and register files only with accounts.
TEST_F(WriteOldDataSetTest, TheDefaultIsAnEmptyDataSetWithoutOptionalFiles) {
    ASSERT_TRUE(Write(OldDataSet{})) << error;
    ExpectFiles({
        {"DATA/1989/CONTROL.FIL", Join({Hex("02"), Zeros(58), Hex("0400"), Zeros(4 * 65 - 61)})},
        {"DATA/1989/CODES.FIL", Join({Hex("0100"), Zeros(24)})},
        {"DATA/1989/SUMMARY.FIL", Zeros(4 * 240)},
        {"DATA/1989/BILLS.FIL", Join({Hex("0100"), Zeros(53)})},
    });
}

struct StoredBytes {
    std::string Path;
    std::size_t Offset;
    std::string Bytes;
};

// Given values win over computed ones even where they contradict the data: a length of 25 over 20
// characters, a total of 9 over 5 records. The patch at 43 is read back with its neighbours on
// both sides, to show that they stay zero.
TEST_F(WriteOldDataSetTest, GivenCountsLengthsAndPatchesAreStoredAsGiven) {
    OldDataSet set = SmallSet();
    set.Control.RecordTotal = 9;
    set.Control.FiscalYearStart = {1989, 13, 40, 9};
    set.Accounts[0].RecordCount = 0x0102;
    set.Accounts[0].Name.Chars = std::string(20, 'N');
    set.Accounts[0].Name.Length = 25;
    set.Accounts[0].Entries[0].Amount = OldAmountBytes{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F};
    set.Accounts[0].Entries[1].Patches = {{43, Hex("C0 FF")}, {64, Hex("AA")}};
    set.Codes.CodesTotal = -1;
    set.Summary.OldSummaryCount = 7;
    set.BillsHeader.BillsTotal = 300;
    set.PhoneSettings.EntryCount = 4;
    // Patch offsets run on across an entry's two records: bytes 30 and 31 end the 32 of TB.PH1,
    // and the third lands on byte 0 of the TB.PH2 record, at file offset 256.
    set.Phones[0].Patches = {{30, Hex("77 88 99")}};
    ASSERT_TRUE(Write(set)) << error;

    const std::vector<StoredBytes> stored = {
        {"DATA/1989/CONTROL.FIL", 49, "C5 07 0D 28 09"},
        {"DATA/1989/CONTROL.FIL", 59, "09 00"},
        {"DATA/1989/CONTROL.FIL", 4 * 65, "19 4E"},
        {"DATA/1989/CONTROL.FIL", 4 * 65 + 42, "02 01"},
        {"DATA/1989/ACCOUNT.007", 43, "40 00 00 00 00 00 00 00 00 1F"},
        {"DATA/1989/ACCOUNT.007", 65 + 42, "00 C0 FF 00"},
        {"DATA/1989/ACCOUNT.007", 65 + 64, "AA"},
        {"DATA/1989/CODES.FIL", 0, "FF FF"},
        {"DATA/1989/SUMMARY.FIL", 0, "07 00"},
        {"DATA/1989/BILLS.FIL", 0, "2C 01"},
        {"DATA/TB.PH1", 0, "04 00"},
        {"DATA/TB.PH1", 32 + 30, "77 88"},
        {"DATA/TB.PH2", 256, "99 31 32"},  // the third patched byte is the address's length
    };
    for (const StoredBytes& expected : stored) {
        const std::vector<uint8_t> file = FileBytes(dir / expected.Path);
        const std::vector<uint8_t> bytes = Hex(expected.Bytes);
        // Asserted, since the iterators formed below must not pass the end of the file's bytes.
        ASSERT_LE(expected.Offset + bytes.size(), file.size()) << expected.Path;
        EXPECT_EQ(std::vector<uint8_t>(
                      file.begin() + static_cast<std::ptrdiff_t>(expected.Offset),
                      file.begin() + static_cast<std::ptrdiff_t>(expected.Offset + bytes.size())),
                  bytes)
            << expected.Path << " at " << expected.Offset;
    }
    // A count changes the stored number only, not the records.
    EXPECT_EQ(FileBytes(dir / "DATA/1989/CONTROL.FIL").size(), 5u * 65);
    EXPECT_EQ(FileBytes(dir / "DATA/TB.PH1").size(), 2u * 32);
}

// A raw file takes the place of the built file whose name matches in either case, and is written
// under its own spelling. One without a match joins the set; TEMP.ACC is no phone or reminder file
// and so goes to the year's directory.
TEST_F(WriteOldDataSetTest, RawFilesReplaceOrJoinAndOmittedFilesAreLeftOut) {
    OldDataSet set = SmallSet();
    set.RawFiles = {{"Control.Fil", Hex("03")}, {"tb.rmd", Zeros(68)}, {"TEMP.ACC", Hex("AB")}};
    set.OmittedFiles = {"account.007", "TB.PH2"};
    ASSERT_TRUE(Write(set)) << error;
    EXPECT_EQ(Written(),
              (std::set<std::string>{"DATA/1989/Control.Fil", "DATA/1989/CODES.FIL",
                                     "DATA/1989/SUMMARY.FIL", "DATA/1989/BILLS.FIL",
                                     "DATA/1989/TEMP.ACC", "DATA/TB.PH1", "DATA/tb.rmd"}));
    EXPECT_EQ(FileBytes(dir / "DATA/1989/Control.Fil"), Hex("03"));
    EXPECT_EQ(FileBytes(dir / "DATA/tb.rmd"), Zeros(68));
}

struct Fault {
    std::function<void(OldDataSet&)> Break;
    std::string Error;
};

// Each fault is made in a new SmallSet, so that its message cannot stem from the one before. The
// missing DATA directory shows that the description was judged before the disk was touched.
TEST_F(WriteOldDataSetTest, AFaultyDescriptionWritesNothingAndSaysWhere) {
    const std::vector<Fault> faults = {
        {[](OldDataSet& set) { set.Accounts[0].Name = std::string(21, 'N'); },
         "CONTROL.FIL record 4: Name has 21 characters, more than its 20"},
        {[](OldDataSet& set) { set.Accounts[0].Entries[1].Amount = "1.2.3"; },
         "ACCOUNT.007 record 1: Amount is no decimal of at most 18 significant digits"},
        {[](OldDataSet& set) { set.Categories[1].Summary.Amounts[5] = std::string(19, '9'); },
         "SUMMARY.FIL record 2: an amount is no decimal of at most 18 significant digits"},
        {[](OldDataSet& set) {
             set.Bills[0].DueDate = {1989, 2, 29};
         },
         "BILLS.FIL record 1: DueDate is outside the calendar and gives no day of the week"},
        {[](OldDataSet& set) {
             set.Categories[1].Patches = {{25, Hex("01 02")}};
         },
         "CODES.FIL record 2: a patch of 2 bytes at offset 25 runs past the record's 26 bytes"},
        {[](OldDataSet& set) { set.Phones[0].Address = std::string(256, 'A'); },
         "TB.PH1 and TB.PH2 record 1: Address has 256 characters, more than its 255"},
        {[](OldDataSet& set) { set.Accounts.push_back(set.Accounts[0]); },
         "two accounts have file number 7 and so one register file"},
        {[](OldDataSet& set) { set.OmittedFiles = {"ACCOUNT.001"}; },
         "the omitted file ACCOUNT.001 is no file of the data set"},
    };
    for (const Fault& fault : faults) {
        OldDataSet set = SmallSet();
        fault.Break(set);
        EXPECT_FALSE(Write(set));
        EXPECT_EQ(error, fault.Error);
        EXPECT_FALSE(std::filesystem::exists(dir / "DATA")) << fault.Error;
    }
}

// The first write leaves CODES.FIL as a regular file, so no directory can be made below it.
TEST_F(WriteOldDataSetTest, ADirectoryThatCannotBeMadeIsReported) {
    ASSERT_TRUE(Write(OldDataSet{}));
    EXPECT_FALSE(
        WriteOldDataSet(OldDataSet{}, dir / "DATA", dir / "DATA/1989/CODES.FIL/1989", error));
    // Only the start is compared, because the system's own wording follows it.
    EXPECT_EQ(error.rfind("cannot create the directory " + dir / "DATA/1989/CODES.FIL/1989", 0), 0u)
        << error;
}

}  // namespace
}  // namespace tb::oldwriter
