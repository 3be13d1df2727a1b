/*
 * Works out, without changing the data set, which directories a run with these settings would use
 * and what would stop it first. ExamineRunStart sets up the drive map, the DOS services and the
 * environment, in that order, because the searches that follow depend on them. It then finds the
 * program directory and TB.CFG and passes the RunStart to ExamineDataSet, which resolves the data
 * and fiscal-year directories. Fields are filled as far as the examination gets, so an empty one
 * tells RunStartText that this step was not reached or found nothing.
 */
#include "precheck/run_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "driver/program_home.h"
#include "driver/start_checks.h"
#include "layouts/config_record.h"
#include "platform/ascii_case.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_host_paths.h"
#include "platform/dos/dos_path_on_host.h"
#include "platform/host_file.h"

namespace tb::precheck {

namespace {

// One bound for the data directory, the program directory and the path of TB.CFG; CutPathProblem
// is given it for all three.
constexpr std::size_t DirectoryFieldSize = CountedString<67>::Capacity;

// The host entry of a DOS path; empty Path when the way to it is missing.
platform::HostEntry HostOf(const std::string& dosPath) {
    // A failed lookup returns a fresh entry, so callers need to look only at Exists and Path and
    // never see the error code.
    platform::HostEntry entry;
    if (platform::ResolveHostPath(platform::ParseDosPath(dosPath), entry) != 0) entry = {};
    return entry;
}

// Leaves a root such as "C:\" as it is, where a second backslash would spoil the path, and turns
// "C:\DATA" into "C:\DATA\".
std::string WithBackslash(std::string path) {
    if (path.empty() || path.back() != '\\') path += '\\';
    return path;
}

// Where the run looks for TB.EXE, for the report of a program directory
// not found.
std::string WhereSearched() {
    const std::string path = platform::GetEnvironmentVariable("PATH");
    const std::string tb = platform::GetEnvironmentVariable(BaseName);
    return "not in the current directory " + platform::GetCurrentDirectory() + ", in PATH (" +
           (path.empty() ? "not set" : path) + ") or in TB (" + (tb.empty() ? "not set" : tb) + ")";
}

// The data directory the prompt offers when none is given: the one TB.CFG
// keeps, else the current directory, as the run's start-up reads it.
std::string OfferedDataDirectory(const std::string& configHost) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!configHost.empty() && platform::ReadHostFile(configHost, bytes, reason) &&
        bytes.size() > 1) {
        // The record starts zeroed and takes at most its own size, so a shorter TB.CFG leaves the
        // remaining fields zero and a longer one cannot write past it.
        ConfigRecord record{};
        std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
        // An empty directory in the file counts as none, and the current directory is offered.
        if (record.DataDirectory.Size() > 0) return std::string(record.DataDirectory.View());
    }
    return platform::GetCurrentDirectory();
}

// 0 when the run may create, replace and erase files in a host directory,
// else the host's reason.
int WriteErrorIn(const std::string& hostDirectory) {
    // Adding or removing a name in a directory takes both write and search permission on it. errno
    // is read only after a failure, when access has just set it.
    return ::access(hostDirectory.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

// A directory the run must write in: noted when it may not; a read-only
// file system, which the scratch copy cannot show, stops the check.
void CheckWritableDirectory(const std::string& host, const std::string& dos, RunStart& start) {
    const int error = WriteErrorIn(host);
    if (error == 0) return;
    const std::string why = std::strerror(error);
    start.Unwritable.push_back(host + ": " + why + " (the run creates files in " + dos + ")");
    // Other reasons, such as a missing permission, are listed but do not stop the check.
    if (error == EROFS) start.Stops.push_back({"The run must write in " + dos + ":", why});
}

// Needs ConfigHost already settled, as the offered directory may come from that file. A path that
// cannot be used ends the examination, since later steps build on it; name twins and unwritable
// places do not, so several can be reported together.
void ExamineDataSet(const RunSettings& settings, RunStart& start) {
    std::string offered;
    if (!settings.DataDir.empty()) {
        // Made absolute first, so that a relative --data-dir can be matched with the drives of the
        // map. An empty answer means that no drive covers it.
        offered = platform::DosPathOfHost(std::filesystem::absolute(settings.DataDir).string());
        if (offered.empty()) {
            start.Stops.push_back(
                {"The data directory is on no drive of the map:", settings.DataDir});
            return;
        }
    } else {
        offered = OfferedDataDirectory(start.ConfigHost);
    }
    // The prompt's field holds what it can of the offered path; Enter takes that.
    const std::string inField = UpperAscii(offered.substr(0, DirectoryFieldSize));
    const platform::HostEntry data = HostOf(inField);
    if (!data.Exists || !S_ISDIR(data.Info.st_mode)) {
        // Stored as the field holds it, so that the report can still name the directory that was
        // not found.
        start.DataDirectory = inField;
        // A field shorter than the offered path means the cut itself may be why the path is
        // missing, so the second line then shows the whole path.
        start.Stops.push_back(
            {"Path not found.", inField.size() < offered.size()
                                    ? "(the prompt's field of " +
                                          std::to_string(DirectoryFieldSize) + " characters cuts " +
                                          offered + ")"
                                    : "(the data directory; the run offers to create it)"});
        return;
    }
    start.DataDirectory = platform::ExpandDosPath(inField);
    // Tested on the expanded path, because inField was already limited to the field and would pass
    // by itself.
    if (std::string cut = CutPathProblem(start.DataDirectory, DirectoryFieldSize); !cut.empty()) {
        start.Stops.push_back({cut, start.DataDirectory});
        return;
    }
    // Set only once the directory exists and its path fits; RunStartText takes an empty DataHost
    // to mean it was not resolved.
    start.DataHost = data.Path;
    const std::string yearPath = WithBackslash(start.DataDirectory) + settings.FiscalYear;
    const platform::HostEntry year = HostOf(yearPath);
    if (!year.Exists || !S_ISDIR(year.Info.st_mode)) {
        start.Stops.push_back(
            {"No fiscal-year directory (the run asks for the year again):",
             yearPath + " (" + year.Path + "); " + platform::FiscalYearsAdvice(data.Path)});
        return;
    }
    start.FiscalYearHost = year.Path;
    if (std::string twins = CaseTwinsAmong(platform::DirectoryNames(start.DataDirectory), false);
        !twins.empty()) {
        start.Stops.push_back({std::string(CaseTwinsText), twins + " in " + start.DataDirectory});
    }
    // In up mode the year's files play no part, so twins among them are no stop; for the same
    // reason the year directory is not tested for writing below.
    if (std::string twins = CaseTwinsAmong(platform::DirectoryNames(yearPath), true);
        !settings.UpMode && !twins.empty()) {
        start.Stops.push_back({std::string(CaseTwinsText), twins + " in " + yearPath});
    }
    CheckWritableDirectory(start.DataHost, start.DataDirectory, start);
    if (!settings.UpMode) CheckWritableDirectory(start.FiscalYearHost, yearPath, start);
}

}  // namespace

// The first stop pushed must be the one the run itself would meet first, so the order of the
// checks follows the run's start-up. A failure that leaves nothing to resolve further returns at
// once with what was found so far.
RunStart ExamineRunStart(const RunSettings& settings) {
    RunStart start;
    platform::DriveMap map;
    if (!platform::ParseDriveMap(settings.Drives, map)) {
        start.Stops.push_back(
            {"tbupgrade would not start: TBUPGRADE_DRIVES is malformed:", settings.Drives});
        return start;
    }
    if (std::string problem = platform::DriveMapProblem(map); !problem.empty()) {
        start.Stops.push_back({"tbupgrade would not start: TBUPGRADE_DRIVES:", problem});
        return start;
    }
    // As tbupgrade does: with no map set, C: on the directory above the
    // directories the options name.
    if (map.empty() && (!settings.ProgramDir.empty() || !settings.DataDir.empty())) {
        // Only an unset map is derived; drives given in the settings are kept even if they do not
        // cover the directories, which is then reported as a stop.
        map = platform::DeriveDriveMap({settings.ProgramDir, settings.DataDir});
    }
    std::vector<std::string> environment = settings.Environment;
    // Must succeed before any host path is turned into a DOS path, as that needs the drives.
    if (!platform::InitDos(map)) {
        start.Stops.push_back(
            {"tbupgrade would not start: the current directory is on no drive:", settings.Drives});
        return start;
    }
    if (!settings.ProgramDir.empty()) {
        const std::string dos =
            platform::DosPathOfHost(std::filesystem::absolute(settings.ProgramDir).string());
        if (dos.empty()) {
            start.Stops.push_back(
                {"The program directory is on no drive of the map:", settings.ProgramDir});
            return start;
        }
        // Drops each existing TB whatever its letter case, so that "tb=C:\OLD" cannot compete with
        // the directory given by the option. An entry without "=" is compared whole, since find
        // then returns npos.
        std::erase_if(environment, [](const std::string& variable) {
            return SameIgnoringCase(variable.substr(0, variable.find('=')), BaseName);
        });
        environment.push_back(std::string(BaseName) + "=" + dos);
    }
    // Has to come before FindProgramHome, or the search would not see the TB set just above.
    platform::SetProgramEnvironment(environment);

    start.ProgramDirectory = FindProgramHome(BaseName);
    if (start.ProgramDirectory.empty()) {
        start.Stops.push_back({"TB file(s) not found.    Please, follow installation procedure",
                               std::string(BaseName) + ".EXE is " + WhereSearched()});
        return start;
    }
    // Needs no separator: the directory ends with a backslash, as in "C:\TB\".
    const std::string config = start.ProgramDirectory + "TB.CFG";
    for (const std::string& path : {start.ProgramDirectory, config}) {
        if (std::string cut = CutPathProblem(path, DirectoryFieldSize); !cut.empty()) {
            start.Stops.push_back({cut, path});
            return start;
        }
    }
    start.ProgramHost = HostOf(start.ProgramDirectory).Path;
    const platform::HostEntry configEntry = HostOf(config);
    // Stays empty when there is no TB.CFG, which makes OfferedDataDirectory fall back on the
    // current directory.
    if (configEntry.Exists) start.ConfigHost = configEntry.Path;
    CheckWritableDirectory(start.ProgramHost, start.ProgramDirectory, start);
    ExamineDataSet(settings, start);
    return start;
}

std::string RunStartText(const RunStart& start, const RunSettings& settings) {
    auto both = [](const std::string& dos, const std::string& host) {
        return dos.empty() ? std::string("not found\n") : dos + " (" + host + ")\n";
    };
    std::string out = "Program directory: " + both(start.ProgramDirectory, start.ProgramHost);
    // Without a program directory the data set was never examined, so its lines are left out.
    if (!start.ProgramDirectory.empty()) {
        // When the examination ended before the data directory was known, the setting is shown in
        // its place.
        const std::string data =
            start.DataDirectory.empty() ? settings.DataDir : start.DataDirectory;
        // "C:\DATA" without a host path is printed alone; once resolved it is followed by the host
        // directory in brackets.
        out += "Data directory: " +
               (start.DataHost.empty() ? data + "\n" : both(start.DataDirectory, start.DataHost));
        out += "Fiscal year: " + settings.FiscalYear +
               (start.FiscalYearHost.empty() ? "\n" : " (" + start.FiscalYearHost + ")\n");
    }
    out += "Places the run writes where it may not";
    out += start.Unwritable.empty() ? ": none found\n" : ":\n";
    for (const std::string& place : start.Unwritable) out += "  " + place + "\n";
    return out;
}

}  // namespace tb::precheck
