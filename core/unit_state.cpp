/*
 * Keeps two program-wide lists, unit states and unit parts, that registrations append to.
 */
#include "core/unit_state.h"

#include <map>

#include "platform/dos/dos_unit.h"

namespace tb {

std::vector<RegisteredUnitState>& RegisteredUnitStates() {
    // Built on the first call, so registrations during static initialisation find it ready in
    // whatever order the files start.
    static std::vector<RegisteredUnitState> states;
    return states;
}

std::vector<RegisteredUnitPart>& RegisteredUnitParts() {
    static std::vector<RegisteredUnitPart> parts;
    return parts;
}

bool RegisterUnitPart(const char* unit, const char* part, std::function<std::string()> read,
                      std::function<void()> change) {
    // A part registered twice is listed twice.
    RegisteredUnitParts().push_back({unit, part, std::move(read), std::move(change)});
    return true;
}

}  // namespace tb
