// The record access of every fixed-record file: position, read or write
// one record, check.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "errors/file_errors.h"
#include "platform/dos/dos.h"

namespace tb {

// Positions file at record index (from 0), reads one record into buffer or,
// when write is true, writes one from it, and checks the file: a failure
// ends the run with the file's name and the status text.
void AccessRecord(platform::DosFile& file, int32_t index, void* buffer, bool write);

// Record index of file where it lies: in the file's buffers when the read
// needs nothing else (see BufferedRecord), else read into spare; checked
// either way, as AccessRecord does. The reference holds until the next
// operation on any file open on the same host file. Reading fields
// straight from the buffer spares the copy, whose narrow reads of wide
// stores stall the processor.
template <class Record>
inline const Record& RecordToRead(platform::DosFile& file, int32_t index, Record& spare) {
    static_assert(std::is_trivially_copyable_v<Record> && alignof(Record) == 1);
    if (const uint8_t* at = platform::BufferedRecord(file, index, sizeof(Record), false))
        [[likely]] {
        FileErrors.LastIoStatus = platform::DosStatus::Ok;
        return *std::launder(reinterpret_cast<const Record*>(at));
    }
    AccessRecord(file, index, static_cast<void*>(&spare), false);
    return spare;
}

// Writes as record index of file what build makes of a Record of zeros,
// built in the file's buffers where the write needs nothing else, and
// checks the file as AccessRecord does. build must not touch the file, nor
// fail: the record counts as written before it runs.
template <class Record, class Build>
inline void WriteBuiltRecord(platform::DosFile& file, int32_t index, Build&& build) {
    static_assert(std::is_trivially_copyable_v<Record> && alignof(Record) == 1);
    if (uint8_t* at = platform::BufferedRecord(file, index, sizeof(Record), true)) [[likely]] {
        build(*new (at) Record{});
        FileErrors.LastIoStatus = platform::DosStatus::Ok;
        return;
    }
    Record record{};
    build(record);
    AccessRecord(file, index, static_cast<void*>(&record), true);
}

}  // namespace tb
