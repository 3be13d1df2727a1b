/*
 * Each device name leads through a small table to an environment variable, and its value to a
 * stdio stream: a pipe when it starts with "|", otherwise a host file. A null Stream means
 * discard, so writing and closing succeed at once without one. The list of started files in
 * DosUnit decides whether a host file is emptied or appended to.
 */
#include "platform/dos/dos_devices.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_status.h"

namespace tb::platform {

namespace {

struct Device {
    std::string_view Name;
    const char* HostSetting;  // nullptr: always discards
};

constexpr Device Devices[] = {
    {"NUL", nullptr},           {"PRN", "TBUPGRADE_LPT1"},  {"LPT1", "TBUPGRADE_LPT1"},
    {"LPT2", "TBUPGRADE_LPT2"}, {"LPT3", "TBUPGRADE_LPT3"}, {"COM1", "TBUPGRADE_COM1"},
    {"COM2", "TBUPGRADE_COM2"},
};

// Host files that a device has written to since InitDos: later opens
// append, as a printer goes on from where it stopped.

const Device* FindDevice(std::string_view name) {
    // Only the part before the first dot counts: "lpt2.txt" gives "lpt2", while ".NUL" gives an
    // empty base that matches nothing.
    std::string_view base = name.substr(0, name.find('.'));
    for (const Device& device : Devices) {
        if (tb::SameIgnoringCase(base, device.Name)) return &device;
    }
    return nullptr;
}

std::FILE* OpenHostFile(const std::string& path) {
    bool started = false;
    for (const std::string& known : DosUnit.StartedFiles) started = started || known == path;
    std::FILE* stream = std::fopen(path.c_str(), started ? "ab" : "wb");
    // Recorded only once the open succeeds, so after a failed first open the next one still
    // empties the file.
    if (stream != nullptr && !started) DosUnit.StartedFiles.push_back(path);
    return stream;
}

// A pipe whose reader has gone must give a write error, not end the process.
std::FILE* OpenPipe(const char* command) {
    std::signal(SIGPIPE, SIG_IGN);
    return popen(command, "w");
}

int16_t CloseStream(DeviceSink& sink) {
    int result = sink.Pipe ? pclose(sink.Stream) : std::fclose(sink.Stream);
    int error = errno;
    sink.Stream = nullptr;
    // A command's own exit status is its business; only a failed hand-over counts.
    return result == -1 ? StatusFromHostError(error, HostCall::Write) : DosStatus::Ok;
}

}  // namespace

bool IsDeviceName(std::string_view name) {
    return FindDevice(name) != nullptr;
}

DeviceSink::~DeviceSink() {
    // CloseStream sets Stream to null, so a sink already closed by CloseDevice is not closed
    // twice; a status from here is dropped.
    if (Stream != nullptr) CloseStream(*this);
}

int16_t OpenDevice(std::string_view name, DeviceSink& sink) {
    const Device* device = FindDevice(name);
    const char* target = device->HostSetting ? std::getenv(device->HostSetting) : nullptr;
    if (target == nullptr || *target == '\0') return DosStatus::Ok;
    // popen can fail without setting errno; clearing it first keeps a stale value from being
    // reported, and zero then gives 5.
    errno = 0;
    sink.Pipe = *target == '|';
    sink.Stream = sink.Pipe ? OpenPipe(target + 1) : OpenHostFile(target);
    if (sink.Stream != nullptr) return DosStatus::Ok;
    return errno != 0 ? StatusFromHostError(errno, HostCall::Name) : DosStatus::AccessDenied;
}

int16_t WriteDevice(DeviceSink& sink, const void* data, size_t length) {
    if (sink.Stream == nullptr || std::fwrite(data, 1, length, sink.Stream) == length) {
        return DosStatus::Ok;
    }
    return StatusFromHostError(errno, HostCall::Write);
}

int16_t CloseDevice(DeviceSink& sink) {
    if (sink.Stream == nullptr) return DosStatus::Ok;
    // pclose returns the command's exit status, so a failed last write shows only in this flush.
    // The stream is closed either way, and the first failure wins.
    int16_t status =
        std::fflush(sink.Stream) == 0 ? DosStatus::Ok : StatusFromHostError(errno, HostCall::Write);
    int16_t closed = CloseStream(sink);
    return status != DosStatus::Ok ? status : closed;
}

}  // namespace tb::platform
