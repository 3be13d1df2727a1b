// Decodes a file of a known kind into records and fields. Nothing is
// assumed of the bytes: a file that does not fit its layout is decoded as
// far as it goes, and every misfit is named as a problem at its offset.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "inspect/decoded_file.h"
#include "inspect/field_layout.h"
#include "inspect/file_kinds.h"

namespace tb::inspect {

// Each record goes to sink as it is decoded; file receives the rest: its
// name, kind, size and the problems that concern no single record.
using RecordSink = std::function<void(const DecodedRecord&)>;
void DecodeFile(const std::string& name, FileKind kind, std::span<const uint8_t> bytes,
                DecodedFile& file, const RecordSink& sink);

// The same, with the records kept in file.Records.
DecodedFile DecodeFile(const std::string& name, FileKind kind, std::span<const uint8_t> bytes);

// The names of the fields that records of this kind can have, in the order
// they first appear; for a help file, those of the decoded file's records.
std::vector<std::string> FieldNames(FileKind kind, const DecodedFile& file);

// One record of layout from bytes (shorter than the layout when the file
// was cut), which begin at offset in the file, into record, whose storage
// is reused.
void DecodeRecord(const RecordLayout& layout, std::span<const uint8_t> bytes, int64_t number,
                  uint64_t offset, DecodedRecord& record);

// The help file: the topic index, each topic's pages, and the records no
// topic reaches, in record order, into file.Records.
void DecodeHelpFile(std::span<const uint8_t> bytes, DecodedFile& file);

}  // namespace tb::inspect
