// The layer in front of the C library (tests/power_loss/sync_snapshots)
// for the programs started while an object of this class lives, with the
// variables that tell it what to do.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

namespace tb::testing {

class SyncLayer {
  public:
    explicit SyncLayer(const std::map<std::string, std::string>& variables)
        : variables_(variables) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        savedAsan_ = asan != nullptr ? asan : "";
        // The sanitizer's runtime would insist on coming first.
        setenv("ASAN_OPTIONS", (savedAsan_ + ":verify_asan_link_order=0").c_str(), 1);
        setenv("LD_PRELOAD", TB_SYNC_SNAPSHOTS, 1);
        for (const auto& [name, value] : variables_) setenv(name.c_str(), value.c_str(), 1);
    }
    ~SyncLayer() {
        setenv("ASAN_OPTIONS", savedAsan_.c_str(), 1);
        unsetenv("LD_PRELOAD");
        for (const auto& [name, value] : variables_) unsetenv(name.c_str());
    }
    SyncLayer(const SyncLayer&) = delete;
    SyncLayer& operator=(const SyncLayer&) = delete;

  private:
    std::map<std::string, std::string> variables_;
    std::string savedAsan_;
};

}  // namespace tb::testing
