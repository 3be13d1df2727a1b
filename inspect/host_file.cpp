/*
 * Reads a host file in one pass into a buffer sized beforehand. The optional-returning overload
 * wraps the other, which resizes the caller's vector.
 */
#include "inspect/host_file.h"

#include <filesystem>
#include <fstream>

namespace tb::inspect {

std::optional<std::vector<uint8_t>> ReadHostFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadHostFile(path, bytes)) return std::nullopt;
    return bytes;
}

bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::error_code code;
    if (path.empty() || !std::filesystem::is_regular_file(path, code)) return false;
    const auto size = std::filesystem::file_size(path, code);
    std::ifstream in(path, std::ios::binary);
    if (code || !in) return false;
    bytes.resize(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return false;
    // A file that shrank after being measured yields only the bytes read; later growth is left
    // out.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

}  // namespace tb::inspect
