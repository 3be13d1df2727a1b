// What the export reads from a data set, of either version: per fiscal
// year its accounts with their register entries and its category list, in
// version-3 terms (an earlier year's amounts converted as the upgrade
// converts them, its categories grouped as the upgrade groups them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/date5.h"
#include "core/real6.h"

namespace tb::exports {

struct ExportEntry {
    Date5 Date;
    uint8_t CategoryCode = 0;
    uint8_t CategorySub = 0;
    Real6 Amount;
    Real6 Balance;
    std::string Description;  // UTF-8
    // The two bytes after the balance whose meaning is not known, carried
    // by the conversion (the earlier version's bytes 63 and 64).
    uint8_t Byte55 = 0;
    uint8_t Byte56 = 0;
};

struct ExportAccount {
    std::string Name;    // UTF-8
    std::string Number;  // UTF-8
    uint8_t FileNumber = 0;
    uint8_t AccountType = 0;  // 0 Checking, 1 Regular, 2 Loan, 3 Credit Card
    Real6 Balance;
    std::string RegisterName;  // "Account.001"
    std::vector<ExportEntry> Entries;
};

// A record of the category list: a main category followed by its
// sub-categories, as in Category.Fil.
struct ExportCategory {
    uint8_t SubNumber = 0;
    uint8_t MainCode = 0;
    uint8_t SubCount = 0;
    std::string Name;  // UTF-8
};

struct ExportYear {
    int Year = 0;
    bool Earlier = false;  // the earlier version's files
    std::vector<ExportAccount> Accounts;
    std::vector<ExportCategory> Categories;
};

struct ExportDataSet {
    std::vector<ExportYear> Years;  // in increasing order
};

}  // namespace tb::exports
