/*
 * Replaces the running AppImage with a newer one. install_update has curl download into a private
 * folder, checks digest, signature and file type, copies the result beside the program and starts
 * a shell script that swaps the files once the program has ended. A shared Running object, guarded
 * by its lock, lets abandon_install stop this from another thread and remove what was made so far.
 * After the restart, take_update_record compares the record left behind with the running version
 * and tells whether the update failed.
 */
#include "appdeck/src/update_check/install.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <openssl/evp.h>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "appdeck/src/app/app_info.hpp"
#include "appdeck/src/library/apps.hpp"
#include "appdeck/src/update_check/verify.hpp"
#include "platform/os/env.hpp"
#include "platform/os/error.hpp"
#include "platform/os/file.hpp"
#include "platform/os/folders.hpp"
#include "platform/os/process.hpp"
#include "platform/os/self.hpp"
#include "platform/text/utf8.hpp"

namespace appdeck::update_check {
namespace {

namespace fs = std::filesystem;
using Failure = std::unexpected<std::string>;

// Full paths, so the PATH variable has no say in which program is started.
constexpr const char* kCurl = "/usr/bin/curl";
// Runs the script below. kill -0 sends no signal and only asks whether the process exists; 300
// rounds of 0.2 s make up the 60 s. The program is started again whether or not the move worked,
// so a failed update brings back the old version. DECK_APP is copied first because the variables
// are unset to keep them from the new process.
constexpr const char* kShell = "/bin/sh";

// The hand-over. Its only inputs are the DECK_* variables; it waits at most 60 s for the
// program to end, puts the new version in place, cleans up and starts the program again.
constexpr const char* kHandoverScript = R"(
i=0
while kill -0 "$DECK_PID" 2>/dev/null && [ "$i" -lt 300 ]; do
  /bin/sleep 0.2
  i=$((i + 1))
done
if ! /bin/mv -f -- "$DECK_SETUP" "$DECK_APP"; then
  printf '%s\n' "the new version couldn't be put in place" >> "$DECK_RECORD"
  /bin/rm -f -- "$DECK_SETUP"
fi
/bin/rm -rf -- "$DECK_DIR"
app=$DECK_APP
unset DECK_PID DECK_SETUP DECK_DIR DECK_APP DECK_RECORD
"$app" </dev/null >/dev/null 2>&1 &
)";

// Touches ASCII letters only and ignores the locale: 'Q' is 16 past 'A' and becomes 'a' + 16, 'q'.
// Bytes of multi-byte characters pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result points into the caller's text and is valid only as long as that text is.
std::string_view trim(std::string_view s) {
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Best effort: a folder that is already missing is no error, and other errors are dropped because
// callers are cleaning up.
void remove_folder(const fs::path& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Makes each missing folder below `root` with mode 0700; the errno of the first that fails.
int make_private_folders(const fs::path& root, const fs::path& below) {
    std::error_code ec;
    // The root is made with the usual mode; only the parts below it are made private.
    fs::create_directories(root, ec);
    if (ec) return ec.value();
    fs::path at = root;
    for (const auto& part : below) {
        at /= part;
        // A folder that already exists is accepted and keeps its mode. For "velmora/updates" the
        // loop makes velmora first, then updates inside it.
        if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

// A missing file counts as 0 bytes, which is normal while curl has not yet created its output.
std::uint64_t size_of(const fs::path& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// What curl says when a download is larger than it may be; said here too when the server did
// not state the size, so that curl could not know it in advance.
constexpr std::string_view kTooLarge = "curl: (63) Maximum file size exceeded";

// curl's error output and the record are a few lines; anything larger is not ours.
constexpr std::size_t kSmallFileLimit = 64 * 1024;

std::optional<std::string> read_small_file(const fs::path& p) {
    auto bytes = platform::os::read_file(p, {kSmallFileLimit});
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

// An unreadable error file turns into empty text, which gives the plain "the download failed".
std::string curl_failure(const fs::path& error_file) {
    return download_failure_text(read_small_file(error_file).value_or(""));
}

// Copies the verified download beside the AppImage as a new file (mode 0755), hashing what it
// writes so that the bytes put in place are the bytes that were checked, and syncs it.
std::expected<void, std::string> copy_beside(const fs::path& from, const fs::path& to, const Digest& digest) {
    // Takes the error number by value, since the unlink may overwrite errno before the message is
    // built.
    auto fail = [&](int e) {
        ::unlink(to.c_str());
        return Failure("couldn't put the new version beside the app: " + platform::os::os_error_text(e));
    };
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Failure("couldn't read the download: " + platform::os::last_os_error_text());
    ::unlink(to.c_str());  // a copy left by an earlier attempt that never ran
    // O_EXCL makes the open fail if anything has appeared under the name since the unlink, so an
    // existing file is never written through. The mode stays at most 0700 until the content is
    // complete.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
    if (out < 0) {
        // Saved before close, which can change errno. Nothing is unlinked here, because no file
        // was created by this call.
        int e = errno;
        ::close(in);
        return Failure("couldn't put the new version beside the app: " + platform::os::os_error_text(e));
    }
    // Owned by the pointer so that each return below frees it.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    unsigned char buf[1 << 16];
    int error = 0;
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        // Hashes the same buffer that is written next, so a change to the download after the
        // earlier check shows up in the digest.
        EVP_DigestUpdate(ctx.get(), buf, static_cast<std::size_t>(n));
        // write may take less than it is given: of 65536 bytes it might accept 40000, and the next
        // round sends the other 25536. An interrupted write leaves done as it was and is tried
        // again.
        for (ssize_t done = 0; done < n && !error;) {
            ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno != EINTR) error = errno;
            if (w > 0) done += w;
        }
        if (error) break;
    }
    ::close(in);
    // fchmod is not subject to the umask, unlike the mode given to open. From here each step runs
    // only while no error is recorded, so the first error is the one reported.
    if (!error && ::fchmod(out, 0755) != 0) error = errno;
    // The content must reach the disk before the script renames the file over the program;
    // otherwise a power cut could leave the new name on incomplete data.
    if (!error && ::fsync(out) != 0) error = errno;
    // Closed even after an error, and its own result counts, because some file systems report a
    // failed write only here.
    if (::close(out) != 0 && !error) error = errno;
    if (error) return fail(error);
    Digest written{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), written.data(), &len);
    if (written != digest) {
        ::unlink(to.c_str());
        return Failure("the download doesn't match the published digest");
    }
    // Syncing the folder makes the new directory entry durable too; failing to do so does not fail
    // the install.
    int dir = ::open(to.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

// The install in progress, for abandon_install: its download folder, the copy beside the app,
// the update record and curl while it runs. curl is reaped only under the lock, so a kill never
// reaches a process id that was given to another process meanwhile. Never destroyed: it is
// used until the end.
struct Running {
    std::mutex lock;
    // Never set back to false: after one abandon_install, each later install in this process ends
    // with kAbandoned.
    bool abandoned = false;
    // Set before the thing they name is made, so that abandon_install can find it at any moment;
    // emptied when the install returns or has been handed over.
    std::optional<fs::path> dir, copy, record;
    std::optional<pid_t> curl;
};

Running& running() {
    // The static's initialisation is thread-safe, so either thread may be the first to call this.
    static Running* r = new Running;
    return *r;
}

// The caller must hold the lock and the child must not have been reaped yet. Waiting after the
// kill leaves no zombie and makes sure that curl has stopped writing before its folder is removed.
void end_child(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Forgets the install when install_update returns, however it returns.
struct Forget {
    // Takes the lock, so it must not run while the same thread still holds it. The abandoned flag
    // is deliberately left alone.
    ~Forget() {
        Running& r = running();
        std::lock_guard lock(r.lock);
        r.dir.reset();
        r.copy.reset();
        r.record.reset();
        r.curl.reset();
    }
};

constexpr const char* kAbandoned = "the install was abandoned";

// Writes the record's first line; false when there is no place for it.
bool write_record(std::string_view version) {
    // The version is the first line; the script adds a second one only if its move fails.
    // take_update_record depends on that order.
    auto path = update_record_path();
    if (!path) return false;
    std::error_code ec;
    fs::create_directories(path->parent_path(), ec);
    if (ec) return false;
    return platform::os::write_file(*path, std::string(version) + "\n").has_value();
}

}  // namespace

bool has_appimage_magic(std::string_view head) {
    // The size is tested first because substr throws when its start lies past the end. The bytes
    // at offsets 8, 9 and 10 must be 'A', 'I' and 2.
    return head.size() >= 11 && head.substr(8, 3) == std::string_view("AI\x02", 3);
}

bool is_appimage_file(const fs::path& path) {
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char head[11];
    std::size_t got = 0;
    while (got < sizeof head) {
        ssize_t n = ::pread(fd, head + got, sizeof head - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        // End of file and errors both stop the reading; a file of 5 bytes leaves got at 5, which
        // the size test then refuses.
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return has_appimage_magic(std::string_view(head, got));
}

// The flag is raised first, then curl is ended, and only then are the files removed, so curl can't
// write into a folder being deleted. install_update tests the flag under the same lock before each
// step that makes something new. After a hand-over the fields are empty, so nothing the script
// needs is removed.
void abandon_install() {
    Running& r = running();
    std::lock_guard lock(r.lock);
    r.abandoned = true;
    if (r.curl) end_child(*r.curl);
    r.curl.reset();
    if (r.copy) ::unlink(r.copy->c_str());
    if (r.record) ::unlink(r.record->c_str());
    if (r.dir) remove_folder(*r.dir);
}

// Text that isn't valid UTF-8 is treated as empty. "curl: (63) Maximum file size exceeded"
// followed by a line break becomes "the download failed ((63) Maximum file size exceeded)".
std::string download_failure_text(std::string_view said) {
    if (!platform::text::is_valid_utf8(said)) said = {};
    std::string_view rest = trim(said);
    while (rest.starts_with("curl: ")) rest.remove_prefix(6);
    if (rest.empty()) return "the download failed";
    return "the download failed (" + std::string(rest) + ")";
}

std::string download_file_name(std::string_view url) {
    // Query and fragment go first, since they may contain slashes: "a/b/App.AppImage?x=c/d" gives
    // "App.AppImage".
    url = url.substr(0, url.find_first_of("?#"));
    std::size_t slash = url.rfind('/');
    std::string_view last = slash == std::string_view::npos ? url : url.substr(slash + 1);
    // A trailing slash leaves nothing, and a leading dot covers "." and ".." as well; these get
    // the neutral name, so the result is always a plain file name inside the download folder.
    if (last.empty() || last.starts_with('.') || last.find_first_of(":\\") != std::string_view::npos) return "update";
    return std::string(last);
}

std::optional<fs::path> installed_exe(std::string_view url) {
    std::string name = download_file_name(url);
    std::size_t dot = name.rfind('.');
    // The fallback name "update" has no dot, so an address without a usable file name ends here
    // too.
    if (dot == std::string::npos || lower(std::string_view(name).substr(dot + 1)) != "appimage") return std::nullopt;
    auto appimage = platform::os::own_appimage();
    if (!appimage) return std::nullopt;
    fs::path exe = appimage->lexically_normal();
    if (!exe.has_filename()) return std::nullopt;
    struct stat file{}, folder{};
    // lstat does not follow links, so a symlink is refused: the later move would replace the link
    // and not the file it points to.
    if (::lstat(exe.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != ::geteuid()) return std::nullopt;
    // The new copy lies in this folder until the script moves it by name, so no other ordinary
    // user may be able to swap it. Mode 0755 passes, 0775 does not.
    if (::stat(exe.parent_path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid() ||
        (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return std::nullopt;
    }
    return exe;
}

bool can_install_in_place(const UpdateInfo& offer) { return can_install_in_place(offer, built_in_update_key()); }

bool can_install_in_place(const UpdateInfo& offer, std::string_view key) {
    return !key.empty() && !offer.sha256.empty() && library::is_safe_url(offer.url) &&
           lower(offer.url).starts_with("https://") && installed_exe(offer.url).has_value();
}

// Without a slash the text stays a single path component: "1.3.0-rc.1+5" passes, "1/3" and ".." do
// not. This matters because the folder named after it is removed with all its content.
bool version_names_folder(std::string_view version) {
    if (version.empty() || version == "." || version == "..") return false;
    for (char c : version) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '+' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

// With id "deck" and version "1.3.0" the last component is "deck-update-1.3.0". The version is not
// checked here; install_update runs version_names_folder first.
std::optional<fs::path> update_download_dir(std::string_view version) {
    const app::AppInfo* info = app::app_info();
    auto cache = platform::os::cache_dir();
    if (!info || !cache) return std::nullopt;
    return *cache / "velmora" / "updates" / (info->id + "-update-" + std::string(version));
}

// One file for each application id, whatever the version, so a later install overwrites an older
// record.
std::optional<fs::path> update_record_path() {
    const app::AppInfo* info = app::app_info();
    auto local = platform::os::local_app_data();
    if (!info || !local) return std::nullopt;
    return *local / "velmora" / "updates" / (info->id + ".txt");
}

std::expected<void, std::string> install_update(const UpdateInfo& offer, const InstallProgress& progress) {
    return install_update(offer, progress, built_in_update_key());
}

std::expected<void, std::string> install_update(const UpdateInfo& offer, const InstallProgress& progress,
                                                std::string_view key) {
    return install_update(offer, progress, key, kMaxDownloadBytes);
}

// The shorter overloads end up here. The call blocks its thread until the hand-over or a failure,
// and success means only that the script has started: the caller then has to quit the program, as
// the script moves the file after 60 s even if it still runs.
std::expected<void, std::string> install_update(const UpdateInfo& offer, const InstallProgress& progress,
                                                std::string_view key, std::uint64_t max_bytes) {
    // Called without the lock throughout, so a progress callback may itself call abandon_install.
    auto report = [&](const InstallStage& s) {
        if (progress) progress(s);
    };
    auto app = installed_exe(offer.url);
    if (!app || key.empty()) return Failure("this copy can't update itself");
    const app::AppInfo* info = app::app_info();
    if (!info) return Failure("the app isn't named");
    if (!version_names_folder(offer.version)) return Failure("the version text can't name a folder");
    auto cache = platform::os::cache_dir();
    auto dir = update_download_dir(offer.version);
    if (!cache || !dir) return Failure("couldn't make the download folder: there is no cache folder");

    Running& run = running();
    // Declared before any lock guard of this function. Locals are destroyed in reverse order, so
    // each guard has let go of the mutex before the destructor here takes it.
    Forget forget;
    {
        std::lock_guard lock(run.lock);
        if (run.abandoned) return Failure(kAbandoned);
        run.dir = dir;
    }
    // Leftovers of an earlier attempt go first. The mkdir below does not accept an existing
    // folder, so the download always starts in a new one with mode 0700.
    remove_folder(*dir);
    int made = make_private_folders(*cache, fs::path("velmora") / "updates");
    if (made == 0 && ::mkdir(dir->c_str(), 0700) != 0) made = errno;
    if (made != 0) return Failure("couldn't make " + dir->string() + ": " + platform::os::os_error_text(made));
    // From here on every failure before the hand-over takes the folder with it.
    auto fail = [&](std::string text) {
        remove_folder(*dir);
        return Failure(std::move(text));
    };

    const fs::path download = *dir / download_file_name(offer.url);
    // Can't collide with the download: installed_exe has already required that file's name to end
    // in ".appimage".
    const fs::path curl_errors = *dir / "curl-errors.txt";
    report(InstallStage::downloading(0));
    platform::os::SpawnOptions curl_options;
    curl_options.null_stdio = true;
    curl_options.stderr_file = curl_errors;
    curl_options.die_with_parent = true;  // this thread waits for curl throughout
    std::expected<pid_t, int> curl;
    {
        // Starting curl and noting its process id happen under one lock, so abandon_install either
        // is seen here or finds the id to kill.
        std::lock_guard lock(run.lock);
        if (run.abandoned) return fail(kAbandoned);
        // "=https" allows that protocol alone, for the first address and, through --proto-redir,
        // for redirects as well. --fail turns an HTTP error into a failing exit code, so an error
        // page is not taken for the download.
        curl = platform::os::spawn(
            kCurl,
            {"--fail", "--silent", "--show-error", "--location", "--proto", "=https", "--proto-redir", "=https",
             "--retry", "2", "--connect-timeout", "15", "--max-filesize", std::to_string(max_bytes),
             "--user-agent", info->id + "/" + info->version + " (update)", "--output", download.string(), "--url",
             offer.url},
            curl_options);
        if (curl) run.curl = *curl;
    }
    if (!curl) return fail("couldn't start curl: " + platform::os::os_error_text(curl.error()));
    // Looks at curl about every 200 ms, which also sets the pace of the progress reports.
    for (;;) {
        std::expected<std::optional<int>, int> ended;
        std::uint64_t size = 0;
        {
            std::lock_guard lock(run.lock);
            if (run.abandoned) return fail(kAbandoned);
            // Three outcomes: an error, an empty value while curl runs, or its exit code.
            ended = platform::os::try_wait_child(*curl);
            // Once curl has been reaped its id may be reused, so it is forgotten before the lock
            // is released.
            if (!ended || *ended) run.curl.reset();
            // curl knows the size in advance only when the server states it.
            if (ended && !*ended && (size = size_of(download)) > max_bytes) {
                end_child(*curl);
                run.curl.reset();
                return fail(download_failure_text(kTooLarge));
            }
        }
        if (!ended) return fail(platform::os::os_error_text(ended.error()));
        if (!*ended) {
            report(InstallStage::downloading(size));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            continue;
        }
        if (**ended != 0) return fail(curl_failure(curl_errors));
        // A body of no stated size can end between two looks at it; curl does not stop it.
        if (size_of(download) > max_bytes) return fail(download_failure_text(kTooLarge));
        break;
    }

    report(InstallStage::checking());
    auto digest = sha256_file(download);
    if (!digest) return fail("couldn't read the download: " + platform::os::os_error_text(digest.error()));
    // Compares the file with the manifest; the signature test below then ties this digest,
    // computed from the file itself, to the application's id and the offered version.
    if (!digest_matches(*digest, offer.sha256)) return fail("the download doesn't match the published digest");
    switch (check_signature(key, signed_text(info->id, offer.version, *digest), offer.sig)) {
        case Signature::Good: break;
        case Signature::Missing: return fail("the new version isn't signed");
        case Signature::Foreign: return fail("the new version is signed by someone else");
    }

    // A signed file of another kind from the same release must not take the program's place.
    if (!is_appimage_file(download)) return fail("the download isn't an AppImage");

    report(InstallStage::installing());
    // "App.AppImage" gets the hidden neighbour ".App.AppImage.update". Being in the same folder,
    // it can be moved over the program by a plain rename.
    const fs::path setup = app->parent_path() / ("." + app->filename().string() + ".update");
    {
        std::lock_guard lock(run.lock);
        if (run.abandoned) return fail(kAbandoned);
        run.copy = setup;
    }
    if (auto copied = copy_beside(download, setup, *digest); !copied) return fail(copied.error());
    {
        // A record left by an install that never handed over would report it as unfinished.
        std::lock_guard lock(run.lock);
        // An abandon during the copy may have come before the file was created, so its own unlink
        // can have missed it; it is repeated here.
        if (run.abandoned) {
            ::unlink(setup.c_str());
            return fail(kAbandoned);
        }
        run.record = update_record_path();
    }
    // Without a place for the record the script writes into the download folder, which it deletes
    // afterwards, so a failed move then goes unreported.
    fs::path record = write_record(offer.version) ? *update_record_path() : *dir / "result";

    platform::os::SpawnOptions script;
    script.null_stdio = true;
    // The script has to outlive this program, so it gets a session of its own.
    script.new_session = true;
    // Paths travel as variables and not as script text, so blanks or quotes in them need no
    // escaping.
    script.env = {{"DECK_PID", std::to_string(platform::os::process_id())},
                  {"DECK_SETUP", setup.string()},
                  {"DECK_DIR", dir->string()},
                  {"DECK_APP", app->string()},
                  {"DECK_RECORD", record.string()}};
    // Held until the function returns: an abandon comes either before the script starts and is
    // seen here, or after the fields are cleared and then touches nothing.
    std::lock_guard lock(run.lock);
    if (run.abandoned) {
        ::unlink(setup.c_str());
        if (run.record) ::unlink(run.record->c_str());
        return fail(kAbandoned);
    }
    if (auto started = platform::os::spawn_detached(kShell, {"-c", kHandoverScript}, script); !started) {
        ::unlink(setup.c_str());
        return Failure("couldn't start the install (" + platform::os::os_error_text(started.error()) + ")");
    }
    // Handed over: from here the script owns the folder, the copy and the record.
    run.dir.reset();
    run.copy.reset();
    run.record.reset();
    return {};
}

std::optional<std::string> take_update_record() {
    auto path = update_record_path();
    if (!path) return std::nullopt;
    auto text = read_small_file(*path);
    if (!text || !platform::text::is_valid_utf8(*text)) return std::nullopt;
    std::error_code ec;
    // Removed before it is judged, so each record is reported at most once, even if its version
    // can't be parsed.
    fs::remove(*path, ec);
    std::vector<std::string_view> lines;
    std::string_view rest = *text;
    // Splits into views of text, which therefore has to stay alive until the return;
    // "1.3.0\nfailed\n" gives the two lines "1.3.0" and "failed".
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (lines.empty()) return std::nullopt;
    const app::AppInfo* info = app::app_info();
    auto recorded = parse_version(lines[0]);
    auto running = info ? parse_version(info->version) : std::nullopt;
    // A record of 1.3.0 while 1.2.0 runs means that the update did not take hold. With 1.3.0
    // running it succeeded and there is nothing to tell.
    if (!recorded || !running || !(*recorded > *running)) return std::nullopt;
    // The second line is the script's own message; without one, the generic text below is
    // returned.
    if (lines.size() > 1) return std::string(lines[1]);
    return std::string("the update didn't finish after the app quit");
}

}  // namespace appdeck::update_check
