// The shortest decimal text of a Real6 that reads back (Real6FromDecimal)
// to it, three ways: the plain one in double arithmetic, which reads back
// the candidates near the bound; one in exact integer arithmetic, which
// makes the same decisions without any text of a candidate that it does
// not keep; and one for the common amounts of whole cents.
#pragma once

#include <string>

#include "core/real6.h"

namespace tb::text {

void AppendReal6TextByDoubles(std::string& text, const Real6& value);

// The same text, appended; false, with text unchanged, for a value whose
// exact comparison does not fit in 128 bits (very large or very small
// magnitudes).
bool AppendReal6TextExactly(std::string& text, const Real6& value);

// The same text, appended, for a value between 2^-8 and 2^32 that lies
// closer than half a unit of its last place to a whole number of cents
// (every amount read from a text of at most two decimals); false, with
// text unchanged, for any other.
bool AppendReal6TextOfCents(std::string& text, const Real6& value);

}  // namespace tb::text
