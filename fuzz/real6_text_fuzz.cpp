// Any six bytes as a Real6: the text in exact integer arithmetic, where it
// applies, is the plain text in double arithmetic, and the text reads back
// to the value (zero and any exponent byte of 0 as "0").
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/real6.h"
#include "inspect/field_values.h"
#include "inspect/real6_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tb::Real6 value{};
    if (size < sizeof value.Bytes) return 0;
    std::memcpy(value.Bytes.data(), data, sizeof value.Bytes);
    std::string plain;
    tb::inspect::AppendReal6TextByDoubles(plain, value);
    std::string exact;
    if (tb::inspect::AppendReal6TextExactly(exact, value) && exact != plain) std::abort();
    if (tb::inspect::Real6Text(value) != plain) std::abort();
    tb::Real6 back{};
    if (tb::Real6FromDecimal(plain, back) != tb::Real6Status::Ok) std::abort();
    if (!tb::Real6IsZero(value) && !(back == value)) std::abort();
    return 0;
}
