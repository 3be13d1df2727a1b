// Resetting units by their start-ups: every registered unit state is
// scribbled over, every registered file left open under another name, the
// start-ups run, and each must be as a start left it before.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/unit_state.h"
#include "platform/dos/dos.h"

namespace tb::testing {

// Runs start, keeps each state, scribbles over every byte of each, runs
// start again; names each unit whose state differs then, with the offset
// of its first byte that start left out.
inline std::vector<std::string> StatesStartLeavesOut(std::span<const RegisteredUnitState> states,
                                                     const std::function<void()>& start) {
    start();
    std::vector<std::vector<std::byte>> first;
    for (const RegisteredUnitState& state : states) {
        first.emplace_back(state.Bytes.begin(), state.Bytes.end());
        std::memset(state.Bytes.data(), 0xA5, state.Bytes.size());
    }
    start();
    std::vector<std::string> leftOut;
    for (std::size_t i = 0; i < states.size(); ++i) {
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

// A file as a start-up can leave it: its name, record size and mode, and
// whether it holds a host file.
inline std::string FileReading(const platform::DosFile& file) {
    return file.Name + "|" + std::to_string(file.RecordSize) + "|" +
           std::to_string(static_cast<int>(file.Mode)) + "|" + std::to_string(file.Host != nullptr);
}

// Runs start, reads each file, leaves each open under a name of its own in
// the current directory, runs start again; names each unit whose file
// differs then, and each whose file could not be opened.
inline std::vector<std::string> FilesStartLeavesOut(std::span<const RegisteredUnitFile> files,
                                                    const std::function<void()>& start) {
    start();
    std::vector<std::string> first;
    std::vector<std::string> leftOut;
    for (std::size_t i = 0; i < files.size(); ++i) {
        first.push_back(FileReading(*files[i].File));
        platform::AssignFile(*files[i].File, "UNIT" + std::to_string(i) + ".TMP", 7);
        platform::CreateFile(*files[i].File);
        if (platform::TakeIoStatus() != 0)
            leftOut.push_back(std::string(files[i].Unit) + " not opened");
    }
    start();
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (FileReading(*files[i].File) != first[i]) {
            leftOut.push_back(std::string(files[i].Unit) + " file " + files[i].File->Name);
        }
    }
    return leftOut;
}

}  // namespace tb::testing
