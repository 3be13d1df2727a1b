#include "datafiles/record_access.h"

#include "errors/file_errors.h"

namespace tb {

void AccessRecord(platform::DosFile& file, int32_t index, void* buffer, bool write) {
    platform::SeekRecord(file, index);
    if (write) {
        platform::WriteRecord(file, buffer);
    } else {
        platform::ReadRecord(file, buffer);
    }
    CheckFile(file);
}

}  // namespace tb
