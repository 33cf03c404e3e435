#pragma once
// An advisory lock (flock) that processes writing the same files take around a short step,
// such as checking a file and replacing it. It is only ever waited for a bounded time: a
// writer that cannot have it goes on without it, so a process stuck while holding it never
// stops the others.
#include <chrono>
#include <filesystem>

namespace platform::os {

class FolderLock {
public:
    // Locks `folder` (which must exist), trying again until `patience` has passed. A folder
    // that cannot be opened or locked in that time leaves the lock not held.
    FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace platform::os
