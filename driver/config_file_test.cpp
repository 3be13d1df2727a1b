/*
 * Runs the loading and saving of TB.CFG in a temporary directory that serves as drive C:, and
 * compares the file and the record in memory byte by byte. DefaultBytes spells out the 322-byte
 * layout, and tests alter parts of it to make their input or expected result. Reset gives a run
 * fresh units, after which StartUp sets the defaults and loads. The last test uses child
 * processes, where one file operation is made to fail.
 */
#include "driver/config_file.h"
#include "errors/file_errors.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "driver/program_home.h"
#include "platform/dos/dos.h"
#include "popups/layout_tables.h"
#include "popups/print_control.h"
#include "popups/window_mover.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "support/machine_fixture.h"
#include "support/screen_state.h"
#include "support/temp_drive.h"

namespace tb {
namespace {

// The two default colour tables, index by index.
struct DefaultColour {
    int Index;
    uint8_t Monochrome;
    uint8_t Colour;
};
// Written out again rather than taken from the code under test, so that a changed entry there
// fails a test. Index is the offset from byte 273 of the record, up to byte 309 for index 36.
constexpr DefaultColour DefaultColours[] = {
    {0, 0x07, 0x17},  {1, 0x0F, 0x1F},  {2, 0x07, 0x1E},  {3, 0x70, 0x70},  {4, 0x07, 0x04},
    {5, 0x70, 0x74},  {6, 0x07, 0x03},  {7, 0x0F, 0x0C},  {8, 0x70, 0x20},  {9, 0x70, 0x71},
    {10, 0x70, 0x07}, {11, 0x70, 0x17}, {12, 0x70, 0x1E}, {13, 0x70, 0x40}, {14, 0x70, 0x47},
    {15, 0x70, 0x17}, {16, 0x70, 0x70}, {17, 0x70, 0x30}, {18, 0x70, 0x0E}, {19, 0x70, 0x47},
    {20, 0x70, 0x27}, {21, 0x07, 0x0C}, {22, 0x07, 0x0B}, {23, 0x07, 0x17}, {24, 0x07, 0x0D},
    {25, 0x07, 0x03}, {26, 0x07, 0x0A}, {27, 0x07, 0x03}, {28, 0x07, 0x09}, {29, 0x07, 0x07},
    {30, 0x0F, 0x0E}, {31, 0x07, 0x02}, {32, 0x0F, 0x04}, {33, 0x07, 0x07}, {34, 0x07, 0x03},
    {35, 0x0F, 0x0C}, {36, 0x07, 0x03},
};

// A length byte, then the text. What a longer text left there stays behind it: "PRN" put over
// "LPT1" gives a length of 3 and the characters "PRN1". The text must fit inside bytes, or the
// replace would lengthen the string.
void PutCounted(std::string& bytes, size_t offset, const std::string& text) {
    bytes[offset] = static_cast<char>(text.size());
    bytes.replace(offset + 1, text.size(), text);
}

// The 322 bytes of a default record, laid out field by field; the bytes of
// DataDirectory past its length are those of a fresh process.
std::string DefaultBytes(const std::string& dataDirectory, bool monochrome, uint8_t retrace) {
    std::string bytes(322, '\0');
    PutCounted(bytes, 1, dataDirectory);
    PutCounted(bytes, 69, "LPT1" + std::string(27, ' '));
    for (size_t offset : {101, 133, 165, 197, 229}) PutCounted(bytes, offset, std::string(31, ' '));
    // Bytes 261 to 271. The numbers 40, 66 and 8 take two bytes each, the low one first, so 66
    // lies at 267 and 268.
    const char tail[] = {0, 0, 1, 1, 40, 0, 66, 0, 8, 0, 2};
    // The size is passed because the first zero byte would otherwise end the text at once.
    bytes.replace(261, sizeof tail, tail, sizeof tail);
    bytes[272] = static_cast<char>(retrace);
    for (const DefaultColour& c : DefaultColours) {
        bytes[273 + c.Index] = static_cast<char>(monochrome ? c.Monochrome : c.Colour);
    }
    const char corners[] = {2, 2, 11, 6, 15, 6, 29, 5, 15, 14, 48, 2};
    bytes.replace(310, sizeof corners, corners, sizeof corners);
    return bytes;
}

std::string RecordInMemory() {
    return {reinterpret_cast<const char*>(&ConfigUnit.Config), sizeof ConfigUnit.Config};
}

class ConfigFileTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<testing::TempDrive>("config_file");
        root = drive->Root();
        std::filesystem::create_directories(root + "/tb");
        std::filesystem::create_directories(root + "/data");
        Reset();
    }
    void TearDown() override {
        // The observer is set for the whole process, so left in place it could go on refusing
        // operations in later tests.
        platform::SetFileOpObserver({});
        drive.reset();
    }

    // A fresh process in C:\DATA with the program in C:\TB.
    void Reset() {
        ASSERT_TRUE(platform::InitDos({{'C', root}}, "C:\\DATA"));
        StartSharedUnits();
        // The closing backslash is needed, as the file name is appended to this text directly.
        ProgramHome.ProgramDirectory.Assign("C:\\TB\\");
    }

    void StartUp() {
        // LoadConfig overwrites only as many bytes as the file has, so the defaults must be in the
        // record first for a short file to be completed by them.
        SetConfigDefaults();
        LoadConfig();
    }

    std::string CfgPath() const { return root + "/tb/TB.CFG"; }
    void WriteCfg(const std::string& bytes) const {
        std::ofstream(CfgPath(), std::ios::binary) << bytes;
    }
    std::string ReadCfg() const {
        std::ifstream in(CfgPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::unique_ptr<testing::TempDrive> drive;
    std::string root;
};

TEST_F(ConfigFileTest, MissingFileIsCreatedWithTheDefaultsOfTheAdapter) {
    struct Case {
        platform::DisplayAdapter Adapter;
        bool Monochrome;
        uint8_t Retrace;
    };
    // Only the CGA case expects a retrace flag of 1. The defaults set 0 in the record, but
    // SaveConfig takes the flag from the video unit, which holds the detected value.
    const Case cases[] = {
        {platform::DisplayAdapter::Monochrome, true, 0},
        {platform::DisplayAdapter::Cga, false, 1},
        {platform::DisplayAdapter::Ega, false, 0},
    };
    for (const Case& c : cases) {
        Start(c.Adapter);
        Reset();
        std::filesystem::remove(CfgPath());
        ConfigUnit.ConfigChanged = true;
        StartUp();
        const std::string expected = DefaultBytes("C:\\DATA\\", c.Monochrome, c.Retrace);
        EXPECT_EQ(ReadCfg(), expected) << "adapter " << static_cast<int>(c.Adapter);
        EXPECT_EQ(RecordInMemory(), expected) << "the created file is read back";
        EXPECT_EQ(PrintControl.OutputName.View(), "LPT1" + std::string(27, ' '));
        EXPECT_EQ(VideoLayer.RetraceWait, c.Retrace == 1) << "the detected flag is kept";
        EXPECT_FALSE(ConfigUnit.ConfigChanged);
        EXPECT_EQ(VideoLayer.WindowTable[5].Left, 48);
        EXPECT_EQ(VideoLayer.WindowTable[5].Top, 2);
        EXPECT_EQ(VideoLayer.WindowTable[21].Left, 15);
        EXPECT_EQ(VideoLayer.WindowTable[21].Top, 14);
    }
}

TEST_F(ConfigFileTest, ExistingFileIsLoadedAndHandedToTheWorkingCopies) {
    std::string bytes = DefaultBytes("", false, 1);
    // The load zeroes this byte before it reads, so a kept 0xAB shows that the file has the last
    // word.
    bytes[0] = '\xAB';
    PutCounted(bytes, 69, "PRN");
    bytes[261] = 1;
    bytes[262] = 1;
    const char corners[] = {3, 4, 12, 7, 16, 8, 30, 6, 14, 13, 40, 3};
    bytes.replace(310, sizeof corners, corners, sizeof corners);
    // 0x4E is in neither default table, so these 37 bytes can only come from the file.
    for (int i = 273; i < 310; ++i) bytes[i] = 0x4E;

    struct Case {
        std::string Stored;
        std::string Loaded;
    };
    // A directory that ends in a backslash is kept, one without gets it, and an empty one becomes
    // the current directory.
    const std::vector<Case> cases = {
        {"D:\\MONEY\\", "D:\\MONEY\\"},
        {"D:\\MONEY", "D:\\MONEY\\"},
        {"", "C:\\DATA\\"},
    };
    for (const Case& c : cases) {
        Reset();
        std::string file = bytes;
        PutCounted(file, 1, c.Stored);
        // Bytes past the record are not read.
        WriteCfg(file + "trailing bytes");
        StartUp();
        std::string expected = file;
        PutCounted(expected, 1, c.Loaded);
        EXPECT_EQ(RecordInMemory(), expected) << c.Stored;
        EXPECT_EQ(PrintControl.OutputName.View(), "PRN");
        EXPECT_TRUE(PrintControl.PrintPauses);
        EXPECT_TRUE(PrintControl.PrintFormfeeds);
        EXPECT_TRUE(VideoLayer.RetraceWait);
        for (int i = 0; i < ConfigWindowCount; ++i) {
            EXPECT_EQ(VideoLayer.WindowTable[ConfiguredWindows[i]].Left, corners[2 * i]);
            EXPECT_EQ(VideoLayer.WindowTable[ConfiguredWindows[i]].Top, corners[2 * i + 1]);
        }
    }
}

TEST_F(ConfigFileTest, ShortFileFillsTheRecordUpToItsEnd) {
    struct Case {
        platform::DisplayAdapter Adapter;
        bool Monochrome;
        size_t Length;
    };
    // 100 bytes stop one short of the end of the printer name, bytes 69 to 100, so byte 100 keeps
    // its default blank. With 0 bytes the whole record is default.
    const Case cases[] = {
        {platform::DisplayAdapter::Ega, false, 100},
        {platform::DisplayAdapter::Monochrome, true, 100},
        {platform::DisplayAdapter::Monochrome, true, 0},
    };
    for (const Case& c : cases) {
        Start(c.Adapter);
        Reset();
        std::string file(c.Length, '\0');
        for (size_t k = 0; k < c.Length; ++k) file[k] = static_cast<char>('A' + k % 26);
        // Without this the letter at byte 1, a 'B', would count as a directory length of 66. "E:\"
        // already ends in a backslash, so the load leaves the bytes as stored.
        if (c.Length > 0) PutCounted(file, 1, "E:\\");
        WriteCfg(file);
        // Left over from before: the load sets its own values here.
        ConfigUnit.Config.CfgReserved = 0x55;
        ConfigUnit.Config.ColourAttributes.fill(0);
        StartUp();
        std::string expected = DefaultBytes("C:\\DATA\\", c.Monochrome, 0);
        expected.replace(0, c.Length, file);
        EXPECT_EQ(RecordInMemory(), expected) << c.Length;
        EXPECT_EQ(ReadCfg(), file) << "the file is not written";
    }
}

TEST_F(ConfigFileTest, SaveWritesTheRecordWithTheCurrentWindowsAndRetraceFlag) {
    // 400 bytes, so a save that wrote over the old file in place would leave 78 behind.
    WriteCfg(DefaultBytes("C:\\DATA\\", false, 0) + std::string(78, 'x'));
    StartUp();
    ConfigUnit.Config.DataDirectory.Assign("C:\\TB\\DATA\\");
    ConfigUnit.Config.FormLength = -2;
    // Changed in the window table only, not in the record, so the saved corner proves that
    // SaveConfig collects it from there.
    testing::SetScreenState(VideoLayer.WindowTable[3].Left, 20);
    testing::SetScreenState(VideoLayer.WindowTable[3].Top, 9);
    SetRetraceWait(true);
    ConfigUnit.ConfigChanged = true;
    SaveConfig();
    EXPECT_FALSE(ConfigUnit.ConfigChanged);
    const std::string saved = ReadCfg();
    ASSERT_EQ(saved.size(), 322u) << "the longer file is replaced";
    EXPECT_EQ(saved, RecordInMemory());
    // Window 3 has the third corner, at 310 + 2 * 2 = 314; 20 and 9 are 0x14 and 0x09.
    EXPECT_EQ(saved.substr(314, 2), "\x14\x09");
    EXPECT_EQ(saved[272], 1);
    EXPECT_EQ(saved.substr(267, 2), "\xFE\xFF");

    Reset();
    StartUp();
    EXPECT_EQ(RecordInMemory(), saved);
    EXPECT_EQ(VideoLayer.WindowTable[3].Left, 20);
}

TEST_F(ConfigFileTest, MovedWindowsAreSavedAtTheirNewPlaces) {
    StartUp();
    BuildLayoutTables();
    const std::pair<uint16_t, uint8_t> moves[] = {
        {GroupsPaneWindow, Keys::Right},  // the pane takes the GROUPS / ITEMS box along
        {SearchCriteriaWindow, Keys::Down},
        {SearchCriteriaWindow, Keys::Left},
    };
    for (const auto& [window, key] : moves) {
        // MoveWindow works on the current window and the key in Keyboard, so both are set before
        // each call.
        testing::SetScreenState(VideoLayer.CurrentWindow, window);
        Keyboard.Key = key;
        MoveWindow();
    }
    testing::SetScreenState(VideoLayer.CurrentWindow, WholeScreenWindow);
    EXPECT_TRUE(ConfigUnit.ConfigChanged);
    SaveConfig();
    const std::string saved = ReadCfg();
    ASSERT_EQ(saved.size(), 322u);
    // One step right turns the first corner 2, 2 into 3, 2. The fifth, 15, 14, goes down and left
    // to 14, 15.
    EXPECT_EQ(saved.substr(310, 2), "\x03\x02");
    EXPECT_EQ(saved.substr(318, 2), "\x0E\x0F");
    EXPECT_EQ(saved.substr(312, 6), std::string("\x0B\x06\x0F\x06\x1D\x05", 6)) << "unmoved";
}

TEST_F(ConfigFileTest, DamagedLengthBytesLoadWithoutOverrun) {
    // Every length byte reads 255, above the capacities of 67 and 31. The load cuts the directory
    // to 67, and as that ends in 0xFF and not a backslash, Append then meets a full string, which
    // must stay at 67.
    std::string file(322, '\xFF');
    WriteCfg(file);
    StartUp();
    EXPECT_EQ(ConfigUnit.Config.DataDirectory.Length, 67);
    EXPECT_EQ(PrintControl.OutputName.View(), std::string(31, '\xFF'));
}

// Loads, or saves after loading, in a child process that prints the
// message lines when the program ends.
void RunAndReport(platform::VirtualMachine& machine, bool save) {
    machine.OnExit = [&machine](int code) {
        // EXPECT_EXIT matches its pattern against stderr, and _Exit ends the child without the
        // usual clean-up, so the text is flushed first.
        std::fprintf(stderr, "%s\n%s\n", machine.Row(23).c_str(), machine.Row(24).c_str());
        std::fflush(stderr);
        std::_Exit(code);
    };
    SetConfigDefaults();
    LoadConfig();
    if (save) SaveConfig();
}

// A failure names the file whose operation failed: TB.CFG while it is
// loaded, its work file TEMP.CFG while the new one is written. A failed
// save leaves the old TB.CFG whole.
TEST_F(ConfigFileTest, FileErrorsEndTheRunNamingTheFileAndKeepTheOldFile) {
    struct Case {
        const char* What;
        platform::FileOp Failing;  // Open stands for none: TB.CFG is a directory
        bool Save;
        const char* File;
        const char* Reason;
    };
    const Case cases[] = {
        {"TB.CFG a directory", platform::FileOp::Open, false, "TB\\.CFG", "File Access denied\\."},
        {"read", platform::FileOp::Read, false, "TB\\.CFG", "Disk read error\\."},
        {"seek", platform::FileOp::Seek, false, "TB\\.CFG", "I/O Error #131"},
        {"create", platform::FileOp::Create, true, "TEMP\\.CFG", "File Access denied\\."},
        {"write", platform::FileOp::Write, true, "TEMP\\.CFG", "Disk write error\\."},
        {"close", platform::FileOp::Close, true, "TEMP\\.CFG", "Disk write error\\."},
        {"delete", platform::FileOp::Delete, true, "TB\\.CFG", "Disk write error\\."},
        {"rename", platform::FileOp::Rename, true, "TEMP\\.CFG", "Disk write error\\."},
    };
    const std::string old = DefaultBytes("C:\\DATA\\", false, 0);
    for (const Case& c : cases) {
        // The first case leaves TB.CFG as a directory, which needs remove_all, and a child that
        // failed while saving can leave TEMP.CFG behind.
        std::filesystem::remove_all(CfgPath());
        std::filesystem::remove_all(root + "/tb/TEMP.CFG");
        platform::FileOpObserver observer;
        if (c.Failing == platform::FileOp::Open) {
            std::filesystem::create_directory(CfgPath());
        } else {
            WriteCfg(old);
            bool saving = false;
            observer.Before = [c, saving](platform::FileOp op, const std::string&) mutable {
                // The first Create marks the start of the save, as loading an existing file
                // creates nothing. An operation is refused only in the part its case names: the
                // close of TB.CFG after loading passes, the close of TEMP.CFG does not.
                if (op == platform::FileOp::Create) saving = true;
                if (op != c.Failing || saving != c.Save) return int16_t{0};
                return c.Failing == platform::FileOp::Seek     ? int16_t{131}
                       : c.Failing == platform::FileOp::Read   ? int16_t{100}
                       : c.Failing == platform::FileOp::Create ? int16_t{5}
                                                               : int16_t{101};
            };
        }
        platform::SetFileOpObserver(observer);
        EXPECT_EXIT(
            RunAndReport(*machine, c.Save), ::testing::ExitedWithCode(StoppedExitCode),
            std::string("Error on File: C:\\\\TB\\\\") + c.File + " *\n" + c.Reason + " *\n")
            << c.What;
        // By the time of the rename the old TB.CFG is already erased, so the new settings exist
        // only in TEMP.CFG, which must be complete. After the other failed saves the old file must
        // still be there unchanged.
        if (c.Failing == platform::FileOp::Rename) {
            EXPECT_EQ(std::filesystem::file_size(root + "/tb/TEMP.CFG"), 322u) << c.What;
        } else if (c.Save) {
            EXPECT_EQ(ReadCfg(), old) << c.What;
        }
    }
}

}  // namespace
}  // namespace tb
