#include "driver/program_home.h"

#include <string>

#include "core/unit_state.h"
#include "driver/start_checks.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "screen/video.h"

namespace tb {

ProgramHomeSearchRecord ProgramHomeSearch;

namespace {

// The search is read as its fields and changed by a search made again.
[[maybe_unused]] const bool Registered =
    RegisterUnitState("program_home", ProgramHome) &&
    RegisterUnitPart(
        "program_home", "ProgramHomeSearch",
        [] {
            const ProgramHomeSearchRecord& search = ProgramHomeSearch;
            return std::to_string(search.Missing) + "|" + search.File + "|" +
                   search.CurrentDirectory + "|" + search.Path + "|" + search.ListVariable + "|" +
                   search.List;
        },
        [] { FindProgramHome(BaseName); });

// A file, not a directory or a volume label, by that name.
bool IsPlainFile(const std::string& path) {
    constexpr uint8_t fileAttributes = platform::DosAttr::ReadOnly | platform::DosAttr::Hidden |
                                       platform::DosAttr::System | platform::DosAttr::Archive;
    const platform::FoundEntry entry = platform::FindEntry(path, fileAttributes);
    constexpr uint8_t notFiles = platform::DosAttr::Directory | platform::DosAttr::VolumeLabel;
    return entry.Status == platform::DosStatus::Ok && (entry.Attributes & notFiles) == 0;
}

// Looks for the file in the current directory, then in each directory of
// a ";"-separated list. An empty entry stands for the root of the current
// drive; a ";" at the end adds no entry. Returns the first path found as it
// was built, or an empty text.
std::string SearchFile(const std::string& name, std::string_view list) {
    if (IsPlainFile(name)) return name;
    while (!list.empty()) {
        const size_t end = list.find(';');
        std::string candidate(list.substr(0, end));
        list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
        if (candidate.empty() || (candidate.back() != ':' && candidate.back() != '\\')) {
            candidate += '\\';
        }
        candidate += name;
        if (IsPlainFile(candidate)) return candidate;
    }
    return {};
}

[[noreturn]] void StopNotInstalled(std::string_view baseName) {
    PushWindow(WholeScreenWindow);
    GotoWin(1, 24);
    std::string line(baseName);
    line += " file(s) not found.    Please, follow installation procedure";
    WriteColourText(line);
    // The line end leaves the cursor at the start of row 25.
    GotoWin(1, 25);
    ClearToEol();
    SetCursorShape(NormalCursor);
    ProgramHomeSearch.Missing = true;
    platform::EndProcess(NotInstalledExitCode);
}

}  // namespace

std::string FindProgramHome(std::string_view baseName) {
    const std::string name = std::string(baseName) + ".EXE";
    ProgramHomeSearch = {false,
                         name,
                         platform::GetCurrentDirectory(),
                         platform::GetEnvironmentVariable("PATH"),
                         std::string(baseName),
                         platform::GetEnvironmentVariable(baseName)};
    std::string found = SearchFile(name, ProgramHomeSearch.CurrentDirectory);
    if (found.empty()) found = SearchFile(name, ProgramHomeSearch.Path);
    if (found.empty()) found = SearchFile(name, ProgramHomeSearch.List);
    if (found.empty()) return {};
    const std::string path = platform::ExpandDosPath(found);
    return path.substr(0, path.rfind('\\') + 1);
}

void LocateProgramHome(std::string_view baseName) {
    const std::string home = FindProgramHome(baseName);
    if (home.empty()) StopNotInstalled(baseName);
    StopOnCutPath(home, ProgramHome.ProgramDirectory.Capacity);
    ProgramHome.ProgramDirectory.Assign(home);
}

void StartProgramHome() {
    ProgramHome = {};
    ProgramHomeSearch = {};
}

}  // namespace tb
