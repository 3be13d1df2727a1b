#include "convert/phone_conversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/processing_text.h"
#include "core/counted_string.h"
#include "core/little_endian.h"
#include "core/unit_state.h"
#include "datafiles/record_access.h"
#include "datafiles/work_file.h"
#include "errors/file_errors.h"
#include "errors/unit_files.h"
#include "layouts/config_record.h"
#include "platform/dos/dos.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/record_progress.h"

namespace tb {

namespace {

constexpr std::size_t MaxPathLength = 79;

// The old files, and the work files that take their places: the entries
// are written there and both work files are complete and closed before
// either old file goes, so that a failure at any point leaves the phone
// directory whole, old or new.
platform::DosFile PhoneFile1;
platform::DosFile PhoneFile2;
platform::DosFile PhoneWorkFile1;
platform::DosFile PhoneWorkFile2;

[[maybe_unused]] const bool Registered =
    RegisterUnitState("phone_conversion", PhoneConversion) &&
    RegisterUnitFile("phone_conversion", "PhoneFile1", PhoneFile1) &&
    RegisterUnitFile("phone_conversion", "PhoneFile2", PhoneFile2) &&
    RegisterUnitFile("phone_conversion", "PhoneWorkFile1", PhoneWorkFile1) &&
    RegisterUnitFile("phone_conversion", "PhoneWorkFile2", PhoneWorkFile2);

// What the configuration keeps whenever no header is read.
void SetPhonePrintDefaults() {
    ConfigUnit.Config.PhonePrintMode = 1;
    ConfigUnit.Config.PhonePrintFormat = 1;
    ConfigUnit.Config.EnvelopeLeftMargin = 40;
    ConfigUnit.Config.EnvelopeTopMargin = 5;
}

void CloseUnchecked(platform::DosFile& file) {
    platform::CloseFile(file);
    platform::TakeIoStatus();
}

void TakeHeaders() {
    PhoneRecord1 record1{};
    AccessPhoneRecord(0, record1, false);
    const auto header1 = std::bit_cast<PhoneHeader1>(record1);
    PhoneConversion.PhoneCount = header1.EntryCount.Get();
    ConfigUnit.Config.PhonePrintMode = header1.PrintMode;
    ConfigUnit.Config.PhonePrintFormat = header1.PrintFormat;
    ConfigUnit.Config.EnvelopeLeftMargin = header1.EnvelopeLeftMargin;
    ConfigUnit.Config.EnvelopeTopMargin = header1.EnvelopeTopMargin;

    PhoneRecord2 record2{};
    AccessPhoneRecord(0, record2, false);
    const auto header2 = std::bit_cast<PhoneHeader2>(record2);
    ConfigUnit.Config.ReturnLabelCodes.Assign(header2.ReturnLabelText.View());
    ConfigUnit.Config.MailingLabelCodes.Assign(header2.MailingLabelText.View());
    ConfigUnit.Config.EnvelopeCodes.Assign(header2.EnvelopeText.View());
}

// Both files must hold every counted entry before either is replaced.
// Reading the last entry of each ends the run at once if it is not there
// (a negative count fails at the positioning), with both files as they
// were and nothing written.
void CheckEntriesPresent() {
    PhoneRecord1 last1{};
    AccessPhoneRecord(PhoneConversion.PhoneCount, last1, false);
    PhoneRecord2 last2{};
    AccessPhoneRecord(PhoneConversion.PhoneCount, last2, false);
}

void CreateWorkFile(platform::DosFile& file, std::string_view name, uint16_t recordSize) {
    platform::AssignFile(file, DataFilePath(name), recordSize);
    platform::CreateFile(file);
    CheckFile(file);
}

// Copies every entry one place down, over the header, into the work file;
// the entries past the count are left behind.
template <typename Record>
void CopyEntriesWithoutHeader() {
    for (int32_t i = 0; i < PhoneConversion.PhoneCount; ++i) {
        ShowRecordProgress(i, PhoneConversion.PhoneCount - 1);
        Record entry{};
        AccessPhoneRecord(i + 1, entry, false);
        AccessPhoneRecord(i, entry, true);
    }
}

void ReplacePhoneFiles(const std::string& firstPath, const std::string& secondPath) {
    CloseChecked(PhoneFile1);
    CloseChecked(PhoneFile2);
    CloseChecked(PhoneWorkFile1);
    CloseChecked(PhoneWorkFile2);
    InstallWorkFile(PhoneWorkFile1, firstPath);
    InstallWorkFile(PhoneWorkFile2, secondPath);
}

}  // namespace

void AccessPhoneRecord(int32_t index, PhoneRecord1& record, bool write) {
    AccessRecord(write ? PhoneWorkFile1 : PhoneFile1, index, &record, write);
}

void AccessPhoneRecord(int32_t index, PhoneRecord2& record, bool write) {
    AccessRecord(write ? PhoneWorkFile2 : PhoneFile2, index, &record, write);
}

bool AskYesNo() {
    do {
        GetKey();
    } while (Keyboard.UpKey != 'Y' && Keyboard.UpKey != 'N' && Keyboard.UpKey != Keys::Esc);
    return Keyboard.UpKey == 'Y';
}

std::string DataFilePath(std::string_view fileName) {
    std::string path(ConfigUnit.Config.DataDirectory.View());
    if (!path.ends_with('\\')) path += '\\';
    path += fileName;
    path.resize(std::min(path.size(), MaxPathLength));
    return path;
}

bool OpenOptionalFile(platform::DosFile& file, std::string_view path, uint16_t recordSize,
                      platform::FileMode mode) {
    platform::AssignFile(file, path, recordSize);
    platform::OpenFile(file, mode);
    return CheckOptionalOpen(file);
}

void ConvertPhoneDirectory() {
    PhoneConversion.PhoneCount = 0;
    // Converted by a completed run and not changed since: no header is left
    // to take, and the configuration keeps the settings it took then. One
    // of the pair as it was left is enough: converting it again would take
    // its first entry for a header.
    if (platform::LeftByCompletedRun(DataFilePath("TB.PH1")) ||
        platform::LeftByCompletedRun(DataFilePath("TB.PH2")))
        return;
    SetPhonePrintDefaults();

    const std::string firstPath = DataFilePath("TB.PH1");
    if (!OpenOptionalFile(PhoneFile1, firstPath, PhoneRecord1Size, platform::FileMode::ReadOnly))
        return;
    SetMessageText2(firstPath);
    const std::string secondPath = DataFilePath("TB.PH2");
    if (!OpenOptionalFile(PhoneFile2, secondPath, PhoneRecord2Size, platform::FileMode::ReadOnly)) {
        platform::CloseFile(PhoneFile1);
        CheckFile(PhoneFile1);
        return;
    }

    SetMessageText1("Convert Phone Directory Files? ");
    SetMessageText2(firstPath + " and " + secondPath);
    ShowMessageLines(MessageLines.MessageText1.View(), MessageLines.MessageText2.View());
    if (!AskYesNo()) {
        CloseUnchecked(PhoneFile1);
        CloseUnchecked(PhoneFile2);
        return;
    }

    SetProcessingText("PHONE DIRECTORY", " files");
    TakeHeaders();
    CheckEntriesPresent();
    CreateWorkFile(PhoneWorkFile1, "TEMP.PH1", PhoneRecord1Size);
    CopyEntriesWithoutHeader<PhoneRecord1>();
    CreateWorkFile(PhoneWorkFile2, "TEMP.PH2", PhoneRecord2Size);
    CopyEntriesWithoutHeader<PhoneRecord2>();
    ReplacePhoneFiles(firstPath, secondPath);
}

void StartPhoneConversion() {
    PhoneConversion = {};
    PhoneFile1 = platform::DosFile{};
    PhoneFile2 = platform::DosFile{};
    PhoneWorkFile1 = platform::DosFile{};
    PhoneWorkFile2 = platform::DosFile{};
}

}  // namespace tb
