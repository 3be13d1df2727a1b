// The conversion of every account's register file from the earlier 65-byte
// entries to version-3 register records.
#pragma once

#include <string_view>

#include "layouts/account_record.h"

namespace tb {

// For each listed account, in increasing file number, converts its
// register "Account.nnn" into Temp.acc entry by entry, then deletes the old
// file and gives Temp.acc its name. The account list stays open.
void ConvertAccountRegisters();

// MessageText1 for a pass over one account: "Processing Account: " and the
// account's name, then joint and subject, the name and subject highlighted.
void SetAccountMessage(const AccountRecord& account, std::string_view joint,
                       std::string_view subject);

}  // namespace tb
