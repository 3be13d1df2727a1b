/*
 * Feeds scripted keys to AskDataDirectory on a temporary directory that stands in for drive C:,
 * then checks the result, the path, the current directory and the message rows. Where a test needs
 * the screen as it looks while the prompt waits, the keys run out and OnKeysExhausted throws to
 * leave the call. EnterDirectory is also tested directly, through LastIoStatus.
 */
#include "driver/data_directory_prompt.h"

#include <filesystem>
#include <memory>
#include <string>

#include "driver/upgrade_run.h"
#include "errors/file_errors.h"
#include "input/field_editor.h"
#include "platform/dos/dos.h"
#include "screen/keyboard.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"

namespace tb {
namespace {

class DataDirectoryPromptTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<testing::TempDrive>("data_dir_test");
        root = drive->Root();
        std::filesystem::create_directories(root + "/START");
        std::filesystem::create_directories(root + "/TB/DATA");
        ASSERT_TRUE(platform::InitDos({{'C', root}}, "C:\\START"));
        // Set by hand because AskDataDirectory changes back to this directory before it returns;
        // the tests then expect C:\START.
        DataDirectoryPrompt.SavedDirectory.Assign("C:\\START");
        KeyHookUnit.KeyHook = [] { GetKey(); };
    }
    void TearDown() override { drive.reset(); }

    // The member path is reused when a test asks twice, so its characters are zeroed first and
    // nothing of the earlier text remains beyond the new length.
    int16_t Ask(const std::string& initial, const std::string& keys) {
        path.Chars.fill('\0');
        path.Assign(initial);
        Type(keys);
        return AskDataDirectory(path);
    }

    std::unique_ptr<testing::TempDrive> drive;
    std::string root;
    CountedString<67> path;
};

TEST_F(DataDirectoryPromptTest, ExistingPathIsAcceptedAndGainsABackslash) {
    EXPECT_EQ(Ask("C:\\TB\\DATA", "{Enter}"), 0);
    EXPECT_EQ(path.View(), "C:\\TB\\DATA\\");
    EXPECT_EQ(platform::GetCurrentDirectory(), "C:\\START") << "back in the saved directory";
    EXPECT_EQ(Row(24).substr(0, 67),
              "Enter drive and directory path where the data files are going to be");
}

TEST_F(DataDirectoryPromptTest, TypedPathIsUpperCasedAndTrimmed) {
    EXPECT_EQ(Ask("", "c:\\tb\\data{Enter}"), 0);
    EXPECT_EQ(path.View(), "C:\\TB\\DATA\\");
}

// "C:\" is passed to the directory change whole, as it has only three characters. "C:\TB\" loses
// its last backslash for the change alone, so path keeps it and gains no second one.
TEST_F(DataDirectoryPromptTest, RootAndTrailingBackslashAreEntered) {
    EXPECT_EQ(Ask("C:\\", "{Enter}"), 0);
    EXPECT_EQ(path.View(), "C:\\");
    EXPECT_EQ(Ask("C:\\TB\\", "{Enter}"), 0);
    EXPECT_EQ(path.View(), "C:\\TB\\");
}

TEST_F(DataDirectoryPromptTest, MissingDirectoryIsCreatedOnYes) {
    EXPECT_EQ(Ask("", "c:\\tb\\new{Enter}y"), 0);
    // The creation cuts the backslash, and the loop then ends without another EnterDirectory to
    // add it again.
    EXPECT_EQ(path.View(), "C:\\TB\\NEW") << "without its backslash after creation";
    EXPECT_TRUE(std::filesystem::is_directory(root + "/TB/NEW"));
    EXPECT_EQ(platform::GetCurrentDirectory(), "C:\\START");
}

TEST_F(DataDirectoryPromptTest, QuestionShowsTheStatusText) {
    // Out of keys at the question: the run would wait here.
    machine->OnKeysExhausted = [] { throw 0; };
    Type("c:\\tb\\new{Enter}");
    path.Assign("");
    // The throw leaves AskDataDirectory at the question, before PopWindow, so both rows still hold
    // what the user would see.
    try {
        AskDataDirectory(path);
    } catch (int) {
    }
    EXPECT_EQ(Row(24).substr(0, 15), "Path not found.");
    EXPECT_EQ(Row(25).substr(0, 38), "Do you want to create this directory? ");
}

TEST_F(DataDirectoryPromptTest, NoAsksAgainAndEscEndsWithThree) {
    // After N the loop presets 255 again, and the Esc reaches the field. In the next call the Esc
    // answers the question instead, so the result is 3, the status for a missing path.
    EXPECT_EQ(Ask("", "c:\\tb\\new{Enter}n{Esc}"), 255) << "N shows the prompt again";
    EXPECT_EQ(Ask("", "c:\\tb\\new{Enter}{Esc}"), 3);
    EXPECT_FALSE(std::filesystem::exists(root + "/TB/NEW"));
    EXPECT_EQ(Keyboard.Key, Keys::Esc);
}

TEST_F(DataDirectoryPromptTest, EscInTheFieldGivesUp) {
    EXPECT_EQ(Ask("C:\\TB\\DATA", "x{Esc}"), 255);
    // Esc leaves the loop before the trim, so only the first ten characters are compared, the
    // length of "C:\TB\DATA".
    EXPECT_EQ(path.View().substr(0, 10), "C:\\TB\\DATA");
    EXPECT_EQ(platform::GetCurrentDirectory(), "C:\\START");
}

// The first part stops at the wait after the error line. The second adds two Esc keys: one
// dismisses the error, the other leaves the field and gives 255. Had the first ended the prompt,
// the result would be the creation's status instead.
TEST_F(DataDirectoryPromptTest, FailedCreationShowsTheErrorAndAsksAgain) {
    // The parent is missing, so the creation fails.
    machine->OnKeysExhausted = [] { throw 0; };
    Type("c:\\no\\such\\dir{Enter}y");
    path.Assign("");
    try {
        AskDataDirectory(path);
    } catch (int) {
    }
    EXPECT_EQ(Row(24).substr(0, 15), "Path not found.");
    EXPECT_EQ(Row(25).substr(0, 25), "Press Any Key to Continue");
    EXPECT_FALSE(std::filesystem::exists(root + "/NO"));
    // Esc dismissing the error does not end the prompt: the field comes back.
    EXPECT_EQ(Ask("", "c:\\no\\such\\dir{Enter}y{Esc}{Esc}"), 255);
}

TEST_F(DataDirectoryPromptTest, OtherErrorsAreShownAndTheFieldKeepsTheText) {
    machine->OnKeysExhausted = [] { throw 0; };
    // Only C: is set up, so Q: fails with a status other than a missing path, and row 25 asks for
    // a key instead of offering a creation.
    Type("q:\\data{Enter}");
    path.Assign("");
    try {
        AskDataDirectory(path);
    } catch (int) {
    }
    EXPECT_EQ(Row(24).substr(0, 21), "Invalid drive number.");
    EXPECT_EQ(Row(25).substr(0, 25), "Press Any Key to Continue");
}

TEST_F(DataDirectoryPromptTest, EnterDirectoryRules) {
    CountedString<67> p;
    p.Assign("C:\\TB\\DATA\\");
    EnterDirectory(p);
    EXPECT_EQ(FileErrors.LastIoStatus, 0);
    EXPECT_EQ(platform::GetCurrentDirectory(), "C:\\TB\\DATA");
    p.Assign("C:");
    EnterDirectory(p);
    EXPECT_EQ(FileErrors.LastIoStatus, 0);
    EXPECT_EQ(p.View(), "C:\\");
    EXPECT_EQ(platform::GetCurrentDirectory(), "C:\\TB\\DATA") << "drive only";
    // With no text there is no change to attempt, so the status is 0 and only the backslash is
    // added.
    p.Assign("");
    EnterDirectory(p);
    EXPECT_EQ(FileErrors.LastIoStatus, 0);
    EXPECT_EQ(p.View(), "\\");
    p.Assign("C:\\NOWHERE");
    EnterDirectory(p);
    EXPECT_EQ(FileErrors.LastIoStatus, 3);
    EXPECT_EQ(p.View(), "C:\\NOWHERE\\") << "the backslash is added even on failure";
}

}  // namespace
}  // namespace tb
