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
        drive.emplace("dos_test");
        root = drive->Root();
    }
    void TearDown() override { drive.reset(); }

    std::string Host(const std::string& relative) const { return drive->Host(relative); }
    void WriteHost(const std::string& relative, const std::string& bytes) const {
        drive->WriteHost(relative, bytes);
    }
    std::string ReadHost(const std::string& relative) const { return drive->ReadHost(relative); }

    // The names in a host directory, sorted.
    std::vector<std::string> List(const std::string& relative = "") const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Host(relative))) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<tb::testing::TempDrive> drive;
    std::string root;
};

}  // namespace tb::platform::testing
