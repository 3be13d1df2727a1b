// The run's observable results compared with those recorded from a build
// that drew the progress line for every record: the whole output tree, the
// final screen and attributes, the event log, and the screen and cursor
// hashed after every seventh video write. TB_RECORD_IDENTITY=1 writes the
// record instead of comparing with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oldwriter/large_data_set.h"
#include "tests/e2e/data_set_fixture.h"

namespace tb::testing {
namespace {

std::string Digest(const std::string& bytes) {
    uint64_t hash = 0xCBF29CE484222325u;
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001B3u;
    std::ostringstream text;
    text << std::hex << hash << " " << std::dec << bytes.size();
    return text.str();
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

struct IdentityCase {
    std::string Name;
    std::string Adapter;
    int Accounts;
    int Entries;
};

class ScreenIdentityE2eTest : public DataSetFixture,
                              public ::testing::WithParamInterface<IdentityCase> {
  protected:
    // Each file under the work directory with its digest, in path order.
    std::string Tree() const {
        std::vector<std::string> lines;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(work.Path())) {
            const std::string relative =
                std::filesystem::relative(entry.path(), work.Path()).string();
            if (relative.starts_with("out")) continue;
            lines.push_back(relative + (entry.is_regular_file()
                                            ? " " + Digest(ReadFile(entry.path().string()))
                                            : " directory"));
        }
        std::sort(lines.begin(), lines.end());
        return Joined(lines);
    }
};

TEST_P(ScreenIdentityE2eTest, EverythingObservableIsAsPerRecordDrawingLeftIt) {
    const IdentityCase& c = GetParam();
    Write(oldwriter::LargeDataSet(c.Accounts, c.Entries));
    std::filesystem::create_directories(work / "out");
    const std::string hashes = work / "out/hashes";
    HeadlessResult result =
        Run("{Enter}{Enter}yy", {"--adapter", c.Adapter, "--screen-hashes", "7:" + hashes});
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;

    std::string actual = "tree\n" + Tree();
    actual += "screen " + Digest(Joined(result.Screen)) + "\n";
    actual += "attrs " + Digest(Joined(result.Attributes)) + "\n";
    actual += "log " + Digest(Joined(result.Log)) + "\n";
    actual += "screens after every seventh video write\n" + ReadFile(hashes);

    const std::string record =
        std::string(TB_SOURCE_DIR) + "/tests/e2e/data/screen_identity_" + c.Name + ".txt";
    const char* recording = std::getenv("TB_RECORD_IDENTITY");
    if (recording != nullptr && std::string(recording) == "1") {
        std::ofstream(record, std::ios::binary) << actual;
        GTEST_SKIP() << "recorded " << record;
    }
    const std::string expected = ReadFile(record);
    ASSERT_FALSE(expected.empty()) << record;
    // Line by line, so that a failure names the first screen that differs.
    std::istringstream a(actual), e(expected);
    std::string lineA, lineE;
    for (int line = 1; std::getline(e, lineE); ++line) {
        ASSERT_TRUE(std::getline(a, lineA)) << "ends before line " << line;
        ASSERT_EQ(lineA, lineE) << "line " << line << " of " << record;
    }
    EXPECT_FALSE(std::getline(a, lineA)) << "more lines than " << record;
}

INSTANTIATE_TEST_SUITE_P(Sets, ScreenIdentityE2eTest,
                         ::testing::Values(IdentityCase{"ega", "ega", 3, 420},
                                           IdentityCase{"cga", "cga", 2, 150},
                                           IdentityCase{"mono", "mono", 2, 120}),
                         [](const ::testing::TestParamInfo<IdentityCase>& p) {
                             return p.param.Name;
                         });

}  // namespace
}  // namespace tb::testing
