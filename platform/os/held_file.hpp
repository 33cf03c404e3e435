#pragma once
// A file kept open so that it stays the one it was: while a descriptor holds it, the file
// system cannot give its inode to another file, so a path found with that device and inode
// (and the same size and modification time) still names the very file that was read or
// written. Without it a file replaced two saves ago may hand its inode to the next one.
#include <filesystem>
#include <memory>

#include "platform/os/file.hpp"

namespace platform::os {

class HeldFile {
public:
    // Opens the file at `path` and keeps it when it is the file of `stamp` (a file put there
    // since is not the one meant); none otherwise.
    static std::shared_ptr<const HeldFile> hold(const std::filesystem::path& path, const FileStamp& stamp);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    const FileStamp& stamp() const { return stamp_; }

private:
    HeldFile(int fd, FileStamp stamp) : fd_(fd), stamp_(stamp) {}
    int fd_;
    FileStamp stamp_;
};

}  // namespace platform::os
