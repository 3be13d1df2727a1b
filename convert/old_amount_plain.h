// The old amount's conversion the plain way, step by step in Real6
// arithmetic: the cleaned digit pairs from byte 9 down as r = r * 100 +
// pair, then the scale by one multiplication or one or two divisions
// (Real6Divide, not a prepared reciprocal). OldAmountToReal6, with its
// digits gathered eight at a time, its division in double precision and
// its prepared reciprocals, must give this bit for bit; the tests and the
// fuzz target compare the two.
#pragma once

#include "convert/old_amount.h"
#include "core/real6.h"

namespace tb {

Real6 OldAmountToReal6StepByStep(const OldAmount& amount);

}  // namespace tb
