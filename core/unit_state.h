// The state of a unit: one struct of plain data, one instance, which the
// unit's start-up assigns whole (`State = {}`, then what it works out), so
// that starting the unit again resets all of it. The suite's names of the
// globals stay in use as references into the instance; a reference bound
// where the compiler sees it costs nothing over a plain global.
//
// Each unit registers its instance, so that a test can walk every unit:
// scribble over each state, run the start-ups, and find each state as a
// first start left it; a field the start-up leaves out shows there.
//
// What cannot sit in such a struct (a file, a list on the heap) the unit
// registers as a part: how to read it as a text and how to change it, so
// that the walk covers it too.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/dos/dos.h"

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
    // Compared byte by byte: no padding, no pointers to data elsewhere (a
    // procedure slot is its value whole).
    static_assert(std::is_trivially_copyable_v<State>);
    static_assert(std::has_unique_object_representations_v<State>);
    RegisteredUnitStates().push_back({unit, std::as_writable_bytes(std::span(&state, 1))});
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
// A file as a part: read as its name, record size and mode; changed by
// leaving it open under another name in the current directory.
bool RegisterUnitFile(const char* unit, const char* part, platform::DosFile& file);

}  // namespace tb
