#include "platform/os/lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::os {

namespace {

// A wait for the lock in flock itself, by a thread of its own: flock cannot be given a time.
struct Wait {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool abandoned = false;
    int error = 0;
};

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
    }
    if (errno != EWOULDBLOCK) {
        error_ = errno;
        return;
    }
    // Waited for in flock, so that the system hands the lock on as it is let go: a writer that
    // only looks now and then comes late, and may lose to the others again and again. A wait
    // given up on lets go of the lock as soon as it has it.
    auto wait = std::make_shared<Wait>();
    const int fd = fd_;
    std::thread([wait, fd] {
        int r = 0;
        do r = ::flock(fd, LOCK_EX);
        while (r != 0 && errno == EINTR);
        const int e = r == 0 ? 0 : errno;
        std::lock_guard guard(wait->m);
        if (wait->abandoned) {
            ::close(fd);
            return;
        }
        wait->done = true;
        wait->error = e;
        wait->cv.notify_all();
    }).detach();
    std::unique_lock guard(wait->m);
    if (!wait->cv.wait_for(guard, patience, [&] { return wait->done; })) {
        wait->abandoned = true;
        fd_ = -1;  // the waiting thread closes it
        error_ = EWOULDBLOCK;
        return;
    }
    if (wait->error != 0) {
        error_ = wait->error;
        return;
    }
    held_ = true;
}

FolderLock::~FolderLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform::os
