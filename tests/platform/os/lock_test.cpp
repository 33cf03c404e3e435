#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/lock.hpp"
#include "tests/support/temp_env.hpp"

namespace os = platform::os;
using namespace std::chrono_literals;

namespace {

// The threads of this process now.
std::size_t threads_now() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Waits up to a few seconds for the thread count to come down to `at_most`.
bool threads_settle_at(std::size_t at_most) {
    for (int i = 0; i < 300; ++i) {
        if (threads_now() <= at_most) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

}  // namespace

TEST(FolderLockTest, TriesGivenUpOnAStoppedHolderLeaveOneWaitBehindNotOneEach) {
    testsupport::TempDir dir;
    // Another holder that never lets go while it is stopped: a lock on an open of its own.
    const int other = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    const std::size_t before = threads_now();
    for (int i = 0; i < 40; ++i) {
        os::FolderLock lock(dir.path(), 5ms);
        ASSERT_FALSE(lock.held());
        EXPECT_EQ(lock.error(), EWOULDBLOCK);
    }
    EXPECT_LE(threads_now(), before + 1) << "one wait in the queue, however many tries gave up";

    // Once the holder lets go, the next try has the lock, and the wait ends.
    ::close(other);
    {
        os::FolderLock lock(dir.path(), 2s);
        EXPECT_TRUE(lock.held());
        EXPECT_EQ(lock.error(), 0);
        // Held, so another open of the folder cannot have it.
        const int probe = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(probe, 0);
        EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
        ::close(probe);
    }
    EXPECT_TRUE(threads_settle_at(before));
    // Let go with the lock: another has it at once.
    const int after = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(after, 0);
    EXPECT_EQ(::flock(after, LOCK_EX | LOCK_NB), 0);
    ::close(after);
}

TEST(FolderLockTest, AWaitGivenUpOnLetsGoOfTheLockOnceItHasIt) {
    testsupport::TempDir dir;
    const int other = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    { EXPECT_FALSE(os::FolderLock(dir.path(), 5ms).held()); }
    ::close(other);
    // The wait left behind has the lock for a moment and lets it go: another writer has it.
    os::FolderLock next(dir.path(), 2s);
    EXPECT_TRUE(next.held());
}

TEST(FolderLockTest, WritersInOneProcessTakeTurns) {
    testsupport::TempDir dir;
    const int other = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    int held = 0;
    std::mutex m;
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i)
        writers.emplace_back([&] {
            os::FolderLock lock(dir.path(), 3s);
            if (!lock.held()) return;
            std::lock_guard g(m);
            ++held;
        });
    std::this_thread::sleep_for(50ms);
    ::close(other);
    for (auto& t : writers) t.join();
    EXPECT_EQ(held, 4);
}
