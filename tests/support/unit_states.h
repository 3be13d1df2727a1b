// Resetting units by their start-ups: every registered unit state is
// scribbled over (every part changed), the start-ups run, and each must be
// as a start left it before.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/unit_state.h"

namespace tb::testing {

// Runs start, keeps each state, scribbles over every byte of each, runs
// start again; names each unit whose state then differs in a field, with
// the offset of its first byte that differs.
inline std::vector<std::string> StatesStartLeavesOut(std::span<const RegisteredUnitState> states,
                                                     const std::function<void()>& start) {
    start();
    std::vector<std::vector<std::byte>> first;
    std::vector<std::function<bool()>> asFirst;
    for (const RegisteredUnitState& state : states) {
        first.emplace_back(state.Bytes.begin(), state.Bytes.end());
        asFirst.push_back(state.Keep());
        std::memset(state.Bytes.data(), 0xA5, state.Bytes.size());
    }
    start();
    std::vector<std::string> leftOut;
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (asFirst[i]()) continue;
        const std::span<const std::byte> now = states[i].Bytes;
        for (std::size_t offset = 0; offset < now.size(); ++offset) {
            if (now[offset] != first[i][offset]) {
                leftOut.push_back(std::string(states[i].Unit) + " at byte " +
                                  std::to_string(offset));
                break;
            }
        }
    }
    return leftOut;
}

// Runs start, reads each part, changes each, runs start again; names each
// part that its change left as it was, and each that start left changed.
inline std::vector<std::string> PartsStartLeavesOut(std::span<const RegisteredUnitPart> parts,
                                                    const std::function<void()>& start) {
    start();
    std::vector<std::string> first;
    for (const RegisteredUnitPart& part : parts) first.push_back(part.Read());
    std::vector<std::string> leftOut;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i].Change();
        if (parts[i].Read() == first[i])
            leftOut.push_back(std::string(parts[i].Unit) + " " + parts[i].Part + " not changed");
    }
    start();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].Read() != first[i])
            leftOut.push_back(std::string(parts[i].Unit) + " " + parts[i].Part + " left as " +
                              parts[i].Read());
    }
    return leftOut;
}

}  // namespace tb::testing
