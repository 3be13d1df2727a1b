// A test fixture for the version-3 data files: a virtual machine with every
// unit started, a fresh drive C: as the fiscal-year directory, fiscal year
// 1989; helpers to lay down and read back record files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/fiscal_year.h"
#include "datafiles/account_files.h"
#include "datafiles/category_cache.h"
#include "datafiles/settings_file.h"
#include "datafiles/summary_files.h"
#include "input/dates.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"

namespace tb::testing {

class DataFilesFixture : public MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<TempDrive>("data_files");
        FiscalYearUnit.FiscalYear = 1989;
    }
    void TearDown() override {
        // A fresh start lets go of the host files before the drive goes.
        StartSharedUnits();
        platform::TakeIoStatus();
    }

    template <typename Record>
    void WriteRecords(const std::string& name, const std::vector<Record>& records) const {
        std::string bytes(records.size() * sizeof(Record), '\0');
        if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
        drive->WriteHost(name, bytes);
    }

    // The records of a file read back through DOS; a trailing part record
    // fails the test.
    template <typename Record>
    std::vector<Record> ReadRecords(const std::string& name) const {
        const std::string bytes = ReadBackThroughDos(name);
        EXPECT_EQ(bytes.size() % sizeof(Record), 0u) << name;
        std::vector<Record> records(bytes.size() / sizeof(Record));
        if (!records.empty())
            std::memcpy(records.data(), bytes.data(), records.size() * sizeof(Record));
        return records;
    }

    // "First Last Top Bottom Current Row" of a list position.
    static std::string PositionText(const ListPosition& p) {
        return std::to_string(p.First) + " " + std::to_string(p.Last) + " " +
               std::to_string(p.Top) + " " + std::to_string(p.Bottom) + " " +
               std::to_string(p.Current) + " " + std::to_string(p.Row);
    }

    // Makes the end of the run print the screen to stderr, where a death
    // test reads it, after what report says of the state at the end.
    void ShowScreenAtExit(std::function<std::string()> report = {}) {
        platform::VirtualMachine& vm = *machine;
        vm.OnExit = [&vm, report](int code) {
            const std::string text = (report ? report() : std::string()) + vm.ScreenText();
            std::fputs(text.c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(code);
        };
    }

    // Ends the process with code 5, failing a death test that expects 0, at
    // any change to the file of that name.
    static void ForbidChanges(const std::string& name) {
        platform::SetFileOpObserver({[name](platform::FileOp op, const std::string& file) {
                                         const bool change = op == platform::FileOp::Write ||
                                                             op == platform::FileOp::Truncate ||
                                                             op == platform::FileOp::Create;
                                         if (change && file == name) std::_Exit(5);
                                         return int16_t{0};
                                     },
                                     {}});
    }

    // Counts the operations of one kind on the files of one name.
    void CountOps(platform::FileOp op, const std::string& name, int* count) {
        platform::SetFileOpObserver(
            {{}, [op, name, count](platform::FileOp done, const std::string& file, int16_t) {
                 if (done == op && file == name) ++*count;
             }});
    }

    std::unique_ptr<TempDrive> drive;
};

}  // namespace tb::testing
