// The conversion of the earlier Control.Fil, which held the data set's
// header, printer settings and the account list in 65-byte records.
#pragma once

namespace tb {

// Writes the accounts to a new Accounts.Fil, moves the header into Settings
// and the printer values into Config, and resets AccountCount (to the
// number of accounts written) and CategoryCount. The old Control.Fil stays
// as it is; saving the settings replaces it at the end of the run. A data
// set whose header already carries data version 3 ends the run with a
// message and nothing changed.
void ConvertControlFile();

}  // namespace tb
