// Any Accounts.Fil, register, Category.Fil and Summary.Fil go through the
// register conversion and the category pass without a fault. Every account
// the list names gets the same register bytes.
#include <cstdint>
#include <cstdio>
#include <set>

#include "convert/category_counts.h"
#include "convert/register_conversion.h"
#include "fuzz/conversion_harness.h"
#include "layouts/account_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tb::fuzzing::ConversionHarness harness;
    std::vector<std::string> parts = tb::fuzzing::SplitInput(data, size, 4);
    std::vector<std::pair<std::string, std::string>> files = {{"1989/ACCOUNTS.FIL", parts[0]},
                                                              {"1989/CATEGORY.FIL", parts[2]},
                                                              {"1989/SUMMARY.FIL", parts[3]}};
    std::set<int> fileNumbers;
    constexpr size_t FileNumberOffset = 38;
    for (size_t at = 0; at + tb::AccountRecordSize <= parts[0].size();
         at += tb::AccountRecordSize) {
        fileNumbers.insert(static_cast<uint8_t>(parts[0][at + FileNumberOffset]));
    }
    for (int number : fileNumbers) {
        char name[24];
        std::snprintf(name, sizeof name, "1989/ACCOUNT.%03d", number);
        files.emplace_back(name, parts[1]);
    }
    harness.Run(files, [] {
        tb::ConvertAccountRegisters();
        tb::CountCategoryUse();
    });
    return 0;
}
