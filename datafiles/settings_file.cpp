#include "datafiles/settings_file.h"

#include <algorithm>
#include <cstdint>

#include "datafiles/record_access.h"
#include "datafiles/work_file.h"
#include "errors/file_errors.h"
#include "platform/dos/dos.h"

namespace tb {

namespace {

SettingsRecord StartingSettings() {
    SettingsRecord settings{};
    settings.VersionMajor = DataVersionMajor;
    settings.VersionMinor = DataVersionMinor;
    return settings;
}

}  // namespace

SettingsRecord Settings = StartingSettings();

void StartSettings() {
    Settings = StartingSettings();
}

namespace {

constexpr const char* SettingsFileName = "Control.Fil";
// The new settings are written here first and take the name only once the
// file is complete and closed: a failure leaves the previous Control.Fil.
constexpr const char* SettingsWorkFileName = "Temp.Ctl";

void SetSettingsDefaults() {
    Settings.FiscalYearStart = Date5{};
    Settings.BillsBlock.fill(0);
    Settings.CurrentAccount = 1;
    Settings.SecondDate = Settings.FiscalYearStart;
    Settings.ThirdDate = Settings.FiscalYearStart;
}

// Load and save are one transfer of the record, one byte per file record,
// each byte checked.
void TransferSettings(bool write) {
    platform::DosFile file;
    platform::AssignFile(file, write ? SettingsWorkFileName : SettingsFileName, 1);
    int32_t byteCount = SettingsRecordSize;
    if (write) {
        // A failed create shows at the first byte's check.
        platform::CreateFile(file);
    } else {
        platform::OpenFile(file, platform::FileMode::ReadOnly);
        if (platform::TakeIoStatus() != platform::DosStatus::Ok) {
            SetSettingsDefaults();
            return;
        }
        byteCount = std::min(byteCount, platform::FileSizeRecords(file));
    }
    auto* bytes = reinterpret_cast<uint8_t*>(&Settings);
    for (int32_t k = 0; k < byteCount; ++k) AccessRecord(file, k, bytes + k, write);
    if (!write) {
        // Nothing was written, so nothing can be lost at the close; its
        // status is dropped rather than left for another file's check.
        platform::CloseFile(file);
        platform::TakeIoStatus();
        return;
    }
    CloseChecked(file);
    InstallWorkFile(file, SettingsFileName);
}

}  // namespace

void LoadSettings() {
    TransferSettings(false);
}

void SaveSettings() {
    TransferSettings(true);
}

}  // namespace tb
