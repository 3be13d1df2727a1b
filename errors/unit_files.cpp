#include "errors/unit_files.h"

#include <string>

#include "core/unit_state.h"

namespace tb {

bool RegisterUnitFile(const char* unit, const char* part, platform::DosFile& file) {
    return RegisterUnitPart(
        unit, part,
        [&file] {
            return file.Name + "|" + std::to_string(file.RecordSize) + "|" +
                   std::to_string(static_cast<int>(file.Mode));
        },
        [&file, part] {
            platform::AssignFile(file, std::string(part).substr(0, 8) + ".TMP", 7);
            platform::CreateFile(file);
        });
}

}  // namespace tb
