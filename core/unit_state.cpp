#include "core/unit_state.h"

namespace tb {

std::vector<RegisteredUnitState>& RegisteredUnitStates() {
    static std::vector<RegisteredUnitState> states;
    return states;
}

std::vector<RegisteredUnitFile>& RegisteredUnitFiles() {
    static std::vector<RegisteredUnitFile> files;
    return files;
}

bool RegisterUnitFile(const char* unit, platform::DosFile& file) {
    RegisteredUnitFiles().push_back({unit, &file});
    return true;
}

}  // namespace tb
