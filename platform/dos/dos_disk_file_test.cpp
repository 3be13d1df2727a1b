/*
 * Checks that buffered record files give the same statuses, data and sizes as unbuffered ones
 * would. A random mix of operations on one or more handles is compared step by step with a model
 * in memory; further tests count the host transfers, recreate a file under a second handle, and
 * end a process with a file still open. A failed operation leaves a pending status, so one
 * TakeIoStatus can check a whole run of calls.
 */
#include "platform/dos/dos_disk_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/dos_fixture.h"

namespace tb::platform {
namespace {

// The file as unbuffered I/O would leave it, with one position per handle.
struct FileModel {
    std::string Bytes;
    std::vector<int64_t> Positions;
};

class BufferedFileTest : public testing::DosFixture {
  protected:
    // Runs steps random operations through handles files on one host file of
    // records of recordSize, checking each against the model.
    void RunMix(uint32_t seed, uint16_t recordSize, int handles, int steps) {
        std::mt19937 random(seed);
        // limit must be above zero, as it is the divisor. The generator's raw values are used: the
        // standard fixes them for a seed, so a failing seed and step can be repeated.
        auto below = [&random](int64_t limit) {
            return static_cast<int64_t>(random() % static_cast<uint64_t>(limit));
        };
        std::vector<DosFile> files(handles);
        FileModel model;
        model.Positions.assign(handles, 0);
        for (DosFile& file : files) AssignFile(file, "mix.fil", recordSize);
        CreateFile(files[0]);
        for (int h = 1; h < handles; ++h) OpenFile(files[h]);
        ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
        std::vector<char> record(recordSize);
        std::vector<char> got(recordSize);
        // One record more than fits in 64 KiB: 1150 for 57-byte records, 2 for 65535-byte ones. A
        // random seek may go twice this far past the end, well clear of a 64 KiB window.
        const int64_t windowRecords = 65536 / recordSize + 1;
        int h = 0;
        for (int step = 0; step < steps; ++step) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
            if (below(8) == 0) h = static_cast<int>(below(handles));
            DosFile& file = files[h];
            int64_t& position = model.Positions[h];
            int64_t records = static_cast<int64_t>(model.Bytes.size()) / recordSize;
            // Out of 100 steps, about 10 seek, 40 write, 42 read, 3 check the size, 3 truncate and
            // 2 close and reopen.
            int64_t choice = below(100);
            if (choice < 10) {
                // Near the end, anywhere, or a window away.
                int64_t target =
                    below(2) ? records - 2 + below(5) : below(records + 2 * windowRecords + 1);
                // With fewer than two records the first form can go below zero, which SeekRecord
                // refuses: an empty file gives -2 to 2.
                target = std::max<int64_t>(target, 0);
                SeekRecord(file, static_cast<int32_t>(target));
                position = target * recordSize;
            } else if (choice < 50) {
                for (char& ch : record) ch = static_cast<char>(random());
                WriteRecord(file, record.data());
                // A write past the end leaves a gap that reads as zeros. The resize is also needed
                // by replace, which throws when the position lies beyond the string's size.
                if (model.Bytes.size() < static_cast<size_t>(position)) {
                    model.Bytes.resize(static_cast<size_t>(position), '\0');
                }
                model.Bytes.replace(static_cast<size_t>(position), recordSize, record.data(),
                                    recordSize);
                position += recordSize;
            } else if (choice < 92) {
                // The filler shows that a failed read leaves the caller's buffer untouched.
                std::fill(got.begin(), got.end(), '?');
                ReadRecord(file, got.data());
                bool whole = position + recordSize <= static_cast<int64_t>(model.Bytes.size());
                ASSERT_EQ(TakeIoStatus(), whole ? DosStatus::Ok : DosStatus::ReadPastEnd);
                std::string expected =
                    whole ? model.Bytes.substr(static_cast<size_t>(position), recordSize)
                          : std::string(recordSize, '?');
                ASSERT_EQ(std::string(got.data(), recordSize), expected);
                if (whole) position += recordSize;
            } else if (choice < 95) {
                ASSERT_EQ(FileSizeRecords(file), records);
                // The directory search has to report the size with the bytes a handle still holds
                // unwritten.
                FoundEntry entry = FindEntry("MIX.FIL", DosAttr::AnyFile);
                ASSERT_EQ(entry.Size, model.Bytes.size());
            } else if (choice < 98) {
                TruncateFile(file);
                // With the position past the end, truncating lengthens the file with zeros
                // instead. The other handles' positions stay as they are.
                model.Bytes.resize(static_cast<size_t>(position), '\0');
            } else {
                CloseFile(file);
                OpenFile(file);
                position = 0;
            }
            ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
        }
        for (DosFile& file : files) CloseFile(file);
        ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
        EXPECT_EQ(ReadHost("MIX.FIL"), model.Bytes) << "seed " << seed;
    }
};

TEST_F(BufferedFileTest, EveryMixOfOperationsActsAsUnbufferedIo) {
    struct Case {
        uint16_t RecordSize;
        int Handles;
        int Steps;
    };
    // Record sizes run from one byte to 65535, the largest a uint16_t holds. With two or three
    // handles, what one has buffered must show through the others.
    const std::vector<Case> cases = {
        {57, 1, 40000}, {1, 1, 20000},  {4096, 1, 4000}, {65535, 1, 300},
        {57, 2, 30000}, {10, 3, 20000}, {3000, 2, 4000},
    };
    uint32_t seed = 1;
    for (const Case& c : cases) {
        RunMix(seed++, c.RecordSize, c.Handles, c.Steps);
        // A fatal assertion returns from RunMix alone, so the loop has to ask before it goes on.
        if (HasFatalFailure()) return;
        std::filesystem::remove(Host("MIX.FIL"));
    }
}

// Record after record, a file is read in blocks of 256 KiB and written in
// blocks of 64 KiB: also when records are shifted down in place, read ahead
// of where they are written.
TEST_F(BufferedFileTest, RecordsAreReadIn256KiBAndWrittenIn64KiB) {
    constexpr uint16_t RecordSize = 57;
    constexpr int Records = 20000;  // 1,140,000 bytes: 18 blocks written, 5 read
    constexpr uint64_t Blocks = (uint64_t{RecordSize} * Records + 65535) / 65536;
    constexpr uint64_t ReadBlocks = (uint64_t{RecordSize} * Records + 262143) / 262144;
    enum class Pattern { Write, Read, ShiftDown, Copy };
    struct Case {
        Pattern What;
        uint64_t MaxReads;
        uint64_t MaxWrites;
    };
    // A record that straddles the end of a block starts the next one, so
    // a few more transfers than blocks are allowed.
    const std::vector<Case> cases = {
        {Pattern::Write, 0, Blocks + 1},
        {Pattern::Read, ReadBlocks + 1, 0},
        {Pattern::ShiftDown, ReadBlocks + 1, Blocks + 1},
        {Pattern::Copy, ReadBlocks + 1, Blocks + 1},
    };
    std::vector<char> record(RecordSize);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.What));
        DosFile file;
        AssignFile(file, "BLOCKS.FIL", RecordSize);
        CreateFile(file);
        for (int r = 0; r < Records; ++r) {
            std::fill(record.begin(), record.end(), static_cast<char>(r));
            WriteRecord(file, record.data());
        }
        CloseFile(file);
        ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
        std::string expected = ReadHost("BLOCKS.FIL");

        // Differences are taken because filling the file has already been counted; closing it
        // first puts those writes before this point.
        const DiskTransferCounts before = DiskTransfers();
        DosFile copy;
        AssignFile(copy, "COPY.FIL", RecordSize);
        OpenFile(file);
        switch (c.What) {
            case Pattern::Write:
                SeekRecord(file, 0);
                for (int r = 0; r < Records; ++r)
                    WriteRecord(file, expected.data() + r * RecordSize);
                break;
            case Pattern::Read:
                for (int r = 0; r < Records; ++r) ReadRecord(file, record.data());
                break;
            case Pattern::ShiftDown:
                // One handle alternates between reading r and writing r - 1, and these seeks must
                // not cost a transfer each.
                for (int r = 1; r < Records; ++r) {
                    SeekRecord(file, r);
                    ReadRecord(file, record.data());
                    SeekRecord(file, r - 1);
                    WriteRecord(file, record.data());
                }
                // After the loop the last two records are alike; cutting at Records - 1 leaves
                // 19,999, which matches expected without its first record.
                SeekRecord(file, Records - 1);
                TruncateFile(file);
                expected.erase(0, RecordSize);
                break;
            case Pattern::Copy:
                CreateFile(copy);
                for (int r = 0; r < Records; ++r) {
                    ReadRecord(file, record.data());
                    WriteRecord(copy, record.data());
                }
                CloseFile(copy);
                break;
        }
        // Closing writes out what is buffered, so it has to come before the second count.
        CloseFile(file);
        ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
        const DiskTransferCounts after = DiskTransfers();
        EXPECT_LE(after.Reads - before.Reads, c.MaxReads);
        EXPECT_LE(after.Writes - before.Writes, c.MaxWrites);
        EXPECT_EQ(ReadHost(c.What == Pattern::Copy ? "COPY.FIL" : "BLOCKS.FIL"), expected);
    }
}

TEST_F(BufferedFileTest, ARecreatedFileDropsWhatAnotherHandleHadNotYetWritten) {
    DosFile writer;
    DosFile creator;
    AssignFile(writer, "shared.fil", 4);
    AssignFile(creator, "SHARED.FIL", 4);
    CreateFile(writer);
    WriteRecord(writer, "old!");
    // The writer's bytes are still buffered at this point. It closes last, so if they went to the
    // file of this name then, they would replace "new!" on the host.
    CreateFile(creator);
    WriteRecord(creator, "new!");
    CloseFile(creator);
    CloseFile(writer);
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok);
    EXPECT_EQ(ReadHost("SHARED.FIL"), "new!");
}

TEST_F(BufferedFileTest, WritesReachTheHostAtCloseAndWhenTheProcessEnds) {
    DosFile file;
    AssignFile(file, "kept.fil", 3);
    CreateFile(file);
    WriteRecord(file, "abc");
    ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
    EXPECT_EQ(ReadHost("KEPT.FIL"), "") << "still in the window";
    CloseFile(file);
    EXPECT_EQ(ReadHost("KEPT.FIL"), "abc");

    // The block runs in a child process. std::exit destroys no heap object, so the bytes have to
    // be written by something other than the DosFile's destructor. The exit code is the I/O
    // status, expected to be 0.
    EXPECT_EXIT(
        {
            DosFile* open = new DosFile;  // never closed nor destroyed
            AssignFile(*open, "ended.fil", 3);
            CreateFile(*open);
            WriteRecord(*open, "xyz");
            std::exit(TakeIoStatus());
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadHost("ENDED.FIL"), "xyz");
}

}  // namespace
}  // namespace tb::platform
