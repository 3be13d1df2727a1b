#include "driver/config_file.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/unit_state.h"
#include "datafiles/work_file.h"
#include "driver/program_home.h"
#include "driver/start_checks.h"
#include "errors/file_errors.h"
#include "errors/unit_files.h"
#include "platform/dos/dos.h"
#include "popups/print_control.h"
#include "screen/video.h"

namespace tb {

namespace {

// The unit's state (the file apart), assigned whole by StartConfigFile.
struct ConfigFileState {
    CountedString<67> ConfigFileName;
    bool operator==(const ConfigFileState&) const = default;
};
ConfigFileState ConfigFileUnit;
CountedString<67>& ConfigFileName = ConfigFileUnit.ConfigFileName;
platform::DosFile ConfigFile;

[[maybe_unused]] const bool Registered = RegisterUnitState("config_file", ConfigFileUnit) &&
                                         RegisterUnitFile("config_file", "ConfigFile", ConfigFile);

// Both colour tables have one entry for each attribute in the record, so either can be assigned
// whole.
constexpr std::array<uint8_t, ConfigColourCount> MonochromeColours = {
    0x07, 0x0F, 0x07, 0x70, 0x07, 0x70, 0x07, 0x0F, 0x70, 0x70, 0x70, 0x70, 0x70,
    0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x07, 0x07, 0x07, 0x07, 0x0F, 0x07, 0x0F, 0x07, 0x07, 0x0F, 0x07};

constexpr std::array<uint8_t, ConfigColourCount> ColourColours = {
    0x17, 0x1F, 0x1E, 0x70, 0x04, 0x74, 0x03, 0x0C, 0x20, 0x71, 0x07, 0x17, 0x1E,
    0x40, 0x47, 0x17, 0x70, 0x30, 0x0E, 0x47, 0x27, 0x0C, 0x0B, 0x17, 0x0D, 0x03,
    0x0A, 0x03, 0x09, 0x07, 0x0E, 0x02, 0x04, 0x07, 0x03, 0x0C, 0x03};

// In the order of ConfiguredWindows; the two are walked with the same index.
constexpr std::array<WindowCorner, ConfigWindowCount> DefaultCorners = {
    {{2, 2}, {11, 6}, {15, 6}, {29, 5}, {15, 14}, {48, 2}}};

// The new configuration is written here first and takes the name of
// TB.CFG only once it is complete and closed.
constexpr std::string_view ConfigWorkFileName = "TEMP.CFG";

// Bytes 0 to count - 1 of the record, each in the file record of its
// number: positions there, transfers the byte, checks both.
template <typename Transfer>
void ForEachRecordByte(platform::DosFile& file, int32_t count, Transfer transfer) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&ConfigUnit.Config);
    for (int32_t k = 0; k < count; ++k) {
        platform::SeekRecord(file, k);
        CheckFile(file);
        transfer(file, bytes + k);
        CheckFile(file);
    }
}

// The current drive and directory, ending in "\".
std::string CurrentDirectoryPath() {
    std::string path = platform::GetCurrentDirectory();
    // A root directory such as "C:\" already ends in the separator and must not get a second one.
    if (path.back() != '\\') path += '\\';
    return path;
}

// TB.CFG in the program directory, assigned as a file of 1-byte records.
// A path that its field would cut names another file: the run stops.
void AssignConfigFile() {
    std::string path(ProgramHome.ProgramDirectory.View());
    path += BaseName;
    path += ".CFG";
    StopOnCutPath(path, ConfigFileName.Capacity);
    ConfigFileName.Assign(path);
    platform::AssignFile(ConfigFile, ConfigFileName.View(), 1);
}

void SetWindowCorner(uint16_t window, WindowCorner corner) {
    WindowRect rect = VideoLayer.WindowTable[window];
    rect.Left = corner.Column;
    rect.Top = corner.Row;
    SetWindowRect(window, rect);
}

void HandOutWorkingCopies() {
    for (int i = 0; i < ConfigWindowCount; ++i) {
        SetWindowCorner(ConfiguredWindows[i], ConfigUnit.Config.WindowCorners[i]);
    }
    SetRetraceWait(ConfigUnit.Config.RetraceWait != 0);
    PrintControl.PrintFormfeeds = ConfigUnit.Config.SupportFormfeed != 0;
    PrintControl.PrintPauses = ConfigUnit.Config.PauseBetweenPages != 0;
    PrintControl.OutputName.Assign(ConfigUnit.Config.PrinterFileName.View());
}

void TakeWorkingCopies() {
    ConfigUnit.Config.RetraceWait = VideoLayer.RetraceWait ? 1 : 0;
    for (int i = 0; i < ConfigWindowCount; ++i) {
        const WindowRect& rect = VideoLayer.WindowTable[ConfiguredWindows[i]];
        ConfigUnit.Config.WindowCorners[i] = {rect.Left, rect.Top};
    }
}

}  // namespace

void SetConfigDefaults() {
    ConfigUnit.Config.DataDirectory.Assign(CurrentDirectoryPath());
    const std::string blanks(31, ' ');
    ConfigUnit.Config.StartListingCodes.Assign(blanks);
    // "LPT1" over blanks, then the whole field counts.
    ConfigUnit.Config.PrinterFileName.Assign(blanks);
    ConfigUnit.Config.PrinterFileName.Assign("LPT1");
    ConfigUnit.Config.PrinterFileName.SetLength(31);
    ConfigUnit.Config.ResetCodes.Assign(blanks);
    ConfigUnit.Config.ReturnLabelCodes.Assign(blanks);
    ConfigUnit.Config.MailingLabelCodes.Assign(blanks);
    ConfigUnit.Config.EnvelopeCodes.Assign(blanks);
    ConfigUnit.Config.PauseBetweenPages = 0;
    ConfigUnit.Config.SupportFormfeed = 0;
    ConfigUnit.Config.PhonePrintMode = 1;
    ConfigUnit.Config.PhonePrintFormat = 1;
    ConfigUnit.Config.EnvelopeLeftMargin = 40;
    ConfigUnit.Config.FormLength = 66;
    ConfigUnit.Config.EnvelopeTopMargin = 8;
    ConfigUnit.Config.CarriedOption = 2;
    ConfigUnit.Config.RetraceWait = 0;
    ConfigUnit.Config.WindowCorners = DefaultCorners;
    for (int i = 0; i < ConfigWindowCount; ++i) {
        SetWindowCorner(ConfiguredWindows[i], DefaultCorners[i]);
    }
}

void SetDefaultColours() {
    ConfigUnit.Config.ColourAttributes =
        VideoLayer.AdapterKind == 0 ? MonochromeColours : ColourColours;
}

void SaveConfig() {
    AssignConfigFile();
    platform::DosFile work;
    platform::AssignFile(
        work, std::string(ProgramHome.ProgramDirectory.View()) + std::string(ConfigWorkFileName),
        1);
    platform::CreateFile(work);
    CheckFile(work);
    TakeWorkingCopies();
    ForEachRecordByte(work, ConfigRecordSize, [](platform::DosFile& file, uint8_t* byte) {
        platform::WriteRecord(file, byte);
    });
    CloseChecked(work);
    InstallWorkFile(work, ConfigFileName.View());
    ConfigUnit.ConfigChanged = false;
}

void LoadConfig() {
    AssignConfigFile();
    platform::OpenFile(ConfigFile);
    // A missing file is made with the defaults; any other failure of this
    // open is dropped, and the open below, the one checked, meets it again
    // if it lasts.
    if (OpenFoundNoFile(ConfigFile)) {
        SetConfigDefaults();
        SetDefaultColours();
        SaveConfig();
    }
    platform::OpenFile(ConfigFile);
    CheckFile(ConfigFile);
    // The two fields without a default, for a file that ends before them.
    ConfigUnit.Config.CfgReserved = 0;
    SetDefaultColours();
    const int32_t size = platform::FileSizeRecords(ConfigFile);
    CheckFile(ConfigFile);
    ForEachRecordByte(
        ConfigFile, std::min(size, ConfigRecordSize),
        [](platform::DosFile& file, uint8_t* byte) { platform::ReadRecord(file, byte); });
    platform::CloseFile(ConfigFile);
    CheckFile(ConfigFile);

    HandOutWorkingCopies();
    CountedString<67>& directory = ConfigUnit.Config.DataDirectory;
    if (directory.Length > directory.Capacity) directory.SetLength(directory.Capacity);
    if (directory.Length == 0) directory.Assign(CurrentDirectoryPath());
    if (directory.View().back() != '\\') directory.Append("\\");
    ConfigUnit.ConfigChanged = false;
}

void StartConfigFile() {
    StartConfig();
    ConfigFileUnit = {};
    // The file is not part of ConfigFileUnit and needs its own reset.
    ConfigFile = platform::DosFile{};
}

}  // namespace tb
