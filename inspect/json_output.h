// JSON Lines: one object a record, with the file's name, the record's
// number and offset, its layout and its fields in order (integers as
// numbers, every other value as a string), and its problems; one object
// for each problem that concerns no single record.
#pragma once

#include <string>

#include "inspect/decoded_file.h"

namespace tb::inspect {

std::string JsonRecordLine(const std::string& fileName, const DecodedRecord& record);
std::string JsonProblemLine(const std::string& fileName, const Problem& problem);

}  // namespace tb::inspect
