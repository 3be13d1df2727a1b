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

// What is left of a transfer within the buffers: RecordSize bytes to copy
// from From to To.
struct BufferedTransfer {
    const void* From = nullptr;
    void* To = nullptr;
};

// SeekNow and then ReadNow or WriteNow, all but the copy, where they need no
// host call and cannot fail; false, having changed nothing, where they need
// more.
inline bool TransferInBuffers(DosFile& file, int32_t record, void* buffer, bool write,
                              BufferedTransfer& copy) {
    // Only an open file has a host side. A negative record lies before
    // every buffer, which the buffers' checks refuse.
    if (file.Host == nullptr) return false;
    OpenFileState& host = *file.Host;
    if (host.IsDevice) return false;
    const int64_t position = int64_t{record} * file.RecordSize;
    if (write) {
        if (!host.Writable || !host.Guarded) return false;
        copy.From = buffer;
        copy.To = BufferedBytesToWrite(host.Disk, position, file.RecordSize);
        if (copy.To == nullptr) return false;
    } else {
        if (!host.Readable) return false;
        copy.From = BufferedBytesToRead(host.Disk, position, file.RecordSize);
        copy.To = buffer;
        if (copy.From == nullptr) return false;
    }
    host.Position = position + file.RecordSize;
    return true;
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
    BufferedTransfer copy;
    if (PendingIoStatus != DosStatus::Ok || FileObserver.Before ||
        !TransferInBuffers(file, record, buffer, write, copy)) {
        TransferPlainly(file, record, buffer, write);
        return;
    }
    std::memcpy(copy.To, copy.From, file.RecordSize);
    if constexpr (FileChecksAsserted) PendingIoStatusFile = file.Name;
    FileObserver.After(FileOp::Seek, file.Name, DosStatus::Ok);
    FileObserver.After(write ? FileOp::Write : FileOp::Read, file.Name, DosStatus::Ok);
}

}  // namespace

uint8_t* BufferedRecord(DosFile& file, int32_t record, size_t size, bool write) {
    if (PendingIoStatus != DosStatus::Ok || FileObserver.Before || FileObserver.After ||
        size != file.RecordSize)
        return nullptr;
    BufferedTransfer copy;
    if (!TransferInBuffers(file, record, nullptr, write, copy)) return nullptr;
    // The operation on file and the check of it, which leave no file named.
    if constexpr (FileChecksAsserted) PendingIoStatusFile.reset();
    return static_cast<uint8_t*>(write ? copy.To : const_cast<void*>(copy.From));
}

bool TransferRecord(DosFile& file, int32_t record, void* buffer, bool write) {
    if (PendingIoStatus != DosStatus::Ok || FileObserver.Before || FileObserver.After)
        [[unlikely]] {
        TransferWatched(file, record, buffer, write);
        return false;
    }
    BufferedTransfer copy;
    if (!TransferInBuffers(file, record, buffer, write, copy)) [[unlikely]] {
        TransferPlainly(file, record, buffer, write);
        return false;
    }
    // The operation on file and the check of it, which leave no file named.
    if constexpr (FileChecksAsserted) PendingIoStatusFile.reset();
    std::memcpy(copy.To, copy.From, file.RecordSize);
    return true;
}

}  // namespace tb::platform
