// A test fixture for the DOS services: a temporary drive C: (TempDrive),
// C:\ current, no observer, no pending status.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/temp_drive.h"

namespace tb::platform::testing {

class DosFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        testDrive.emplace("dos_test");
        root = testDrive->Root();
    }
    void TearDown() override { testDrive.reset(); }

    std::string Host(const std::string& relative) const { return testDrive->Host(relative); }
    void WriteHost(const std::string& relative, const std::string& bytes) const {
        testDrive->WriteHost(relative, bytes);
    }
    std::string ReadHost(const std::string& relative) const {
        return testDrive->ReadHost(relative);
    }

    // The first byte of name read through the DOS services; "" on a status.
    std::string FirstByte(const std::string& name) {
        DosFile file;
        AssignFile(file, name, 1);
        OpenFile(file, FileMode::ReadOnly);
        std::string byte(1, '?');
        ReadRecord(file, byte.data());
        CloseFile(file);
        return TakeIoStatus() == DosStatus::Ok ? byte : std::string();
    }

    // The names in a host directory, sorted.
    std::vector<std::string> List(const std::string& relative = "") const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Host(relative))) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<tb::testing::TempDrive> testDrive;
    std::string root;
};

}  // namespace tb::platform::testing
