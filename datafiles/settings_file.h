// Control.Fil in the fiscal-year directory: the settings record, stored one
// byte per record and nothing else.
#pragma once

#include "layouts/settings_record.h"

namespace tb {

// The settings record as a new data set has it: the data version 3.05 and
// every other byte 0.
constexpr SettingsRecord StartingSettings() {
    SettingsRecord settings{};
    settings.VersionMajor = DataVersionMajor;
    settings.VersionMinor = DataVersionMinor;
    return settings;
}

// The unit's state, assigned whole by StartSettings.
struct SettingsFileState {
    // The data set's settings for the whole run.
    SettingsRecord Settings = StartingSettings();
    bool operator==(const SettingsFileState&) const = default;
};
inline SettingsFileState SettingsFile;

// The settings record as a new data set has it.
void StartSettings();

// Replaces Control.Fil with the 46 bytes of Settings.
void SaveSettings();

}  // namespace tb
