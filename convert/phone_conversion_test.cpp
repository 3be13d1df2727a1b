/*
 * Runs the phone directory conversion on old files written to a test drive and compares the files'
 * bytes, the configuration, the screen rows and the keys read with what is expected. SetUp fills
 * the configuration with a marker byte and keeps a copy in before, which several looped cases
 * assign back so that one case cannot colour the next. PhoneDirectory supplies the input.
 * WithHeaderSettings and WithPhoneDefaults derive from before the two configurations that a run
 * can leave: settings taken from the header, or the printing defaults alone.
 */
#include "convert/phone_conversion.h"
#include "errors/file_errors.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "layouts/config_record.h"
#include "oldwriter/old_data_set.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "support/phone_conversion_fixture.h"
#include "support/temp_drive.h"

namespace tb {
namespace {

using oldwriter::OldDataSet;

const std::string Phone1Path = "C:\\DATA\\TB.PH1";
const std::string Phone2Path = "C:\\DATA\\TB.PH2";

// A phone directory of entries whose records differ in their first and
// last bytes, and a header with a value of its own in every field.
OldDataSet PhoneDirectory(int entries, std::optional<int16_t> count = {}) {
    OldDataSet set;
    // These settings all differ from the defaults 1, 1, 40 and 5, so a test can tell whether the
    // header was taken. An empty count stands for the number of entries really written.
    set.PhoneSettings = {.EntryCount = count,
                         .PhonePrintMode = 2,
                         .PhonePrintFormat = 3,
                         .EnvelopeLeftMargin = 200,
                         .EnvelopeTopMargin = 7,
                         .Patches = {{6, {0x66}}}};
    // The length says 200 but only 31 characters are there; the conversion is expected to keep
    // those 31, as WithHeaderSettings shows.
    oldwriter::TextField envelope{std::string(31, 'E')};
    envelope.Length = 200;
    set.PhoneLabels = {.ReturnLabelCodes = "\x1bR",
                       .MailingLabelCodes = "MM",
                       .EnvelopeCodes = envelope,
                       .Patches = {{96, {0x96}}}};
    for (int i = 0; i < entries; ++i) {
        // The patch offsets run through both records of an entry: 31 is the last byte of the
        // 32-byte record, and 287 = 32 + 255 the last of the 256-byte one. Marks start at 1, so a
        // copy that is one record off or cut short does not compare equal.
        const auto mark = static_cast<uint8_t>(i + 1);
        set.Phones.push_back({.Name = "Name " + std::to_string(i + 1),
                              .Address = "Address " + std::to_string(i + 1),
                              .Patches = {{31, {mark}}, {287, {mark}}}});
    }
    return set;
}

// What the configuration holds after a header was taken from the files
// above, starting from config.
ConfigRecord WithHeaderSettings(ConfigRecord config) {
    config.PhonePrintMode = 2;
    config.PhonePrintFormat = 3;
    config.EnvelopeLeftMargin = 200;
    config.EnvelopeTopMargin = 7;
    config.ReturnLabelCodes.Assign("\x1bR");
    config.MailingLabelCodes.Assign("MM");
    config.EnvelopeCodes.Assign(std::string(31, 'E'));
    return config;
}

ConfigRecord WithPhoneDefaults(ConfigRecord config) {
    config.PhonePrintMode = 1;
    config.PhonePrintFormat = 1;
    config.EnvelopeLeftMargin = 40;
    config.EnvelopeTopMargin = 5;
    return config;
}

// Compares every byte, so a write to a field that the conversion has no business with is caught as
// well.
bool SameConfig(const ConfigRecord& a, const ConfigRecord& b) {
    return std::memcmp(&a, &b, sizeof(ConfigRecord)) == 0;
}

class PhoneConversionTest : public testing::DataDirectoryFixture {
  protected:
    void SetUp() override {
        DataDirectoryFixture::SetUp();
        // Every byte the conversion must leave alone is 0xA5.
        std::memset(static_cast<void*>(&ConfigUnit.Config), 0xA5, sizeof(ConfigUnit.Config));
        // Must follow the fill, which overwrites the directory too, and precede the copy, so that
        // restoring before also restores a usable path.
        ConfigUnit.Config.DataDirectory.Assign("C:\\DATA\\");
        before = ConfigUnit.Config;
        // No test expects 99, so a 0 afterwards proves that the conversion reset the count itself.
        PhoneConversion.PhoneCount = 99;
    }

    ConfigRecord before{};
};

TEST_F(PhoneConversionTest, YesRemovesTheHeadersAndMovesTheSettingsIntoTheConfiguration) {
    struct Case {
        std::string name;
        int entries;
        std::optional<int16_t> count;
    };
    const std::vector<Case> cases = {
        {"count 3 of 3 entries", 3, {}},
        {"entries past the count are cut off", 4, 3},
        {"count 0", 2, 0},
    };
    for (const Case& c : cases) {
        // The case before has replaced both files, so each case needs a pair with headers again.
        Write(PhoneDirectory(c.entries, c.count));
        const std::string old1 = testing::ReadBackThroughDos(Phone1Path);
        const std::string old2 = testing::ReadBackThroughDos(Phone2Path);
        // With no count given the header counts all entries: 3 for the first case.
        const int32_t count = c.count.value_or(static_cast<int16_t>(c.entries));
        ConfigUnit.Config = before;
        Type("y");

        ConvertPhoneDirectory();

        // Record 0 is the header, so the expected bytes begin one record in. For 3 of 4 entries
        // that is bytes 32 to 127 here and 256 to 1023 in the second file; count 0 leaves both
        // files empty.
        EXPECT_EQ(testing::ReadBackThroughDos(Phone1Path), old1.substr(32, 32 * count)) << c.name;
        EXPECT_EQ(testing::ReadBackThroughDos(Phone2Path), old2.substr(256, 256 * count)) << c.name;
        EXPECT_EQ(PhoneConversion.PhoneCount, count) << c.name;
        EXPECT_TRUE(SameConfig(ConfigUnit.Config, WithHeaderSettings(before))) << c.name;
        // No I/O status may be left pending for a later check to pick up.
        EXPECT_EQ(platform::TakeIoStatus(), 0) << c.name;
    }
}

TEST_F(PhoneConversionTest, ProgressCountsEachFileAgainstTheLastEntry) {
    Write(PhoneDirectory(3));
    std::vector<std::string> log;
    LogProgressAtWrites(log);
    Type("y");

    ConvertPhoneDirectory();

    // The entries are written to the work files.
    std::vector<std::string> expected;
    // Six lines are expected: three for the first file, then three for the second. The total reads
    // 2 because entries are numbered from 0 and shown against PhoneCount - 1.
    for (const std::string path : {"C:\\DATA\\TEMP.PH1", "C:\\DATA\\TEMP.PH2"})
        for (char i : {'0', '1', '2'})
            expected.push_back(path + " Processing record     " + i + " of     2");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(Row(24), "Processing PHONE DIRECTORY files" + std::string(48, ' '));
    // AttrAt counts rows from 0, so 23 is the row that Row calls 24. "Processing " fills columns 0
    // to 10, the family 11 to 25, and the ending starts with a blank at 26; column 27 is its "f".
    EXPECT_EQ(AttrAt(23, 11), MessageLines.Colours.Highlight) << "the file family stands out";
    EXPECT_EQ(AttrAt(23, 27), MessageLines.Colours.Normal);
}

TEST_F(PhoneConversionTest, NoOrEscLeavesTheFilesAndSetsOnlyThePrintDefaults) {
    struct Case {
        std::string keys;
        uint8_t key;
    };
    // The second case puts four other keys before the N; they must be passed over without ending
    // the question.
    const std::vector<Case> cases = {{"n", 'n'}, {"x1{Enter}{F1}N", 'N'}, {"{Esc}", Keys::Esc}};
    for (const Case& c : cases) {
        Write(PhoneDirectory(3));
        const std::string old1 = testing::ReadBackThroughDos(Phone1Path);
        const std::string old2 = testing::ReadBackThroughDos(Phone2Path);
        ConfigUnit.Config = before;
        Type(c.keys);

        ConvertPhoneDirectory();

        EXPECT_EQ(Row(24), "Convert Phone Directory Files? " + std::string(49, ' ')) << c.keys;
        EXPECT_EQ(Row(25), "C:\\DATA\\TB.PH1 and C:\\DATA\\TB.PH2" + std::string(47, ' '))
            << c.keys;
        EXPECT_EQ(Keyboard.Key, c.key) << c.keys;
        EXPECT_EQ(testing::ReadBackThroughDos(Phone1Path), old1) << c.keys;
        EXPECT_EQ(testing::ReadBackThroughDos(Phone2Path), old2) << c.keys;
        // The count is zeroed on entry and the header is read only after a yes, so 0 stays.
        EXPECT_EQ(PhoneConversion.PhoneCount, 0) << c.keys;
        // The defaults are set before the question is asked, so a no keeps them.
        EXPECT_TRUE(SameConfig(ConfigUnit.Config, WithPhoneDefaults(before))) << c.keys;
        EXPECT_EQ(platform::TakeIoStatus(), 0) << c.keys;
    }
}

TEST_F(PhoneConversionTest, WithoutBothFilesNothingIsAskedOrChanged) {
    struct Case {
        std::string name;
        std::vector<std::string> omitted;
    };
    const std::vector<Case> cases = {
        {"neither file", {"TB.PH1", "TB.PH2"}},
        {"no first file", {"TB.PH1"}},
        {"no second file", {"TB.PH2"}},
    };
    for (const Case& c : cases) {
        OldDataSet set = PhoneDirectory(2);
        set.OmittedFiles = c.omitted;
        Write(set);
        // A missing file reads back as an empty string; the existence checks below rely on this to
        // know which files must still be absent.
        const std::string old1 = testing::ReadBackThroughDos(Phone1Path);
        const std::string old2 = testing::ReadBackThroughDos(Phone2Path);
        ConfigUnit.Config = before;
        // These lines would be drawn over if the question appeared.
        ShowMessageLines("line 1", "line 2");
        Type("y");
        // Taken last, so that only what the conversion itself does is searched for a key read. The
        // waiting "y" would answer the question if it were asked.
        const std::size_t events = machine->Events().size();

        ConvertPhoneDirectory();

        EXPECT_FALSE(KeyReadSince(events)) << c.name;
        EXPECT_EQ(Row(24).substr(0, 6), "line 1") << c.name;
        EXPECT_EQ(testing::ReadBackThroughDos(Phone1Path), old1) << c.name;
        EXPECT_EQ(testing::ReadBackThroughDos(Phone2Path), old2) << c.name;
        EXPECT_EQ(Exists(Phone1Path), !old1.empty()) << c.name;
        EXPECT_EQ(Exists(Phone2Path), !old2.empty()) << c.name;
        EXPECT_EQ(PhoneConversion.PhoneCount, 0) << c.name;
        EXPECT_TRUE(SameConfig(ConfigUnit.Config, WithPhoneDefaults(before))) << c.name;
        EXPECT_EQ(platform::TakeIoStatus(), 0) << c.name;
    }
}

TEST_F(PhoneConversionTest, CountsTheFilesCannotSupplyEndTheRunWithBothFilesUnchanged) {
    struct Case {
        std::string name;
        OldDataSet set;
        std::string file;
        std::string reason;
    };
    OldDataSet shortSecond = PhoneDirectory(3);
    {
        // The set is written once just to obtain the second file's bytes. Dropping one byte leaves
        // the last entry with 255 of its 256 bytes, so reading it fails although the first file is
        // complete.
        Write(shortSecond);
        std::string second = testing::ReadBackThroughDos(Phone2Path);
        second.resize(second.size() - 1);
        shortSecond.RawFiles.push_back({"TB.PH2", {second.begin(), second.end()}});
    }
    OldDataSet emptyFirst = PhoneDirectory(3);
    emptyFirst.RawFiles.push_back({"TB.PH1", {}});
    OldDataSet emptySecond = PhoneDirectory(3);
    emptySecond.RawFiles.push_back({"TB.PH2", {}});
    // The counts are caught by reading the last counted entry: with 3 entries the records are 0 to
    // 3, so a count of 4 reads past the end, and -1 already fails at the positioning. The empty
    // files fail earlier, at the header. All of this comes before a work file is created.
    const std::vector<Case> cases = {
        {"count past the entries", PhoneDirectory(3, 4), "PH1", "Disk read error\\."},
        {"second file short of its last entry", shortSecond, "PH2", "Disk read error\\."},
        {"negative count", PhoneDirectory(3, -1), "PH1", "I/O Error #131"},
        {"no header in the first file", emptyFirst, "PH1", "Disk read error\\."},
        {"no header in the second file", emptySecond, "PH2", "Disk read error\\."},
    };
    for (const Case& c : cases) {
        Write(c.set);
        const std::string old1 = testing::ReadBackThroughDos(Phone1Path);
        const std::string old2 = testing::ReadBackThroughDos(Phone2Path);
        Type("y");
        ShowScreenAtExit();
        // The conversion runs in a child process, so the files read back below are as the child
        // left them on the drive. Backslashes are escaped once for C++ and once for the pattern,
        // and " +" takes the blanks that pad each row.
        EXPECT_EXIT(ConvertPhoneDirectory(), ::testing::ExitedWithCode(StoppedExitCode),
                    "Error on File: C:\\\\DATA\\\\TB\\." + c.file + " +\n" + c.reason + " +\n")
            << c.name;
        EXPECT_EQ(testing::ReadBackThroughDos(Phone1Path), old1) << c.name;
        EXPECT_EQ(testing::ReadBackThroughDos(Phone2Path), old2) << c.name;
    }
}

TEST_F(PhoneConversionTest, AskYesNoReadsUntilYesNoOrEsc) {
    struct Case {
        std::string keys;
        bool yes;
        uint8_t key;
        std::string left;  // keys not read
    };
    const std::vector<Case> cases = {
        {"y", true, 'y', ""},
        {"Y", true, 'Y', ""},
        {"ab1{Enter}{F1}{Up}n", false, 'n', ""},
        {"q{Esc}y", false, Keys::Esc, "y"},
    };
    for (const Case& c : cases) {
        ShowMessageLines("question", "");
        const std::vector<std::string> rows = {Row(22), Row(24), Row(25)};
        // The "z" marks the end of the input: reading one key too many would take it or a key of
        // c.left, and the loop below would then find the wrong one.
        Type(c.keys + "z");
        EXPECT_EQ(AskYesNo(), c.yes) << c.keys;
        EXPECT_EQ(Keyboard.Key, c.key) << c.keys;
        // The status line aside (the idle work draws there), nothing is
        // echoed.
        EXPECT_EQ((std::vector<std::string>{Row(22), Row(24), Row(25)}), rows) << c.keys;
        for (char expected : c.left + "z") {
            GetKey();
            EXPECT_EQ(Keyboard.Key, expected) << c.keys;
        }
    }
}

TEST_F(PhoneConversionTest, DataFilePathPutsTheNameInTheDataDirectory) {
    // 2 + 65 = 67 characters with no closing backslash, so DataFilePath has to add one.
    const std::string longest = "C:" + std::string(65, 'D');
    struct Case {
        std::string directory;
        std::optional<uint8_t> length;
        std::string name;
        std::string path;
    };
    // In the last case the directory takes 8 of the 79 characters a path may have, so 71 of the 80
    // letters remain. The case with length 255 expects the same directory text as the one without.
    const std::vector<Case> cases = {
        {"C:\\DATA\\", {}, "TB.PH1", "C:\\DATA\\TB.PH1"},
        {"C:\\", {}, "TEMP.RMD", "C:\\TEMP.RMD"},
        {longest, {}, "TEMP.RMD", longest + "\\TEMP.RMD"},
        {longest, 255, "TB.RMD", longest + "\\TB.RMD"},
        {"C:\\DATA\\", {}, std::string(80, 'N'), "C:\\DATA\\" + std::string(71, 'N')},
    };
    for (const Case& c : cases) {
        ConfigUnit.Config.DataDirectory.Assign(c.directory);
        // Set after Assign, so that the length no longer agrees with the text just stored.
        if (c.length) ConfigUnit.Config.DataDirectory.Length = *c.length;
        EXPECT_EQ(DataFilePath(c.name), c.path) << c.directory;
    }
}

}  // namespace
}  // namespace tb
