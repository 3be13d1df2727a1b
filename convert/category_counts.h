// The use counts of the categories: how many register entries of the
// checking and credit-card accounts refer to each category.
#pragma once

namespace tb {

// Opens the category list and the account list, opens and closes every
// account's register in increasing file number (which refreshes its entry
// count and view in Accounts.Fil) and counts the entries of the checking
// and credit-card accounts; the counts reach Category.Fil when it is
// closed at the end. Closes the account list.
void CountCategoryUse();

// Adds one use to the category of each entry of the register open in
// RegisterFile for CurrentAccountRecord. An entry whose code names no main
// category, or whose sub-category number lands past the category list, is
// not counted.
void CountRegisterCategories();

}  // namespace tb
