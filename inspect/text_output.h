// The inspector's text for people: a heading per file, each record with
// its fields one a line, and the problems where they were found. Text
// fields are quoted, so that their blanks show, with a backslash before
// each quote or backslash inside; other values stand bare.
#pragma once

#include <string>

#include "inspect/decoded_file.h"

namespace tb::inspect {

std::string TextFileHeading(const DecodedFile& file);
void AppendTextRecord(std::string& out, const DecodedRecord& record);
// The problems that concern no single record, and the file's last line.
std::string TextFileEnd(const DecodedFile& file);

}  // namespace tb::inspect
