// A test fixture for the DOS services: a fresh host directory as drive C:,
// C:\ current, no observer, no pending status.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/temp_directory.h"

namespace tb::platform::testing {

class DosFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        directory.emplace("dos_test", ::testing::TempDir());
        root = directory->Path();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a
        // half-started layer.
        ASSERT_TRUE(InitDos({{'C', root}}, "C:\\"));
    }
    void TearDown() override {
        // The observer is process-wide and may refer to locals of the test body, which are gone by
        // now.
        SetFileOpObserver({});
        directory.reset();
    }

    std::string Host(const std::string& relative) const { return root + "/" + relative; }

    void WriteHost(const std::string& relative, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are written
        // before a test looks at the file. Old contents are replaced.
        std::ofstream(Host(relative), std::ios::binary) << bytes;
    }

    std::string ReadHost(const std::string& relative) const {
        // A file that cannot be opened reads as an empty string, just like an empty file.
        std::ifstream in(Host(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
        // directory_iterator promises no order; sorting lets tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<tb::testing::TempDirectory> directory;
    std::string root;
};

}  // namespace tb::platform::testing
