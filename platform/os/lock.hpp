#pragma once
// An advisory lock (flock) that processes writing the same files take around a short step,
// such as reading a file and replacing it. It is waited for a bounded time; a writer that
// cannot have it in that time (or cannot open the folder to lock it) does not write: a
// change written without it could replace one it never saw.
#include <chrono>
#include <filesystem>

namespace platform::os {

class FolderLock {
public:
    // Locks `folder` (which must exist), waiting up to `patience` for another holder to let
    // go. A folder that cannot be opened or locked in that time leaves the lock not held. A
    // wait given up on stays in the queue, one per folder and process: the next try of this
    // process takes it over, and with none it lets go of the lock as soon as it has it.
    FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return held_; }
    // Why it is not held: the errno of opening or locking the folder, EWOULDBLOCK when
    // another holder kept it for the whole patience; 0 while held.
    int error() const { return error_; }

private:
    int fd_ = -1;
    bool held_ = false;
    int error_ = 0;
};

}  // namespace platform::os
