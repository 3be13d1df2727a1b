#include "datafiles/record_access.h"

#include <cstring>
#include <string>
#include <vector>

#include "layouts/register_record.h"
#include "support/data_files_fixture.h"

namespace tb {
namespace {

using RecordAccessTest = testing::DataFilesFixture;

// Enough 57-byte records to cross the write window and the read-ahead.
constexpr int32_t Records = 6000;

// Sets some fields of entry from index, leaving the others as they are.
void FillSome(int32_t index, RegisterRecord& entry) {
    entry.Description.Assign("Entry " + std::to_string(index));
    entry.CategoryCode = static_cast<uint8_t>(index);
    entry.CategorySub = static_cast<uint8_t>(index >> 8);
    entry.Byte56 = 0x56;
}

// What the writes leave in record index: those fields on zeros.
RegisterRecord Entry(int32_t index) {
    RegisterRecord entry{};
    FillSome(index, entry);
    return entry;
}

// Writes the records with WriteBuiltRecord and reads them back with
// RecordToRead, watched or not; the host's bytes, and how many reads came
// straight from the buffers.
std::string WriteAndReadBack(testing::TempDrive& drive, bool watched, int32_t& readInPlace) {
    // An observer that only looks on sends every transfer the long way.
    platform::FileOpObserver observer;
    if (watched) observer.After = [](platform::FileOp, const std::string&, int16_t) {};
    platform::SetFileOpObserver(observer);
    platform::DosFile file;
    platform::AssignFile(file, "REG.FIL", RegisterRecordSize);
    platform::CreateFile(file);
    CheckFile(file);
    for (int32_t i = 0; i < Records; ++i) {
        WriteBuiltRecord<RegisterRecord>(file, i,
                                         [i](RegisterRecord& entry) { FillSome(i, entry); });
        EXPECT_EQ(FileErrors.LastIoStatus, 0);
    }
    platform::CloseFile(file);
    CheckFile(file);
    platform::OpenFile(file, platform::FileMode::ReadOnly);
    CheckFile(file);
    readInPlace = 0;
    // In order, and then back before the read-ahead.
    std::vector<int32_t> order;
    for (int32_t i = 0; i < Records; ++i) order.push_back(i);
    order.insert(order.end(), {1, Records / 2, 0});
    for (int32_t i : order) {
        RegisterRecord spare;
        const RegisterRecord& entry = RecordToRead(file, i, spare);
        EXPECT_EQ(FileErrors.LastIoStatus, 0);
        const RegisterRecord expected = Entry(i);
        EXPECT_EQ(std::memcmp(&entry, &expected, sizeof entry), 0) << i;
        if (&entry != &spare) ++readInPlace;
    }
    platform::CloseFile(file);
    CheckFile(file);
    platform::SetFileOpObserver({});
    return drive.ReadHost("REG.FIL");
}

TEST_F(RecordAccessTest, RecordsInTheBuffersAsThoseTheLongWay) {
    int32_t watchedInPlace = 0;
    int32_t unwatchedInPlace = 0;
    const std::string watched = WriteAndReadBack(*drive, true, watchedInPlace);
    const std::string unwatched = WriteAndReadBack(*drive, false, unwatchedInPlace);
    EXPECT_EQ(watched.size(), size_t{Records} * RegisterRecordSize);
    EXPECT_TRUE(watched == unwatched) << "the host bytes differ";
    EXPECT_EQ(watchedInPlace, 0);
    EXPECT_GT(unwatchedInPlace, 0);
}

}  // namespace
}  // namespace tb
