// TransferRecord: SeekRecord and then ReadRecord or WriteRecord, done in one
// step where the buffers hold the record. The common case of a conversion
// (no status pending, no observer, the record in the buffer) is a few
// compares and the copy; everything else goes through the two watched
// operations, which are the reference the tests hold it against.
#include <cstdint>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/dos_disk_file.h"
#include "platform/dos/dos_open_file.h"
#include "platform/dos/dos_status.h"

namespace tb::platform {

namespace {

// SeekNow and then ReadNow or WriteNow, all but the copy, where they need no
// host call and cannot fail: where the record's bytes lie in the buffers.
// Null, having changed nothing, where they need more.
inline uint8_t* RecordInBuffers(DosFile& file, int32_t record, bool write) {
    // Only an open file has a host side. A negative record lies before
    // every buffer, which the buffers' checks refuse.
    if (file.Host == nullptr) return nullptr;
    OpenFileState& host = *file.Host;
    if (host.IsDevice) return nullptr;
    const int64_t position = int64_t{record} * file.RecordSize;
    uint8_t* at = nullptr;
    if (write) {
        if (!host.Writable || !host.Guarded) return nullptr;
        at = BufferedBytesToWrite(host.Disk, position, file.RecordSize);
    } else {
        if (!host.Readable) return nullptr;
        at = const_cast<uint8_t*>(BufferedBytesToRead(host.Disk, position, file.RecordSize));
    }
    if (at != nullptr) host.Position = position + file.RecordSize;
    return at;
}

void CopyRecord(const DosFile& file, uint8_t* at, void* buffer, bool write) {
    if (write) {
        std::memcpy(at, buffer, file.RecordSize);
    } else {
        std::memcpy(buffer, at, file.RecordSize);
    }
}

[[gnu::noinline]] void TransferPlainly(DosFile& file, int32_t record, void* buffer, bool write) {
    SeekRecord(file, record);
    if (write) {
        WriteRecord(file, buffer);
    } else {
        ReadRecord(file, buffer);
    }
}

// With an observer: it sees both operations, and a failure to inject counts
// each before it runs, so that only without one may the two be done as one.
[[gnu::noinline]] void TransferWatched(DosFile& file, int32_t record, void* buffer, bool write) {
    uint8_t* at = nullptr;
    if (DosUnit.PendingIoStatus != DosStatus::Ok || DosUnit.FileObserver.Before ||
        (at = RecordInBuffers(file, record, write)) == nullptr) {
        TransferPlainly(file, record, buffer, write);
        return;
    }
    CopyRecord(file, at, buffer, write);
    if constexpr (FileChecksAsserted) DosUnit.PendingIoStatusFile = file.Name;
    DosUnit.FileObserver.After(FileOp::Seek, file.Name, DosStatus::Ok);
    DosUnit.FileObserver.After(write ? FileOp::Write : FileOp::Read, file.Name, DosStatus::Ok);
}

}  // namespace

uint8_t* BufferedRecord(DosFile& file, int32_t record, size_t size, bool write) {
    if (DosUnit.PendingIoStatus != DosStatus::Ok || DosUnit.FileObserver.Before ||
        DosUnit.FileObserver.After || size != file.RecordSize)
        return nullptr;
    uint8_t* at = RecordInBuffers(file, record, write);
    // The operation on file and the check of it, which leave no file named.
    if constexpr (FileChecksAsserted) {
        if (at != nullptr) DosUnit.PendingIoStatusFile.reset();
    }
    return at;
}

bool TransferRecord(DosFile& file, int32_t record, void* buffer, bool write) {
    if (uint8_t* at = BufferedRecord(file, record, file.RecordSize, write)) [[likely]] {
        CopyRecord(file, at, buffer, write);
        return true;
    }
    if (DosUnit.PendingIoStatus != DosStatus::Ok || DosUnit.FileObserver.Before ||
        DosUnit.FileObserver.After) {
        TransferWatched(file, record, buffer, write);
    } else {
        TransferPlainly(file, record, buffer, write);
    }
    return false;
}

}  // namespace tb::platform
