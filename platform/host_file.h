// Host files for the inspector: a whole file read into memory, and a file
// copied with the reason of a failure as the system gives it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tb::platform {

// A DOS file's size is a 32-bit count: no file of the suite is larger.
constexpr uint64_t LargestSuiteFile = 0xFFFFFFFFu;

// The bytes of the regular file at path; nothing when there is none or it
// cannot be read.
std::optional<std::vector<uint8_t>> ReadHostFile(const std::string& path);
// The same into bytes, whose storage is reused; false for none, with the
// reason in reason (no such file, not a regular file, larger than any file
// of the suite, more than memory holds, or the system's error).
bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason);

// Copies every byte from the open descriptor from to the open descriptor
// to; false with the system's reason (such as "No space left on device")
// in reason when a read or write fails.
bool CopyDescriptor(int from, int to, std::string& reason);
// Copies the file from to the new file to; false with the reason when the
// copy cannot be made, and then no file to is left.
bool CopyHostFile(const std::string& from, const std::string& to, std::string& reason);

}  // namespace tb::platform
