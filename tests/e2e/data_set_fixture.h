// End-to-end fixture for the conversions: an earlier-version data set on
// drive C: (program directory C:\TB with TB.EXE, data directory C:\DATA,
// fiscal year C:\DATA\1989), written with the project's writer, and a
// headless run that starts in the data directory and finds the program
// through TB.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "oldwriter/old_data_set.h"
#include "oldwriter/old_data_set_writer.h"
#include "tests/e2e/headless_runner.h"

namespace tb::testing {

class DataSetFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(work / "TB");
        std::filesystem::create_directories(Year());
        std::ofstream(work / "TB/TB.EXE") << "stand-in";
    }

    std::string Data() const { return work / "DATA"; }
    std::string Year() const { return work / "DATA/1989"; }

    void Write(const oldwriter::OldDataSet& set) {
        std::string error;
        ASSERT_TRUE(oldwriter::WriteOldDataSet(set, Data(), Year(), error)) << error;
    }

    // The whole run: the offered data directory, the year 1989, and yes to
    // both questions, unless other keys are given.
    HeadlessResult Run(const std::string& keys = "{Enter}{Enter}yy",
                       std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {
            "--drive", "C=" + work.Path(), "--cwd",  "C:\\DATA", "--env",  "TB=C:\\TB",
            "--date",  "1989-12-21",       "--time", "15:07",    "--keys", keys};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunHeadless(args, work.Path());
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string YearFile(const std::string& name) const { return ReadFile(Year() + "/" + name); }
    std::string DataFile(const std::string& name) const { return ReadFile(Data() + "/" + name); }
    bool YearHas(const std::string& name) const {
        return std::filesystem::exists(Year() + "/" + name);
    }

    // The names in the fiscal-year directory, sorted.
    std::vector<std::string> YearListing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Year())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string Padded(const std::string& text) {
        return text.size() >= 80 ? text : text + std::string(80 - text.size(), ' ');
    }

    TempDirectory work{"tb-data-set"};
};

}  // namespace tb::testing
