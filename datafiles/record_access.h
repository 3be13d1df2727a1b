// The record access of every fixed-record file: position, read or write
// one record, check.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"

namespace tb {

// Positions file at record index (from 0), reads one record into buffer or,
// when write is true, writes one from it, and checks the file: a failure
// ends the run with the file's name and the status text.
void AccessRecord(platform::DosFile& file, int32_t index, void* buffer, bool write);

}  // namespace tb
