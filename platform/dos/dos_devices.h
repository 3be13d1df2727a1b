// Inside the DOS layer: the character devices NUL, PRN, LPT1-LPT3, COM1 and
// COM2, and where the host sends what they are given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace tb::platform {

// Whether a DOS name (the last of a path) is a device: its base name,
// without extension, in any case.
bool IsDeviceName(std::string_view name);

// The host side of an open device: a file or a pipe, or nothing when the
// device discards.
struct DeviceSink {
    std::FILE* Stream = nullptr;
    bool Pipe = false;

    DeviceSink() = default;
    ~DeviceSink();
    DeviceSink(const DeviceSink&) = delete;
    DeviceSink& operator=(const DeviceSink&) = delete;
};

// The device called name (IsDeviceName holds) opened for output.
int16_t OpenDevice(std::string_view name, DeviceSink& sink);
int16_t WriteDevice(DeviceSink& sink, const void* data, size_t length);
int16_t CloseDevice(DeviceSink& sink);

}  // namespace tb::platform
