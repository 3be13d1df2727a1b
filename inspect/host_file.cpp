#include "inspect/host_file.h"

#include <filesystem>
#include <fstream>

namespace tb::inspect {

std::optional<std::vector<uint8_t>> ReadHostFile(const std::string& path) {
    std::error_code code;
    if (path.empty() || !std::filesystem::is_regular_file(path, code)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, code);
    std::ifstream in(path, std::ios::binary);
    if (code || !in) return std::nullopt;
    std::vector<uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace tb::inspect
