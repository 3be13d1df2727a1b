/*
 * Runs ConvertReminderFile on files written in the old layout and compares the resulting bytes,
 * screen rows and reminder count with values worked out by hand. ThreeReminders supplies the input
 * and ThreeReminderBytes the matching output, so a change to either needs the same change in the
 * other. Keys are queued with Type before the call, because the conversion reads its answer while
 * it runs. The last test makes single file operations fail through FailOperation and checks what
 * is left on disk.
 */
#include "convert/reminder_conversion.h"
#include "errors/file_errors.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "oldwriter/old_data_set.h"
#include "screen/message_lines.h"
#include "support/phone_conversion_fixture.h"
#include "support/temp_drive.h"
#include "support/written_files.h"

namespace tb {
namespace {

using oldwriter::OldDataSet;
using oldwriter::OldReminderRecord;
using oldwriter::testing::Ascii;
using oldwriter::testing::Hex;
using oldwriter::testing::Join;
using oldwriter::testing::Zeros;

const std::string ReminderPath = "C:\\DATA\\TB.RMD";
const std::string WorkPath = "C:\\DATA\\TEMP.RMD";
// Both long texts fill the 55 characters of the old field. Cut to 51, this one ends at "month" and
// loses ", 55", while Other55 loses "Z012".
const std::string Text55 = "Renew the car insurance before the end of the month, 55";
const std::string Other55 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ012";

// Three reminders: a distinct value in every field of the first, a short
// text in the second, a text length byte above its field in the third.
OldDataSet ThreeReminders() {
    OldDataSet set;
    set.Reminders.push_back({.Block0 = {1989, 12, 24, 0},
                             .Block5 = {1989, 12, 20, 3},
                             .Byte10 = 0x10,
                             .Byte11 = 0x11,
                             .Text = Text55});
    set.Reminders.push_back(
        {.Block0 = {1990, 1, 2, 2}, .Byte10 = 0xFF, .Text = "Call the dentist now"});
    OldReminderRecord third{.Text = Other55};
    // A length of 200 is more than the field can hold. The expected record has length 51 (hex 33)
    // and the first 51 letters, so nothing beyond the field may be taken as text.
    third.Text.Length = 200;
    set.Reminders.push_back(third);
    return set;
}

// The records the three reminders become, worked out field by field.
std::vector<uint8_t> ThreeReminderBytes() {
    // Numbers are stored low byte first: 1989 is hex 07C5 and appears as C5 07. A record takes 5 +
    // 5 + 1 + 1 + 1 + 51 = 64 bytes, the single 1 before the text being its length.
    const std::vector<uint8_t> first = Join({Hex("C5 07 0C 18 00"), Hex("C5 07 0C 14 03"),
                                             Hex("10 11"), Hex("33"), Ascii(Text55.substr(0, 51))});
    // The text has 20 characters (hex 14), so 31 zero bytes fill the rest of its 51. Block5 and
    // Byte11 were not set and stay 0.
    const std::vector<uint8_t> second = Join({Hex("C6 07 01 02 02"), Zeros(5), Hex("FF 00"),
                                              Hex("14"), Ascii("Call the dentist now"), Zeros(31)});
    const std::vector<uint8_t> third = Join({Zeros(12), Hex("33"), Ascii(Other55.substr(0, 51))});
    return Join({first, second, third});
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    const std::string text = testing::ReadBackThroughDos(path);
    return {text.begin(), text.end()};
}

class ReminderConversionTest : public testing::DataDirectoryFixture {
  protected:
    void SetUp() override {
        DataDirectoryFixture::SetUp();
        // A value no case here produces, so that a count of 0 afterwards proves that the
        // conversion set it.
        ReminderConversion.ReminderCount = 99;
    }
};

TEST_F(ReminderConversionTest, YesReplacesTheFileWithTheRemindersAfterItsHeader) {
    OldDataSet withStaleWorkFile = ThreeReminders();
    // A TEMP.RMD already in place must not stop the conversion, and none of its bytes may reach
    // the result.
    withStaleWorkFile.RawFiles.push_back({"TEMP.RMD", std::vector<uint8_t>(100, 'x')});
    OldDataSet headerOnly;
    headerOnly.RawFiles.push_back({"TB.RMD", Zeros(68)});
    OldDataSet empty;
    empty.RawFiles.push_back({"TB.RMD", {}});
    // A trailing part of a record is no reminder.
    OldDataSet partRecord = ThreeReminders();
    {
        Write(ThreeReminders());
        std::vector<uint8_t> bytes = FileBytes(ReminderPath);
        // The header, the first reminder and 67 of the 68 bytes of the second: 203 bytes, so just
        // one reminder is converted, the first 64 bytes of the expected output.
        bytes.resize(2 * 68 + 67);
        partRecord.RawFiles.push_back({"TB.RMD", bytes});
    }
    const std::vector<uint8_t> all = ThreeReminderBytes();
    struct Case {
        std::string name;
        OldDataSet set;
        std::vector<uint8_t> reminders;
        int32_t count;
    };
    const std::vector<Case> cases = {
        {"three reminders", withStaleWorkFile, all, 3},
        {"the header only", headerOnly, {}, 0},
        {"an empty file", empty, {}, -1},
        {"a part record at the end", partRecord,
         std::vector<uint8_t>(all.begin(), all.begin() + 64), 1},
    };
    for (const Case& c : cases) {
        Write(c.set);
        Type("y");

        ConvertReminderFile();

        EXPECT_EQ(FileBytes(ReminderPath), c.reminders) << c.name;
        EXPECT_TRUE(Exists(ReminderPath)) << c.name;
        EXPECT_FALSE(Exists(WorkPath)) << c.name;
        EXPECT_EQ(ReminderConversion.ReminderCount, c.count) << c.name;
        // A status still waiting here would mean that some file operation failed without being
        // checked.
        EXPECT_EQ(platform::TakeIoStatus(), 0) << c.name;
    }
}

TEST_F(ReminderConversionTest, ProgressCountsTheRemindersAgainstTheLast) {
    Write(ThreeReminders());
    std::vector<std::string> log;
    // Logs the progress line as it stands at each write, which shows that the line for a record is
    // on screen before that record is written. The total is the last index, so three reminders
    // read "of 2".
    LogProgressAtWrites(log);
    Type("y");

    ConvertReminderFile();

    EXPECT_EQ(log, (std::vector<std::string>{WorkPath + " Processing record     0 of     2",
                                             WorkPath + " Processing record     1 of     2",
                                             WorkPath + " Processing record     2 of     2"}));
    EXPECT_EQ(Row(24), "Processing REMINDER files" + std::string(55, ' '));
    // "Processing " takes columns 0 to 10, so REMINDER fills columns 11 to 18 and column 19 is the
    // first one after it.
    EXPECT_EQ(AttrAt(23, 11), MessageLines.Colours.Highlight) << "the file family stands out";
    EXPECT_EQ(AttrAt(23, 19), MessageLines.Colours.Normal);
}

TEST_F(ReminderConversionTest, NoOrEscLeavesTheOldFileAndMakesNoWorkFile) {
    // In the second string neither x nor Enter may count as a yes; the question stays open until N
    // answers it.
    for (const std::string keys : {"n", "x{Enter}N", "{Esc}"}) {
        Write(ThreeReminders());
        const std::vector<uint8_t> old = FileBytes(ReminderPath);
        Type(keys);

        ConvertReminderFile();

        EXPECT_EQ(Row(24), "Convert REMINDER File? " + std::string(57, ' ')) << keys;
        EXPECT_EQ(Row(25), ReminderPath + std::string(66, ' ')) << keys;
        EXPECT_EQ(FileBytes(ReminderPath), old) << keys;
        EXPECT_FALSE(Exists(WorkPath)) << keys;
        EXPECT_EQ(ReminderConversion.ReminderCount, 0) << keys;
        EXPECT_EQ(platform::TakeIoStatus(), 0) << keys;
    }
}

TEST_F(ReminderConversionTest, WithoutTheFileNothingIsAskedOrMade) {
    Write(OldDataSet{});
    ShowMessageLines("line 1", "line 2");
    // The key is queued although no question is expected: if one were asked, it would be read and
    // KeyReadSince would report it.
    Type("y");
    const std::size_t events = machine->Events().size();

    ConvertReminderFile();

    EXPECT_FALSE(KeyReadSince(events));
    EXPECT_EQ(Row(24).substr(0, 6), "line 1");
    EXPECT_FALSE(Exists(ReminderPath));
    EXPECT_FALSE(Exists(WorkPath));
    EXPECT_EQ(ReminderConversion.ReminderCount, 0);
    EXPECT_EQ(platform::TakeIoStatus(), 0);
}

// Makes the nth operation op (from 1) on the file at path fail with status.
void FailOperation(platform::FileOp op, const std::string& path, int nth, int16_t status) {
    platform::SetFileOpObserver(
        {[op, path, nth, status, seen = 0](platform::FileOp done, const std::string& name) mutable {
             // The order of the tests matters: seen goes up only for the wanted operation on the
             // wanted path, so nth counts just those. Every other operation gets status 0 and goes
             // ahead.
             if (done != op || name != path || ++seen != nth) return int16_t{0};
             return status;
         },
         {}});
}

// The old file is erased only once every reminder is in the work file and
// that is closed, and the work file takes its name only after that.
TEST_F(ReminderConversionTest, FailuresEndTheRunAndKeepTheRemindersOnDisk) {
    using platform::FileOp;
    const std::vector<uint8_t> all = ThreeReminderBytes();
    const std::vector<uint8_t> first(all.begin(), all.begin() + 64);
    const std::vector<uint8_t> firstTwo(all.begin(), all.begin() + 128);
    struct Case {
        std::string name;
        FileOp op;
        std::string path;
        int nth;
        int16_t status;
        std::string message;
        bool oldKept;
        std::optional<std::vector<uint8_t>> work;  // none: no work file
    };
    // The cases follow the order in which the conversion works: create, write, read, close, erase,
    // rename. The header is not read, so the third read of the old file is the third reminder, and
    // by then two are in the work file. After a failed rename the old file is already gone, and
    // TEMP.RMD holds all the reminders.
    const std::vector<Case> cases = {
        {"work file not made", FileOp::Create, WorkPath, 1, 5,
         "TEMP\\.RMD +\nFile Access denied\\.", true, std::nullopt},
        {"second reminder not written", FileOp::Write, WorkPath, 2, 101,
         "TEMP\\.RMD +\nDisk write error\\.", true, first},
        {"third reminder not read", FileOp::Read, ReminderPath, 3, 100,
         "TB\\.RMD +\nDisk read error\\.", true, firstTwo},
        {"work file not closed", FileOp::Close, WorkPath, 1, 101,
         "TEMP\\.RMD +\nDisk write error\\.", true, all},
        {"old file not erased", FileOp::Delete, ReminderPath, 1, 5,
         "TB\\.RMD +\nFile Access denied\\.", true, all},
        {"work file not renamed", FileOp::Rename, WorkPath, 1, 5,
         "TEMP\\.RMD +\nFile Access denied\\.", false, all},
    };
    for (const Case& c : cases) {
        Write(ThreeReminders());
        const std::vector<uint8_t> old = FileBytes(ReminderPath);
        Type("y");
        FailOperation(c.op, c.path, c.nth, c.status);
        ShowScreenAtExit();
        // The call ends the program, so it runs in a child process. What it changes in memory is
        // lost to this one, and the checks below rest on the files alone. In the pattern, " +"
        // matches the blanks that fill up a screen row.
        EXPECT_EXIT(ConvertReminderFile(), ::testing::ExitedWithCode(StoppedExitCode),
                    "Error on File: C:\\\\DATA\\\\" + c.message + " +\n")
            << c.name;
        // Removed before the files are read back, so that the planned failure cannot strike the
        // checks themselves.
        platform::SetFileOpObserver({});
        EXPECT_EQ(Exists(ReminderPath), c.oldKept) << c.name;
        if (c.oldKept) {
            EXPECT_EQ(FileBytes(ReminderPath), old) << c.name;
        }
        EXPECT_EQ(Exists(WorkPath), c.work.has_value()) << c.name;
        if (c.work) {
            EXPECT_EQ(FileBytes(WorkPath), *c.work) << c.name;
        }
    }
}

}  // namespace
}  // namespace tb
