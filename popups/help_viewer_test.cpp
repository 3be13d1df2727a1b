/*
 * Runs the help viewer against small help files and checks what it had on screen each time it
 * waited for a key. A test builds the file's bytes with HelpFileBuilder, Write puts them on a
 * temporary drive as .HLP, and Show queues a key script and opens the viewer on a topic. ShowHelp
 * restores the screen on its way out, so the key hook keeps a copy at each wait, and Line and
 * Indicator read those copies by wait number, counted from 0. HelpViewer outlives a test; SetUp
 * resets it with InitHelp, which also forgets the topic index.
 */
#include "popups/help_viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "errors/file_errors.h"
#include "platform/dos/dos.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/video.h"
#include "support/machine_fixture.h"
#include "support/screens_at_waits.h"
#include "support/temp_drive.h"
#include "support/window_image_text.h"

namespace tb {
namespace {

using testing::AttrAtWait;
using testing::CellsAtWait;
using testing::ScreensAtWaits;

// The help window in its start-up place: interior columns 5 to 62, rows 5
// to 15; the indicator word on the bottom frame row from column 57.
constexpr int Left = 5;
constexpr int Top = 5;
constexpr int IndicatorRow = Top + 11;
constexpr int IndicatorCol = Left + 52;

// A help file as records of 64 bytes: the topic index in records 0 and 1,
// then the pages appended one after the other.
class HelpFileBuilder {
  public:
    // 128 zero bytes are the two index records, so the first page appended becomes record 2 and
    // each topic starts with entry 0, which means no help.
    HelpFileBuilder() : bytes_(128, '\0') {}

    uint16_t Records() const { return static_cast<uint16_t>(bytes_.size() / 64); }

    // Entries are two bytes, low byte first: topic 1 is at bytes 0 and 1, topic 64 at 126 and 127.
    // Record 900 (0x0384) is stored as 0x84, 0x03. The topic must be 1 to 64, as nothing here
    // checks it and another number would miss the index.
    void SetEntry(int topic, uint16_t record) {
        bytes_[static_cast<std::size_t>(2 * (topic - 1))] = static_cast<char>(record & 0xFF);
        bytes_[static_cast<std::size_t>(2 * (topic - 1) + 1)] = static_cast<char>(record >> 8);
    }

    // Appends a page of this text (its length as L unless given) and
    // returns its first record; the filler after the text holds no line end.
    uint16_t AddPage(std::string_view text, bool last, int length = -1) {
        const uint16_t first = Records();
        // A length given by the caller goes into the header unchecked, so a test can make L
        // disagree with the text that is really there.
        const auto count = static_cast<uint16_t>(length < 0 ? text.size() : length);
        std::string page;
        page += static_cast<char>(count & 0xFF);
        page += static_cast<char>(count >> 8);
        page += last ? '\1' : '\0';
        page += text;
        // Pages start on record boundaries, so header and text are rounded up to whole records: 3
        // + 10 bytes become 64, 3 + 100 become 128. The visible filler shows up in a row if the
        // viewer reads beyond the text.
        page.resize((page.size() + 63) / 64 * 64, '#');
        bytes_ += page;
        return first;
    }

    // A topic of pages, the last one flagged.
    uint16_t AddTopic(int topic, const std::vector<std::string>& pages) {
        // Taken before the pages are appended, as the count of records so far is the number of the
        // next one.
        const uint16_t first = Records();
        for (std::size_t i = 0; i < pages.size(); ++i) AddPage(pages[i], i + 1 == pages.size());
        SetEntry(topic, first);
        return first;
    }

    const std::string& Bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

// Samples HelpActive during a wait, since the flag is false again once ShowHelp has returned. It
// stands outside the fixture because the hook is a lambda without captures.
bool ActiveAtWait = false;

class HelpViewerTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<testing::TempDrive>("help");
        InitKeyboard();
        InitHelp();
        KeyHookUnit.KeyHook = [] {
            ActiveAtWait = HelpViewer.HelpActive;
            testing::ScreenKeepingReader();
        };
        ScreensAtWaits.clear();
        // A script that runs out would leave the viewer waiting for good. The test fails instead,
        // and an Esc is typed to let the viewer close; after 20 such rescues the run is aborted,
        // because Esc evidently does not end the loop.
        machine->OnKeysExhausted = [this] {
            ADD_FAILURE() << "an unexpected wait for a key";
            if (++unexpectedWaits > 20) std::abort();
            Type("{Esc}");
        };
    }

    void TearDown() override {
        // An observer can hold a reference to a local variable of the test body, which is gone by
        // now, so it is taken off before the drive is removed.
        platform::SetFileOpObserver({});
        drive.reset();
    }

    void Write(const HelpFileBuilder& file) { drive->WriteHost(".HLP", file.Bytes()); }

    // The keys must be queued first, because ShowHelp returns only when the viewer closes. The old
    // copies are dropped so that wait 0 is the first wait of this call.
    void Show(uint16_t topic, const std::string& keys) {
        MessageLines.CurrentTopic = topic;
        ScreensAtWaits.clear();
        Type(keys);
        ShowHelp();
    }

    // Interior row y of the window at a wait, without trailing blanks.
    static std::string Line(std::size_t wait, int y) {
        std::string text = CellsAtWait(wait, Top + y - 1, Left, 58);
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
        // is erased and the row reads as empty.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    static std::string Indicator(std::size_t wait) {
        return CellsAtWait(wait, IndicatorRow, IndicatorCol, 4);
    }

    std::unique_ptr<testing::TempDrive> drive;
    int unexpectedWaits = 0;
};

// One topic number and index entry that lead to no page; Name labels the case in a failure
// message.
struct NoHelpCase {
    const char* Name;
    uint16_t Topic;
    uint16_t Entry;  // the topic's index entry; the file has 4 records
};

TEST_F(HelpViewerTest, TopicsWithoutAPageInTheFileGetTheSorryText) {
    const NoHelpCase cases[] = {
        {"entry 0", 5, 0},
        {"entry 1", 5, 1},
        {"entry equal to the record count", 5, 4},
        {"entry past the end", 64, 900},
        {"topic 0", 0, 2},
        {"topic above 64", 65, 2},
    };
    for (const NoHelpCase& c : cases) {
        SCOPED_TRACE(c.Name);
        HelpFileBuilder file;
        file.AddPage("never shown\xFF", true);
        file.AddPage("nor this\xFF", true);
        // Topic 1 keeps a valid entry in each case, so the index is not simply empty. With two
        // index records and two pages the usable entries are 2 and 3.
        file.SetEntry(1, 2);
        // Topics 0 and 65 have no place in the index, so their Entry is not written.
        if (c.Topic >= 1 && c.Topic <= 64) file.SetEntry(c.Topic, c.Entry);
        Write(file);
        // Forgets the index read in the previous case; without this the viewer would go on using
        // the old entries.
        InitHelp();
        // A single PgDn is the whole script: the sorry text closes on a key other than Esc, after
        // exactly one wait.
        Show(c.Topic, "{PgDn}");
        ASSERT_EQ(ScreensAtWaits.size(), 1u);
        EXPECT_EQ(Line(0, 1), "Sorry, no help for this topic is provided.");
        EXPECT_EQ(Indicator(0), "End ");
        // The word has the frame's colour here, whereas "More" on a topic's page is drawn in
        // FieldColour.
        EXPECT_EQ(AttrAtWait(0, IndicatorRow, IndicatorCol), HelpViewer.HelpColours[0]);
    }
}

TEST_F(HelpViewerTest, AFileOfTheIndexAloneHasNoHelpForAnyTopic) {
    HelpFileBuilder file;
    // Entry 2 equals the record count of this file, so it is already one past the end.
    for (int topic = 1; topic <= 64; ++topic) file.SetEntry(topic, 2);
    Write(file);
    Show(1, "x");
    EXPECT_EQ(Line(0, 1), "Sorry, no help for this topic is provided.");
}

TEST_F(HelpViewerTest, AnEntryOnTheLastRecordShowsItsPage) {
    HelpFileBuilder file;
    file.AddTopic(7, {"Last record\xFFof the file\xFF"});
    // Records 0 to 2 exist, so the topic's entry, 2, is the highest valid one.
    ASSERT_EQ(file.Records(), 3);
    Write(file);
    Show(7, "{Esc}");
    EXPECT_EQ(Line(0, 1), "Last record");
    EXPECT_EQ(Line(0, 2), "of the file");
    EXPECT_EQ(Line(0, 3), "");
    EXPECT_EQ(Indicator(0), "End ");
}

TEST_F(HelpViewerTest, AOnePageTopicDoesNotPage) {
    HelpFileBuilder file;
    file.AddTopic(2, {"Only page\xFF"});
    // This page lies directly behind topic 2's, so paging beyond the last page would bring it on
    // screen.
    file.AddTopic(3, {"Another topic\xFF"});
    Write(file);
    // Each copy is taken before its key acts, so five keys give five waits. The digits 3 and 9 are
    // the keypad's PgDn and PgUp.
    Show(2, "{PgDn}3{PgUp}9{Esc}");
    ASSERT_EQ(ScreensAtWaits.size(), 5u);
    for (std::size_t wait = 0; wait < 5; ++wait) {
        EXPECT_EQ(Line(wait, 1), "Only page");
        EXPECT_EQ(Indicator(wait), "End ");
    }
}

TEST_F(HelpViewerTest, PgDnAndPgUpWalkThroughThePagesOfATopic) {
    HelpFileBuilder file;
    file.AddTopic(4, {"Page one\xFF", "Page two\xFF", "Page three\xFF"});
    Write(file);
    // The digits page like the keys they stand on: PgDn and 3 lead to page three, where the next
    // PgDn changes nothing; PgUp and 9 lead back to page one, where the last PgUp changes nothing.
    Show(4, "{PgDn}3{PgDn}{PgUp}9{PgUp}{Esc}");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Page one", "More"}, {"Page two", "More"}, {"Page three", "End "}, {"Page three", "End "},
        {"Page two", "More"}, {"Page one", "More"}, {"Page one", "More"},
    };
    ASSERT_EQ(ScreensAtWaits.size(), expected.size());
    for (std::size_t wait = 0; wait < expected.size(); ++wait) {
        SCOPED_TRACE(wait);
        EXPECT_EQ(Line(wait, 1), expected[wait].first);
        EXPECT_EQ(Indicator(wait), expected[wait].second);
    }
    EXPECT_EQ(AttrAtWait(0, IndicatorRow, IndicatorCol), MessageLines.FieldColour);
}

TEST_F(HelpViewerTest, APageOfAHundredBytesFillsTwoRecords) {
    // Two lines of 49 characters and their line ends: 61 bytes in the
    // page's first record, 39 in the next.
    const std::string first(49, 'a');
    const std::string second(49, 'b');
    HelpFileBuilder file;
    const uint16_t start = file.AddPage(first + "\xFF" + second + "\xFF", false);
    const uint16_t next = file.AddPage("Second page\xFF", true);
    // The first page takes records 2 and 3, so the next starts at 4. Advancing by one record would
    // land in the middle of the second line.
    ASSERT_EQ(next, start + 2);
    file.SetEntry(9, start);
    Write(file);
    Show(9, "{PgDn}{Esc}");
    EXPECT_EQ(Line(0, 1), first);
    EXPECT_EQ(Line(0, 2), second);
    EXPECT_EQ(Line(0, 3), "");
    EXPECT_EQ(Line(1, 1), "Second page");
}

TEST_F(HelpViewerTest, ColourBytesSwitchTheHelpColours) {
    BuildHelpWindow(0x70, 0x17, 0x2E, 0x4F, Left, Top);
    HelpFileBuilder file;
    // A 0 byte is a character too: its glyph is a blank.
    const std::string text{'\x02', 'A', '\x01', 'B', '\xFF', 'C', '\x03', 'D', '\0', 'E', '\xFF'};
    // Bytes 1, 2 and 3 select a help colour and take up no cell, so the eleven bytes show as "AB"
    // and "CD E".
    file.AddTopic(1, {text});
    Write(file);
    Show(1, "{Esc}");
    EXPECT_EQ(Line(0, 1), "AB");
    EXPECT_EQ(AttrAtWait(0, Top, Left), 0x2E);
    EXPECT_EQ(AttrAtWait(0, Top, Left + 1), 0x17);
    EXPECT_EQ(AttrAtWait(0, Top, Left + 2), 0x17);  // the blank after the line
    // Each line starts in help colour 1.
    EXPECT_EQ(Line(0, 2), "CD E");
    EXPECT_EQ(AttrAtWait(0, Top + 1, Left), 0x17);
    EXPECT_EQ(AttrAtWait(0, Top + 1, Left + 1), 0x4F);
    // E still has help colour 3: the 0 byte before it fills a cell and leaves the colour alone.
    EXPECT_EQ(AttrAtWait(0, Top + 1, Left + 3), 0x4F);
}

TEST_F(HelpViewerTest, TheIndexIsReadOnceARun) {
    HelpFileBuilder file;
    file.AddTopic(3, {"Old place\xFF"});
    file.AddPage("New place\xFF", true);
    Write(file);
    int reads = 0;
    platform::SetFileOpObserver({{}, [&reads](platform::FileOp op, const std::string&, int16_t) {
                                     if (op == platform::FileOp::Read) ++reads;
                                 }});
    Show(3, "{Esc}");
    // Two reads for the index records and one for the page.
    EXPECT_EQ(reads, 3);
    // The file changes: topic 3 now starts in record 3. The index kept from
    // the first call still sends it to record 2.
    file.SetEntry(3, 3);
    Write(file);
    reads = 0;
    Show(3, "{Esc}");
    // Only the page is read this time.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(Line(0, 1), "Old place");
}

TEST_F(HelpViewerTest, AMissingFileShowsItsNameAndTheOpensStatus) {
    EXPECT_EQ(HelpViewer.HelpFileName.View(), ".HLP");
    // No file was written, so the open fails. The message takes one key, and PgDn closes it.
    Show(1, "{PgDn}");
    ASSERT_EQ(ScreensAtWaits.size(), 1u);
    EXPECT_EQ(Line(0, 1), ".HLP");
    EXPECT_EQ(Line(0, 2), "File not found.");
    EXPECT_EQ(Indicator(0), "End ");
}

TEST_F(HelpViewerTest, AnIndexThatCannotBeReadEndsTheRun) {
    // One record: the second half of the index is missing.
    drive->WriteHost(".HLP", std::string(64, '\0'));
    platform::VirtualMachine* vm = machine.get();
    // EXPECT_EXIT runs Show in a child process and matches that process's stderr, so the two
    // bottom screen rows are copied there. _Exit then ends the child at once with the code under
    // test, without running destructors.
    machine->OnExit = [vm](int code) {
        std::fprintf(stderr, "%s\n%s\n", vm->Row(23).c_str(), vm->Row(24).c_str());
        std::fflush(stderr);
        std::_Exit(code);
    };
    EXPECT_EXIT(Show(1, "{Esc}"), ::testing::ExitedWithCode(StoppedExitCode),
                "Error on File: \\.HLP *\nDisk read error\\. *\n");
}

TEST_F(HelpViewerTest, ClosingRestoresTheScreenCursorAndColour) {
    HelpFileBuilder file;
    file.AddTopic(1, {"Some help\xFF"});
    Write(file);
    // A pattern over the whole screen makes a cell that is not put back show up in the comparison.
    testing::FillWithPattern(machine->CellsToWrite());
    const auto before = machine->Cells();
    PushWindow(WorkAreaWindow);
    GotoWin(11, 3);
    SetCursorShape(LargeCursor);
    SetCurrentAttr(0x5A);
    Show(1, "{Esc}");
    EXPECT_TRUE(ActiveAtWait);
    EXPECT_FALSE(HelpViewer.HelpActive);
    EXPECT_EQ(CellsAtWait(0, Top - 1, Left - 1, 3), "\xD5\xCD\xCD");
    testing::ExpectSameBesideStatusLine(before, machine->Cells());
    EXPECT_EQ(VideoLayer.CurrentWindow, WorkAreaWindow);
    // GotoWin counts from 1 and the machine from 0, so column 11, row 3 reads back as column 10,
    // row 2.
    EXPECT_EQ(machine->CursorRow(), 2);
    EXPECT_EQ(machine->CursorCol(), 10);
    EXPECT_EQ(VideoLayer.CursorShape, LargeCursor);
    EXPECT_EQ(VideoLayer.CurrentAttr, 0x5A);
    // The image is empty again for the next opening.
    EXPECT_EQ(testing::ImageRowText(HelpViewer.HelpImage, HelpImageCols, 1),
              "\xB3" + std::string(58, ' ') + "\xB3");
}

TEST_F(HelpViewerTest, APageBreakingTheFormatStaysInsideItsWindow) {
    const std::string longLine(70, 'L');
    std::string manyLines;
    // Thirteen one-letter lines, a to m, for a window with eleven rows.
    for (char c = 'a'; c < 'a' + 13; ++c) manyLines += std::string(1, c) + "\xFF";
    HelpFileBuilder file;
    file.AddTopic(1, {longLine + "\xFF"});
    file.AddTopic(2, {manyLines});
    // L promises more text than the page holds, and no line end follows.
    file.SetEntry(3, file.AddPage("no end", true, 20));
    // L promises two records but the file ends after the first.
    file.SetEntry(4, file.AddPage("cut\xFF" + std::string(57, 'x'), false, 200));
    Write(file);
    // Dots around the window reveal text written outside it; characters are at the even bytes,
    // attributes at the odd ones.
    for (int i = 0; i < 80 * 25; ++i) machine->CellsToWrite()[i * 2] = '.';

    Show(1, "{Esc}");
    EXPECT_EQ(Line(0, 1), std::string(58, 'L'));
    EXPECT_EQ(CellsAtWait(0, Top, Left + 58, 2), "\xB3.");

    Show(2, "{Esc}");
    for (int y = 1; y <= 11; ++y)
        EXPECT_EQ(Line(0, y), std::string(1, static_cast<char>('a' + y - 1)));
    EXPECT_EQ(CellsAtWait(0, IndicatorRow, Left - 1, 5), "\xD4\xCD\xCD\xCD\xAF");
    EXPECT_EQ(CellsAtWait(0, IndicatorRow + 1, Left, 3), "...");

    Show(3, "{Esc}");
    // The text runs on into the filler, and the row's 58 cells cut it off, not L.
    EXPECT_EQ(Line(0, 1), "no end" + std::string(58 - 6, '#'));
    EXPECT_EQ(Line(0, 2), "");

    Show(4, "{PgDn}{Esc}");
    EXPECT_EQ(Line(0, 1), "cut");
    EXPECT_EQ(Line(0, 2), std::string(57, 'x'));
    // The page's flag says that more follows, but the file has ended, so the viewer treats it as
    // the last page and PgDn stays on it.
    EXPECT_EQ(Indicator(0), "End ");
    EXPECT_EQ(Line(1, 1), "cut");
}

TEST_F(HelpViewerTest, PagingGoesOnPastSixteenPagesAndBackAsFarAsTheHistory) {
    std::vector<std::string> pages;
    for (int page = 1; page <= 20; ++page) pages.push_back("Page " + std::to_string(page) + "\xFF");
    HelpFileBuilder file;
    file.AddTopic(1, pages);
    Write(file);
    std::string keys;
    for (int i = 0; i < 20; ++i) keys += "{PgDn}";
    for (int i = 0; i < 17; ++i) keys += "{PgUp}";
    Show(1, keys + "{Esc}");
    // 20 PgDn, 17 PgUp and the Esc make 38 waits. The twentieth PgDn finds no further page, so
    // waits 19 and 20 both show page 20.
    ASSERT_EQ(ScreensAtWaits.size(), 38u);
    EXPECT_EQ(Line(19, 1), "Page 20");
    EXPECT_EQ(Indicator(19), "End ");
    EXPECT_EQ(Line(20, 1), "Page 20");
    // Sixteen entries hold pages 5 to 20: fifteen steps back reach page 5.
    EXPECT_EQ(Line(35, 1), "Page 5");
    EXPECT_EQ(Line(37, 1), "Page 5");
}

TEST_F(HelpViewerTest, TheWindowImageIsFramedInTheFrameColour) {
    BuildHelpWindow(0x71, 0x07, 0x1E, 0x0F, 11, 6);
    const WindowRect& window = VideoLayer.WindowTable[HelpWindow];
    EXPECT_EQ(window.Left, 11);
    EXPECT_EQ(window.Top, 6);
    // 58 interior columns from 11 end at 68, and 11 rows from 6 end at 16.
    EXPECT_EQ(window.Right, 68);
    EXPECT_EQ(window.Bottom, 16);
    auto row = [](int r) { return testing::ImageRowText(HelpViewer.HelpImage, HelpImageCols, r); };
    EXPECT_EQ(row(0), "\xD5" + std::string(24, '\xCD') + "\xAF HELP \xAE" +
                          std::string(26, '\xCD') + "\xB8");
    EXPECT_EQ(row(5), "\xB3" + std::string(58, ' ') + "\xB3");
    EXPECT_EQ(row(12), "\xD4\xCD\xCD\xCD\xAF ESC to exit   PgUp/PgDn to scroll Pages \xAE" +
                           std::string(5, '\xCD') + "[More]\xCD\xBE");
    auto attr = [](int r, int col) {
        return testing::ImageAttr(HelpViewer.HelpImage, HelpImageCols, r, col);
    };
    EXPECT_EQ(attr(0, 30), 0x71);
    // Image column 0 is the left frame, so column 53 is the first letter of the indicator word,
    // the same cell as IndicatorCol on screen.
    EXPECT_EQ(attr(12, 53), 0x71);
    EXPECT_EQ(attr(6, 0), 0x71);
    EXPECT_EQ(attr(6, 59), 0x71);
    EXPECT_EQ(attr(6, 1), 0x07);
    EXPECT_EQ(attr(11, 58), 0x07);
}

TEST(HelpFileNameTest, TheBaseTakesTheHlpExtensionCutTo63Characters) {
    SetHelpFile("TB");
    EXPECT_EQ(HelpViewer.HelpFileName.View(), "TB.HLP");
    SetHelpFile(std::string(61, 'N'));
    // 61 characters leave room for only two of the extension's four. The name stays in HelpViewer
    // until the next InitHelp.
    EXPECT_EQ(HelpViewer.HelpFileName.View(), std::string(61, 'N') + ".H");
}

}  // namespace
}  // namespace tb
