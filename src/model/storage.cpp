#include "src/model/storage.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "platform/os/error.hpp"
#include "platform/os/folders.hpp"
#include "platform/runtime/clock.hpp"
#include "src/model/file_format.hpp"
#include "src/model/sample_week.hpp"

namespace corvelo::model {

namespace fs = std::filesystem;

namespace {

constexpr const char* FILE_NAME = "cockpit.json";
constexpr const char* ASIDE_STEM = "cockpit.unreadable";

// The bytes this process last saved, loaded or adopted. A holder that ends abnormally leaves
// the value poisoned for the rest of the process.
struct LastSaved {
    std::mutex lock;
    std::optional<std::string> bytes;
    bool poisoned = false;
};
LastSaved& last_saved() {
    static LastSaved v;
    return v;
}

// Set while a cockpit.json exists that this process could not read (or could not move aside):
// the document in memory was built without it, so no save may replace it.
std::atomic<bool> protect_file{false};

// Why the file is protected, for the user; written with protect_file.
struct ProtectReason {
    std::mutex lock;
    std::string text;
};
ProtectReason& protect_reason() {
    static ProtectReason r;
    return r;
}
void set_protected(bool on, std::string why = {}) {
    auto& r = protect_reason();
    std::lock_guard guard(r.lock);
    protect_file = on;
    r.text = on ? std::move(why) : std::string();
}
std::string read_failure(const fs::path& p, int err) {
    return fmt::format("Couldn't read {}: {}", p.string(), platform::os::os_error_text(err));
}

// All bytes of the file, or the errno of the failure.
// Only a regular file counts: a pipe or a device in its place would block or never end.
std::expected<std::string, int> read_all(const fs::path& p) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::unexpected(errno);
    std::string out;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return std::unexpected(e);
    }
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return std::unexpected(e);
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

bool is_absent(int err) { return err == ENOENT || err == ENOTDIR; }

// Moves `from` to `to` only when `to` does not exist; never replaces anything.
bool move_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    // File systems without RENAME_NOREPLACE: a hard link fails when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

// Moves an unparsable cockpit.json aside; false when it stays where it is.
bool move_aside(const fs::path& folder) {
    fs::path from = folder / FILE_NAME;
    if (move_no_replace(from, folder / fmt::format("{}.json", ASIDE_STEM))) return true;
    for (int n = 2; n < 1000; ++n)
        if (move_no_replace(from, folder / fmt::format("{}.{}.json", ASIDE_STEM, n))) return true;
    return false;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A temporary name of this process's own beside the document, "cockpit.<pid>-<n>.json.tmp".
fs::path temp_path(const fs::path& folder) {
    static std::atomic<unsigned> seq{0};
    return folder / fmt::format("cockpit.{}-{}.json.tmp", ::getpid(), seq++);
}

}  // namespace

fs::path data_folder() {
    if (auto base = platform::os::local_app_data()) return *base / "corvelo";
    return fs::path("corvelo");
}

fs::path cockpit_path() { return data_folder() / FILE_NAME; }

namespace {
// Remembers bytes already printed from the document (the printer gives the same bytes again).
void remember_bytes(std::string bytes) {
    auto& v = last_saved();
    std::lock_guard guard(v.lock);
    if (!v.poisoned) v.bytes = std::move(bytes);
}
}  // namespace

void remember_saved_bytes(const Cockpit& c) {
    auto& v = last_saved();
    std::lock_guard guard(v.lock);
    if (v.poisoned) return;
    try {
        v.bytes = cockpit_to_json(c);
    } catch (...) {
        v.poisoned = true;
        throw;
    }
}

Cockpit load_cockpit() {
    fs::path folder = data_folder();
    Day today = platform::runtime::Clock::get().today();
    Cockpit doc;
    auto bytes = read_all(folder / FILE_NAME);
    if (!bytes) {
        set_protected(!is_absent(bytes.error()), read_failure(folder / FILE_NAME, bytes.error()));
        doc = sample_week(today);
    } else if (auto read = cockpit_from_json(*bytes)) {
        set_protected(false);
        doc = std::move(*read);
    } else {
        errno = 0;
        const bool moved = move_aside(folder);
        set_protected(!moved, read_failure(folder / FILE_NAME, errno != 0 ? errno : EEXIST));
        doc = sample_week(today);
    }
    remember_saved_bytes(doc);
    return doc;
}

std::expected<void, std::string> write_cockpit_bytes(std::string_view bytes) {
    const fs::path folder = data_folder();
    const fs::path target = folder / FILE_NAME;
    auto failed = [&](int e) {
        return std::unexpected(fmt::format("Couldn't save {}: {}", target.string(), platform::os::os_error_text(e)));
    };
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return failed(ec.value());
    const fs::path tmp = temp_path(folder);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return failed(errno);
    int e = write_all(fd, bytes) ? 0 : errno;
    if (::close(fd) != 0 && e == 0) e = errno;
    if (e == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) e = errno;
    if (e != 0) {
        ::unlink(tmp.c_str());
        return failed(e);
    }
    return {};
}

void save_cockpit(const Cockpit& c) { (void)save_cockpit_checked(c); }

SaveOutcome save_cockpit_checked(const Cockpit& c) {
    if (protect_file) {
        // The file this document was built without may be gone by now; then nothing is lost.
        struct stat st {};
        if (::lstat(cockpit_path().c_str(), &st) == 0 || !is_absent(errno))
            return {SaveOutcome::Kind::HeldBack, held_back_reason().value_or(std::string())};
        set_protected(false);
    }
    std::string bytes = cockpit_to_json(c);
    auto written = write_cockpit_bytes(bytes);
    if (!written) return {SaveOutcome::Kind::Failed, std::move(written.error())};
    remember_bytes(std::move(bytes));
    return {};
}

std::optional<std::string> held_back_reason() {
    auto& r = protect_reason();
    std::lock_guard guard(r.lock);
    if (!protect_file) return std::nullopt;
    return r.text;
}

std::optional<Cockpit> reload_if_changed() {
    auto bytes = read_all(data_folder() / FILE_NAME);
    if (!bytes) return std::nullopt;
    auto& v = last_saved();
    std::lock_guard guard(v.lock);
    if (v.poisoned) return std::nullopt;
    if (v.bytes && *v.bytes == *bytes) return std::nullopt;
    try {
        auto read = cockpit_from_json(*bytes);
        if (!read) return std::nullopt;
        v.bytes = std::move(*bytes);
        // The file is this process's document now, so saving it back loses nothing.
        set_protected(false);
        return std::move(*read);
    } catch (...) {
        v.poisoned = true;
        throw;
    }
}

}  // namespace corvelo::model
