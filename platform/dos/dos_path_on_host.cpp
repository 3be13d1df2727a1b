/*
 * Turns what a run knows of its directories into text for the user. The advice scans one host
 * directory for names that look like years and words its answer by what it finds. The path lookup
 * expands and parses a DOS path, resolves it on the host, and prefers the place inside a disk
 * image when there is one.
 */
#include "platform/dos/dos_path_on_host.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_host_paths.h"
#include "platform/images/image_trees.h"

namespace tb::platform {

namespace {

namespace fs = std::filesystem;

bool IsYearName(const std::string& name) {
    return name.size() == 4 && name.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string FiscalYearsAdvice(const std::string& hostDir) {
    std::vector<std::string> years;
    std::error_code error;
    // With the error code, a directory that cannot be opened gives an empty loop and so the advice
    // that it holds no year.
    for (const auto& entry : fs::directory_iterator(hostDir, error)) {
        const std::string name = entry.path().filename().string();
        if (IsYearName(name) && entry.is_directory(error)) years.push_back(name);
    }
    // Directory iteration has no set order; four-digit names sort as text just as they do as
    // numbers.
    std::sort(years.begin(), years.end());
    if (!years.empty()) {
        std::string text = "the fiscal years in " + hostDir + " are ";
        for (size_t at = 0; at < years.size(); ++at) text += (at == 0 ? "" : ", ") + years[at];
        return text + ": give one of them as the fiscal year";
    }
    const std::string none = hostDir + " holds no fiscal-year directory (a year of four digits)";
    const fs::path dir(hostDir);
    if (IsYearName(dir.filename().string())) {
        return none + "; it is a fiscal year itself: give its parent, " +
               dir.parent_path().string() + ", as the data directory";
    }
    return none + ": give the directory that holds them as the data directory";
}

std::string HostPathOfDos(std::string_view dosPath) {
    HostEntry entry;
    // A path that fails to resolve yields an empty string, whatever the status was.
    if (ResolveHostPath(ParseDosPath(ExpandDosPath(dosPath)), entry) != 0) return {};
    std::string inImage = ImagePlaceOf(entry.Path);
    return inImage.empty() ? entry.Path : inImage;
}

}  // namespace tb::platform
