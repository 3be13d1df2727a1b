/*
 * Keeps the two program-wide lists that unit registrations append to, and enters a file as a part
 * by wrapping it in a read and a change callback.
 */
#include "core/unit_state.h"

namespace tb {

std::vector<RegisteredUnitState>& RegisteredUnitStates() {
    // Built on the first call, so a registration made while namespace-scope constants are being
    // initialised finds a constructed list.
    static std::vector<RegisteredUnitState> states;
    return states;
}

std::vector<RegisteredUnitPart>& RegisteredUnitParts() {
    static std::vector<RegisteredUnitPart> parts;
    return parts;
}

bool RegisterUnitPart(const char* unit, const char* part, std::function<std::string()> read,
                      std::function<void()> change) {
    RegisteredUnitParts().push_back({unit, part, std::move(read), std::move(change)});
    return true;
}

bool RegisterUnitFile(const char* unit, const char* part, platform::DosFile& file) {
    return RegisterUnitPart(
        unit, part,
        [&file] {
            return file.Name + "|" + std::to_string(file.RecordSize) + "|" +
                   std::to_string(static_cast<int>(file.Mode));
        },
        [&file, part] {
            // The first eight characters of the part name make the new name: "AccountsFile" gives
            // "Accounts.TMP". The lambda keeps the pointer and the file reference, so both must
            // outlive the registration.
            platform::AssignFile(file, std::string(part).substr(0, 8) + ".TMP", 7);
            platform::CreateFile(file);
        });
}

}  // namespace tb
