#include "datafiles/record_access.h"

#include "errors/file_errors.h"

namespace tb {

void AccessRecord(platform::DosFile& file, int32_t index, void* buffer, bool write) {
    platform::TransferRecord(file, index, buffer, write);
    CheckFile(file);
}

}  // namespace tb
