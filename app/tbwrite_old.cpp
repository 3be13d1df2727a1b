// tbwrite-old: writes data sets of the earlier version, for the tests, the
// benchmark and a first try of the upgrade.
#include <iostream>
#include <string>
#include <vector>

#include "app/program_version.h"
#include "oldwriter/write_old_command.h"
#include "platform/standard_descriptors.h"

int main(int argc, char** argv) {
    tb::platform::OpenClosedStandardDescriptors();
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::cout << "tbwrite-old " << tb::ProgramVersion << "\n";
        return 0;
    }
    return tb::oldwriter::RunWriteOld(std::vector<std::string>(argv + 1, argv + argc), std::cin,
                                      std::cout, std::cerr);
}
