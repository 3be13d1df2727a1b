/*
 * Puts the images that BuildOldFiles makes in memory on disk, each in one of two directories. The
 * images come first, so a faulty description fails before a directory is made. Writing stops at
 * the first file that fails, and those already written stay.
 */
#include "oldwriter/old_data_set_writer.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "oldwriter/old_file_images.h"

namespace tb::oldwriter {
namespace {

bool MakeDirectory(const std::string& path, std::string& error) {
    std::error_code failure;
    // A directory that exists already is no failure.
    std::filesystem::create_directories(path, failure);
    if (failure) error = "cannot create the directory " + path + ": " + failure.message();
    return !failure;
}

// One write of the whole image: no per-record system calls.
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
               std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the stream is tested only afterwards; a full disk may show no
    // earlier than here.
    out.close();
    if (!out) error = "cannot write " + path.string();
    return static_cast<bool>(out);
}

}  // namespace

bool WriteOldDataSet(const OldDataSet& set, const std::string& dataDir,
                     const std::string& fiscalYearDir, std::string& error) {
    std::vector<OldFile> files;
    if (!BuildOldFiles(set, files, error)) return false;
    if (!MakeDirectory(dataDir, error) || !MakeDirectory(fiscalYearDir, error)) return false;
    for (const OldFile& file : files) {
        const std::filesystem::path directory(file.InDataDirectory ? dataDir : fiscalYearDir);
        if (!WriteFile(directory / file.Name, file.Bytes, error)) return false;
    }
    return true;
}

}  // namespace tb::oldwriter
