/*
 * Swaps a finished work file into the place of the file it replaces, by erasing the old one and
 * renaming. The two entry points differ in who closes the files and in whether an old file must
 * exist.
 */
#include "datafiles/work_file.h"

#include "errors/file_errors.h"

namespace tb {

namespace {

// The old file goes first, because DOS refuses to rename onto a name in use.
void EraseAndRename(platform::DosFile& oldFile, platform::DosFile& workFile,
                    std::string_view name) {
    platform::EraseFile(oldFile);
    CheckFile(oldFile);
    platform::RenameFile(workFile, name);
    CheckFile(workFile);
}

}  // namespace

void CloseChecked(platform::DosFile& file) {
    platform::CloseFile(file);
    CheckFile(file);
}

void ReplaceWithWorkFile(platform::DosFile& oldFile, platform::DosFile& workFile,
                         std::string_view name) {
    CloseChecked(oldFile);
    CloseChecked(workFile);
    EraseAndRename(oldFile, workFile, name);
}

void InstallWorkFile(platform::DosFile& workFile, std::string_view name) {
    // Without the directory bit the search passes over a directory of that name.
    constexpr uint8_t anyFile = platform::DosAttr::AnyFile & ~platform::DosAttr::Directory;
    if (platform::FindEntry(name, anyFile).Status != platform::DosStatus::Ok) {
        platform::RenameFile(workFile, name);
        CheckFile(workFile);
        return;
    }
    // Bound to the name only to be erased; it is never opened.
    platform::DosFile oldFile;
    platform::AssignFile(oldFile, name, workFile.RecordSize);
    EraseAndRename(oldFile, workFile, name);
}

}  // namespace tb
