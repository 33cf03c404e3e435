#pragma once
// Installing an offered update in place of the running AppImage.
//
// This copy can update itself only when it runs as an AppImage the user may replace: the image
// this program runs from (platform::os::own_appimage) is a regular file the user owns, in a
// folder the user owns that neither group nor others may write, and the download is an
// ".appimage". The download goes into a private folder,
// $XDG_CACHE_HOME/velmora/updates/{id}-update-{version} (mode 0700), by /usr/bin/curl, at most
// 1 GiB; it must match the published SHA-256 digest, carry the maker's Ed25519 signature over
// "{id}\n{version}\n{digest}\n", checked against the key fixed at build time, and be an
// AppImage of type 2. Nothing skips a check. The verified file is then copied beside the
// AppImage and a fixed /bin/sh script, started in a session of its own, waits for this process
// to end, renames the copy over the AppImage, removes the download folder and starts the
// AppImage again.
//
// The update record, $XDG_DATA_HOME/velmora/updates/{id}.txt, holds the version handed over
// (line 1) and the script's failure, if any (line 2); the next start reads it once.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "appdeck/src/update_check/manifest.hpp"

namespace appdeck::update_check {

struct InstallStage {
    enum class Kind { Downloading, Checking, Installing };
    Kind kind = Kind::Downloading;
    std::uint64_t bytes = 0;  // the download's size so far, while Downloading

    static InstallStage downloading(std::uint64_t bytes) { return {Kind::Downloading, bytes}; }
    static InstallStage checking() { return {Kind::Checking, 0}; }
    static InstallStage installing() { return {Kind::Installing, 0}; }
    bool operator==(const InstallStage&) const = default;
};

// The largest download an update may be.
inline constexpr std::uint64_t kMaxDownloadBytes = std::uint64_t(1) << 30;

// Called from the install's own thread with each stage it reaches.
using InstallProgress = std::function<void(const InstallStage&)>;

// The last part of the address before any "?" or "#"; "update" when that is empty, starts with
// "." or holds ":" or "\". Never percent-decoded.
std::string download_file_name(std::string_view url);

// The failure of a download from what curl wrote on its error output: "the download failed",
// or with what curl said in parentheses, its own "curl: " prefixes dropped. Output that is not
// UTF-8 counts as none.
std::string download_failure_text(std::string_view error_output);

// The AppImage this copy runs as, when the download is an ".appimage" (any letter case) and
// the AppImage may be replaced by the user (see above); none otherwise.
std::optional<std::filesystem::path> installed_exe(std::string_view url);

// True only for an offer with a digest, a safe https:// address and an AppImage download this
// copy may install, in a build that has a key (the built-in one unless `key` is given).
bool can_install_in_place(const UpdateInfo& offer);
bool can_install_in_place(const UpdateInfo& offer, std::string_view key);

// A version text names a folder only when it holds ASCII letters, digits, ".", "+" and "-"
// alone and is neither "." nor "..".
bool version_names_folder(std::string_view version);

// The private download folder for a version; none without AppInfo or a cache folder.
std::optional<std::filesystem::path> update_download_dir(std::string_view version);

// Downloads, checks and hands over; blocks throughout. Nothing on success (the caller then ends
// the process at once with exit code 0: the script waits for that), else a short lower-case
// text for the banner. Uses the built-in key unless `key` is given.
std::expected<void, std::string> install_update(const UpdateInfo& offer, const InstallProgress& progress);
std::expected<void, std::string> install_update(const UpdateInfo& offer, const InstallProgress& progress,
                                                std::string_view key);
// The same with another largest download than kMaxDownloadBytes.
std::expected<void, std::string> install_update(const UpdateInfo& offer, const InstallProgress& progress,
                                                std::string_view key, std::uint64_t max_bytes);

// Whether the file's first bytes mark an AppImage of type 2: bytes 8 to 10 are "AI" and 0x02.
bool has_appimage_magic(std::string_view head);
bool is_appimage_file(const std::filesystem::path& path);

// Ends the running install for good, from any thread, for the end of the process: curl is
// killed and reaped, the download folder and the copy beside the AppImage are removed, and
// the install returns "the install was abandoned" without handing over; no later install
// starts. An install that has already handed over to its script is left to it.
void abandon_install();

// $XDG_DATA_HOME/velmora/updates/{id}.txt; none without AppInfo or a data folder.
std::optional<std::filesystem::path> update_record_path();

// Reads and deletes the record (one left unreadable or not UTF-8 stays, giving none). When the
// recorded version is newer than the running one the update did not take effect: the
// recorded failure line, or "the update didn't finish after the app quit".
std::optional<std::string> take_update_record();

}  // namespace appdeck::update_check
