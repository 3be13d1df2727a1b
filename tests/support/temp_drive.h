// A fresh host directory standing for DOS drive C: during one test, with
// C:\ current and no file-operation observer; removed with all it holds.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "support/temp_directory.h"

namespace tb::testing {

class TempDrive {
  public:
    explicit TempDrive(const std::string& name) : directory_(name), root_(directory_.Path()) {
        if (!platform::InitDos({{'C', root_}}, "C:\\")) ADD_FAILURE() << "no drive C:";
    }
    ~TempDrive() {
        // The observer may hold what the test owned.
        platform::SetFileOpObserver({});
    }
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    const std::string& Root() const { return root_; }
    // The host path of an entry below the drive's root.
    std::string Host(const std::string& relative) const { return root_ + "/" + relative; }

    void WriteHost(const std::string& relative, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
        std::ofstream(Host(relative), std::ios::binary) << bytes;
    }
    std::string ReadHost(const std::string& relative) const {
        std::ifstream in(Host(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    TempDirectory directory_;
    std::string root_;
};

// The whole content of a file read back through DOS, a byte at a time;
// empty when the file cannot be opened. Leaves no pending status.
inline std::string ReadBackThroughDos(std::string_view name) {
    platform::DosFile file;
    platform::AssignFile(file, name, 1);
    platform::OpenFile(file, platform::FileMode::ReadOnly);
    std::string text;
    char ch = 0;
    for (;;) {
        platform::ReadRecord(file, &ch);
        if (platform::TakeIoStatus() != 0) break;
        text += ch;
    }
    platform::CloseFile(file);
    platform::TakeIoStatus();
    return text;
}

// Whether a file of that name is there, in any letter case.
inline bool ExistsThroughDos(std::string_view name) {
    return platform::FindEntry(name, platform::DosAttr::AnyFile).Status == platform::DosStatus::Ok;
}

// Erases the file of that name, if there is one. Leaves no pending status.
inline void EraseThroughDos(std::string_view name) {
    platform::DosFile file;
    platform::AssignFile(file, name, 1);
    platform::EraseFile(file);
    platform::TakeIoStatus();
}

}  // namespace tb::testing
