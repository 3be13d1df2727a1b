// Any bytes decode as any kind of file without a fault: the first input
// byte picks the kind, the rest is the file. Every record and every problem
// lies within the file, and each output format takes every record.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "inspect/csv_output.h"
#include "inspect/file_decoder.h"
#include "inspect/file_kinds.h"
#include "inspect/json_output.h"
#include "inspect/text_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tb::inspect;
    if (size == 0) return 0;
    const auto& kinds = FileKinds();
    const FileKind kind = kinds[data[0] % kinds.size()].Kind;
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    const auto within = [&bytes](const Problem& problem) {
        if (problem.Offset > bytes.size()) std::abort();
    };

    DecodedFile file;
    CsvColumns columns = MakeCsvColumns(FieldNames(kind, DecodedFile{}));
    std::string out;
    DecodeFile("F", kind, bytes, file, [&](const DecodedRecord& record) {
        if (record.Offset >= bytes.size()) std::abort();
        for (const Problem& problem : record.Problems) within(problem);
        AppendTextRecord(out, record);
        AppendCsvRow(out, record, columns);
        out += JsonRecordLine("F", record);
    });
    for (const Problem& problem : file.Problems) within(problem);
    // The name of each kind recognises these bytes as some kind or none.
    for (const char* name :
         {"CONTROL.FIL", "ACCOUNT.001", "SUMMARY.FIL", "BILLS.FIL", "TB.PH1", "TB.PH2", "TB.RMD"}) {
        if (!RecogniseFile(name, bytes)) std::abort();
    }
    return 0;
}
