// The bytes of every file of an earlier-version data set, built in memory
// from its description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "oldwriter/old_data_set.h"

namespace tb::oldwriter {

struct OldFile {
    std::string Name;              // as the host file is to be named
    bool InDataDirectory = false;  // else in the fiscal-year directory
    std::vector<uint8_t> Bytes;
};

// The files in the order they are written: CONTROL.FIL, the registers
// ACCOUNT.nnn in account order, CODES.FIL, SUMMARY.FIL, BILLS.FIL, then
// TB.PH1, TB.PH2 and TB.RMD when there are entries for them; the omitted
// files left out, the raw files put in. The writer's names are upper case,
// as DOS stores them; a raw file keeps the name it is given. False, with error naming the file and
// record, for a field that does not fit, an invalid amount or date, a patch past its record's end,
// two accounts with one file number, or an omitted name that names no file.
bool BuildOldFiles(const OldDataSet& set, std::vector<OldFile>& files, std::string& error);

}  // namespace tb::oldwriter
