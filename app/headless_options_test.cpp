/*
 * Runs the option parser on argument lists and compares the fields it fills or the error text it
 * gives. The fixture's Parse starts from fresh options for each list and serves key files from a
 * map, so no test touches the disk. Single tests cover defaults, the full set of run options, the
 * place of parameters and repetition. Tables of cases then cover range edges, help and version,
 * and refusals.
 */
#include "app/headless_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tb {
namespace {

// Tests put file contents into files before they call Parse, and read options and error
// afterwards.
class HeadlessOptionsTest : public ::testing::Test {
  protected:
    // Parses args with files served from the files map.
    bool Parse(const std::vector<std::string>& args) {
        // A test may call Parse many times, and the parser adds to lists such as Keys and Drives.
        // Without the reset, one case would see the values of the case before it.
        options = HeadlessOptions{};
        error.clear();
        // Stands in for the disk: a path that is not in the map counts as unreadable. It captures
        // this, which is enough because it is used only during the call below.
        auto reader = [this](const std::string& path, std::string& text) {
            auto found = files.find(path);
            if (found == files.end()) return false;
            text = found->second;
            return true;
        };
        return ParseHeadlessOptions(args, reader, options, error);
    }

    // Reduces the parsed keys to their names, so a test can compare them with a plain list of
    // strings.
    std::vector<std::string> KeyNames() const {
        std::vector<std::string> names;
        for (const platform::ScriptKey& key : options.Keys) names.push_back(key.Name);
        return names;
    }

    std::map<std::string, std::string> files;
    HeadlessOptions options;
    std::string error;
};

TEST_F(HeadlessOptionsTest, NoArgumentsGiveTheDefaults) {
    // ASSERT ends the test here when parsing fails, since checks on half-filled options would say
    // little. The streamed error shows why it failed.
    ASSERT_TRUE(Parse({})) << error;
    EXPECT_EQ(options.Request, HeadlessRequest::Run);
    // The drive is added by the parser after its pass; most other defaults checked here come from
    // the members' initial values.
    EXPECT_EQ(options.Drives, (platform::DriveMap{{'C', "/"}}));
    EXPECT_EQ(options.Cwd, "");
    EXPECT_TRUE(options.Environment.empty());
    EXPECT_TRUE(options.Keys.empty());
    EXPECT_FALSE(options.Date.has_value());
    EXPECT_FALSE(options.Time.has_value());
    EXPECT_EQ(options.Adapter, platform::DisplayAdapter::Ega);
    EXPECT_EQ(options.LockFlags, 0);
    EXPECT_FALSE(options.MemoryBudget.has_value());
    EXPECT_FALSE(options.Failure.has_value());
    // The joined text is empty only when all three names are.
    EXPECT_EQ(options.ScreenFile + options.AttrsFile + options.LogFile, "");
    EXPECT_TRUE(options.Parameters.empty());
    EXPECT_FALSE(options.HotKeys);
}

// Mixes "--name VALUE" with "--name=VALUE" and repeats --drive and --env, so both forms and the
// collecting options are covered in one list.
TEST_F(HeadlessOptionsTest, EveryOptionReachesItsField) {
    // Holds both kinds of line end, which must leave no keys behind.
    files["keys.txt"] = "b{Enter}\r\nc\n";
    ASSERT_TRUE(Parse({"--drive",   "C=/tmp/c",   "--drive=D=/tmp/d", "--cwd",
                       "D:\\DATA",  "--env",      "PATH=C:\\TB",      "--env=TB=C:\\X=Y",
                       "--keys",    "a",          "--keys-file",      "keys.txt",
                       "--date",    "1989-12-21", "--time",           "15:07",
                       "--adapter", "mono",       "--locks",          "CS",
                       "--memory",  "65536",      "--fail",           "12:5",
                       "--screen",  "s.txt",      "--attrs",          "a.txt",
                       "--log",     "l.txt",      "--hot-keys",       "UP"}))
        << error;
    EXPECT_EQ(options.Drives, (platform::DriveMap{{'C', "/tmp/c"}, {'D', "/tmp/d"}}));
    EXPECT_EQ(options.Cwd, "D:\\DATA");
    EXPECT_EQ(options.Environment, (std::vector<std::string>{"PATH=C:\\TB", "TB=C:\\X=Y"}));
    // The "a" comes from --keys and the rest from the file, in the order of the two options.
    EXPECT_EQ(KeyNames(), (std::vector<std::string>{"a", "b", "{Enter}", "c"}));
    ASSERT_TRUE(options.Date.has_value());
    EXPECT_EQ(options.Date->Year, 1989);
    EXPECT_EQ(options.Date->Month, 12);
    EXPECT_EQ(options.Date->Day, 21);
    ASSERT_TRUE(options.Time.has_value());
    EXPECT_EQ(options.Time->Hour, 15);
    EXPECT_EQ(options.Time->Minute, 7);
    EXPECT_EQ(options.Adapter, platform::DisplayAdapter::Monochrome);
    // From "CS": the N flag must stay clear.
    EXPECT_EQ(options.LockFlags, platform::CapsLockFlag | platform::ScrollLockFlag);
    EXPECT_EQ(options.MemoryBudget, 65536u);
    ASSERT_TRUE(options.Failure.has_value());
    EXPECT_EQ(options.Failure->Operation, 12u);
    EXPECT_EQ(options.Failure->Status, 5);
    EXPECT_EQ(options.ScreenFile, "s.txt");
    EXPECT_EQ(options.AttrsFile, "a.txt");
    EXPECT_EQ(options.LogFile, "l.txt");
    EXPECT_EQ(options.Parameters, (std::vector<std::string>{"UP"}));
    EXPECT_TRUE(options.HotKeys);
}

// The first "--" is the value of --keys and types two hyphens. The second one ends the options, so
// the later "--keys", "x" and "--" are parameters, as is the lone "-" between.
TEST_F(HeadlessOptionsTest, ParametersStandAnywhereAndAllAfterTheDoubleDash) {
    ASSERT_TRUE(Parse({"up", "--keys", "--", "-", "--", "--keys", "x", "--"})) << error;
    EXPECT_EQ(KeyNames(), (std::vector<std::string>{"-", "-"})) << "a value is never an option";
    EXPECT_EQ(options.Parameters, (std::vector<std::string>{"up", "-", "--keys", "x", "--"}));
}

// Shows the two ways of repeating: --adapter and --locks keep the last value, while --keys adds to
// the list.
TEST_F(HeadlessOptionsTest, LaterValuesWinAndDrivesReplaceTheirLetter) {
    ASSERT_TRUE(
        Parse({"--adapter", "cga", "--adapter", "ega", "--drive", "C=/a", "--drive", "E=/e",
               "--drive", "C=/b", "--locks", "N", "--locks", "", "--keys", "x", "--keys", "y"}))
        << error;
    EXPECT_EQ(options.Adapter, platform::DisplayAdapter::Ega);
    // E stands first because the second C=/b removed the old C entry and was added at the end.
    EXPECT_EQ(options.Drives, (platform::DriveMap{{'E', "/e"}, {'C', "/b"}}));
    // The empty value of the second --locks clears the N set by the first.
    EXPECT_EQ(options.LockFlags, 0);
    EXPECT_EQ(KeyNames(), (std::vector<std::string>{"x", "y"}));
}

// Each case is an argument list that must be accepted and a condition on the result. The values
// sit on or near a limit, or use a form that is easily refused by mistake, such as "9:05" or
// "EMPTY=".
TEST_F(HeadlessOptionsTest, ValuesAtTheEdgesOfTheirRanges) {
    struct Case {
        std::vector<std::string> Args;
        // Some conditions read an optional such as Failure or Time without testing it, so they may
        // run only after a successful Parse of the matching option.
        std::function<bool(const HeadlessOptions&)> Holds;
    };
    const std::vector<Case> cases = {
        {{"--fail", "7"}, [](const HeadlessOptions& o) { return o.Failure->Status == 101; }},
        {{"--kill-at-image-step", "1"},
         [](const HeadlessOptions& o) { return o.KillAtImageStep == 1u; }},
        {{"--damage-image-copy", "fsck.fat"},
         [](const HeadlessOptions& o) { return o.DamageImageCopyAt == "fsck.fat"; }},
        {{"--fail", "1:32767"},
         [](const HeadlessOptions& o) {
             // 32767 is the largest status that fits the int16_t field.
             return o.Failure->Operation == 1 && o.Failure->Status == 32767;
         }},
        {{"--time", "9:05"},
         [](const HeadlessOptions& o) { return o.Time->Hour == 9 && o.Time->Minute == 5; }},
        {{"--time", "23:59"}, [](const HeadlessOptions& o) { return o.Time->Hour == 23; }},
        {{"--time", "00:00"}, [](const HeadlessOptions& o) { return o.Time->Minute == 0; }},
        {{"--date", "2000-02-29"}, [](const HeadlessOptions& o) { return o.Date->Day == 29; }},
        {{"--date", "1980-01-01"}, [](const HeadlessOptions& o) { return o.Date->Year == 1980; }},
        {{"--date", "2099-12-31"}, [](const HeadlessOptions& o) { return o.Date->Year == 2099; }},
        {{"--memory", "0"}, [](const HeadlessOptions& o) { return o.MemoryBudget == 0u; }},
        {{"--memory", "4294967295"},
         [](const HeadlessOptions& o) { return o.MemoryBudget == 4294967295u; }},
        {{"--locks", "cns"},
         [](const HeadlessOptions& o) {
             // Lower-case letters count like capitals, and together they set all three flags.
             return o.LockFlags ==
                    (platform::CapsLockFlag | platform::NumLockFlag | platform::ScrollLockFlag);
         }},
        {{"--adapter", "cga"},
         [](const HeadlessOptions& o) { return o.Adapter == platform::DisplayAdapter::Cga; }},
        {{"--keys", ""}, [](const HeadlessOptions& o) { return o.Keys.empty(); }},
        {{"--env", "EMPTY="},
         [](const HeadlessOptions& o) { return o.Environment.front() == "EMPTY="; }},
        {{"--undo-dir", "j", "--undo"},
         [](const HeadlessOptions& o) { return o.UndoDir == "j" && o.Undo && !o.Force; }},
        {{"--undo", "--force", "--undo-dir=j"},
         [](const HeadlessOptions& o) { return o.Undo && o.Force && o.Parameters.empty(); }},
        {{"--discard-undo", "--undo-dir", "j"},
         [](const HeadlessOptions& o) { return o.DiscardUndo && !o.Undo && !o.All; }},
        {{"--discard-undo", "--all", "--undo-dir", "j", "--data-dir", "/d"},
         [](const HeadlessOptions& o) { return o.DiscardUndo && o.All && o.DataDir == "/d"; }},
        {{"--history", "--undo-dir", "j"},
         [](const HeadlessOptions& o) { return o.History && !o.Undo && !o.DiscardUndo; }},
        {{"--undo", "--undo-dir", "j", "--fail-undo", "3:kill"},
         [](const HeadlessOptions& o) { return o.UndoFailStep == 3 && o.UndoKill; }},
        {{"--undo", "--undo-dir", "j", "--fail-undo=7"},
         [](const HeadlessOptions& o) { return o.UndoFailStep == 7 && !o.UndoKill; }},
    };
    for (const Case& c : cases) {
        // The message reads Args[1], so a case in this table needs at least two arguments. A
        // refused case ends the whole test, whereas a condition that fails below lets the next
        // case run.
        ASSERT_TRUE(Parse(c.Args)) << c.Args[0] << " " << c.Args[1] << ": " << error;
        EXPECT_TRUE(c.Holds(options)) << c.Args[0] << " " << c.Args[1];
    }
}

// Help and version end the parsing at once, but only where an option can stand.
TEST_F(HeadlessOptionsTest, HelpAndVersionAskForThemselvesAlone) {
    struct Case {
        std::vector<std::string> Args;
        HeadlessRequest Request;
    };
    // The third and fourth cases go on with an unknown option and an option without its value,
    // which must not be reached. In the last two, "--help" is a parameter after "--" and the text
    // for --keys, so the request stays Run.
    const std::vector<Case> cases = {
        {{"--help"}, HeadlessRequest::Help},
        {{"--version"}, HeadlessRequest::Version},
        {{"--keys", "a", "--help", "--frobnicate"}, HeadlessRequest::Help},
        {{"UP", "--version", "--keys"}, HeadlessRequest::Version},
        {{"--", "--help"}, HeadlessRequest::Run},
        {{"--keys", "--help"}, HeadlessRequest::Run},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Parse(c.Args)) << c.Args[0] << ": " << error;
        EXPECT_EQ(options.Request, c.Request) << c.Args[0];
    }
}

// Each list must be refused, and the error must contain the given piece of text.
TEST_F(HeadlessOptionsTest, BadArgumentsAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> Args;
        // Often just the option's name, which the parser puts before a handler's reason. Longer
        // pieces fix the wording, or show that the message quotes the bad value.
        std::string InError;
    };
    // Many numbers lie one step outside a limit: 4294967296 for --memory, 32768 for a status, the
    // years 1979 and 2100. Others have a form the number parser refuses, such as "+989", "-1" and
    // "64k".
    const std::vector<Case> cases = {
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"--undo"}, "need --undo-dir"},
        {{"--discard-undo"}, "need --undo-dir"},
        {{"--undo-dir", "j", "--undo", "--discard-undo"}, "exclude each other"},
        {{"--undo-dir", "j", "--force"}, "--force goes with --undo"},
        {{"--undo-dir", "j", "--history", "--undo"}, "exclude each other"},
        {{"--undo-dir", "j", "--all"}, "--all goes with --discard-undo"},
        {{"--history"}, "need --undo-dir"},
        {{"--fail-undo", "0"}, "--fail-undo"},
        {{"--fail-undo", "2:stop"}, "--fail-undo"},
        {{"--undo-dir", ""}, "--undo-dir"},
        {{"-k", "x"}, "unknown option \"-k\""},
        {{"--keys"}, "--keys needs a value"},
        {{"UP", "--screen"}, "--screen needs a value"},
        {{"--keys", "ab{Foo}"}, "{Foo}"},
        {{"--keys", "{Enter"}, "unclosed"},
        {{"--keys-file", "missing.txt"}, "cannot read \"missing.txt\""},
        {{"--keys-file", "bad.txt"}, "{Nope}"},
        {{"--drive", "C"}, "--drive"},
        {{"--drive", "=/tmp"}, "--drive"},
        {{"--drive", ""}, "--drive"},
        {{"--cwd", ""}, "--cwd"},
        {{"--env", "NOVALUE"}, "\"NOVALUE\" is not NAME=VALUE"},
        {{"--env", "=x"}, "--env"},
        {{"--date", "1989-12-32"}, "--date"},
        {{"--date", "1989-02-29"}, "--date"},
        {{"--date", "1979-12-31"}, "--date"},
        {{"--date", "2100-01-01"}, "--date"},
        {{"--date", "1989-1-21"}, "--date"},
        {{"--date", "1989/12/21"}, "--date"},
        {{"--date", "+989-12-21"}, "--date"},
        {{"--time", "24:00"}, "--time"},
        {{"--time", "12:60"}, "--time"},
        {{"--time", "12:5"}, "--time"},
        {{"--time", "123:00"}, "--time"},
        {{"--time", ":30"}, "--time"},
        {{"--time", "1530"}, "--time"},
        {{"--adapter", "vga"}, "\"vga\" is not mono, cga or ega"},
        {{"--adapter", "EGA"}, "--adapter"},
        {{"--locks", "CX"}, "--locks"},
        {{"--memory", "-1"}, "--memory"},
        {{"--memory", "4294967296"}, "--memory"},
        {{"--memory", "64k"}, "--memory"},
        {{"--fail", "0"}, "--fail"},
        {{"--kill-at-image-step", "0"}, "--kill-at-image-step"},
        {{"--damage-image-copy", ""}, "--damage-image-copy"},
        {{"--fail", "x"}, "--fail"},
        {{"--fail", "3:"}, "--fail"},
        {{"--fail", "3:0"}, "--fail"},
        {{"--fail", "3:32768"}, "--fail"},
        {{"--fail", "3:-2"}, "--fail"},
        {{"--fail", ":5"}, "--fail"},
        {{"--log", ""}, "--log"},
        {{"--hot-keys=yes"}, "--hot-keys"},
    };
    // Without its line end this is "ab{Nope}", so the error must come from the key parser and not
    // from reading the file.
    files["bad.txt"] = "ab\n{Nope}";
    for (const Case& c : cases) {
        // Some cases have a single argument, so the second is shown only when there is one.
        std::string shown =
            c.Args.empty() ? "" : c.Args[0] + (c.Args.size() > 1 ? " " + c.Args[1] : "");
        // EXPECT lets the remaining cases run after a failure, and shown tells which case it was.
        EXPECT_FALSE(Parse(c.Args)) << shown;
        // Looks for a part of the message, so the words around it may change without breaking the
        // test.
        EXPECT_NE(error.find(c.InError), std::string::npos) << shown << " gave: " << error;
    }
}

}  // namespace
}  // namespace tb
