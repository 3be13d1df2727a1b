// Reading a whole host file for the inspector.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tb::inspect {

// The bytes of the regular file at path; nothing when there is none or it
// cannot be read.
std::optional<std::vector<uint8_t>> ReadHostFile(const std::string& path);
// The same into bytes, whose storage is reused; false for none.
bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace tb::inspect
