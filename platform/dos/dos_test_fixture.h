// A test fixture for the DOS services: a fresh host directory as drive C:,
// C:\ current, no observer, no pending status.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace tb::platform::testing {

class DosFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "dos_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        ASSERT_TRUE(InitDos({{'C', root}}, "C:\\"));
    }
    void TearDown() override {
        SetFileOpObserver({});
        std::filesystem::remove_all(root);
    }

    std::string Host(const std::string& relative) const { return root + "/" + relative; }

    void WriteHost(const std::string& relative, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
        std::ofstream(Host(relative), std::ios::binary) << bytes;
    }

    std::string ReadHost(const std::string& relative) const {
        std::ifstream in(Host(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

    std::string root;
};

}  // namespace tb::platform::testing
