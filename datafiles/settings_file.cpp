#include "datafiles/settings_file.h"

#include <cstdint>

#include "core/unit_state.h"
#include "datafiles/record_access.h"
#include "datafiles/work_file.h"
#include "platform/dos/dos.h"

namespace tb {

namespace {

[[maybe_unused]] const bool Registered = RegisterUnitState("settings_file", SettingsFile);

constexpr const char* SettingsFileName = "Control.Fil";
// The new settings are written here first and take the name only once the
// file is complete and closed: a failure leaves the previous Control.Fil.
constexpr const char* SettingsWorkFileName = "Temp.Ctl";

}  // namespace

void StartSettings() {
    SettingsFile = {};
}

void SaveSettings() {
    platform::DosFile file;
    platform::AssignFile(file, SettingsWorkFileName, 1);
    // A failed create shows at the first byte's check; each byte is one
    // record, checked.
    platform::CreateFile(file);
    auto* bytes = reinterpret_cast<uint8_t*>(&SettingsFile.Settings);
    for (int32_t k = 0; k < SettingsRecordSize; ++k) AccessRecord(file, k, bytes + k, true);
    CloseChecked(file);
    InstallWorkFile(file, SettingsFileName);
}

}  // namespace tb
