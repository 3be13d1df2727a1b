// The currencies a GnuCash book can be kept in: the ISO 4217 codes that
// GnuCash knows, each with its numeric code, its smallest fraction (100:
// cents) and its name, as GnuCash's own commodity table holds them. XXX is
// ISO's code for no currency, in millionths.
#pragma once

#include <string_view>

namespace tb::exports {

struct CurrencyCode {
    const char* Code;     // "USD"
    const char* Numeric;  // "840"
    int Fraction;         // 100
    const char* Name;     // "US Dollar"
};

// The currency of the three-letter code, or nullptr.
const CurrencyCode* FindCurrency(std::string_view code);

}  // namespace tb::exports
