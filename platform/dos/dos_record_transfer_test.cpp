// TransferRecord against its plain form, SeekRecord followed by ReadRecord
// or WriteRecord: the same statuses, records, watched operations and host
// bytes, whether the buffers hold the record or not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos_status.h"
#include "support/dos_fixture.h"

namespace tb::platform::testing {
namespace {

struct Transfer {
    int32_t Record;
    bool Write;
    char Fill = 0;  // what a write fills its record with
    int File = 0;   // which of the two open files
};

struct TransferSetup {
    uint16_t RecordSize = 4;
    size_t HostBytes = 20;
    FileMode Modes[2] = {FileMode::ReadWrite, FileMode::Closed};
    // The watched operation that the observer fails (from 1), or 0.
    int FailAt = 0;
    // Which transfers run unwatched, where the one step is the common
    // case: every other from the first or the second, or all.
    enum { EvenOnes, OddOnes, All } Unwatched = OddOnes;
    // Whether each transfer's status is taken, or every other one's, the
    // first left pending for the next.
    bool TakeEach = false;
    const char* Name = "DATA.FIL";
};

class DosRecordTransferTest : public DosFixture {
  protected:
    // Runs the transfers on a fresh DATA.FIL, one step or two, and returns
    // all that can be seen of them.
    std::string Observe(const TransferSetup& setup, bool oneStep,
                        const std::vector<Transfer>& transfers);
    // Observe, one step against two, with each choice of the transfers
    // that run unwatched.
    void ExpectOneStepAsTwo(TransferSetup setup, const std::vector<Transfer>& transfers,
                            const char* what);
    // How many transfers were done within the buffers in one step.
    int doneInBuffers = 0;
};

void DosRecordTransferTest::ExpectOneStepAsTwo(TransferSetup setup,
                                               const std::vector<Transfer>& transfers,
                                               const char* what) {
    for (auto unwatched : {TransferSetup::EvenOnes, TransferSetup::OddOnes, TransferSetup::All}) {
        setup.Unwatched = unwatched;
        EXPECT_EQ(Observe(setup, true, transfers), Observe(setup, false, transfers))
            << what << ", unwatched " << unwatched;
    }
}

std::string DosRecordTransferTest::Observe(const TransferSetup& setup, bool oneStep,
                                           const std::vector<Transfer>& transfers) {
    std::string bytes(setup.HostBytes, ' ');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i / 4 % 26);
    WriteHost("DATA.FIL", bytes);
    std::string seen;
    int operations = 0;
    auto before = [&](FileOp, const std::string&) -> int16_t {
        return ++operations == setup.FailAt ? DosStatus::WriteFailed : DosStatus::Ok;
    };
    auto after = [&seen](FileOp op, const std::string& name, int16_t status) {
        seen += std::string(FileOpName(op)) + " " + name + " " + std::to_string(status) + "\n";
    };
    const FileOpObserver observer = {
        setup.FailAt != 0 ? std::function<int16_t(FileOp, const std::string&)>(before) : nullptr,
        after};
    SetFileOpObserver(observer);
    DosFile files[2];
    for (int f = 0; f < 2; ++f) {
        AssignFile(files[f], setup.Name, setup.RecordSize);
        if (setup.Modes[f] != FileMode::Closed) OpenFile(files[f], setup.Modes[f]);
    }
    for (const Transfer& t : transfers) {
        const size_t index = &t - transfers.data();
        const bool watched = setup.Unwatched != TransferSetup::All &&
                             index % 2 == (setup.Unwatched == TransferSetup::EvenOnes ? 1 : 0);
        DosFile& file = files[t.File];
        std::string record(setup.RecordSize, '-');
        if (t.Write) record.assign(setup.RecordSize, t.Fill);
        // A failure to inject still counts the unwatched transfers.
        if (!watched) SetFileOpObserver({observer.Before, nullptr});
        if (oneStep) {
            const bool nothingToCheck = TransferRecord(file, t.Record, record.data(), t.Write);
            // Only the unwatched transfer with nothing pending may say so.
            if (nothingToCheck) {
                ++doneInBuffers;
                EXPECT_FALSE(watched) << t.Record;
                EXPECT_EQ(DosUnit.PendingIoStatus, DosStatus::Ok) << t.Record;
            }
        } else {
            SeekRecord(file, t.Record);
            if (t.Write) {
                WriteRecord(file, record.data());
            } else {
                ReadRecord(file, record.data());
            }
        }
        if (!watched) SetFileOpObserver(observer);
        const bool take = setup.TakeEach || index % 2 == 1;
        seen += "record " + record + (take ? " status " + std::to_string(TakeIoStatus()) : "") +
                (watched ? "" : " unwatched") + "\n";
    }
    // The position the last transfer left, where a truncation cuts.
    seen += "status " + std::to_string(TakeIoStatus()) + "\n";
    TruncateFile(files[0]);
    for (DosFile& file : files) CloseFile(file);
    seen += "status " + std::to_string(TakeIoStatus()) + "\n";
    SetFileOpObserver({});
    return seen + "host " + ReadHost("DATA.FIL");
}

TEST_F(DosRecordTransferTest, OneStepDoesWhatTheSeekAndTheTransferDo) {
    const std::vector<Transfer> mixed = {
        {0, false},  {3, false},     {1, true, 'X'},  {1, false},     {5, true, 'F'},
        {5, false},  {2, true, 'Y'}, {0, false},      {9, false},     {0, false},
        {-1, false}, {0, false},     {-1, true, 'Z'}, {4, false},     {40000, true, 'G'},
        {4, false},  {6, true, 'H'}, {6, false},      {7, true, 'I'}, {2, false},
    };
    struct Case {
        const char* What;
        FileMode Mode;
        size_t HostBytes;
        const char* Name = "DATA.FIL";
    };
    const Case cases[] = {
        {"read and write", FileMode::ReadWrite, 20},
        {"read only", FileMode::ReadOnly, 20},
        {"write only", FileMode::WriteOnly, 20},
        {"not open", FileMode::Closed, 20},
        {"a last record short of a byte", FileMode::ReadWrite, 23},
        {"a last record short of three bytes", FileMode::ReadOnly, 21},
        {"a device", FileMode::ReadWrite, 20, "NUL"},
    };
    for (const Case& c : cases) {
        TransferSetup setup;
        setup.Modes[0] = c.Mode;
        setup.HostBytes = c.HostBytes;
        setup.Name = c.Name;
        ExpectOneStepAsTwo(setup, mixed, c.What);
    }
    EXPECT_GT(doneInBuffers, 0) << "the table reaches the one step";
}

// Runs of transfers one after another, from first to last.
void AddRun(std::vector<Transfer>& transfers, int32_t first, int32_t last, bool write, char fill) {
    for (int32_t record = first; record <= last; ++record)
        transfers.push_back({record, write, fill});
}

TEST_F(DosRecordTransferTest, OneStepAtTheBuffersEdgesWithTwoFilesOnOneHostFile) {
    // Records of 100 bytes in 70,000. A buffer filled from record r holds
    // 655 records and a part: reading from 0, record 655 lies across its
    // end; writing from 700, record 1355 does.
    std::vector<Transfer> edges;
    AddRun(edges, 0, 700, false, 0);
    edges.insert(edges.end(),
                 {
                     {0, false},         {9, true, 'A'},      {10, true, 'B'},  {10, false},
                     {9, false},         {3, true, 'C', 1},   {3, false},       {4, false, 0, 1},
                     {699, false},       {655, true, 'D'},    {656, true, 'E'}, {655, false},
                     {656, false, 0, 1}, {701, true, 'F'},    {700, true, 'G'}, {701, true, 'H'},
                     {702, false, 0, 1}, {702, true, 'I', 1}, {703, true, 'J'}, {702, false},
                     {-1, true, 'K'},    {-1, false},
                 });
    AddRun(edges, 704, 1360, true, 'L');
    AddRun(edges, 1350, 1361, false, 0);
    edges.insert(edges.end(), {{1302, true, 'M', 1}, {1303, true, 'N'}, {1302, false}});
    struct Case {
        const char* What;
        FileMode First, Second;
        int FailAt;
    };
    const Case cases[] = {
        {"one file", FileMode::ReadWrite, FileMode::Closed, 0},
        {"two files", FileMode::ReadWrite, FileMode::ReadWrite, 0},
        {"the second read only", FileMode::ReadWrite, FileMode::ReadOnly, 0},
        {"the first read only", FileMode::ReadOnly, FileMode::ReadWrite, 0},
        {"the first write only", FileMode::WriteOnly, FileMode::ReadWrite, 0},
        {"a failure at the first transfer's read", FileMode::ReadWrite, FileMode::ReadWrite, 4},
        {"a failure at a seek", FileMode::ReadWrite, FileMode::ReadWrite, 703},
        {"a failure at a write", FileMode::ReadWrite, FileMode::ReadWrite, 1420},
    };
    for (const Case& c : cases) {
        TransferSetup setup;
        setup.RecordSize = 100;
        setup.HostBytes = 70'000;
        setup.Modes[0] = c.First;
        setup.Modes[1] = c.Second;
        setup.FailAt = c.FailAt;
        setup.TakeEach = true;
        ExpectOneStepAsTwo(setup, edges, c.What);
    }
    EXPECT_GT(doneInBuffers, 1000) << "the runs go through the one step";
}

}  // namespace
}  // namespace tb::platform::testing
