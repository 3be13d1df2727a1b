#include "convert/category_counts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "convert/register_conversion.h"
#include "datafiles/account_files.h"
#include "datafiles/category_cache.h"
#include "datafiles/record_access.h"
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
    const uint8_t ordinal = CategoryCacheUnit.CodeToOrdinal[entry.CategoryCode];
    if (ordinal == 0) return -1;
    return CategoryCacheUnit.OrdinalToIndex[ordinal] + entry.CategorySub;
}

// Adds uses to the count of the category of record index. A count that
// reaches the top of its 16 bits stays there rather than wrap to "unused",
// as it does one use at a time.
void AddUses(int32_t index, uint32_t uses) {
    CategoryRecord category{};
    AccessCategory(index, category, false);
    constexpr uint32_t Top = std::numeric_limits<uint16_t>::max();
    category.UseCount =
        static_cast<uint16_t>(std::min<uint32_t>(category.UseCount.Get() + uses, Top));
    AccessCategory(index, category, true);
}

}  // namespace

void CountRegisterCategories() {
    const int32_t count = AccountFiles.RegisterRecordCount;
    // The uses are counted by category index first and added to the cache
    // once a category when the whole register has been read: nothing looks
    // at the cache in between, and a run that stops on the way never writes
    // it back.
    std::vector<uint32_t> uses(
        static_cast<std::size_t>(std::max(CategoryCacheUnit.CategoryCount, 0)));
    std::vector<int32_t> used;  // the indices in the order of their first use
    for (int32_t i = 0; i < count; ++i) {
        ShowRecordProgress(i, count - 1);
        RegisterRecord spare;
        const int32_t index = CategoryIndexOf(RecordToRead(RegisterFile, i, spare));
        if (index >= 0 && index < CategoryCacheUnit.CategoryCount &&
            uses[static_cast<std::size_t>(index)]++ == 0) {
            used.push_back(index);
        }
    }
    for (int32_t index : used) AddUses(index, uses[static_cast<std::size_t>(index)]);
}

void CountCategoryUse() {
    OpenCategoryList();
    OpenAccountList();
    for (int f = 1; f <= MaxFileNumber; ++f) {
        if (AccountFiles.AccountIndex[f] == -1) continue;
        OpenRegister(f);
        const uint8_t type = AccountFiles.CurrentAccountRecord.AccountType;
        if (type != RegularAccount && type != LoanAccount) {
            SetAccountMessage(AccountFiles.CurrentAccountRecord, " for ", "Categories");
            CountRegisterCategories();
        }
        CloseRegister();
    }
    CloseCategoryFile();
    CloseAccountList();
}

}  // namespace tb
