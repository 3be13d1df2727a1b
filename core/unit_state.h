// The state of a unit: one struct of plain data, one instance, which the
// unit's start-up assigns whole (`State = {}`, then what it works out), so
// that starting the unit again resets all of it. The spec's names of the
// globals stay in use as references into the instance; a reference bound
// where the compiler sees it costs nothing over a plain global.
//
// Each unit registers its instance, so that a test can walk every unit:
// scribble over each state, run the start-ups, and find each state as a
// first start left it; a field the start-up leaves out shows there.
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>
#include <vector>

namespace tb {

struct RegisteredUnitState {
    const char* Unit;
    std::span<std::byte> Bytes;
};

// Every registered state, in the order of registration.
std::vector<RegisteredUnitState>& RegisteredUnitStates();

// Registers state under the unit's name; returns true, for use as the
// initialiser of a namespace-scope constant in the unit's .cpp.
template <typename State>
bool RegisterUnitState(const char* unit, State& state) {
    // Compared byte by byte: no padding, no pointers to elsewhere.
    static_assert(std::is_trivially_copyable_v<State>);
    static_assert(std::has_unique_object_representations_v<State>);
    RegisteredUnitStates().push_back({unit, std::as_writable_bytes(std::span(&state, 1))});
    return true;
}

}  // namespace tb
