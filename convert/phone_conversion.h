// The conversion of the phone directory: the two parallel files TB.PH1
// (32-byte records) and TB.PH2 (256-byte records) in the data directory,
// one record per entry in each, which the earlier version began with a
// header record of printing settings. Also the yes/no answer, the probe of
// an optional file and the data-directory paths that the reminder
// conversion shares with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "layouts/phone_layout.h"
#include "platform/dos/dos.h"

namespace tb {

// The unit's state (its files apart), assigned whole by
// StartPhoneConversion.
struct PhoneConversionState {
    // The number of entries the header of TB.PH1 gave; 0 until it is read.
    int32_t PhoneCount = 0;
    bool operator==(const PhoneConversionState&) const = default;
};
inline PhoneConversionState PhoneConversion;

// Asks whether to convert the phone directory and, on yes, moves the
// header's settings into Config and removes the header from both files:
// the entries go to the work files TEMP.PH1 and TEMP.PH2, which take the
// old files' places once both are complete. Missing files are no error:
// nothing is asked and nothing changes, beyond the phone printing defaults
// it always sets first. A header count that either file cannot supply ends
// the run before anything is written.
void ConvertPhoneDirectory();

// No phone entries counted, the phone files and their work files closed.
void StartPhoneConversion();

// Reads record index of the open TB.PH1 (or TB.PH2, by the record's type)
// into record or, when write is true, writes it to that file's work file;
// checks the file.
void AccessPhoneRecord(int32_t index, PhoneRecord1& record, bool write);
void AccessPhoneRecord(int32_t index, PhoneRecord2& record, bool write);

// Reads keys until Y, N or Esc (either case) and answers true for Y.
// Nothing is echoed; Key keeps the key as typed.
bool AskYesNo();

// The path of a file in the data directory of Config. A directory that
// could not take its closing "\" (one of 67 characters) gets it here, so
// that the file is never looked for beside the data directory.
std::string DataFilePath(std::string_view fileName);

// Opens an optional file that must already exist; false when there is no
// such file ("File not found." or "Path not found."). Any other failure of
// the open ends the run through the file-error report.
bool OpenOptionalFile(platform::DosFile& file, std::string_view path, uint16_t recordSize,
                      platform::FileMode mode);

}  // namespace tb
