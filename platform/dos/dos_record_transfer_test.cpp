// TransferRecord against its plain form, SeekRecord followed by ReadRecord
// or WriteRecord: the same statuses, records, watched operations and host
// bytes, whether the buffers hold the record or not.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_test_fixture.h"

namespace tb::platform::testing {
namespace {

struct Transfer {
    int32_t Record;
    bool Write;
    char Bytes[5];  // what a write writes
};

class DosRecordTransferTest : public DosFixture {
  protected:
    // Runs the transfers on a fresh copy of a five-record file opened in
    // mode, one step or two, and returns all that can be seen of them.
    std::string Observe(FileMode mode, bool oneStep, const std::vector<Transfer>& transfers);
};

std::string DosRecordTransferTest::Observe(FileMode mode, bool oneStep,
                                           const std::vector<Transfer>& transfers) {
    WriteHost("DATA.FIL", "aaaabbbbccccddddeeee");
    std::string seen;
    SetFileOpObserver({nullptr, [&seen](FileOp op, const std::string& name, int16_t status) {
                           seen += std::string(FileOpName(op)) + " " + name + " " +
                                   std::to_string(status) + "\n";
                       }});
    DosFile file;
    AssignFile(file, "DATA.FIL", 4);
    if (mode != FileMode::Closed) OpenFile(file, mode);
    for (const Transfer& t : transfers) {
        char record[5] = "----";
        if (t.Write) std::memcpy(record, t.Bytes, 4);
        if (oneStep) {
            TransferRecord(file, t.Record, record, t.Write);
        } else {
            SeekRecord(file, t.Record);
            if (t.Write) {
                WriteRecord(file, record);
            } else {
                ReadRecord(file, record);
            }
        }
        // Every other transfer leaves its status pending for the next.
        const bool take = (&t - transfers.data()) % 2 == 1;
        seen += "record " + std::string(record, 4) +
                (take ? " status " + std::to_string(TakeIoStatus()) : "") + "\n";
    }
    // The position the last transfer left, where a truncation cuts.
    seen += "status " + std::to_string(TakeIoStatus()) + "\n";
    TruncateFile(file);
    CloseFile(file);
    seen += "status " + std::to_string(TakeIoStatus()) + "\n";
    SetFileOpObserver({});
    return seen + "host " + ReadHost("DATA.FIL");
}

TEST_F(DosRecordTransferTest, OneStepDoesWhatTheSeekAndTheTransferDo) {
    const std::vector<Transfer> mixed = {
        {0, false, ""},     {3, false, ""}, {1, true, "XXXX"},   {1, false, ""},
        {5, true, "FFFF"},  {5, false, ""}, {2, true, "YYYY"},   {0, false, ""},
        {9, false, ""},     {0, false, ""}, {-1, false, ""},     {0, false, ""},
        {-1, true, "ZZZZ"}, {4, false, ""}, {40000, true, "GG"}, {4, false, ""},
    };
    struct Case {
        const char* What;
        FileMode Mode;
    };
    const Case cases[] = {
        {"read and write", FileMode::ReadWrite},
        {"read only", FileMode::ReadOnly},
        {"write only", FileMode::WriteOnly},
        {"not open", FileMode::Closed},
    };
    for (const Case& c : cases) {
        const std::string plain = Observe(c.Mode, false, mixed);
        const std::string oneStep = Observe(c.Mode, true, mixed);
        EXPECT_EQ(oneStep, plain) << c.What;
    }
}

}  // namespace
}  // namespace tb::platform::testing
