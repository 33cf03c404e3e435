/*
 * Turns the manifest's bytes into an offer for the running build. Nested read callbacks fill one
 * LatestJson, and a failed status travels back up to read_latest_json, which turns it into none.
 * find_update then compares the versions, takes the entries of one operating system and lets
 * choose pick an artifact among them. The pick is a pointer into the manifest's own maps, so the
 * manifest has to live until the offer has copied its texts.
 */
#include "appdeck/src/update_check/manifest.hpp"

#include <array>
#include <charconv>
#include <vector>

#include "platform/json/reader.hpp"

namespace appdeck::update_check {
namespace {

using platform::json::Kind;
using platform::json::Reader;
using platform::json::Status;

Status type_error(std::string_view what) { return std::unexpected("expected " + std::string(what)); }

// The field number is the key's place in kKeys, so the switch and the mask 0b001 (bit 0, "url")
// must change together with that list. An absent "sha256" or "sig" leaves its text empty and the
// artifact still reads.
Status read_artifact(Reader& r, Artifact& out) {
    static constexpr std::string_view kKeys[] = {"url", "sha256", "sig"};
    if (r.peek() != Kind::Object) return type_error("an artifact object");
    auto seen = r.read_object(kKeys, [&](std::size_t field, Reader& r) -> Status {
        switch (field) {
            case 0: return r.read_string(out.url);
            case 1: return r.read_string(out.sha256);
            default: return r.read_string(out.sig);
        }
    });
    if (!seen) return std::unexpected(seen.error());
    return platform::json::require(*seen, kKeys, 0b001);
}

Status read_artifacts(Reader& r, Artifacts& out) {
    if (r.peek() != Kind::Object) return type_error("a platform object");
    return r.read_members([&](std::string&& key, Reader& r) -> Status {
        // A fresh artifact for each entry: a repeated key replaces the earlier one whole, so no
        // digest or signature of the earlier entry stays beside the later address.
        Artifact a;
        if (auto st = read_artifact(r, a); !st) return st;
        out.insert_or_assign(std::move(key), std::move(a));  // the later entry wins
        return {};
    });
}

Status read_platforms(Reader& r, Platforms& out) {
    static constexpr std::string_view kKeys[] = {"windows", "macos", "linux"};
    if (r.peek() != Kind::Object) return type_error("a platforms object");
    auto seen = r.read_object(kKeys, [&](std::size_t field, Reader& r) -> Status {
        switch (field) {
            case 0: return read_artifacts(r, out.windows);
            case 1: return read_artifacts(r, out.macos);
            default: return read_artifacts(r, out.linux);
        }
    });
    if (!seen) return std::unexpected(seen.error());
    // No key is required here. An operating system the manifest leaves out keeps an empty map, and
    // find_update then offers the web page.
    return {};
}

// An unsigned 32-bit decimal: one optional "+", then digits only.
std::optional<std::uint32_t> read_number(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Digits alone can still overflow: 4294967296 passes the loop above and is refused here.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

const Artifacts* platform_of(const Platforms& p, std::string_view os) {
    if (os == "windows") return &p.windows;
    if (os == "macos") return &p.macos;
    if (os == "linux") return &p.linux;
    return nullptr;
}

// In order of preference: with both "msi" and "exe" listed for Windows, choose takes the "msi".
std::vector<std::string_view> kinds_of(std::string_view os) {
    if (os == "windows") return {"msi", "exe", "exe_or_msi"};
    if (os == "macos") return {"dmg"};
    if (os == "linux") return {"appimage", "deb", "tarball"};
    return {};
}

std::vector<std::string_view> aliases_of(std::string_view arch) {
    if (arch == "x86_64") return {"x86_64", "amd64", "x64"};
    if (arch == "aarch64") return {"aarch64", "arm64"};
    return {};
}

// A key that names a kind wins over one that names an architecture: Linux entries "deb" and
// "x86_64" give "deb". The result points into `entries`.
const Artifact* choose(const Artifacts& entries, std::string_view os, std::string_view arch) {
    for (std::string_view kind : kinds_of(os)) {
        if (auto it = entries.find(std::string(kind)); it != entries.end()) return &it->second;
    }
    std::vector<std::string_view> aliases = aliases_of(arch);
    if (aliases.empty()) {
        if (auto it = entries.find(std::string(arch)); it != entries.end()) return &it->second;
    } else {
        for (std::string_view alias : aliases) {
            if (auto it = entries.find(std::string(alias)); it != entries.end()) return &it->second;
        }
        // Keys that merely contain a spelling come after exact ones. For aarch64, "rpm-arm64" is
        // found here under the second alias; of several hits for one alias, the lowest key in byte
        // order wins.
        for (std::string_view alias : aliases) {
            for (const auto& [key, artifact] : entries) {
                if (key.find(alias) != std::string::npos) return &artifact;
            }
        }
    }
    // A sole entry is taken under any key, such as "universal"; two or more unmatched entries give
    // none.
    if (entries.size() == 1) return &entries.begin()->second;
    return nullptr;
}

}  // namespace

std::optional<LatestJson> read_latest_json(std::string_view bytes) {
    static constexpr std::string_view kKeys[] = {"version", "tag", "platforms"};
    LatestJson out;
    auto st = platform::json::read_document(bytes, [&](Reader& r) -> Status {
        if (r.peek() != Kind::Object) return type_error("an object");
        auto seen = r.read_object(kKeys, [&](std::size_t field, Reader& r) -> Status {
            switch (field) {
                case 0: return r.read_string(out.version);
                case 1: return r.read_string(out.tag);
                default: return read_platforms(r, out.platforms);
            }
        });
        if (!seen) return std::unexpected(seen.error());
        return platform::json::require(*seen, kKeys, 0b001);
    });
    if (!st) return std::nullopt;
    return out;
}

std::optional<Version> parse_version(std::string_view text) {
    while (text.starts_with('v')) text.remove_prefix(1);
    // "1.2.3-beta.1" splits into "1", "2" and "3-beta", and the cut below leaves "3". The third
    // part needs no dot after it, and what follows such a dot is dropped; "1.2" fails for want of
    // a second dot.
    std::array<std::string_view, 3> parts;
    for (std::size_t i = 0; i < 3; ++i) {
        std::size_t dot = text.find('.');
        if (i < 2 && dot == std::string_view::npos) return std::nullopt;
        parts[i] = text.substr(0, dot);
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    std::string_view patch = parts[2].substr(0, parts[2].find_first_of("-+"));
    auto major = read_number(parts[0]);
    auto minor = read_number(parts[1]);
    auto p = read_number(patch);
    if (!major || !minor || !p) return std::nullopt;
    return Version{*major, *minor, *p};
}

std::optional<UpdateInfo> find_update(std::string_view bytes, std::string_view running, std::string_view os,
                                      std::string_view arch, std::string_view page_url) {
    auto manifest = read_latest_json(bytes);
    if (!manifest) return std::nullopt;
    auto offered = parse_version(manifest->version);
    auto current = parse_version(running);
    // The comparison is by number and strict: 1.10.0 beats 1.9.9, while an offered 1.4.0-beta.1
    // equals a running 1.4.0 and gives nothing.
    if (!offered || !current || !(*offered > *current)) return std::nullopt;
    const Artifact* chosen = nullptr;
    if (const Artifacts* entries = platform_of(manifest->platforms, os)) chosen = choose(*entries, os, arch);
    if (!chosen || chosen->url.empty()) return UpdateInfo(manifest->version, manifest->tag, std::string(page_url), "");
    return UpdateInfo(manifest->version, manifest->tag, chosen->url + "?src=updater", chosen->sha256, chosen->sig);
}

}  // namespace appdeck::update_check
