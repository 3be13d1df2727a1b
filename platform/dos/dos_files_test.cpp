/*
 * Drives the DOS file services against a host directory and checks both sides: the status and
 * records the services give back, and the names, bytes and modes left on the host. A typical test
 * plants host files, binds a DosFile to a name and record size with AssignFile, opens or creates
 * it, moves records, closes it and fetches the result with TakeIoStatus. That status is shared by
 * the operations: once one fails, later ones do nothing until it is fetched, so a single check can
 * cover a whole sequence. Tests that need more drives call InitDos again, which also forgets the
 * observer, so SetFileOpObserver has to come after it.
 */
#include "platform/dos/dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <string>
#include <vector>

#include "support/dos_fixture.h"
#include "support/small_file_system.h"

namespace tb::platform {
namespace {

// Both helpers go through the DOS services rather than the host, so a test using them also
// exercises name lookup. They leave no status pending, because each ends by fetching it.
class DosFilesTest : public testing::DosFixture {
  protected:
    // Creates name with the given records and closes it; fails the test on a status.
    void CreateWith(const std::string& name, uint16_t recordSize, const std::string& bytes) {
        DosFile file;
        AssignFile(file, name, recordSize);
        CreateFile(file);
        // Writes whole records and drops a shorter tail: 6 bytes with recordSize 3 give writes at
        // 0 and 3, while 7 bytes would give the same two. recordSize must be above 0, or the
        // offset would not advance.
        for (size_t at = 0; at + recordSize <= bytes.size(); at += recordSize) {
            WriteRecord(file, bytes.data() + at);
        }
        CloseFile(file);
        // One check is enough for the create, the writes and the close, since the first failure
        // stays pending and stops the rest. ASSERT_EQ returns from this helper alone; the calling
        // test is marked failed but runs on.
        ASSERT_EQ(TakeIoStatus(), DosStatus::Ok) << name;
    }

    // The first record of name, read through the DOS services; "" on a status.
    std::string FirstRecord(const std::string& name, uint16_t recordSize) {
        DosFile file;
        AssignFile(file, name, recordSize);
        OpenFile(file, FileMode::ReadOnly);
        // The filler makes bytes that a read left untouched stand out in a comparison.
        std::string record(recordSize, '?');
        ReadRecord(file, record.data());
        CloseFile(file);
        // Fetching the status here also clears it, so a failed lookup does not block the
        // operations of the test that follow.
        return TakeIoStatus() == DosStatus::Ok ? record : std::string();
    }
};

// New names are stored in upper case, directories too, and later lookups ignore case. The second
// create reaches DATA through "data", and the reads use a path with a drive and one that starts at
// the root of the current drive.
TEST_F(DosFilesTest, NewNamesAreCreatedUpperCaseAndFoundInAnyCase) {
    CreateWith("Accounts.Fil", 3, "abcdef");
    MakeDirectory("Data");
    CreateWith("data\\Bills.new", 1, "x");
    EXPECT_EQ(List(), (std::vector<std::string>{"ACCOUNTS.FIL", "DATA"}));
    EXPECT_EQ(List("DATA"), std::vector<std::string>{"BILLS.NEW"});
    EXPECT_EQ(FirstRecord("c:\\accounts.fil", 3), "abc");
    EXPECT_EQ(FirstRecord("\\DATA\\bills.NEW", 1), "x");
}

// The host spelling of an existing entry wins over the spelling asked for: creating TB.CFG empties
// and refills tb.cfg, and no second entry appears. The new contents are shorter than the old, so
// leftover bytes would show.
TEST_F(DosFilesTest, AnExistingLowerCaseFileIsReplacedNotDoubled) {
    WriteHost("tb.cfg", "old contents");
    WriteHost("Dir/x", "");
    CreateWith("TB.CFG", 2, "new!");
    CreateWith("dir\\X", 1, "1");
    EXPECT_EQ(List(), (std::vector<std::string>{"Dir", "tb.cfg"}));
    EXPECT_EQ(ReadHost("tb.cfg"), "new!");
    EXPECT_EQ(ReadHost("Dir/x"), "1");
}

// A name that is a link, symbolic or hard, to a file elsewhere: opened for
// writing or created, the name becomes a file of its own (with the link's
// bytes when opened, empty when created) and the file's mode, which the
// umask would cut, and the file elsewhere keeps its bytes and its one name.
TEST_F(DosFilesTest, WritingAtALinkLeavesTheFileItLinksToAsItWas) {
    // The target lies in a directory of its own, so that a write which followed the link would
    // change a file outside the DOS drive.
    const tb::testing::TempDirectory elsewhere("dos_test_elsewhere", ::testing::TempDir());
    const std::string target = elsewhere / "target";
    const std::string bytes = "the file elsewhere";
    struct Case {
        const char* What;
        bool Symbolic;
        FileMode Mode;  // Closed stands for created
        std::string After;
    };
    // Two one-byte records are written from the start of the file, so an opened copy of "the file
    // elsewhere" turns into "XYe file elsewhere", while a created file holds just "XY".
    const Case cases[] = {
        {"symbolic, read-write", true, FileMode::ReadWrite, "XYe file elsewhere"},
        {"symbolic, write-only", true, FileMode::WriteOnly, "XYe file elsewhere"},
        {"symbolic, created", true, FileMode::Closed, "XY"},
        {"hard, read-write", false, FileMode::ReadWrite, "XYe file elsewhere"},
        {"hard, write-only", false, FileMode::WriteOnly, "XYe file elsewhere"},
        {"hard, created", false, FileMode::Closed, "XY"},
    };
    // With this mask a file newly made with mode 0664 would end up as 0644, so the mode check
    // below passes only if the mode is carried over from the target explicitly.
    const mode_t umaskBefore = umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Clears the name left by the previous round, as creating a link fails when the name
        // exists. In the first round there is nothing to remove, and remove then just returns
        // false.
        std::filesystem::remove(Host("LINK.FIL"));
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the link is made.
        std::ofstream(target, std::ios::binary | std::ios::trunc) << bytes;
        // chmod is not subject to the umask, unlike the mode given when a file is created.
        ASSERT_EQ(chmod(target.c_str(), 0664), 0);
        if (c.Symbolic) {
            std::filesystem::create_symlink(target, Host("LINK.FIL"));
        } else {
            std::filesystem::create_hard_link(target, Host("LINK.FIL"));
        }
        DosFile file;
        AssignFile(file, "LINK.FIL", 1);
        if (c.Mode == FileMode::Closed) {
            CreateFile(file);
        } else {
            OpenFile(file, c.Mode);
        }
        WriteRecord(file, "X");
        WriteRecord(file, "Y");
        CloseFile(file);
        ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
        std::ifstream in(target, std::ios::binary);
        // The empty braces make the end iterator, so this reads the target to its end.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
        // A hard link raises the count to 2; it is back at 1 only if LINK.FIL was detached from
        // the target rather than written in place.
        EXPECT_EQ(std::filesystem::hard_link_count(target), 1u);
        EXPECT_FALSE(std::filesystem::is_symlink(Host("LINK.FIL")));
        EXPECT_EQ(std::filesystem::hard_link_count(Host("LINK.FIL")), 1u);
        EXPECT_EQ(ReadHost("LINK.FIL"), c.After);
        // lstat looks at the name itself and would not follow a link that was left there. The mask
        // 07777 strips the file type and keeps the permission bits.
        struct stat info {};
        ASSERT_EQ(lstat(Host("LINK.FIL").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0664u);
    }
    umask(umaskBefore);
}

// Needs a host file system that tells case apart, or the three files would be one. AB.TXT matches
// none exactly, so byte order decides: upper case letters come before lower case ones, giving Ab,
// aB, ab. Reading five bytes of "upper first" yields "upper".
TEST_F(DosFilesTest, OfSeveralCaseVariantsTheExactNameOrElseTheFirstInByteOrderIsUsed) {
    WriteHost("ab.txt", "lower");
    WriteHost("aB.txt", "mixed");
    WriteHost("Ab.txt", "upper first");
    EXPECT_EQ(FirstRecord("AB.TXT", 5), "upper") << "\"Ab\" sorts before \"aB\" and \"ab\"";
    EXPECT_EQ(FirstRecord("aB.txt", 5), "mixed") << "the name as written matches first";
}

TEST_F(DosFilesTest, OpenCreateEraseAndRenameReportDosStatusCodes) {
    WriteHost("present.fil", "0123456789");
    WriteHost("other.fil", "x");
    WriteHost("sub/inner.fil", "y");
    // D: is the same host directory as C:\SUB. A rename from C: to D: is thus refused because the
    // drive letters differ, even though the host could do it.
    ASSERT_TRUE(InitDos({{'C', root}, {'D', Host("sub")}}, "C:\\"));
    enum class Action { Open, OpenReadOnly, Create, Erase, Rename };
    struct Case {
        Action What;
        const char* Name;
        const char* NewName;
        int16_t Status;
    };
    // A missing last part gives FileNotFound, while a missing directory, or a file used as one as
    // in present.fil\x, gives PathNotFound. Directories are refused with AccessDenied. The rename
    // to OTHER.FIL is refused because it matches other.fil in another case, so a rename does not
    // overwrite.
    const std::vector<Case> cases = {
        {Action::Open, "missing.fil", "", DosStatus::FileNotFound},
        {Action::OpenReadOnly, "missing.fil", "", DosStatus::FileNotFound},
        {Action::Open, "nodir\\present.fil", "", DosStatus::PathNotFound},
        {Action::Create, "nodir\\new.fil", "", DosStatus::PathNotFound},
        {Action::Open, "present.fil\\x", "", DosStatus::PathNotFound},
        {Action::Open, "SUB", "", DosStatus::AccessDenied},
        {Action::OpenReadOnly, "sub", "", DosStatus::AccessDenied},
        {Action::Create, "Sub", "", DosStatus::AccessDenied},
        {Action::Open, "Q:\\X.FIL", "", DosStatus::InvalidDrive},
        {Action::Create, "q:x.fil", "", DosStatus::InvalidDrive},
        {Action::Create, "a?b.fil", "", DosStatus::PathNotFound},
        {Action::Erase, "missing.fil", "", DosStatus::FileNotFound},
        {Action::Erase, "nodir\\x.fil", "", DosStatus::PathNotFound},
        {Action::Erase, "sub", "", DosStatus::AccessDenied},
        {Action::Rename, "present.fil", "OTHER.FIL", DosStatus::AccessDenied},
        {Action::Rename, "present.fil", "sub", DosStatus::AccessDenied},
        {Action::Rename, "present.fil", "d:\\moved.fil", DosStatus::NotSameDevice},
        {Action::Rename, "present.fil", "nodir\\moved.fil", DosStatus::PathNotFound},
        {Action::Rename, "missing.fil", "new.fil", DosStatus::FileNotFound},
        {Action::Rename, "sub", "newdir", DosStatus::AccessDenied},
        {Action::Rename, "d:inner.fil", "c:\\inner.fil", DosStatus::NotSameDevice},
    };
    for (const Case& c : cases) {
        DosFile file;
        AssignFile(file, c.Name, 1);
        switch (c.What) {
            case Action::Open:
                OpenFile(file);
                break;
            case Action::OpenReadOnly:
                OpenFile(file, FileMode::ReadOnly);
                break;
            case Action::Create:
                CreateFile(file);
                break;
            case Action::Erase:
                EraseFile(file);
                break;
            case Action::Rename:
                RenameFile(file, c.NewName);
                break;
        }
        // Fetching also clears the status; otherwise the next case would be skipped and report
        // this one's code.
        EXPECT_EQ(TakeIoStatus(), c.Status) << c.Name << " " << c.NewName;
        EXPECT_EQ(file.Mode, FileMode::Closed) << c.Name;
        EXPECT_EQ(file.Name, c.Name) << "a failure keeps the name";
    }
    // The refused cases must have left the host as it was: nothing created, erased or moved.
    EXPECT_EQ(List(), (std::vector<std::string>{"other.fil", "present.fil", "sub"}));
    EXPECT_EQ(List("sub"), std::vector<std::string>{"inner.fil"});
}

TEST_F(DosFilesTest, RenameAndEraseWorkOnTheFileNamedInAnyCase) {
    WriteHost("temp.acc", "data");
    MakeDirectory("ARCHIVE");
    ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
    DosFile file;
    AssignFile(file, "Temp.acc", 2);
    // A successful rename also changes the name held in file, as written, while the host entry
    // gets upper case. The next rename and the erase rely on this, since they act on whatever name
    // file holds by then.
    RenameFile(file, "Account.001");
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok);
    EXPECT_EQ(file.Name, "Account.001");
    EXPECT_EQ(List(), (std::vector<std::string>{"ACCOUNT.001", "ARCHIVE"}));
    // A path in the new name moves the file into another directory of the same drive.
    RenameFile(file, "archive\\old.001");
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok);
    EXPECT_EQ(ReadHost("ARCHIVE/OLD.001"), "data");
    EraseFile(file);
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok);
    EXPECT_TRUE(List("ARCHIVE").empty());
}

TEST_F(DosFilesTest, ReadingARecordNotWhollyInTheFileFailsAndReadsNothing) {
    WriteHost("short.fil", "0123456789");  // two records of 4 and a partial one
    DosFile file;
    AssignFile(file, "short.fil", 4);
    OpenFile(file, FileMode::ReadWrite);
    char record[4] = {'-', '-', '-', '-'};
    // Positions count records, not bytes: record 2 starts at byte 8 of 10, leaving two of the four
    // bytes needed.
    SeekRecord(file, 2);
    ReadRecord(file, record);
    EXPECT_EQ(TakeIoStatus(), DosStatus::ReadPastEnd);
    EXPECT_EQ(std::string(record, 4), "----");
    // Runs because the read's status has been fetched, and lands at byte 8 since the failed read
    // left the position alone. It overwrites "89" and extends the file to 12 bytes.
    WriteRecord(file, "wxyz");
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok);
    CloseFile(file);
    EXPECT_EQ(ReadHost("short.fil"), "01234567wxyz") << "a failed read does not move";
    OpenFile(file, FileMode::ReadOnly);
    // Seeking past the end is no error in itself; the read after it is what fails. The size is
    // still 12 / 4 = 3 records, and seeking back to record 1 reads bytes 4 to 7.
    SeekRecord(file, 7);
    ReadRecord(file, record);
    EXPECT_EQ(TakeIoStatus(), DosStatus::ReadPastEnd);
    EXPECT_EQ(FileSizeRecords(file), 3);
    SeekRecord(file, 1);
    ReadRecord(file, record);
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok);
    EXPECT_EQ(std::string(record, 4), "4567");
}

TEST_F(DosFilesTest, OperationsNeedAFileOpenInTheRightMode) {
    WriteHost("data.fil", "abcd");
    DosFile file;
    AssignFile(file, "data.fil", 2);
    char record[2] = {'x', 'y'};
    using Step = void (*)(DosFile&, char*);
    struct Case {
        FileMode Mode;  // Closed: not opened at all
        Step Do;
        int16_t Status;
    };
    const std::vector<Case> cases = {
        {FileMode::Closed, [](DosFile& f, char* r) { ReadRecord(f, r); }, DosStatus::NotOpen},
        {FileMode::Closed, [](DosFile& f, char* r) { WriteRecord(f, r); }, DosStatus::NotOpen},
        {FileMode::Closed, [](DosFile& f, char*) { SeekRecord(f, 0); }, DosStatus::NotOpen},
        {FileMode::Closed, [](DosFile& f, char*) { TruncateFile(f); }, DosStatus::NotOpen},
        {FileMode::Closed, [](DosFile& f, char*) { FileSizeRecords(f); }, DosStatus::NotOpen},
        {FileMode::Closed, [](DosFile& f, char*) { CloseFile(f); }, DosStatus::NotOpen},
        {FileMode::ReadOnly, [](DosFile& f, char* r) { WriteRecord(f, r); },
         DosStatus::NotOpenForOutput},
        {FileMode::ReadOnly, [](DosFile& f, char*) { TruncateFile(f); },
         DosStatus::NotOpenForOutput},
        {FileMode::WriteOnly, [](DosFile& f, char* r) { ReadRecord(f, r); },
         DosStatus::NotOpenForInput},
        {FileMode::ReadOnly, [](DosFile& f, char*) { SeekRecord(f, -1); }, DosStatus::NegativeSeek},
    };
    for (const Case& c : cases) {
        // The same DosFile serves each case in turn, so a case that opens it has to be followed by
        // a close. Closing it when it is not open would leave NotOpen pending and trip the check
        // at the end of the round.
        if (c.Mode != FileMode::Closed) OpenFile(file, c.Mode);
        ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
        c.Do(file, record);
        EXPECT_EQ(TakeIoStatus(), c.Status) << static_cast<int>(c.Mode);
        if (file.Mode != FileMode::Closed) CloseFile(file);
        ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
    }
    // The refused writes and truncations must not have touched the file.
    EXPECT_EQ(ReadHost("data.fil"), "abcd");
    // Closed is a state and not a mode to open with, so the call is refused and the file stays
    // closed.
    OpenFile(file, FileMode::Closed);
    EXPECT_EQ(TakeIoStatus(), DosStatus::InvalidAccessCode);
    EXPECT_EQ(file.Mode, FileMode::Closed);
}

TEST_F(DosFilesTest, AFailureStopsEveryOperationUntilTheStatusIsFetched) {
    WriteHost("three.fil", "aabbcc");
    std::vector<std::string> seen;
    // The first hook, left null here, can fail an operation before it runs; the second is told the
    // name and status afterwards.
    SetFileOpObserver({nullptr, [&seen](FileOp op, const std::string& name, int16_t status) {
                           seen.push_back(std::string(FileOpName(op)) + " " + name + " " +
                                          std::to_string(status));
                       }});
    DosFile file;
    AssignFile(file, "three.fil", 2);
    OpenFile(file, FileMode::ReadOnly);
    ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
    // This is the one failure. The four operations that follow are skipped while its status is
    // pending, and the observer does not hear of them either.
    SeekRecord(file, -4);
    char record[2] = {'-', '-'};
    ReadRecord(file, record);
    CloseFile(file);
    ChangeDirectory("\\");
    MakeDirectory("NEW");
    EXPECT_EQ(TakeIoStatus(), DosStatus::NegativeSeek) << "the seek's status, after the read";
    EXPECT_EQ(std::string(record, 2), "--");
    EXPECT_EQ(file.Mode, FileMode::ReadOnly) << "the close did nothing";
    EXPECT_TRUE(List().size() == 1) << "nor did the MkDir";
    EXPECT_EQ(seen, (std::vector<std::string>{"open three.fil 0", "seek three.fil 131"}));
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok) << "fetching clears it";
    // The file is still open and still at record 0, as neither the refused seek nor the skipped
    // read moved it.
    ReadRecord(file, record);
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok);
    EXPECT_EQ(std::string(record, 2), "aa");
}

TEST_F(DosFilesTest, TheObserverSeesEveryOperationAndCanFailAnyWithoutTouchingTheHost) {
    // One entry for each watched operation in script, in order. The rename is reported under the
    // old name, the delete after it under the new one.
    const std::vector<std::string> expected = {
        "mkdir DIR 0",   "chdir DIR 0",      "create A.FIL 0", "write A.FIL 0", "seek A.FIL 0",
        "read A.FIL 0",  "truncate A.FIL 0", "size A.FIL 0",   "close A.FIL 0", "open A.FIL 0",
        "close A.FIL 0", "rename A.FIL 0",   "delete B.FIL 0", "chdir .. 0",
    };
    auto script = [this] {
        DosFile file;
        char record[3] = {'x', 'y', 'z'};
        MakeDirectory("DIR");
        ChangeDirectory("DIR");
        AssignFile(file, "A.FIL", 3);
        CreateFile(file);
        WriteRecord(file, record);
        SeekRecord(file, 0);
        ReadRecord(file, record);
        TruncateFile(file);
        FileSizeRecords(file);
        CloseFile(file);
        OpenFile(file);
        CloseFile(file);
        RenameFile(file, "B.FIL");
        EraseFile(file);
        FindEntry("B.FIL", DosAttr::AnyFile);  // a query: neither watched nor counted
        ChangeDirectory("..");
        TakeIoStatus();
        // Counts the entries left in the root, plus those in DIR if the root is not empty. A full
        // run leaves just the empty DIR, giving 1; if the first operation fails there is nothing,
        // giving 0.
        return List().size() + (List().empty() ? 0 : List("DIR").size());
    };
    std::vector<std::string> seen;
    int count = 0;
    int failAt = 0;
    // A fresh start forgets the observer: it is installed again after each.
    const FileOpObserver watch = {
        [&](FileOp, const std::string&) -> int16_t {
            // The count starts at 1, so failAt 0 lets the whole script run. Any other result than
            // 0 becomes the status of the operation, and the second hook still reports it.
            return ++count == failAt ? int16_t{77} : int16_t{0};
        },
        [&seen](FileOp op, const std::string& name, int16_t status) {
            seen.push_back(std::string(FileOpName(op)) + " " + name + " " + std::to_string(status));
        }};
    SetFileOpObserver(watch);
    script();
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(count, static_cast<int>(expected.size()));

    // Failing each operation in turn: it reports 77, and later ones do not run.
    for (failAt = 1; failAt <= static_cast<int>(expected.size()); ++failAt) {
        // DIR must go, or the next run's MakeDirectory would find it. InitDos then returns to C:\,
        // which matters after a run whose ChangeDirectory("..") failed and so ended inside DIR.
        std::filesystem::remove_all(Host("DIR"));
        ASSERT_TRUE(InitDos({{'C', root}}, "C:\\"));
        SetFileOpObserver(watch);
        seen.clear();
        count = 0;
        script();
        // Failing operation number failAt must be the last thing seen: with failAt 3 there are
        // three entries, the third being "create A.FIL 77".
        ASSERT_EQ(seen.size(), static_cast<size_t>(failAt)) << failAt;
        std::string want = expected[failAt - 1];
        // Swaps the status after the last space, turning "mkdir DIR 0" into "mkdir DIR 77".
        want.replace(want.rfind(' ') + 1, std::string::npos, "77");
        EXPECT_EQ(seen.back(), want);
    }
    std::filesystem::remove_all(Host("DIR"));
    ASSERT_TRUE(InitDos({{'C', root}}, "C:\\"));
    SetFileOpObserver(watch);
    failAt = 1;
    count = 0;
    EXPECT_EQ(script(), 0u) << "a failed MkDir creates nothing";
}

TEST_F(DosFilesTest, AWriteToAFullDiskFailsWith101) {
    tb::testing::SmallFileSystem full(root + "/FULL", 16 * 1024);
    // The test depends on a real mount, so it is skipped with the reason where none can be made.
    if (!full.Mounted()) GTEST_SKIP() << full.Why();
    ASSERT_TRUE(InitDos({{'C', root}, {'F', root + "/FULL"}}, "C:\\"));
    DosFile file;
    AssignFile(file, "F:\\BIG.FIL", 512);
    CreateFile(file);
    ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
    std::vector<char> record(512, 'x');
    int16_t status = DosStatus::Ok;
    // The window takes the first records; the write that hands them on fails.
    for (int i = 0; i < 400 && status == DosStatus::Ok; ++i) {
        WriteRecord(file, record.data());
        status = TakeIoStatus();
    }
    EXPECT_EQ(status, DosStatus::WriteFailed);
    // The status was fetched in the loop, so this write runs. Had it failed, the close would have
    // been skipped and the file left open; the Closed check below therefore shows that the failure
    // came from the close itself, which still closes the file.
    WriteRecord(file, record.data());
    CloseFile(file);
    EXPECT_EQ(TakeIoStatus(), DosStatus::WriteFailed) << "what the close hands on fails too";
    EXPECT_EQ(file.Mode, FileMode::Closed);
}

TEST_F(DosFilesTest, AssigningAnOpenFileClosesItAsCloseFileDoes) {
    tb::testing::SmallFileSystem full(root + "/FULL", 16 * 1024);
    if (!full.Mounted()) GTEST_SKIP() << full.Why();
    // One record larger than the small file system: it waits in the
    // file's window until the close hands it on.
    constexpr uint16_t RecordBytes = 32 * 1024;
    // 32768 bytes fit the 16-bit record size, whose largest value is 65535, and are twice the 16
    // KiB of the small file system.
    const std::vector<char> record(RecordBytes, 'x');
    struct Case {
        const char* name;
        const char* file;     // created, one record written
        int16_t failClose;    // what the observer makes of the close; 0 lets it run
        int16_t status;       // pending after the assignment
        uintmax_t hostBytes;  // the size of C:\A.FIL then
    };
    // When the observer fails the close, its 77 is reported, yet the 32768 bytes still reach the
    // host. In the last case the file is on F:, so A.FIL stays at 0 bytes.
    const Case cases[] = {
        {"a close that succeeds", "C:\\A.FIL", 0, DosStatus::Ok, RecordBytes},
        {"a close that the observer fails", "C:\\A.FIL", 77, 77, RecordBytes},
        {"a write-back that fails", "F:\\BIG.FIL", 0, DosStatus::WriteFailed, 0},
    };
    for (const Case& c : cases) {
        // Also drops the observer of the previous round, whose hook refers to that round's seen,
        // which no longer exists.
        ASSERT_TRUE(InitDos({{'C', root}, {'F', root + "/FULL"}}, "C:\\"));
        // Empties what the previous round wrote, so that the size checked below belongs to this
        // round.
        WriteHost("A.FIL", "");
        DosFile file;
        AssignFile(file, c.file, RecordBytes);
        CreateFile(file);
        WriteRecord(file, record.data());
        // Ok even for the file on F:, because the record has not been handed to the host yet.
        ASSERT_EQ(TakeIoStatus(), DosStatus::Ok) << c.name;
        std::vector<std::string> seen;
        SetFileOpObserver({[&c](FileOp op, const std::string&) -> int16_t {
                               return op == FileOp::Close ? c.failClose : int16_t{0};
                           },
                           [&seen](FileOp op, const std::string& name, int16_t status) {
                               seen.push_back(std::string(FileOpName(op)) + " " + name + " " +
                                              std::to_string(status));
                           }});
        // The assignment closes the old file first, under its old name, and leaves that close's
        // status pending. Even when the close fails, the file takes the new name and counts as
        // closed.
        AssignFile(file, "C:\\B.FIL", 4);
        const std::vector<std::string> expected = {std::string("close ") + c.file + " " +
                                                   std::to_string(c.status)};
        EXPECT_EQ(seen, expected) << c.name;
        EXPECT_EQ(TakeIoStatus(), c.status) << c.name;
        EXPECT_EQ(file.Mode, FileMode::Closed) << c.name;
        EXPECT_EQ(file.Name, "C:\\B.FIL") << c.name;
        EXPECT_EQ(std::filesystem::file_size(Host("A.FIL")), c.hostBytes) << c.name;
        std::filesystem::remove(root + "/FULL/BIG.FIL");
    }
}

// Only regular files are files: anything else under a file's name is
// refused at once, a FIFO too, which an open would otherwise wait on for
// a writer forever. The DOS device names stay devices.
TEST_F(DosFilesTest, WhatIsNoRegularFileIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo(Host("PIPE.FIL").c_str(), 0666), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Host("SOCKET.FIL");
    // sun_path is a short fixed array. Requiring a length strictly below its size leaves room for
    // the terminating zero that strcpy adds.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding is what creates the socket's entry in the directory; no connection is needed.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(mkdir(Host("DIR.FIL").c_str(), 0777), 0);
    // Maps D: to the host's devices, so D:\ZERO finds the character device /dev/zero by the lookup
    // in any case.
    ASSERT_TRUE(InitDos({{'C', root}, {'D', "/dev"}}, "C:\\"));

    for (const char* name : {"PIPE.FIL", "SOCKET.FIL", "DIR.FIL", "D:\\ZERO"}) {
        for (const FileMode mode : {FileMode::ReadOnly, FileMode::ReadWrite, FileMode::WriteOnly}) {
            DosFile file;
            AssignFile(file, name, 1);
            OpenFile(file, mode);
            EXPECT_EQ(TakeIoStatus(), DosStatus::AccessDenied) << name;
            EXPECT_EQ(file.Mode, FileMode::Closed) << name;
        }
        DosFile file;
        AssignFile(file, name, 1);
        CreateFile(file);
        EXPECT_EQ(TakeIoStatus(), DosStatus::AccessDenied) << name << " created";
    }
    close(listener);

    DosFile device;
    // The device name counts despite the extension and the directory, which does not exist on the
    // drive.
    AssignFile(device, "C:\\ANY\\NUL.TXT", 1);
    OpenFile(device, FileMode::WriteOnly);
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok) << "NUL stays a device";
    CloseFile(device);
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok);
}

// The lock of a run on its directory: another holder is refused, as a
// second run would be; the run itself may meet its own directory again.
TEST_F(DosFilesTest, ADirectoryIsLockedForOneHolderAtATime) {
    ASSERT_EQ(mkdir(Host("DATA").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Host("BUSY").c_str(), 0777), 0);
    WriteHost("FILE.FIL", "x");
    EXPECT_EQ(LockDirectory("C:\\DATA"), DosStatus::Ok);
    // A second flock through a new descriptor would conflict even within one process, so a
    // repeated call has to recognise the directory as already held, here under another spelling.
    EXPECT_EQ(LockDirectory("c:\\data\\"), DosStatus::Ok) << "held by this run already";
    // A flock belongs to the open file description, not to the process, so this separate open
    // stands in for a second run.
    const int other = open(Host("BUSY").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    // LOCK_NB makes a conflict fail at once instead of hanging the test.
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(LockDirectory("C:\\BUSY"), DosStatus::AccessDenied) << "held by another";
    close(other);
    EXPECT_EQ(LockDirectory("C:\\NONE"), DosStatus::PathNotFound);
    // A plain file is reported like a missing directory.
    EXPECT_EQ(LockDirectory("C:\\FILE.FIL"), DosStatus::PathNotFound);
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok) << "a query leaves no status";
}

TEST_F(DosFilesTest, DirectoryNamesAreTheHostSpellings) {
    WriteHost("DIR/ACCOUNT.001", "a");
    WriteHost("DIR/account.001", "b");
    // Both case variants are listed, unlike a lookup, which settles on one. They are sorted before
    // the comparison so the test does not depend on the order in which they come back.
    std::vector<std::string> names = DirectoryNames("c:\\dir");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ACCOUNT.001", "account.001"}));
    EXPECT_TRUE(DirectoryNames("C:\\NONE").empty());
}

}  // namespace
}  // namespace tb::platform
