/*
 * Closes both files, erases the old one and only then renames the work file, checking the file
 * concerned after each step.
 */
#include "convert/work_file.h"

#include "errors/file_errors.h"

namespace tb {

void ReplaceWithWorkFile(platform::DosFile& oldFile, platform::DosFile& workFile,
                         std::string_view name) {
    platform::CloseFile(oldFile);
    CheckFile(oldFile);
    platform::CloseFile(workFile);
    CheckFile(workFile);
    platform::EraseFile(oldFile);
    CheckFile(oldFile);
    platform::RenameFile(workFile, name);
    CheckFile(workFile);
}

}  // namespace tb
