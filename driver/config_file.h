// Loading and saving TB.CFG, the configuration file in the program directory.
#pragma once

#include "layouts/config_record.h"

namespace tb {

// No configuration file named or open.
void StartConfigFile();

// The defaults of every field but CfgReserved and ColourAttributes
// (RetraceWait 0), and the default window corners into the window table.
void SetConfigDefaults();
// ColourAttributes from the monochrome or the colour table, by the adapter.
void SetDefaultColours();
// Writes the record to TB.CFG, replacing the file, after taking the window
// corners and the retrace flag from their working copies.
void SaveConfig();
// Reads TB.CFG into the record, creating it with the defaults when it is
// missing, and hands the fields that have working copies to their units.
void LoadConfig();

}  // namespace tb
