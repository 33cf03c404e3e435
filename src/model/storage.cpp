#include "src/model/storage.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "platform/os/error.hpp"
#include "platform/os/file.hpp"
#include "platform/os/folders.hpp"
#include "platform/os/lock.hpp"
#include "platform/os/messages.hpp"
#include "platform/runtime/clock.hpp"
#include "src/model/file_format.hpp"
#include "src/model/sample_week.hpp"

namespace corvelo::model {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "cockpit.json";
constexpr const char* kAsideStem = "cockpit.unreadable";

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
    return platform::os::couldnt_read_text(p.string(), platform::os::os_error_text(err));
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

// Moves an unparsable file aside, beside itself; where to, or none when it stays where it is.
// For a linked cockpit.json that is the file the link points to: the link stays, so the next
// save writes where it pointed (a synced folder, say) and not a plain file in its place.
std::optional<fs::path> move_aside(const fs::path& from) {
    const fs::path folder = from.parent_path();
    for (int n = 1; n < 1000; ++n) {
        fs::path to = folder / (n == 1 ? fmt::format("{}.json", kAsideStem) : fmt::format("{}.{}.json", kAsideStem, n));
        if (move_no_replace(from, to)) return to;
    }
    return std::nullopt;
}

// A temporary name of this process's own beside the document, "cockpit.<pid>-<n>.json.tmp".
fs::path temp_path(const fs::path& folder) {
    static std::atomic<unsigned> seq{0};
    return folder / fmt::format("cockpit.{}-{}.json.tmp", ::getpid(), seq++);
}

// The process id in a name of the form "cockpit.<pid>-<n>.json.tmp"; none for any other name.
std::optional<pid_t> temp_owner(std::string_view name) {
    constexpr std::string_view head = "cockpit.", tail = ".json.tmp";
    if (!name.starts_with(head) || !name.ends_with(tail)) return std::nullopt;
    name = name.substr(head.size(), name.size() - head.size() - tail.size());
    const auto dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto all_digits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    pid_t pid = 0;
    const std::string_view digits = name.substr(0, dash);
    if (!all_digits(digits) || !all_digits(name.substr(dash + 1))) return std::nullopt;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
    return pid;
}

// Removes the temporary files that a process which no longer runs left beside the document
// (it died between creating one and its rename). A process that still runs, or any process
// of that id, keeps its file: it may be saving at this moment.
void remove_stale_temps(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto pid = temp_owner(name);
        if (!pid || *pid == ::getpid()) continue;
        if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;
        ::unlink(it->path().c_str());
    }
}

}  // namespace

fs::path data_folder() {
    if (auto base = platform::os::local_app_data()) return *base / "corvelo";
    return fs::path("corvelo");
}

fs::path cockpit_path() { return data_folder() / kFileName; }

fs::path cockpit_target() {
    fs::path p = cockpit_path();
    // As the system follows links, but also to a file that does not exist yet.
    for (int hops = 0; hops < platform::os::kMostLinkHops; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p;
}

namespace {
platform::os::ReadLimit cockpit_limit() { return {kMaxCockpitBytes}; }
}  // namespace

Cockpit load_cockpit() { return load_cockpit_file().document; }

LoadedCockpit load_cockpit_file() {
    fs::path folder = data_folder();
    Day today = platform::runtime::Clock::get().today();
    LoadedCockpit out;
    Cockpit& doc = out.document;
    platform::os::FileStamp stamp;
    auto bytes = platform::os::read_file(folder / kFileName, cockpit_limit(), &stamp);
    if (!bytes) {
        set_protected(!is_absent(bytes.error()), read_failure(folder / kFileName, bytes.error()));
        doc = sample_week(today);
    } else if (auto read = cockpit_from_json(*bytes)) {
        set_protected(false);
        doc = std::move(*read);
        out.known = KnownFile{std::move(*bytes), stamp, platform::os::HeldFile::hold(folder / kFileName, stamp)};
    } else {
        errno = 0;
        out.moved_to = move_aside(cockpit_target());
        set_protected(!out.moved_to, read_failure(folder / kFileName, errno != 0 ? errno : EEXIST));
        doc = sample_week(today);
    }
    return out;
}

std::expected<platform::os::FileStamp, std::string> write_cockpit_bytes(std::string_view bytes) {
    const fs::path folder = data_folder();
    auto failed = [&](int e) {
        return std::unexpected(
            platform::os::couldnt_save_text((folder / kFileName).string(), platform::os::os_error_text(e)));
    };
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return failed(ec.value());
    // A link stays a link: the file it points to is replaced, from a temporary file beside it.
    const fs::path target = cockpit_target();
    fs::path beside = target.parent_path();
    if (beside.empty()) beside = ".";
    remove_stale_temps(beside);
    auto replaced = platform::os::replace_file(target, bytes, temp_path(beside));
    if (!replaced) return failed(replaced.error());
    return *replaced;
}

FileCheck check_cockpit(const std::optional<FileSeen>& known) {
    const fs::path path = cockpit_path();
    FileCheck out;
    auto stamp = platform::os::stamp_of(path);
    if (!stamp && is_absent(stamp.error())) {
        out.kind = FileCheck::Kind::Missing;
        return out;
    }
    // The held file cannot have lent its inode to another: its stamp is its own.
    if (stamp && known && known->held && known->held->stamp() == *stamp) {
        out.stamp = *stamp;
        return out;
    }
    if (stamp && known && known->stamp_only) {
        out.kind = FileCheck::Kind::Changed;
        out.stamp = *stamp;
        return out;
    }
    platform::os::FileStamp read_stamp;
    auto read = platform::os::read_file_unless(path, known ? known->bytes : std::string_view(), cockpit_limit(),
                                               &read_stamp);
    if (!read) {
        out.kind = is_absent(read.error()) ? FileCheck::Kind::Missing : FileCheck::Kind::Unreadable;
        out.error = read.error();
        return out;
    }
    // An empty file is never the known one: no document prints as nothing.
    out.stamp = read_stamp;
    if (!*read && known && !known->bytes.empty()) return out;
    out.kind = FileCheck::Kind::Changed;
    if (*read) out.bytes = std::move(**read);
    return out;
}

std::string lock_not_had_text(int error) {
    if (error == EWOULDBLOCK || error == 0)
        return platform::os::couldnt_save_text(cockpit_path().string(), "another process holds the cockpit");
    return platform::os::couldnt_save_text(cockpit_path().string(), platform::os::os_error_text(error));
}

std::optional<fs::path> move_cockpit_aside() { return move_aside(cockpit_target()); }

Replaced replace_cockpit_checked(const std::optional<FileSeen>& known, bool lock,
                                 const std::function<std::optional<std::string_view>(const FileCheck&)>& decide) {
    const fs::path folder = data_folder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    Replaced out;
    std::optional<platform::os::FolderLock> held;
    if (lock) {
        held.emplace(folder, kLockPatience);
        if (!held->held()) {
            out.locked = false;
            out.written = std::unexpected(lock_not_had_text(held->error()));
            return out;
        }
    }
    out.found = check_cockpit(known);
    std::optional<std::string_view> bytes = decide(out.found);
    if (!bytes) return out;
    out.attempted = true;
    out.written = write_cockpit_bytes(*bytes);
    // Opened again while the lock keeps other writers out: the file written, not a later one.
    if (out.written) out.held = platform::os::HeldFile::hold(cockpit_target(), *out.written);
    return out;
}

std::optional<std::string> saves_held_back() {
    if (!protect_file) return std::nullopt;
    struct stat st {};
    if (::lstat(cockpit_path().c_str(), &st) == 0 || !is_absent(errno)) return held_back_reason();
    set_protected(false);
    return std::nullopt;
}

void release_hold() { set_protected(false); }

std::optional<std::string> held_back_reason() {
    auto& r = protect_reason();
    std::lock_guard guard(r.lock);
    if (!protect_file) return std::nullopt;
    return r.text;
}

}  // namespace corvelo::model
