// A fresh empty host directory for a test or a benchmark, removed with
// everything in it when the object goes.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tb::testing {

class TempDirectory {
  public:
    // parent/name-XXXXXX, under the system's temporary directory by default.
    explicit TempDirectory(const std::string& name = "tb",
                           const std::string& parent = std::filesystem::temp_directory_path()) {
        // One "/" between the parent and the name: a path spelt as the host
        // would give it back, whatever way the parent is written.
        std::string base = parent;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        std::string pattern = (base == "/" ? "" : base) + "/" + name + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror(pattern.c_str());
            std::abort();
        }
        path_ = pattern;
    }
    ~TempDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return path_; }
    // The path of an entry of the directory.
    std::string operator/(const std::string& entry) const { return path_ + "/" + entry; }

  private:
    std::string path_;
};

}  // namespace tb::testing
