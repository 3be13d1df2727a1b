// Any text in a data set's state files is read without a fault: the
// "converted" file (what completed runs left, "SIZE S NS PATH" lines with
// escaped paths) reads as entries that write back to the same entries, and
// a "data-set" file opens its store only when it names the store's own
// data directory exactly. The first input byte picks the file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/journal/journal_format.h"
#include "platform/journal/journal_store.h"

namespace {

namespace fs = std::filesystem;
using namespace tb::platform::journal;

bool SameEntries(const std::vector<LeftEntry>& a, const std::vector<LeftEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].Path != b[i].Path || !(a[i].Stamp == b[i].Stamp)) return false;
    }
    return true;
}

struct StateDirectory {
    StateDirectory() {
        std::string pattern = fs::temp_directory_path().string() + "/tbfuzz_state_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        Root = pattern;
        State = Root + "/state";
        Data = Root + "/DATA";
        fs::create_directories(Data);
        DataSetStore store;
        std::string error;
        if (OpenDataSetStore(State, Data, true, store, error) != StoreOpen::Opened) std::abort();
        StoreDirectory = store.Directory;
        DataSet = store.DataSet;
        CloseDataSetStore(store);
    }
    ~StateDirectory() { fs::remove_all(Root); }
    std::string Root, State, Data, StoreDirectory, DataSet;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static StateDirectory dir;
    const bool converted = size == 0 || data[0] % 2 == 0;
    const std::string text =
        size > 0 ? std::string(reinterpret_cast<const char*>(data + 1), size - 1) : "";
    if (converted) {
        const std::string path = dir.Root + "/converted";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        const std::vector<LeftEntry> entries = ReadConverted(path);
        if (WriteConverted(path, entries) != 0) std::abort();
        if (!SameEntries(ReadConverted(path), entries)) std::abort();
        return 0;
    }
    const std::string file = dir.StoreDirectory + "/data-set";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    DataSetStore store;
    std::string error;
    const StoreOpen opened = OpenDataSetStore(dir.State, dir.Data, false, store, error);
    CloseDataSetStore(store);
    const bool own = text == EscapePath(dir.DataSet) + "\n";
    if ((opened == StoreOpen::Opened) != own) std::abort();
    return 0;
}
