// The program's environment and command line, as set by its main.
#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_unit.h"

namespace tb::platform {

void SetProgramEnvironment(std::vector<std::string> variables) {
    DosUnit.Environment = std::move(variables);
}

void SetProgramParameters(std::vector<std::string> parameters) {
    DosUnit.Parameters = std::move(parameters);
}

std::string GetEnvironmentVariable(std::string_view name) {
    for (const std::string& variable : DosUnit.Environment) {
        size_t equals = variable.find('=');
        // Names match in any case and the first match wins. The value starts after the first "=",
        // so "A=b=c" gives "b=c"; an entry without "=" is passed over.
        if (equals != std::string::npos && tb::SameIgnoringCase(variable.substr(0, equals), name)) {
            return variable.substr(equals + 1);
        }
    }
    return {};
}

int ParameterCount() {
    return static_cast<int>(DosUnit.Parameters.size());
}

std::string ParameterText(int index) {
    // Counted from 1: with two parameters, 1 and 2 give their texts, 0 and 3 an empty string.
    return index >= 1 && index <= ParameterCount() ? DosUnit.Parameters[index - 1] : std::string();
}

}  // namespace tb::platform
