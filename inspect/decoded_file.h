// What the inspector makes of a file: its records with their fields'
// values, and the problems found, each at its offset in the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tb::inspect {

enum class ValueType : uint8_t {
    Integer,  // Integer holds the value, Text its decimal text
    Text,     // characters of the file, UTF-8
    Number,   // an amount: exact decimal text
    Date,     // ISO date text, empty for no date
    Bytes,    // hex text
};

// Name refers to storage that lives as long as the program: the layouts'
// names, or names kept by NameOf.
struct DecodedField {
    std::string_view Name;
    ValueType Type = ValueType::Text;
    std::string Text;
    int64_t Integer = 0;
};

struct Problem {
    uint64_t Offset = 0;
    std::string Text;
};

struct DecodedRecord {
    int64_t Number = 0;  // the record's number in the file, from 0
    uint64_t Offset = 0;
    std::string Layout;  // the record struct's name
    std::vector<DecodedField> Fields;
    std::vector<Problem> Problems;
};

struct DecodedFile {
    std::string Name;
    std::string Kind;         // the --as name of its layout
    std::string Description;  // "account list (version 3), 60-byte records"
    uint64_t Size = 0;
    std::vector<DecodedRecord> Records;
    std::vector<Problem> Problems;  // those that concern no single record

    bool HasProblems() const;
};

// A field name built at run time ("Topic12", "Line3"), kept for good; any
// thread may ask.
std::string_view NameOf(std::string name);

}  // namespace tb::inspect
