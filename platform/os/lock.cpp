#include "platform/os/lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::os {

namespace {

// The wait for one folder's lock in flock itself, by a thread of its own (flock cannot be
// given a time), shared by every try of this process: a try that gives up leaves the wait in
// the queue, and the next try takes it over, so a holder stopped for hours costs one thread
// and one descriptor, and the place in the queue is kept.
struct Queue {
    std::mutex m;
    std::condition_variable cv;
    // A thread is blocked in flock for this folder.
    bool waiting = false;
    // A descriptor that holds the lock, for the next try that takes it.
    int granted = -1;
    // The errno of a wait that failed, for one try to report.
    int error = 0;
    // The tries waiting now; with none, a lock had is let go at once.
    int tries = 0;
};

// The queues by folder (device and inode: an open descriptor keeps the inode from being
// given to another folder). Never destroyed: a detached wait may outlive static destruction.
std::shared_ptr<Queue> queue_of(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return nullptr;
    static auto* m = new std::mutex();
    static auto* queues = new std::map<std::pair<dev_t, ino_t>, std::shared_ptr<Queue>>();
    std::lock_guard guard(*m);
    auto& q = (*queues)[{st.st_dev, st.st_ino}];
    if (!q) q = std::make_shared<Queue>();
    return q;
}

void wait_in_flock(std::shared_ptr<Queue> q, int fd) {
    int r = 0;
    do r = ::flock(fd, LOCK_EX);
    while (r != 0 && errno == EINTR);
    const int e = r == 0 ? 0 : errno;
    std::lock_guard guard(q->m);
    q->waiting = false;
    if (e != 0 || q->tries == 0) {
        // Every try gave up: the lock goes on to the next holder at once.
        ::close(fd);
        if (e != 0 && q->tries > 0) q->error = e;
    } else {
        q->granted = fd;
    }
    q->cv.notify_all();
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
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
    auto q = queue_of(fd_);
    if (!q || patience <= std::chrono::milliseconds(0)) {
        error_ = q ? EWOULDBLOCK : errno;
        return;
    }
    // Waited for in flock, so that the system hands the lock on as it is let go: a writer that
    // only looks now and then comes late, and may lose to the others again and again.
    int spare = std::exchange(fd_, -1);
    std::unique_lock guard(q->m);
    ++q->tries;
    for (;;) {
        if (q->granted >= 0) {
            fd_ = std::exchange(q->granted, -1);
            held_ = true;
            // Another try of this process waits on: it starts the next wait.
            q->cv.notify_all();
            break;
        }
        if (q->error != 0) {
            error_ = std::exchange(q->error, 0);
            break;
        }
        if (!q->waiting) {
            const int fd = spare >= 0 ? std::exchange(spare, -1) : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) {
                error_ = errno;
                break;
            }
            q->waiting = true;
            std::thread(wait_in_flock, q, fd).detach();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error_ = EWOULDBLOCK;
            break;
        }
        q->cv.wait_until(guard, deadline);
    }
    --q->tries;
    guard.unlock();
    if (spare >= 0) ::close(spare);
}

FolderLock::~FolderLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform::os
