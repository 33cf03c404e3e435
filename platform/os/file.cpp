#include "platform/os/file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "platform/os/error.hpp"

namespace platform::os {

namespace fs = std::filesystem;

namespace {

// Owns one descriptor and closes it on every way out; -1 means it holds none. Copying is deleted,
// since two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now, so that a failing close can be reported.
    int close() {
        int r = ::close(fd_);
        // Cleared even when the close failed, so the destructor can't close a number that may
        // since belong to another file.
        fd_ = -1;
        return r == 0 ? 0 : errno;
    }

private:
    int fd_;
};

constexpr std::size_t kChunk = 1 << 16;

FileStamp stamp_from(const struct stat& st) {
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
            static_cast<long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec};
}

// An open regular file and its size, or the reason it is refused. The name is first opened
// with O_PATH, which neither blocks nor has an effect on what it names (a device, a socket, a
// pipe without a writer), and only a regular file is then opened for reading, through that
// same descriptor, so the file read is the file looked at.
std::expected<std::size_t, int> open_regular(const fs::path& path, Fd& fd, const ReadLimit& limit, FileStamp* stamp) {
    Fd looked(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (looked.get() < 0) return std::unexpected(errno);
    struct stat st {};
    if (::fstat(looked.get(), &st) != 0) return std::unexpected(errno);
    if (S_ISDIR(st.st_mode)) return std::unexpected(EISDIR);
    if (!S_ISREG(st.st_mode)) return std::unexpected(EINVAL);
    const std::size_t size = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    if (limit.max_bytes && size > *limit.max_bytes) return std::unexpected(EFBIG);
    const std::string self = "/proc/self/fd/" + std::to_string(looked.get());
    fd.reset(::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // Without /proc the name is opened again and must still be the file looked at.
    if (fd.get() < 0 && (errno == ENOENT || errno == ENOTDIR))
        fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return std::unexpected(errno);
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return std::unexpected(errno);
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino || !S_ISREG(opened.st_mode))
        return std::unexpected(EINVAL);
    if (stamp) *stamp = stamp_from(opened);
    return size;
}

// Reads the next chunk into buf: its length, 0 at the end, or the errno.
std::expected<std::size_t, int> read_chunk(int fd, char* buf) {
    for (;;) {
        ssize_t n = ::read(fd, buf, kChunk);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::unexpected(errno);
    }
}

bool beyond(const ReadLimit& limit, std::size_t n) { return limit.max_bytes && n > *limit.max_bytes; }

std::size_t room_for(std::size_t size, const ReadLimit& limit) {
    return limit.max_bytes ? std::min(size, *limit.max_bytes) : size;
}

}  // namespace

std::expected<FileStamp, int> stamp_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(errno);
    return stamp_from(st);
}

std::expected<std::string, int> read_file(const fs::path& path, ReadLimit limit, FileStamp* stamp) {
    auto unchanged = read_file_unless(path, std::string_view(), limit, stamp);
    if (!unchanged) return std::unexpected(unchanged.error());
    return *unchanged ? std::move(**unchanged) : std::string();
}

std::expected<std::optional<std::string>, int> read_file_unless(const fs::path& path, std::string_view known,
                                                                ReadLimit limit, FileStamp* stamp) {
    Fd fd(-1);
    auto size = open_regular(path, fd, limit, stamp);
    if (!size) return std::unexpected(size.error());
    // A file of another size than `known` is read as it comes; the comparison stops at the
    // first chunk that differs.
    bool same = *size == known.size();
    std::string out;
    if (!same) out.reserve(room_for(*size, limit) + 1);
    std::size_t offset = 0;
    char buf[kChunk];
    for (;;) {
        auto n = read_chunk(fd.get(), buf);
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
        if (beyond(limit, offset + *n)) return std::unexpected(EFBIG);
        if (same && (offset + *n > known.size() || std::memcmp(known.data() + offset, buf, *n) != 0)) {
            same = false;
            out.reserve(std::max(known.size(), offset + *n) + 1);
            out.assign(known.data(), offset);
        }
        if (!same) out.append(buf, *n);
        offset += *n;
    }
    if (same && offset == known.size()) return std::optional<std::string>();
    if (same) out.assign(known.data(), offset);  // the file ended early
    return std::optional<std::string>(std::move(out));
}

std::expected<void, int> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd p{fd, POLLOUT, 0};
            // A poll that succeeds or is interrupted leads back to write; otherwise poll's errno
            // is returned.
            if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
        }
        return std::unexpected(errno);
    }
    return {};
}

std::expected<void, int> write_file(const fs::path& path, std::string_view bytes) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) return std::unexpected(errno);
    if (auto w = write_all(fd.get(), bytes); !w) return w;
    if (int e = fd.close()) return std::unexpected(e);
    return {};
}

namespace {

// Syncs the folder holding `path`, so that a rename into it survives a power cut.
std::expected<void, int> sync_folder_of(const fs::path& path) {
    fs::path folder = path.parent_path();
    // A bare file name has an empty parent, which open would refuse.
    if (folder.empty()) folder = ".";
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(errno);
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return std::unexpected(errno);
    return {};
}

}  // namespace

std::expected<FileStamp, int> replace_file(const fs::path& target, std::string_view bytes, const fs::path& temp,
                                           std::optional<unsigned> mode) {
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? 0600 : 0666));
    if (fd.get() < 0) return std::unexpected(errno);
    int e = 0;
    if (mode && ::fchmod(fd.get(), static_cast<mode_t>(*mode)) != 0) e = errno;
    if (auto w = write_all(fd.get(), bytes); !w) e = w.error();
    if (e == 0 && ::fsync(fd.get()) != 0) e = errno;
    // Taken from the file written, not from the name, which another writer may take at once.
    struct stat st {};
    if (e == 0 && ::fstat(fd.get(), &st) != 0) e = errno;
    if (int c = fd.close(); e == 0) e = c;
    if (e == 0 && ::rename(temp.c_str(), target.c_str()) != 0) e = errno;
    if (e != 0) {
        ::unlink(temp.c_str());
        return std::unexpected(e);
    }
    // The rename happened: the new file is in place, and saying otherwise would have the
    // caller write the same change again. A folder that would not sync is only logged.
    if (auto synced = sync_folder_of(target); !synced)
        std::fprintf(stderr, "corvelo: %s is replaced, but its folder could not be synced: %s\n", target.c_str(),
                     std::strerror(synced.error()));
    return stamp_from(st);
}

namespace {

// Where writing `path` lands: the file a chain of links ends at, also when that file does not
// exist yet (the links stay, and the new file is made where they point).
std::expected<fs::path, int> link_target(const fs::path& path) {
    fs::path p = path;
    for (int hops = 0; hops < kMostLinkHops; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno == ENOENT) return p;
            return std::unexpected(errno);
        }
        if (!S_ISLNK(st.st_mode)) return p;
        std::error_code ec;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) return std::unexpected(ec.value());
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return std::unexpected(ELOOP);
}

// Empties the regular file `target` (the very file `expected` describes) and writes the bytes
// into it: for a folder that cannot take a temporary file, where the file itself may still be
// written. Opened without blocking and without following a link put there meanwhile.
std::expected<void, int> write_in_place(const fs::path& target, std::string_view bytes, const struct stat& expected) {
    Fd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return std::unexpected(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno);
    if (!S_ISREG(st.st_mode) || st.st_dev != expected.st_dev || st.st_ino != expected.st_ino)
        return std::unexpected(EINVAL);
    if (::ftruncate(fd.get(), 0) != 0) return std::unexpected(errno);
    if (auto w = write_all(fd.get(), bytes); !w) return w;
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return std::unexpected(errno);
    if (int e = fd.close()) return std::unexpected(e);
    return {};
}

}  // namespace

std::expected<void, int> write_file_atomically(const fs::path& path, std::string_view bytes) {
    // What is there is looked at first, following links: nothing but a regular file is replaced.
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return std::unexpected(errno);
    if (exists && S_ISDIR(st.st_mode)) return std::unexpected(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) return std::unexpected(EINVAL);
    auto target = link_target(path);
    if (!target) return std::unexpected(target.error());
    if (!target->has_filename()) return std::unexpected(EISDIR);
    // The links may have changed since: the file replaced is the one at the end of them now.
    struct stat now {};
    exists = ::lstat(target->c_str(), &now) == 0;
    if (!exists && errno != ENOENT) return std::unexpected(errno);
    if (exists && S_ISDIR(now.st_mode)) return std::unexpected(EISDIR);
    if (exists && !S_ISREG(now.st_mode)) return std::unexpected(EINVAL);
    // A replaced file keeps its permissions (a private file stays private); a new one gets the
    // usual mode.
    const std::optional<unsigned> mode =
        exists ? std::optional<unsigned>(static_cast<unsigned>(now.st_mode & 0777)) : std::nullopt;
    static std::atomic<unsigned> counter{0};
    const std::string stem = fmt::format(".{}.{}-", target->filename().string(), ::getpid());
    for (int attempt = 0;; ++attempt) {
        const fs::path temp = target->parent_path() / (stem + std::to_string(counter++) + ".tmp");
        auto done = replace_file(*target, bytes, temp, mode);
        if (done) return {};
        // The folder takes no new file, but the file there may be written: as an editor would.
        if (exists && (done.error() == EACCES || done.error() == EPERM) && ::access(temp.c_str(), F_OK) != 0)
            return write_in_place(*target, bytes, now);
        // A name left by an earlier run of the same process id: try the next one.
        if (done.error() != EEXIST || attempt == 16) return std::unexpected(done.error());
    }
}

std::string file_error_text(int error_number, ReadLimit limit) {
    if (error_number == EINVAL) return "it is not a regular file (a pipe, a device or a socket)";
    if (error_number == EFBIG && limit.max_bytes) {
        const std::size_t mib = std::size_t(1) << 20;
        if (*limit.max_bytes % mib == 0) return fmt::format("it is larger than {} MiB", *limit.max_bytes / mib);
        return fmt::format("it is larger than {} bytes", *limit.max_bytes);
    }
    return os_error_text(error_number);
}

}  // namespace platform::os
