#include "convert/category_counts.h"

#include <cstdint>
#include <limits>

#include "convert/register_conversion.h"
#include "datafiles/account_files.h"
#include "datafiles/category_cache.h"
#include "layouts/category_record.h"
#include "layouts/register_record.h"
#include "screen/record_progress.h"

namespace tb {

namespace {

constexpr uint8_t RegularAccount = 1;
constexpr uint8_t LoanAccount = 2;

// The record index of an entry's category, -1 when its code is no main
// category's.
int32_t CategoryIndexOf(const RegisterRecord& entry) {
    const uint8_t ordinal = CodeToOrdinal[entry.CategoryCode];
    if (ordinal == 0) return -1;
    return OrdinalToIndex[ordinal] + entry.CategorySub;
}

void CountUse(int32_t index) {
    CategoryRecord category{};
    AccessCategory(index, category, false);
    // A count that has reached the top of its 16 bits stays there rather
    // than wrap to "unused".
    const uint16_t uses = category.UseCount.Get();
    if (uses < std::numeric_limits<uint16_t>::max()) {
        category.UseCount = static_cast<uint16_t>(uses + 1);
    }
    AccessCategory(index, category, true);
}

}  // namespace

void CountRegisterCategories() {
    const int32_t count = RegisterRecordCount;
    for (int32_t i = 0; i < count; ++i) {
        ShowRecordProgress(i, count - 1);
        RegisterRecord entry{};
        AccessRegisterRecord(RegisterFile, i, entry, false);
        const int32_t index = CategoryIndexOf(entry);
        if (index >= 0 && index < CategoryCount) CountUse(index);
    }
}

void CountCategoryUse() {
    OpenCategoryList();
    OpenAccountList();
    for (int f = 1; f <= MaxFileNumber; ++f) {
        if (AccountIndex[f] == -1) continue;
        OpenRegister(f);
        const uint8_t type = CurrentAccountRecord.AccountType;
        if (type != RegularAccount && type != LoanAccount) {
            SetAccountMessage(CurrentAccountRecord, " for ", "Categories");
            CountRegisterCategories();
        }
        CloseRegister();
    }
    CloseCategoryFile();
    CloseAccountList();
}

}  // namespace tb
