// The conversion of the earlier category list Codes.fil and its parallel
// summary file into Category.Fil, Summary.Fil and Summary.Tot.
#pragma once

namespace tb {

// Writes every main category with the sub-categories it declares directly
// behind it, each with its monthly figures at the same index of the new
// Summary.Fil (built as Temp.Sum), and the three totals to Summary.Tot. A
// missing old Summary.Fil gives empty figures and totals. Erases Codes.fil
// and the old Summary.Fil at the end, once everything new is written.
// Leaves CategoryCount at the number of category records written and the
// category cache closed and empty.
void ConvertCodesAndSummary();

}  // namespace tb
