// tbinspect on the whole data set of the earlier version and on the same
// data set converted: the values the writer put in, as every output format
// shows them; damaged files; and the check of a data set, against what the
// real run does afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/program_runner.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// One expected field value: the file (by name), the record, its layout,
// the field and the value as text.
struct Expected {
    std::string File;
    // Counted from 0, with a header record included. In the earlier TB.PH1 the header is record 0
    // and Ann is record 1; converted, that header is gone and Ann is record 0.
    int Record;
    std::string Layout;
    std::string Field;
    // Compared as an exact string, so the spelling of a number matters: "-42.5" and "-42.50" would
    // be different values, and a date that is not set is "".
    std::string Value;
};

// A record as one output shows it: its layout and its fields as text.
struct Shown {
    std::string Layout;
    // Keyed by field name, so the order in which an output prints its fields plays no part in a
    // comparison.
    std::map<std::string, std::string> Fields;
    // Makes whole ShownFiles maps comparable with one EXPECT_EQ: two records are equal only if the
    // layout, the set of field names and all their texts agree.
    bool operator==(const Shown&) const = default;
};
// By file name (without directory), then record number.
using ShownFiles = std::map<std::string, std::map<int, Shown>>;

// The JSON and text outputs name files by path; the directory is dropped so that all readers use
// the same key. Files of the same name in two directories would fall under one key, so the names
// in a data set have to differ across its directories.
std::string BaseName(const std::string& path) {
    return fs::path(path).filename().string();
}

// dump() would put quotes and escapes around a string, which the other outputs' texts do not have
// after reading. A number has no such form, so 5 becomes "5" and can be compared with a CSV cell.
std::string JsonValueText(const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Takes one JSON object per line and files each under its name and record number. A line that is
// not valid JSON makes parse throw, which fails the calling test.
ShownFiles FromJsonLines(const std::string& lines) {
    ShownFiles files;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        const Json record = Json::parse(line);
        if (!record.contains("record")) continue;  // a problem of the whole file
        // The entry of a file is created by its first record, so a file without records has no key
        // at all. TextCsvAndJsonAgree relies on that when it counts the files.
        Shown& shown = files[BaseName(record["file"])][record["record"].get<int>()];
        shown.Layout = record["layout"];
        for (const auto& [name, value] : record["fields"].items())
            shown.Fields[name] = JsonValueText(value);
    }
    return files;
}

// The text output: "== FILE: ...", "-- record N at offset O: LAYOUT", then
// "  NAME: VALUE" with text values in quotes.
ShownFiles FromText(const std::string& text) {
    ShownFiles files;
    std::istringstream in(text);
    std::string file;
    // Points into the map while more records are added. That holds because inserting into a
    // std::map leaves its other elements where they are. It stays null until the first record
    // line, and field lines before that are passed over.
    Shown* record = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("== ")) {
            // Skips the three characters of "== " and stops at the first ": ". For "==
            // /d/BILLS.FIL: ..." find gives 15, so 12 characters from position 3 are taken, and
            // BaseName leaves BILLS.FIL.
            file = BaseName(line.substr(3, line.find(": ") - 3));
        } else if (line.starts_with("-- record ")) {
            // "-- record " is 10 characters long, and stoi stops at the first character that is no
            // digit, so "4 at offset ..." gives 4.
            const int number = std::stoi(line.substr(10));
            record = &files[file][number];
            // Searches from the end, since the layout name is what follows the last ": " on the
            // line.
            record->Layout = line.substr(line.rfind(": ") + 2);
        } else if (line.starts_with("  ! ")) {
            // Problem lines start with two spaces as well, so they have to be caught before the
            // field branch, which would take the text up to their first colon as a field name.
            continue;
        } else if (line.starts_with("  ") && record != nullptr) {
            // The first colon ends the name; later ones belong to the value. In "  Amount: -42.5"
            // the colon is at 8, so the name is the 6 characters from position 2 and the value
            // starts at 10.
            const std::size_t colon = line.find(':');
            // An empty value may leave the colon as the last character. Then colon + 2 lies past
            // the end, where substr would throw, so the empty text is given directly.
            std::string value = colon + 1 < line.size() ? line.substr(colon + 2) : "";
            // The length check keeps a lone quote from counting as both the opening and the
            // closing one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                std::string unquoted;  // a quote or backslash inside comes after a backslash
                // Runs from after the opening quote to before the closing one. The written text
                // "Cy \"Doc\" O\\Neil" comes back as Cy "Doc" O\Neil, the value the JSON holds.
                for (std::size_t i = 1; i + 1 < value.size(); ++i) {
                    if (value[i] == '\\') ++i;
                    unquoted += value[i];
                }
                value = unquoted;
            }
            record->Fields[line.substr(2, colon - 2)] = value;
        }
    }
    return files;
}

// Python's csv module reads the CSV files; their rows come back as JSON.
constexpr const char* CsvReader = R"(
import csv, json, os, sys
for path in sys.argv[1:]:
    with open(path, newline='', encoding='utf-8') as f:
        for row in csv.DictReader(f):
            print(json.dumps({'file': os.path.basename(path)[:-4], 'row': row}))
)";

// Reads what CsvReader prints: one object per CSV row, its file name already without ".csv".
// DictReader gives each cell as text, so even the record number has to go through stoi. A row
// shorter than the heading line comes back with null cells, on which get<std::string> throws, so
// it cannot pass unnoticed.
ShownFiles FromCsv(const std::string& lines) {
    ShownFiles files;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        const Json row = Json::parse(line);
        const std::string file = row["file"];
        Shown& shown = files[file][std::stoi(row["row"]["Record"].get<std::string>())];
        shown.Layout = row["row"]["Layout"];
        for (const auto& [name, value] : row["row"].items()) {
            // These columns describe the record and are no fields of its layout. Kept as fields,
            // they would make each CSV record differ from its JSON counterpart, where only the
            // members of "fields" are collected.
            if (name == "Record" || name == "Offset" || name == "Layout" || name == "Problems")
                continue;
            shown.Fields[name] = value.get<std::string>();
        }
    }
    return files;
}

// Adds to the data set fixture the two ways of starting tbinspect, on files and as a check, and
// the helpers that compare its output with a table or the data set with an earlier state of
// itself.
class TbinspectE2eTest : public DataSetFixture {
  protected:
    // Takes the arguments by value because the program name is put in front of them; the caller's
    // list stays as it was and can be used again. The program runs in the work directory, above
    // the data directory.
    ProgramResult Inspect(std::vector<std::string> args) {
        args.insert(args.begin(), TB_INSPECT);
        return RunProgram(std::move(args), work.Path());
    }

    // tbinspect --check with the settings of the fixture's run: the drive
    // map, TB, and the data directory as the current directory unless
    // another is given.
    ProgramResult Check(std::vector<std::string> args, const std::string& cwd = {}) {
        // env sets the two variables for the started program only, so the test process and later
        // tests keep their own environment. With C: mapped to the work directory, C:\TB is its TB
        // directory and the data directory is reported as C:\DATA.
        std::vector<std::string> command = {"/usr/bin/env", "TBUPGRADE_DRIVES=C=" + work.Path(),
                                            "TB=C:\\TB", TB_INSPECT, "--check"};
        command.insert(command.end(), args.begin(), args.end());
        return RunProgram(std::move(command), cwd.empty() ? Data() : cwd);
    }

    // Every file of the data set, the configuration too once there is one.
    std::vector<std::string> DataSetFiles() const {
        // directory_iterator does not descend, so the year's directory is listed on its own beside
        // the data directory. Its order is unspecified, which is why results are compared through
        // maps. All three directories have to exist, or the iterator throws.
        std::vector<std::string> files;
        for (const std::string& dir : {Data(), Year(), work / "TB"}) {
            for (const auto& entry : fs::directory_iterator(dir)) {
                const std::string name = entry.path().filename().string();
                // TB.EXE lies beside the configuration but is the program, with no record layout
                // to show.
                if (entry.is_regular_file() && name != "TB.EXE")
                    files.push_back(entry.path().string());
            }
        }
        return files;
    }

    // tbinspect --json with these options and files.
    ShownFiles InspectJson(const std::vector<std::string>& args) {
        // Options go before the files, so a caller can pass "--as" with its layout and then the
        // path in one list.
        std::vector<std::string> all = {"--json"};
        all.insert(all.end(), args.begin(), args.end());
        const ProgramResult result = Inspect(all);
        // Status 1 still comes with the readable records on stdout, so it is accepted here; 2 is a
        // usage error. This is an EXPECT because an ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_LE(result.ExitCode, 1) << result.Stderr;
        return FromJsonLines(result.Stdout);
    }

    // Checks only the listed fields; others in the output may hold anything. An ASSERT that fails
    // leaves this function but not the calling test, and it comes before each at(), which would
    // otherwise throw instead of naming the row.
    static void ExpectValues(const ShownFiles& shown, const std::vector<Expected>& table) {
        for (const Expected& e : table) {
            SCOPED_TRACE(e.File + " record " + std::to_string(e.Record) + " " + e.Field);
            ASSERT_TRUE(shown.contains(e.File));
            ASSERT_TRUE(shown.at(e.File).contains(e.Record));
            const Shown& record = shown.at(e.File).at(e.Record);
            EXPECT_EQ(record.Layout, e.Layout);
            ASSERT_TRUE(record.Fields.contains(e.Field));
            EXPECT_EQ(record.Fields.at(e.Field), e.Value);
        }
    }

    // Every file of the data set with its bytes, by path.
    std::map<std::string, std::string> Snapshot() const {
        // Covers everything below the work directory, the program directory included. Two
        // snapshots compared with == therefore show a created, deleted or altered file.
        // Directories themselves are not entered, so a new empty one would not show.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(work.Path())) {
            if (entry.is_regular_file())
                files[entry.path().string()] = ReadFile(entry.path().string());
        }
        return files;
    }
};

// "00 00 ... 00", count bytes.
std::string ZeroBytes(std::size_t count) {
    // The first byte stands without a leading space, so count has to be at least 1: 3 gives "00 00
    // 00".
    std::string text = "00";
    for (std::size_t i = 1; i < count; ++i) text += " 00";
    return text;
}

// The description field holds 35 characters, so the text comes back as "Bistro with a description
// longer th". The same cut text is expected before and after the conversion.
const std::string Entries35 =
    std::string("Bistro with a description longer than the field").substr(0, 35);
// Bytes as tbinspect prints them, two hex digits each with a space between. One constant serves
// both tables, since the conversion moves the block from the header of BILLS.FIL to the settings
// in CONTROL.FIL.
const std::string BillsBlock =
    "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18";

// Nothing is converted here: the files are read just as Write left them, so a wrong value points
// to the layouts of the earlier version.
TEST_F(TbinspectE2eTest, EarlierFilesShowTheValuesTheWriterPutIn) {
    Write(WholeDataSet());
    const ShownFiles shown = InspectJson(DataSetFiles());
    // Most of these files start with a header as record 0, but the registers do not: their first
    // entry is record 0. Records past a header's count are shown too: SUMMARY.FIL counts 7, yet
    // records 8 and 10 are expected.
    ExpectValues(shown, {
                            {"CONTROL.FIL", 0, "OldControlHeader", "PrinterPort", "2"},
                            {"CONTROL.FIL", 0, "OldControlHeader", "PrinterStartText", "←@"},
                            {"CONTROL.FIL", 0, "OldControlHeader", "CarriedOption", "7"},
                            {"CONTROL.FIL", 0, "OldControlHeader", "FiscalYearStart", "1989-01-01"},
                            {"CONTROL.FIL", 0, "OldControlHeader", "SecondDate", "1989-12-31"},
                            {"CONTROL.FIL", 0, "OldControlHeader", "RecordTotal", "9"},
                            {"CONTROL.FIL", 0, "OldControlHeader", "Byte62", "9"},
                            {"CONTROL.FIL", 1, "OldControlSpare", "Bytes", ZeroBytes(65)},
                            {"CONTROL.FIL", 4, "OldAccountRecord", "Name", "Household"},
                            {"CONTROL.FIL", 4, "OldAccountRecord", "Number", "No. 5"},
                            {"CONTROL.FIL", 4, "OldAccountRecord", "FileNumber", "5"},
                            {"CONTROL.FIL", 4, "OldAccountRecord", "Byte41", "65"},
                            {"CONTROL.FIL", 4, "OldAccountRecord", "RecordCount", "99"},
                            {"CONTROL.FIL", 4, "OldAccountRecord", "Word46", "17991"},
                            {"CONTROL.FIL", 4, "OldAccountRecord", "Balance", "1234.56"},
                            {"CONTROL.FIL", 4, "OldAccountRecord", "BottomRecord", "5"},
                            {"CONTROL.FIL", 5, "OldAccountRecord", "Balance", "-300"},
                            {"CONTROL.FIL", 5, "OldAccountRecord", "AccountType", "3"},
                            {"ACCOUNT.005", 2, "OldRegisterRecord", "Date", "1989-03-03"},
                            {"ACCOUNT.005", 2, "OldRegisterRecord", "Description", Entries35},
                            {"ACCOUNT.005", 2, "OldRegisterRecord", "CategoryCode", "20"},
                            {"ACCOUNT.005", 2, "OldRegisterRecord", "CategorySub", "2"},
                            {"ACCOUNT.005", 2, "OldRegisterRecord", "Amount", "-42.5"},
                            {"ACCOUNT.005", 2, "OldRegisterRecord", "Balance", "2372.1"},
                            {"ACCOUNT.005", 2, "OldRegisterRecord", "Byte63", "99"},
                            {"ACCOUNT.009", 0, "OldRegisterRecord", "Amount", "12.34"},
                            {"CODES.FIL", 0, "OldCodesHeader", "CodesTotal", "8"},
                            {"CODES.FIL", 1, "OldCodeRecord", "Name", "Income"},
                            {"CODES.FIL", 1, "OldCodeRecord", "Byte23", "17"},
                            {"CODES.FIL", 1, "OldCodeRecord", "Byte24", "1"},
                            {"CODES.FIL", 3, "OldCodeRecord", "Kind", "1"},
                            {"CODES.FIL", 3, "OldCodeRecord", "Code", "20"},
                            {"CODES.FIL", 6, "OldCodeRecord", "Kind", "2"},
                            {"CODES.FIL", 7, "OldCodeRecord", "Name", "Car and the road ahe"},
                            {"SUMMARY.FIL", 0, "OldSummaryHeader", "OldSummaryCount", "7"},
                            {"SUMMARY.FIL", 1, "OldSummaryRecord", "FirstSeries[1]", "1.1"},
                            {"SUMMARY.FIL", 1, "OldSummaryRecord", "SecondSeries[12]", "1.33"},
                            {"SUMMARY.FIL", 8, "OldSummaryRecord", "FirstSeries[1]", "100"},
                            {"SUMMARY.FIL", 10, "OldSummaryRecord", "SecondSeries[12]", "323"},
                            {"BILLS.FIL", 0, "OldBillsHeader", "BillsTotal", "3"},
                            {"BILLS.FIL", 0, "OldBillsHeader", "BillsByte", "4"},
                            {"BILLS.FIL", 0, "OldBillsHeader", "BillsBlock", BillsBlock},
                            {"BILLS.FIL", 1, "OldBillRecord", "Description", "Rent"},
                            {"BILLS.FIL", 1, "OldBillRecord", "DueDate", "1989-12-01"},
                            {"BILLS.FIL", 1, "OldBillRecord", "PayByDate", "1989-12-05"},
                            {"BILLS.FIL", 1, "OldBillRecord", "AmountDue", "650"},
                            {"BILLS.FIL", 1, "OldBillRecord", "Balance", "0"},
                            {"BILLS.FIL", 1, "OldBillRecord", "Byte54", "2"},
                            {"BILLS.FIL", 2, "OldBillRecord", "PayByDate", ""},
                            {"BILLS.FIL", 2, "OldBillRecord", "AmountDue", "48.75"},
                            {"TB.PH1", 0, "PhoneHeader1", "EntryCount", "3"},
                            {"TB.PH1", 0, "PhoneHeader1", "PrintMode", "2"},
                            {"TB.PH1", 0, "PhoneHeader1", "PrintFormat", "3"},
                            {"TB.PH1", 0, "PhoneHeader1", "EnvelopeLeftMargin", "200"},
                            {"TB.PH1", 0, "PhoneHeader1", "EnvelopeTopMargin", "7"},
                            {"TB.PH2", 0, "PhoneHeader2", "ReturnLabelText", "RET"},
                            {"TB.PH2", 0, "PhoneHeader2", "MailingLabelText", "MAIL"},
                            {"TB.PH2", 0, "PhoneHeader2", "EnvelopeText", "ENV"},
                            {"TB.RMD", 1, "OldReminderRecord", "Block0", "1989-12-24"},
                            {"TB.PH1", 1, "PhoneRecord1", "Name", "Ann"},
                            {"TB.PH2", 1, "PhoneRecord2", "Address", "1 High St"},
                            {"TB.PH1", 3, "PhoneRecord1", "Name", "Cy \"Doc\" O\\Neil"},
                            {"TB.RMD", 1, "OldReminderRecord", "Byte10", "1"},
                            {"TB.RMD", 1, "OldReminderRecord", "Text", "Gifts"},
                            {"TB.RMD", 2, "OldReminderRecord", "Text", std::string(55, 'r')},
                        });
}

// Follows the values of the table above to their new places, so a failure here can lie in the
// conversion as well as in reading the new layouts.
TEST_F(TbinspectE2eTest, ConvertedFilesShowTheSameValues) {
    Write(WholeDataSet());
    // Row 23, counted from 0, holds the first message line, and "Congratulations!" is its first 16
    // characters. An ASSERT, because the table below means nothing if the run did not complete.
    ASSERT_EQ(Run().Screen.at(23).substr(0, 16), "Congratulations!");
    // The files are listed only after the run, so that those it creates, such as TB.CFG, are read
    // as well.
    const ShownFiles shown = InspectJson(DataSetFiles());
    // Records move because headers go and some records are dropped. CODES.FIL record 1, Income,
    // becomes CATEGORY.FIL record 0, but record 7 becomes record 5: one step for the header and
    // one for record 6, which is of kind 2 and left out. Some values are new rather than carried:
    // Household's RecordCount was 99 in CONTROL.FIL and is 6 here. The reminder of 55 characters
    // is cut to 51.
    ExpectValues(
        shown, {
                   {"CONTROL.FIL", 0, "SettingsRecord", "VersionMajor", "3"},
                   {"CONTROL.FIL", 0, "SettingsRecord", "VersionMinor", "5"},
                   {"CONTROL.FIL", 0, "SettingsRecord", "CurrentAccount", "5"},
                   {"CONTROL.FIL", 0, "SettingsRecord", "FiscalYearStart", "1989-01-01"},
                   {"CONTROL.FIL", 0, "SettingsRecord", "SecondDate", "1989-12-31"},
                   {"CONTROL.FIL", 0, "SettingsRecord", "Byte14", "9"},
                   {"CONTROL.FIL", 0, "SettingsRecord", "BillsByte", "4"},
                   {"CONTROL.FIL", 0, "SettingsRecord", "BillsBlock", BillsBlock},
                   {"ACCOUNTS.FIL", 0, "AccountRecord", "Name", "Household"},
                   {"ACCOUNTS.FIL", 0, "AccountRecord", "FileNumber", "5"},
                   {"ACCOUNTS.FIL", 0, "AccountRecord", "RecordCount", "6"},
                   {"ACCOUNTS.FIL", 0, "AccountRecord", "Byte44", "69"},
                   {"ACCOUNTS.FIL", 0, "AccountRecord", "Word45", "17991"},
                   {"ACCOUNTS.FIL", 0, "AccountRecord", "Balance", "1234.56"},
                   {"ACCOUNTS.FIL", 0, "AccountRecord", "Byte59", "100"},
                   {"ACCOUNTS.FIL", 1, "AccountRecord", "Balance", "-300"},
                   {"ACCOUNTS.FIL", 1, "AccountRecord", "RecordCount", "2"},
                   {"ACCOUNT.005", 2, "RegisterRecord", "Date", "1989-03-03"},
                   {"ACCOUNT.005", 2, "RegisterRecord", "Description", Entries35},
                   {"ACCOUNT.005", 2, "RegisterRecord", "Amount", "-42.5"},
                   {"ACCOUNT.005", 2, "RegisterRecord", "Balance", "2372.1"},
                   {"ACCOUNT.005", 2, "RegisterRecord", "Byte55", "99"},
                   {"ACCOUNT.009", 0, "RegisterRecord", "Amount", "12.34"},
                   {"CATEGORY.FIL", 0, "CategoryRecord", "MainCode", "10"},
                   {"CATEGORY.FIL", 0, "CategoryRecord", "Name", "Income"},
                   {"CATEGORY.FIL", 0, "CategoryRecord", "Attribute", "17"},
                   {"CATEGORY.FIL", 0, "CategoryRecord", "SubCount", "1"},
                   {"CATEGORY.FIL", 0, "CategoryRecord", "UseCount", "1"},
                   {"CATEGORY.FIL", 1, "CategoryRecord", "Name", "Salary"},
                   {"CATEGORY.FIL", 1, "CategoryRecord", "UseCount", "0"},
                   {"CATEGORY.FIL", 3, "CategoryRecord", "Name", "Groceries"},
                   {"CATEGORY.FIL", 3, "CategoryRecord", "UseCount", "3"},
                   {"CATEGORY.FIL", 5, "CategoryRecord", "Name", "Car and the road ahe"},
                   {"SUMMARY.FIL", 0, "SummaryRecord", "FirstSeries[1]", "1.1"},
                   {"SUMMARY.FIL", 0, "SummaryRecord", "SecondSeries[12]", "1.33"},
                   {"SUMMARY.FIL", 1, "SummaryRecord", "FirstSeries[1]", "4.1"},
                   {"SUMMARY.FIL", 5, "SummaryRecord", "FirstSeries[1]", "7.1"},
                   {"SUMMARY.TOT", 0, "SummaryRecord", "FirstSeries[1]", "100"},
                   {"SUMMARY.TOT", 2, "SummaryRecord", "SecondSeries[12]", "323"},
                   {"BILLS.FIL", 0, "BillRecord", "Description", "Rent"},
                   {"BILLS.FIL", 0, "BillRecord", "DueDate", "1989-12-01"},
                   {"BILLS.FIL", 0, "BillRecord", "AmountDue", "650"},
                   {"BILLS.FIL", 0, "BillRecord", "Byte46", "2"},
                   {"BILLS.FIL", 1, "BillRecord", "AmountDue", "48.75"},
                   {"TB.RMD", 0, "ReminderRecord", "Block0", "1989-12-24"},
                   {"TB.PH1", 0, "PhoneRecord1", "Name", "Ann"},
                   {"TB.PH2", 0, "PhoneRecord2", "Address", "1 High St"},
                   {"TB.RMD", 0, "ReminderRecord", "Text", "Gifts"},
                   {"TB.RMD", 1, "ReminderRecord", "Byte11", "3"},
                   {"TB.RMD", 1, "ReminderRecord", "Text", std::string(51, 'r')},
                   {"TB.CFG", 0, "ConfigRecord", "DataDirectory", "C:\\DATA\\"},
                   {"TB.CFG", 0, "ConfigRecord", "PrinterFileName", "LPT3" + std::string(27, ' ')},
                   {"TB.CFG", 0, "ConfigRecord", "PauseBetweenPages", "1"},
                   {"TB.CFG", 0, "ConfigRecord", "CarriedOption", "7"},
                   {"TB.CFG", 0, "ConfigRecord", "PhonePrintMode", "2"},
                   {"TB.CFG", 0, "ConfigRecord", "EnvelopeLeftMargin", "200"},
                   {"TB.CFG", 0, "ConfigRecord", "EnvelopeTopMargin", "7"},
                   {"TB.CFG", 0, "ConfigRecord", "ReturnLabelCodes", "RET"},
                   {"TB.CFG", 0, "ConfigRecord", "WindowCorners[2]", "11,6"},
               });
    EXPECT_EQ(shown.at("TB.PH2").size(), 3u) << "three entries, no header";
}

// --csv writes through no link, and overwrites no input: a CSV name that
// is a symbolic or hard link to a decoy, or an input file, is refused and
// the file it names keeps its bytes.
TEST_F(TbinspectE2eTest, CsvOutputWritesThroughNoLinkAndOverNoInput) {
    Write(WholeDataSet());
    const std::string codes = Year() + "/CODES.FIL";
    // A directory apart from the output and the data set, so the file the link names can be
    // changed only through the link.
    TempDirectory decoy("tb-csv-decoy");
    const std::string outside = decoy / "outside";
    // The two kinds need separate cases: a symbolic link shows by its file type, while a hard link
    // looks like any regular file and differs only in its link count.
    for (bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        TempDirectory csvDir("tb-csv");
        // Written anew on each turn, so the second case does not depend on the first. The stream
        // is a temporary and is closed at the end of the statement, before the link is made and
        // tbinspect runs.
        std::ofstream(outside, std::ios::trunc) << "the user's file";
        // The output is named after the input with ".csv" added, so this is the name tbinspect
        // will want to write for CODES.FIL.
        const std::string at = csvDir / "CODES.FIL.csv";
        if (symbolic) {
            std::filesystem::create_symlink(outside, at);
        } else {
            // A hard link needs both names on one file system, so the two temporary directories
            // have to share one.
            std::filesystem::create_hard_link(outside, at);
        }
        const ProgramResult result = Inspect({"--csv", csvDir.Path(), codes});
        // A refused link is a problem of one output and gives status 1. The clash with an input
        // further down gives 2, like a usage error.
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_NE(result.Stderr.find(at + " is a link"), std::string::npos) << result.Stderr;
        EXPECT_EQ(ReadFile(outside), "the user's file");
    }
    // An input named as another input's output: CODES.FIL.csv read as a file.
    TempDirectory csvDir("tb-csv");
    // The output for the first input would be exactly this path, which is also the second input;
    // writing it would destroy data still to be read.
    const std::string input = csvDir / "CODES.FIL.csv";
    std::filesystem::copy_file(codes, input);
    // --as gives the layout, because CODES.FIL.csv is not the name of a data set file.
    const ProgramResult refused = Inspect({"--csv", csvDir.Path(), "--as", "codes", codes, input});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_NE(refused.Stderr.find("is the input " + input), std::string::npos) << refused.Stderr;
    EXPECT_EQ(ReadFile(input), ReadFile(codes));
}

// The same records and values in the text, the CSV files and the JSON
// Lines, before and after the conversion.
TEST_F(TbinspectE2eTest, TextCsvAndJsonAgree) {
    Write(WholeDataSet());
    // The order matters: the second turn converts the same files the first turn read, and nothing
    // turns them back.
    for (bool converted : {false, true}) {
        SCOPED_TRACE(converted ? "converted" : "earlier");
        if (converted) {
            ASSERT_EQ(Run().Screen.at(23).substr(0, 16), "Congratulations!");
        }
        // Listed anew on each turn, since the run changes which files exist.
        const std::vector<std::string> files = DataSetFiles();
        // The JSON is the reference the other two outputs are held against. It needs the least
        // reading: the parser is a library's, while the text is taken apart by hand above.
        const ShownFiles json = InspectJson(files);

        std::vector<std::string> args = files;
        const ProgramResult text = Inspect(args);
        // Compares whole maps, so a file, record or field that only one of the outputs shows fails
        // as well as a differing value.
        EXPECT_EQ(FromText(text.Stdout), json);

        // A new directory on each turn, so no CSV file from before the conversion can stand in for
        // one that was not written after it.
        TempDirectory csvDir("tb-csv");
        args.insert(args.begin(), {"--csv", csvDir.Path()});
        ASSERT_LE(Inspect(args).ExitCode, 1);
        // A CSV reader that shares no code with tbinspect checks the quoting, for example of the
        // phone entry whose name holds quotes.
        std::vector<std::string> reader = {"/usr/bin/python3", "-c", CsvReader};
        // Asks for the CSV file of every input, also of an empty one. A missing one makes open
        // fail in the script, and its exit status then fails the test.
        for (const std::string& file : files) reader.push_back(csvDir / (BaseName(file) + ".csv"));
        const ProgramResult rows = RunProgram(reader, work.Path());
        ASSERT_EQ(rows.ExitCode, 0) << rows.Stderr;
        // A CSV row leaves the fields its record lacks empty.
        ShownFiles csv = FromCsv(rows.Stdout);
        // One heading line serves all layouts of a file, so the header row of BILLS.FIL has an
        // empty Description cell. at() throws if the CSV has a file or record the JSON lacks.
        for (auto& [file, records] : csv) {
            for (auto& [number, record] : records) {
                const auto& shown = json.at(file).at(number).Fields;
                // Both conditions are needed. An empty field the JSON shows, such as PayByDate of
                // the second bill, has to stay, and a cell with a value the JSON lacks has to stay
                // too, so that the comparison fails on it.
                std::erase_if(record.Fields, [&shown](const auto& field) {
                    return field.second.empty() && !shown.contains(field.first);
                });
            }
        }
        EXPECT_EQ(csv, json);
        // Empty files have no records and so no key in the JSON map. The count makes sure that no
        // other file was passed over, which the comparisons alone would not show if all three
        // outputs left it out.
        const auto withRecords = std::count_if(
            files.begin(), files.end(), [](const std::string& f) { return fs::file_size(f) > 0; });
        EXPECT_EQ(json.size(), static_cast<std::size_t>(withRecords));
    }
}

// Files cut in the middle of their last record, a length byte of 255 and
// header counts past the end: each problem named at its offset, the rest
// shown, exit status 1.
TEST_F(TbinspectE2eTest, DamagedFilesNameEachProblemAtItsOffset) {
    OldDataSet set = WholeDataSet();
    // Entry 1 starts at byte 65, and its description lies 5 bytes further on, hence the offset 70
    // expected below. 255 is the largest length the byte can hold.
    set.Accounts[0].Entries[1].Description.Length = 255;
    // The counts differ in what they include. BillsTotal and CodesTotal count the header record,
    // so 7 needs 7 records. EntryCount counts the entries alone, so 9 needs 10.
    set.BillsHeader.BillsTotal = 7;
    set.PhoneSettings.EntryCount = 9;
    set.Codes.CodesTotal = 20;
    Write(set);
    // Keeps record 0 whole, 65 bytes, and the first 30 bytes of record 1.
    const std::string cut = YearFile("ACCOUNT.002").substr(0, 65 + 30);
    std::ofstream(Year() + "/ACCOUNT.002", std::ios::binary | std::ios::trunc) << cut;

    const struct {
        std::string File;
        std::string Problem;
    } cases[] = {
        {"ACCOUNT.005",
         "  ! offset 70: Description: length byte 255 past its field of 35 characters"},
        {"ACCOUNT.002", "  ! offset 65: record 1 cut: 30 of 65 bytes"},
        {"BILLS.FIL", "  ! offset 0: BillsTotal 7 needs 7 records, the file holds 3"},
        {"TB.PH1", "  ! offset 0: EntryCount 9 needs 10 records, the file holds 4"},
        {"CODES.FIL", "  ! offset 0: CodesTotal 20 needs 20 records, the file holds 8"},
    };
    // One file at a time, so the exit status 1 is due to that file and not to another damaged one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // The TB.* files lie in the data directory itself, the others in the directory of the
        // year.
        const std::string path =
            c.File.starts_with("TB.") ? Data() + "/" + c.File : Year() + "/" + c.File;
        const ProgramResult result = Inspect({path});
        EXPECT_EQ(result.ExitCode, 1) << result.Stderr;
        // With the line end added, the message has to end there: "holds 3" would not be satisfied
        // by "holds 30".
        EXPECT_NE(result.Stdout.find(c.Problem + "\n"), std::string::npos) << result.Stdout;
    }
    // The cut record shows the fields it holds whole, and no more.
    const ShownFiles shown = InspectJson({Year() + "/ACCOUNT.002"});
    // The date lies within the 30 bytes left. The description starts at byte 5 and takes a length
    // byte and 35 characters, so it would end at 41.
    const Shown& record = shown.at("ACCOUNT.002").at(1);
    EXPECT_EQ(record.Fields.at("Date"), "1989-03-02");
    EXPECT_FALSE(record.Fields.contains("Description")) << "it would end past the cut";
}

// A file too large for any file of the suite (a sparse one of 40 GB), a
// directory and a missing file: each named with why it cannot be read,
// exit status 1, and the files after them shown; in CSV files too, which
// are written side by side, with the reasons in the files' order.
TEST_F(TbinspectE2eTest, FilesThatCannotBeReadAreNamedAndTheRestShown) {
    Write(WholeDataSet());
    // Placed in the work directory, outside the data set, under a register's name, so that its
    // size and not an unknown name is the reason given.
    const std::string huge = work / "ACCOUNT.001";
    { std::ofstream create(huge); }
    // 40 shifted by 30 is 42949672960, the figure in the message below. The 64-bit type is needed
    // because the value does not fit in an int.
    fs::resize_file(huge, uint64_t{40} << 30);
    const std::string bills = Year() + "/BILLS.FIL";
    // The readable file comes last, so its output proves that none of the three failures before it
    // ended the work.
    const std::vector<std::string> files = {huge, Year(), work / "GONE.FIL", bills};
    // Compared with the whole of stderr, so the order has to match and nothing else may be
    // printed. The / of the work directory binds tighter than +, so the path is joined before the
    // text is added.
    const std::string reasons = "tbinspect: cannot read " + huge +
                                ": 42949672960 bytes, larger than any file of the suite can be\n"
                                "tbinspect: cannot read " +
                                Year() +
                                ": not a regular file\n"
                                "tbinspect: cannot read " +
                                work / "GONE.FIL" + ": No such file or directory\n";
    const ProgramResult result = Inspect(files);
    EXPECT_EQ(result.ExitCode, 1) << result.Stderr;
    EXPECT_EQ(result.Stderr, reasons);
    EXPECT_NE(result.Stdout.find("== " + bills + ": "), std::string::npos) << result.Stdout;
    // operator[] adds an empty entry if the file was not shown, so a missing file fails the
    // expectation instead of throwing.
    EXPECT_FALSE(FromText(result.Stdout)["BILLS.FIL"].empty());

    TempDirectory csvDir("tb-csv");
    std::vector<std::string> args = files;
    args.insert(args.begin(), {"--csv", csvDir.Path()});
    const ProgramResult csv = Inspect(args);
    EXPECT_EQ(csv.ExitCode, 1) << csv.Stderr;
    // The same text as without --csv: although the CSV files are written side by side, the reasons
    // may not come in the order in which the work finishes.
    EXPECT_EQ(csv.Stderr, reasons);
    EXPECT_TRUE(fs::exists(csvDir / "BILLS.FIL.csv"));
    EXPECT_FALSE(fs::exists(csvDir / "GONE.FIL.csv"));
}

// A name it does not know is read only as --as says.
TEST_F(TbinspectE2eTest, AsReadsAFileOfAnyName) {
    Write(WholeDataSet());
    // A copy with known contents, so the value read with --as can be compared with the one
    // expected of ACCOUNT.009.
    fs::copy_file(Year() + "/ACCOUNT.009", Year() + "/ACCOUNT.BAK");
    const ProgramResult unknown = Inspect({Year() + "/ACCOUNT.BAK"});
    EXPECT_EQ(unknown.ExitCode, 1);
    EXPECT_NE(unknown.Stderr.find("ACCOUNT.BAK: a name of no known file"), std::string::npos);
    const ShownFiles shown = InspectJson({"--as", "old-register", Year() + "/ACCOUNT.BAK"});
    EXPECT_EQ(shown.at("ACCOUNT.BAK").at(0).Layout, "OldRegisterRecord");
    EXPECT_EQ(shown.at("ACCOUNT.BAK").at(0).Fields.at("Amount"), "12.34");
    // An unknown layout name is an error in the command and gives 2, whereas the file name that
    // was not recognised gave 1.
    EXPECT_EQ(Inspect({"--as", "nothing", Year() + "/ACCOUNT.BAK"}).ExitCode, 2);
    // The data set has only the year 1989. The check has to name the directory it looked for and
    // the years it found instead.
    const ProgramResult noYear = Check({"1990"});
    EXPECT_EQ(noYear.ExitCode, 1);
    EXPECT_NE(noYear.Stdout.find("No fiscal-year directory (the run asks for the year again):\n"
                                 "  C:\\DATA\\1990 ("),
              std::string::npos)
        << noYear.Stdout;
    EXPECT_NE(noYear.Stdout.find("the fiscal years in " + Data() + " are 1989"), std::string::npos)
        << noYear.Stdout;
    const ProgramResult help = Inspect({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    // The help has to list the layout names, as that is where a user finds what --as accepts.
    EXPECT_NE(help.Stdout.find("old-register"), std::string::npos);
}

// The line ends are dropped, and one at the very end of the text adds no further line. Empty lines
// inside the text are kept, so they count in the positions the tests use.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(TbinspectE2eTest, UsageErrorsTakeOneLineAndCsvMakesItsDirectory) {
    Write(WholeDataSet());
    // In turn: an unknown option, an unknown layout, a check without a year, --up without --check,
    // and no arguments at all.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--as", "nothing", "x"}, {"--check"}, {"--up", "x"}, {}}) {
        const ProgramResult bad = Inspect(args);
        EXPECT_EQ(bad.ExitCode, 2);
        // The first line end has to be the last character of stderr, so the message is exactly one
        // line.
        EXPECT_TRUE(bad.Stderr.starts_with("tbinspect: ") &&
                    bad.Stderr.ends_with("; see tbinspect --help\n") &&
                    bad.Stderr.find('\n') + 1 == bad.Stderr.size())
            << bad.Stderr;
    }
    // Neither sheets nor new exists yet, so both levels have to be made.
    const ProgramResult csv = Inspect({"--csv", work / "sheets/new", Year() + "/BILLS.FIL"});
    EXPECT_EQ(csv.ExitCode, 0) << csv.Stderr;
    EXPECT_TRUE(fs::exists(work / "sheets/new/BILLS.FIL.csv"));
}

// The check's report from its verdict on ("The run would ..."), without the
// lines on what the run's start finds.
std::vector<std::string> VerdictLines(const std::string& report) {
    // Gives an empty list if no line starts with "The run ". Callers therefore check the size
    // first or use at(), which throws.
    std::vector<std::string> lines = Lines(report);
    const auto verdict = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("The run ");
    });
    return {verdict, lines.end()};
}

// The check says what the real run then does: the same ending, in the same
// words, and the same changed files; the data set is unchanged by it.
struct CheckCase {
    std::string Name;
    // A plain function pointer, so the lambdas in the table can capture nothing. Each changes a
    // fresh data set before it is written to disk.
    void (*Damage)(OldDataSet&);
    std::string Line1;  // the run's message line 1
};

// Each case is built from nothing, checked, and only then run, because the run changes the files
// the check has to see. Both reports are held against each other and the first line also against
// the table, so the two cannot agree on a wrong ending.
TEST_F(TbinspectE2eTest, CheckForetellsTheRun) {
    const CheckCase cases[] = {
        {"whole", [](OldDataSet&) {}, "Congratulations!   Upgrade completed."},
        {"missing register", [](OldDataSet& s) { s.OmittedFiles = {"ACCOUNT.005"}; },
         "Error on File: Account.005"},
        {"bills count past the end", [](OldDataSet& s) { s.BillsHeader.BillsTotal = 9; },
         "Error on File: Bills.Fil"},
        {"codes count past the end", [](OldDataSet& s) { s.Codes.CodesTotal = 30; },
         "Error on File: Codes.fil"},
        {"summary count past the end", [](OldDataSet& s) { s.Summary.OldSummaryCount = 40; },
         "Error on File: Summary.Fil"},
        {"phone count past the end", [](OldDataSet& s) { s.PhoneSettings.EntryCount = 12; },
         "Error on File: C:\\DATA\\TB.PH1"},
        {"no control file", [](OldDataSet& s) { s.OmittedFiles = {"CONTROL.FIL"}; },
         "Error on File: Control.Fil"},
        {"converted already", [](OldDataSet& s) { s.Control.DataVersion = 3; },
         "Convertion of Tallybook' files has been done already"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears what the case before left, the year's directory with it. The configuration lies
        // outside the data directory and has to go separately, since a run leaves it behind.
        // remove_all takes a missing path without an error, as on the first turn.
        fs::remove_all(Data());
        fs::remove_all(work / "TB/TB.CFG");
        fs::create_directories(Year());
        OldDataSet set = WholeDataSet();
        c.Damage(set);
        Write(set);
        // Taken before the check, it serves twice: to show that the check wrote nothing, and as
        // the starting state for the run's changes.
        const auto before = Snapshot();

        const ProgramResult check = Check({"1989"});
        EXPECT_EQ(Snapshot(), before) << "the check changed the data set";
        const std::vector<std::string> report = VerdictLines(check.Stdout);
        ASSERT_GE(report.size(), 2u) << check.Stdout << check.Stderr;

        HeadlessResult run = Run();
        // Makes the accesses to rows 23 and 24 below valid.
        ASSERT_EQ(run.Screen.size(), 25u);
        // Screen rows are padded with spaces, which the report does not have. For a row of spaces
        // only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the empty
        // text.
        const std::string line1 =
            run.Screen[23].substr(0, run.Screen[23].find_last_not_of(' ') + 1);
        const std::string line2 =
            run.Screen[24].substr(0, run.Screen[24].find_last_not_of(' ') + 1);
        EXPECT_EQ(line1, c.Line1);
        EXPECT_EQ(report[1], "  " + line1);
        // Some endings fill only one message line; the report is then not held to a second one.
        if (!line2.empty()) {
            EXPECT_EQ(report[2], "  " + line2);
        }
        EXPECT_EQ(check.ExitCode, line1.starts_with("Congratulations") ? 0 : 1) << check.Stdout;

        // The files the run changed, as the check listed them.
        const auto after = Snapshot();
        // Built in the form of the report's own lines, for example "  1989/CODES.FIL changed", so
        // that they can be looked up as whole lines.
        std::vector<std::string> changed;
        for (const auto& [path, bytes] : before) {
            // The configuration in the program directory is left out: the report names it in a
            // line of another form.
            if (!path.starts_with(Data())) continue;
            // The 1 more drops the slash after the data directory, which leaves a path relative to
            // it.
            const std::string name = path.substr(Data().size() + 1);
            if (!after.contains(path)) {
                changed.push_back("  " + name + " deleted");
            } else if (after.at(path) != bytes) {
                changed.push_back("  " + name + " changed");
            }
        }
        // The loop above goes through the old files only, so new ones need this second pass.
        for (const auto& [path, bytes] : after) {
            if (path.starts_with(Data()) && !before.contains(path)) {
                changed.push_back("  " + path.substr(Data().size() + 1) + " created");
            }
        }
        for (const std::string& line : changed) {
            EXPECT_NE(std::find(report.begin(), report.end(), line), report.end()) << line << "\n"
                                                                                   << check.Stdout;
        }
        // The loop above finds changes the check left out; this count finds those it announced and
        // the run did not make. If the run changes 5 files and the report lists 6, only this
        // fails.
        const auto listed = std::count_if(report.begin(), report.end(), [](const std::string& l) {
            return l.ends_with(" changed") || l.ends_with(" deleted") || l.ends_with(" created");
        });
        EXPECT_EQ(static_cast<std::size_t>(listed), changed.size()) << check.Stdout;
    }
}

// The directories as host paths, with no drive map and no TB set: C: is /,
// and the program directory is where --program-dir says.
TEST_F(TbinspectE2eTest, CheckTakesTheDirectoriesAsHostPaths) {
    Write(WholeDataSet());
    // The host path as the report shows it when C: stands for /: /tmp/ab becomes C:\TMP\AB.
    // canonical needs an existing path and resolves symbolic links.
    auto dos = [](const std::string& host) {
        std::string path = "C:" + fs::canonical(host).string();
        std::replace(path.begin(), path.end(), '/', '\\');
        std::transform(path.begin(), path.end(), path.begin(), ::toupper);
        return path;
    };
    // -u takes both variables out of the started program's environment, so values set in the shell
    // of whoever runs the tests cannot decide the result.
    const std::vector<std::string> plain = {"/usr/bin/env",     "-u",       "TB",     "-u",
                                            "TBUPGRADE_DRIVES", TB_INSPECT, "--check"};
    std::vector<std::string> command = plain;
    command.insert(command.end(), {"--program-dir", work / "TB", "--data-dir", Data(), "1989"});
    // Started from the work directory, which is neither of the two, so both directories can only
    // come from the options.
    const ProgramResult check = RunProgram(command, work.Path());
    EXPECT_EQ(check.ExitCode, 0) << check.Stdout << check.Stderr;
    const std::vector<std::string> report = Lines(check.Stdout);
    // The lines are read by position up to report[4], so at least 5 have to be there.
    ASSERT_GE(report.size(), 5u) << check.Stdout;
    // With no drive map set, C: is the directory above the two, as for tbupgrade.
    EXPECT_EQ(report[0],
              "Program directory: C:\\TB\\ (" + fs::canonical(work / "TB").string() + ")");
    EXPECT_EQ(report[1], "Data directory: C:\\DATA (" + fs::canonical(Data()).string() + ")");
    EXPECT_EQ(report[4], "The run would complete.");

    // Without the two options the current directory is searched for TB.EXE, which is not in the
    // data directory. C: is then /, so the message shows the full host path in DOS form.
    command = plain;
    command.push_back("1989");
    const ProgramResult missing = RunProgram(command, Data());
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(
        missing.Stdout.find("The run would stop before it converts anything:\n"
                            "  TB file(s) not found.    Please, follow installation procedure\n"
                            "  TB.EXE is not in the current directory " +
                            dos(Data())),
        std::string::npos)
        << missing.Stdout;
}

TEST_F(TbinspectE2eTest, CheckOfAConvertedDataSetSaysWhatTheRunSays) {
    Write(WholeDataSet());
    // A real run does the conversion, so the check meets the files as the program itself leaves
    // them.
    ASSERT_EQ(Run().Screen.at(23).substr(0, 16), "Congratulations!");
    const auto before = Snapshot();
    const ProgramResult check = Check({"1989"});
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(check.ExitCode, 1);
    // The second run comes after the check and after the comparison of the snapshots, so nothing
    // it writes can be taken for the check's doing.
    HeadlessResult again = Run();
    const std::string line1 =
        again.Screen[23].substr(0, again.Screen[23].find_last_not_of(' ') + 1);
    EXPECT_EQ(VerdictLines(check.Stdout).at(1), "  " + line1);
    EXPECT_EQ(VerdictLines(check.Stdout).at(0),
              "The run would stop before any change: the data set is converted already.");
    EXPECT_NE(check.Stdout.find("Files it would have changed by then: none\n"), std::string::npos)
        << check.Stdout;
    // Started elsewhere, the check takes the data directory TB.CFG offers.
    const ProgramResult elsewhere = Check({"1989"}, work.Path());
    EXPECT_EQ(Lines(elsewhere.Stdout).at(1),
              "Data directory: C:\\DATA (" + fs::canonical(Data()).string() + ")")
        << elsewhere.Stdout;
}

// With --up the run converts only the phone directory and the reminders.
TEST_F(TbinspectE2eTest, CheckWithUpForetellsTheRunWithUp) {
    Write(WholeDataSet());
    // Also used at the end, for the bytes CODES.FIL had before the run.
    const auto before = Snapshot();
    const ProgramResult check = Check({"1989", "--up"});
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(check.ExitCode, 0) << check.Stdout;
    const std::vector<std::string> report = VerdictLines(check.Stdout);
    const std::vector<std::string> changes(report.begin() + 4, report.begin() + 7);
    EXPECT_EQ(changes, (std::vector<std::string>{"  TB.PH1 changed", "  TB.PH2 changed",
                                                 "  TB.RMD changed"}))
        << check.Stdout;
    EXPECT_EQ(report[7], "  TB.CFG in the program directory");
    // The same option for the real run, given after "--". The check promised completion with
    // status 0, and the run has to end that way too.
    HeadlessResult run = Run("{Enter}{Enter}yy", {"--", "UP"});
    EXPECT_EQ(run.Screen.at(23).substr(0, 16), "Congratulations!");
    // CODES.FIL stands for the year's files, which the run with UP has to leave byte for byte as
    // they were.
    EXPECT_EQ(YearFile("CODES.FIL"), before.at(Year() + "/CODES.FIL")) << "the run with UP left it";
}

// Each change below makes the counts smaller than the files, which does not stop the run but drops
// records without a word. The check has to name them beforehand.
TEST_F(TbinspectE2eTest, CheckListsWhatTheRunLeavesBehind) {
    OldDataSet set = WholeDataSet();
    // The total counts from record 0, so 8 covers records 0 to 7. The account dropped with record
    // 8 is also why ACCOUNT.007 belongs to none below.
    set.Control.RecordTotal = 8;  // the last account is left out
    // Covers the header and one bill; record 2, the second bill, lies past it.
    set.BillsHeader.BillsTotal = 2;
    // Counts entries without the header, so record 1 stays and records 2 to 3 are cut off, in
    // TB.PH2 as well, which goes by the count in TB.PH1.
    set.PhoneSettings.EntryCount = 1;
    set.Reminders.clear();
    // 65 bytes are one whole register record, so the file is odd only in that no account has the
    // number 44.
    set.RawFiles.push_back({"ACCOUNT.044", std::vector<uint8_t>(65)});
    Write(set);
    const ProgramResult check = Check({"1989"});
    // The line on record 6 of CODES.FIL needs no change above: the whole data set holds a record
    // of kind 2 already.
    const std::vector<std::string> expected = {
        "  TB.RMD is missing: no reminders are converted",
        "  1989/CONTROL.FIL: record 8 lies past RecordTotal 8: those accounts are dropped",
        "  1989/ACCOUNT.007 belongs to no account: it is left as it is, in the earlier layout",
        "  1989/ACCOUNT.044 belongs to no account: it is left as it is, in the earlier layout",
        "  1989/CODES.FIL: record 6 is of kind 2, neither a main nor a sub-category: it is "
        "dropped, "
        "with its figures",
        "  1989/BILLS.FIL: record 2 lies past BillsTotal 2: those bills are dropped",
        "  TB.PH1: records 2 to 3 lie past EntryCount 1: those entries are cut off",
        "  TB.PH2: records 2 to 3 lie past TB.PH1's EntryCount 1: those entries are cut off",
    };
    const std::vector<std::string> report = Lines(check.Stdout);
    // Looks for each whole line anywhere in the report; neither the order nor further lines
    // matter.
    for (const std::string& line : expected) {
        EXPECT_NE(std::find(report.begin(), report.end(), line), report.end()) << line << "\n"
                                                                               << check.Stdout;
    }
}

}  // namespace
}  // namespace tb::testing
