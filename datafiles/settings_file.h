// Control.Fil in the fiscal-year directory: the settings record, stored one
// byte per record and nothing else.
#pragma once

#include "layouts/settings_record.h"

namespace tb {

// The data set's settings for the whole run. It starts with the data
// version 3.05 and every other byte 0.
extern SettingsRecord Settings;

// The settings record as a new data set has it: the data version, all else zero.
void StartSettings();

// Reads Control.Fil into Settings, at most its first 46 bytes; bytes the
// file does not hold keep their values. When Control.Fil cannot be opened,
// sets the defaults instead: current account 1, the three dates and the
// bills block zero.
void LoadSettings();
// Replaces Control.Fil with the 46 bytes of Settings.
void SaveSettings();

}  // namespace tb
