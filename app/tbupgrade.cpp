// tbupgrade [--hot-keys] [UP]: the upgrade run on this terminal. The
// program sees the host's environment, its own parameters, and the host's
// directories through the drive map of TBUPGRADE_DRIVES (C: is / by
// default). --hot-keys lets every wait for a key open the pop-up tools.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "driver/upgrade_run.h"
#include "platform/dos.h"
#include "platform/terminal_machine.h"

extern char** environ;

namespace {

constexpr int StartFailedStatus = 2;
constexpr const char* DefaultDrives = "C=/";

[[noreturn]] void Refuse(const std::string& why) {
    std::cerr << "tbupgrade: " << why << "\n";
    std::exit(StartFailedStatus);
}

std::vector<std::string> HostEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
    return variables;
}

}  // namespace

int main(int argc, char** argv) {
    platform::SetProgramEnvironment(HostEnvironment());
    std::vector<std::string> parameters;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--hot-keys") {
            tb::HotKeysOn = true;
        } else {
            parameters.emplace_back(argv[i]);
        }
    }
    platform::SetProgramParameters(parameters);

    const char* drives = std::getenv("TBUPGRADE_DRIVES");
    std::string driveText = drives != nullptr && *drives != 0 ? drives : DefaultDrives;
    platform::DriveMap map;
    if (!platform::ParseDriveMap(driveText, map)) {
        Refuse("TBUPGRADE_DRIVES is malformed: \"" + driveText +
               "\" (expected drive=directory pairs such as C=/home/ann/dos;D=/mnt/old)");
    }
    if (!platform::InitDos(map)) Refuse("the current directory is on no drive of " + driveText);

    std::string error;
    std::unique_ptr<platform::TerminalMachine> machine = platform::TerminalMachine::Open(error);
    if (!machine) Refuse(error);
    platform::InstallMachine(*machine);
    tb::RunUpgrade();
}
