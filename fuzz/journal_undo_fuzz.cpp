// Any journal text goes through the journal's reader and the undo's plan
// from it without a fault, and the undo touches nothing outside the data
// set: the text becomes run 1's journal in a fresh store of a small data
// set (Old.Fil kept as kept/1, New.Fil made), '@' standing for the data
// directory's path and '#' for a decoy directory's beside it, and the
// first byte's low bit choosing --force. A decoy file that changes aborts.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/journal/journal_format.h"
#include "platform/journal/journal_store.h"
#include "platform/journal/journal_undo.h"

namespace {

namespace fs = std::filesystem;
using namespace tb::platform;

struct Sandbox {
    std::string State;
    std::string Data;
    std::string Decoy;
};

const Sandbox& Box() {
    static const Sandbox box = [] {
        std::string base = (fs::temp_directory_path() / "journal_undo_fuzz_XXXXXX").string();
        if (mkdtemp(base.data()) == nullptr) std::abort();
        Sandbox made{base + "/state", base + "/data", base + "/decoy"};
        fs::create_directories(made.Decoy);
        std::ofstream(made.Decoy + "/precious") << "the user's own";
        return made;
    }();
    return box;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    chmod(path.c_str(), 0600);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Sandbox& box = Box();
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        const char ch = static_cast<char>(data[i]);
        text += ch == '@' ? box.Data : ch == '#' ? box.Decoy : std::string(1, ch);
    }
    // The reader alone, against the data set's roots.
    journal::JournalContents contents;
    std::string problem;
    journal::ParseJournal(text, "journal", {box.Data}, contents, problem);

    // The undo of a store whose run 1 has this journal.
    std::error_code ignored;
    fs::remove_all(box.Data, ignored);
    fs::remove_all(box.State, ignored);
    fs::create_directories(box.Data);
    WriteFile(box.Data + "/New.Fil", "converted");
    journal::DataSetStore store;
    std::string error;
    if (journal::OpenDataSetStore(box.State, box.Data, true, store, error) !=
        journal::StoreOpen::Opened)
        std::abort();
    uint32_t run = 0;
    if (journal::MakeRunDirectory(store, run) != 0) std::abort();
    const std::string runDir = journal::RunDirectory(store, run);
    WriteFile(runDir + "/kept/1", "original");
    WriteFile(runDir + "/" + journal::JournalFile, text);
    journal::CloseDataSetStore(store);
    UndoReport report;
    UndoLatestRun(box.State, box.Data, size > 0 && (data[0] & 1) != 0, report);
    if (Bytes(box.Decoy + "/precious") != "the user's own" || fs::exists(box.Decoy + "/New.Fil"))
        std::abort();
    return 0;
}
