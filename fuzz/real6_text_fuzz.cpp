// Any six bytes as a Real6, and the amount of whole cents that the first
// five of them count: the text in exact integer arithmetic and the text of
// whole cents, where they apply, are the plain text in double arithmetic,
// and the text reads back to the value (zero and any exponent byte of 0 as
// "0").
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/real6.h"
#include "text/field_values.h"
#include "text/real6_text.h"

namespace {

void Compare(const tb::Real6& value) {
    std::string plain;
    tb::text::AppendReal6TextByDoubles(plain, value);
    std::string exact;
    if (tb::text::AppendReal6TextExactly(exact, value) && exact != plain) std::abort();
    std::string cents;
    if (tb::text::AppendReal6TextOfCents(cents, value) && cents != plain) std::abort();
    if (tb::text::Real6Text(value) != plain) std::abort();
    tb::Real6 back{};
    if (tb::Real6FromDecimal(plain, back) != tb::Real6Status::Ok) std::abort();
    if (!tb::Real6IsZero(value) && !(back == value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tb::Real6 value{};
    if (size < sizeof value.Bytes) return 0;
    std::memcpy(value.Bytes.data(), data, sizeof value.Bytes);
    Compare(value);
    uint64_t cents = 0;
    for (int i = 0; i < 5; ++i) cents = cents << 8 | data[i];
    const std::string text = std::string((data[5] & 1) != 0 ? "-" : "") +
                             std::to_string(cents / 100) + "." +
                             std::to_string(100 + cents % 100).substr(1);
    if (tb::Real6FromDecimal(text, value) == tb::Real6Status::Ok) Compare(value);
    return 0;
}
