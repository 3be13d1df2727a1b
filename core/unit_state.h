// The state of a unit: one struct of plain data, one instance, which the
// unit's start-up assigns whole (`State = {}`, then what it works out), so
// that starting the unit again resets all of it. The spec's names of the
// globals stay in use as references into the instance; a reference bound
// where the compiler sees it costs nothing over a plain global.
//
// Each unit registers its instance, so that a test can walk every unit:
// scribble over each state, run the start-ups, and find each state as a
// first start left it; a field the start-up leaves out shows there.
//
// A file of a unit owns memory elsewhere and so cannot be one of the
// struct's bytes: it stays beside the struct, the start-up resets it too,
// and it is registered on its own, so that the walk covers it as well.
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/dos/dos.h"

namespace tb {

struct RegisteredUnitState {
    const char* Unit;
    std::span<std::byte> Bytes;
};

struct RegisteredUnitFile {
    const char* Unit;
    platform::DosFile* File;
};

// Every registered state and file, in the order of registration.
std::vector<RegisteredUnitState>& RegisteredUnitStates();
std::vector<RegisteredUnitFile>& RegisteredUnitFiles();

// Registers state under the unit's name; returns true, for use as the
// initialiser of a namespace-scope constant in the unit's .cpp.
template <typename State>
bool RegisterUnitState(const char* unit, State& state) {
    // Compared byte by byte: no padding, no pointers to data elsewhere.
    static_assert(std::is_trivially_copyable_v<State>);
    static_assert(std::has_unique_object_representations_v<State>);
    RegisteredUnitStates().push_back({unit, std::as_writable_bytes(std::span(&state, 1))});
    return true;
}

// Registers a file kept beside the unit's state; returns true, as above.
bool RegisterUnitFile(const char* unit, platform::DosFile& file);

}  // namespace tb
