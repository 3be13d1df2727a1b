// The state of a unit: one struct of plain data, one instance named for the
// unit, which the unit's start-up assigns whole (`State = {}`, then what it
// works out), so that starting the unit again resets all of it. Its fields
// carry the suite's names and are reached through the instance everywhere
// (`AccountFiles.AccountCount`).
//
// Each unit registers its instance, so that a test can walk every unit:
// scribble over each state, run the start-ups, and find each state as a
// first start left it; a field the start-up leaves out shows there.
//
// What cannot sit in such a struct (a file, a list on the heap) the unit
// registers as a part (a file through RegisterUnitFile, errors/unit_files.h): how to read it as a
// text and how to change it, so that the walk covers it too.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace tb {

struct RegisteredUnitState {
    const char* Unit;
    std::span<std::byte> Bytes;
    // Keeps a copy of the state as it is now; the predicate it returns
    // tells whether the state equals that copy, field by field.
    std::function<std::function<bool()>()> Keep;
};

// The record of one state, as RegisterUnitState keeps it.
template <typename State>
RegisteredUnitState UnitStateRecord(const char* unit, State& state) {
    // Plain data: copied and compared by its fields (a procedure slot is
    // its value whole), so padding between fields never counts.
    static_assert(std::is_trivially_copyable_v<State>);
    static_assert(std::equality_comparable<State>);
    return {unit, std::as_writable_bytes(std::span(&state, 1)), [&state] {
                return std::function<bool()>([&state, kept = state] { return state == kept; });
            }};
}

// Every registered state, in the order of registration.
std::vector<RegisteredUnitState>& RegisteredUnitStates();

// Registers state under the unit's name; returns true, for use as the
// initialiser of a namespace-scope constant in the unit's .cpp.
template <typename State>
bool RegisterUnitState(const char* unit, State& state) {
    RegisteredUnitStates().push_back(UnitStateRecord(unit, state));
    return true;
}

struct RegisteredUnitPart {
    const char* Unit;
    const char* Part;
    // What the part holds, as a text; equal texts are equal states.
    std::function<std::string()> Read;
    // Changes what Read gives, as the run might have.
    std::function<void()> Change;
};

// Every registered part, in the order of registration.
std::vector<RegisteredUnitPart>& RegisteredUnitParts();

// Registers a part of a unit's state; returns true, as RegisterUnitState.
bool RegisterUnitPart(const char* unit, const char* part, std::function<std::string()> read,
                      std::function<void()> change);

}  // namespace tb
