// A small tmpfs mounted on a directory for the length of a test, where a
// disk really runs full. Mounting needs the right to do so (root, or a
// mount namespace of one's own); where it is refused, Mounted() is false
// and Why() says so, for the test to skip with that message.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace tb::testing {

class SmallFileSystem {
  public:
    SmallFileSystem(const std::string& directory, std::size_t bytes) : directory_(directory) {
        std::filesystem::create_directories(directory_);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        if (mount("tmpfs", directory_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) ==
            0) {
            mounted_ = true;
        } else {
            why_ = "no small file system could be mounted on " + directory_ + ": " +
                   std::strerror(errno);
        }
    }
    ~SmallFileSystem() {
        if (mounted_) umount2(directory_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }

  private:
    std::string directory_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace tb::testing
