#include "datafiles/record_access.h"

#include "errors/file_errors.h"

namespace tb {

void AccessRecord(platform::DosFile& file, int32_t index, void* buffer, bool write) {
    if (platform::TransferRecord(file, index, buffer, write)) {
        FileErrors.LastIoStatus = platform::DosStatus::Ok;  // as the check would leave it
    } else {
        CheckFile(file);
    }
}

}  // namespace tb
