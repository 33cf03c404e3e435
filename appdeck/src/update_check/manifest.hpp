#pragma once
// The maker's update manifest, latest.json, and the offer it makes to the running build.
//
//   {"version": "1.4.0", "tag": "v1.4.0",
//    "platforms": {"linux": {"appimage": {"url": "https://…/Corvelo-1.4.0-x86_64.AppImage",
//                                         "sha256": "…", "sig": "…"}}}}
//
// Reading is strict: a listed key twice in one object, a value of the wrong type, a missing
// "version" or "url", or anything after the one value rejects the whole manifest; unlisted
// keys are skipped with their values.
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace appdeck::update_check {

struct Artifact {
    std::string url;     // required
    std::string sha256;  // hexadecimal, either letter case; "" when absent
    std::string sig;     // base64 of the Ed25519 signature of the download; "" when absent
};

// The artifacts of one operating system by their free key, in ascending byte order of the keys;
// of two entries with one key the later wins.
using Artifacts = std::map<std::string, Artifact>;

struct Platforms {
    Artifacts windows;
    Artifacts macos;
    Artifacts linux;
};

struct LatestJson {
    std::string version;  // required, as written
    std::string tag;      // "" when absent
    Platforms platforms;
};

// The manifest, or none when the rules above reject it.
std::optional<LatestJson> read_latest_json(std::string_view bytes);

// An offered update. Coroutines take it by value, hence the written constructors (see
// platform/runtime/task.hpp).
struct UpdateInfo {
    UpdateInfo() = default;
    UpdateInfo(std::string version, std::string tag, std::string url, std::string sha256, std::string sig = {})
        : version(std::move(version)), tag(std::move(tag)), url(std::move(url)), sha256(std::move(sha256)),
          sig(std::move(sig)) {}

    std::string version;  // the manifest's "version" exactly as written ("v1.4.0" keeps its v)
    std::string tag;
    std::string url;      // the artifact's address plus "?src=updater", or the app's web page
    std::string sha256;   // the artifact's digest as written; "" when url is the web page
    std::string sig;      // the artifact's signature as written; "" when url is the web page

    bool operator==(const UpdateInfo&) const = default;
};

struct Version {
    std::uint32_t major = 0, minor = 0, patch = 0;
    auto operator<=>(const Version&) const = default;
};

// "1.2.3", "v1.2.3", "1.2.3-beta.1", "1.2.3+build.7", "1.2.3.4" read as (1, 2, 3). Every leading
// lower-case "v" is dropped; each number is an optional "+" and decimal digits up to 4294967295;
// the patch number ends before its first "-" or "+". Nothing is trimmed.
std::optional<Version> parse_version(std::string_view text);

// The offer for the running build: none unless the manifest reads and its version is strictly
// newer than `running`. The artifact is chosen for the operating system ("windows", "macos",
// "linux") by kind, then by architecture, then as the platform's only entry; without one (or
// with an empty "url") the offer points to `page_url` with an empty digest.
std::optional<UpdateInfo> find_update(std::string_view bytes, std::string_view running, std::string_view os,
                                      std::string_view arch, std::string_view page_url);

}  // namespace appdeck::update_check
