/*
 * Gives the unit-state registry a pair of functions for a part of the state: one reads the part as
 * a text, the other changes it. The text has to depend on the contents alone, so maps are put in
 * key order first, and the change has to show in it. RegisterUnitFile does this for one file
 * variable of a unit; the DOS layer's own parts are registered during static initialisation.
 */
#include "errors/unit_files.h"

#include <map>
#include <string>
#include <vector>

#include "core/unit_state.h"
#include "platform/dos/dos_unit.h"

namespace tb {

// Both functions refer to file and to part's characters, not to copies, so these must live as long
// as the functions may be called.
bool RegisterUnitFile(const char* unit, const char* part, platform::DosFile& file) {
    return RegisterUnitPart(
        unit, part,
        [&file] {
            return file.Name + "|" + std::to_string(file.RecordSize) + "|" +
                   std::to_string(static_cast<int>(file.Mode));
        },
        [&file, part] {
            // The name is cut to the eight characters of a DOS file name: part CategoryFile gives
            // Category.TMP.
            platform::AssignFile(file, std::string(part).substr(0, 8) + ".TMP", 7);
            platform::CreateFile(file);
        });
}

namespace {

// The DOS layer's state, which InitDos sets whole, as parts: each read as
// a text in a fixed order, and changed as a run might change it.
template <typename Map>
std::string MapText(const Map& map) {
    std::string text;
    // Copying into std::map sorts by key, so the order inside the source does not reach the text.
    // The mode 0444 is written in decimal: "/gone/OLD.FIL=292;".
    for (const auto& [key, value] : std::map(map.begin(), map.end()))
        text += key + "=" + std::to_string(value) + ";";
    return text;
}

// List order is kept, so the same names in another order read as a change.
std::string ListText(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += name + ";";
    return text;
}

[[maybe_unused]] const bool DosRegistered = [] {
    using platform::DosUnit;
    RegisterUnitPart(
        "dos", "Drives",
        [] {
            // After the change below, drive 3 reads "1/tmp:SUB;|".
            std::string text = std::to_string(DosUnit.CurrentDrive) + "|";
            for (const platform::DosDrive& drive : DosUnit.Drives)
                text += std::to_string(drive.Mapped) + drive.HostRoot + ":" +
                        ListText(drive.Directory) + "|";
            return text;
        },
        [] {
            DosUnit.CurrentDrive = 3;
            DosUnit.Drives[3] = {true, "/tmp", {"SUB"}};
        });
    RegisterUnitPart(
        "dos", "Environment", [] { return ListText(DosUnit.Environment); },
        [] { DosUnit.Environment.push_back("TB=C:\\TB"); });
    RegisterUnitPart(
        "dos", "Parameters", [] { return ListText(DosUnit.Parameters); },
        [] { DosUnit.Parameters.push_back("UP"); });
    RegisterUnitPart(
        "dos", "ErasedModes", [] { return MapText(DosUnit.ErasedModes); },
        [] { DosUnit.ErasedModes["/gone/OLD.FIL"] = 0444; });
    RegisterUnitPart(
        "dos", "IoStatus",
        [] {
            // An observer's function has no text of its own, so only whether it is set is read.
            // The "-" keeps a status without a file apart from one with an empty name.
            return std::to_string(DosUnit.PendingIoStatus) + "|" + DosUnit.FailedIoFile + "|" +
                   DosUnit.PendingIoStatusFile.value_or("-") + "|" +
                   std::to_string(static_cast<bool>(DosUnit.FileObserver.Before)) +
                   std::to_string(static_cast<bool>(DosUnit.FileObserver.After));
        },
        [] {
            DosUnit.PendingIoStatus = 5;
            DosUnit.FailedIoFile = "CONTROL.FIL";
            DosUnit.FileObserver.After = [](platform::FileOp, const std::string&, int16_t) {};
        });
    RegisterUnitPart(
        "dos", "StartedFiles", [] { return ListText(DosUnit.StartedFiles); },
        [] { DosUnit.StartedFiles.push_back("/tmp/PRN.TXT"); });
    RegisterUnitPart(
        "dos", "ModesAtEnd", [] { return MapText(DosUnit.ModesAtEnd); },
        [] { DosUnit.ModesAtEnd["/gone/NEW.FIL"] = 0444; });
    RegisterUnitPart(
        "dos", "NewFileModes", [] { return MapText(DosUnit.NewFileModes); },
        [] { DosUnit.NewFileModes["/gone"] = 0600; });
    RegisterUnitPart(
        "dos", "Listings",
        [] {
            // A listing is read as the number of its spellings: with no earlier listing of that
            // directory, the change below adds "/gone:1;".
            std::string text = std::to_string(DosUnit.ListingReads) + "|";
            for (const auto& [dir, listing] :
                 std::map(DosUnit.Listings.begin(), DosUnit.Listings.end()))
                text += dir + ":" + std::to_string(listing.Spellings.size()) + ";";
            return text;
        },
        [] {
            ++DosUnit.ListingReads;
            DosUnit.Listings["/gone"].Spellings["OLD.FIL"] = {"old.fil"};
        });
    return true;
}();

}  // namespace

}  // namespace tb
