/*
 * Checks two functions from the outside: one reads a version out of text, the other turns a JSON
 * manifest, the running version, a system, an architecture and a fallback page into an optional
 * update. The tests follow the order of the decision: parse the version, require a strictly newer
 * one, refuse a malformed manifest, pick one artifact, then form the address. Inputs are literal
 * strings, so nothing touches the network or the disk.
 */
#include "appdeck/src/update_check/manifest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using appdeck::update_check::find_update;
using appdeck::update_check::parse_version;
using appdeck::update_check::UpdateInfo;
using appdeck::update_check::Version;

// Expected as the address whenever no artifact can be picked; the artifact test also compares
// against it to know that no hash should come back.
const std::string kPage = "https://velmora.example/en/apps/corvelo";

TEST(ParseVersion, ReadsThreeNumbersAndIgnoresSuffixes) {
    struct Case { std::string text; std::optional<Version> want; };
    // 4294967295 is the largest 32-bit unsigned value and still parses, while one more must give
    // no version instead of wrapping to 0. Text after the third number is dropped when it starts
    // with '-', '+' or '.', but a trailing space spoils the whole version.
    const std::vector<Case> cases = {
        {"0.1.5", Version{0, 1, 5}},
        {"v2.0.0", Version{2, 0, 0}},
        {"vv1.2.3", Version{1, 2, 3}},
        {"1.2.3-beta.1", Version{1, 2, 3}},
        {"1.2.3+build.7", Version{1, 2, 3}},
        {"1.2.3.4", Version{1, 2, 3}},
        {"+1.2.3", Version{1, 2, 3}},
        {"01.002.0003", Version{1, 2, 3}},
        {"4294967295.0.0", Version{4294967295u, 0, 0}},
        {"4294967296.0.0", std::nullopt},
        {"1.2", std::nullopt},
        {"1..3", std::nullopt},
        {"1.2.-1", std::nullopt},
        {"1.2.", std::nullopt},
        {"V1.2.3", std::nullopt},
        {" 1.2.3", std::nullopt},
        {"1.2.3 ", std::nullopt},
        {"1.-2.3", std::nullopt},
        {"1.2.x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.want) << c.text;
}

// Both arguments are pasted in unescaped, so linux_entries must already be valid JSON members with
// quoted keys and commas between them. Left empty, it gives a linux platform with no artifacts,
// which can still be offered as an update.
std::string manifest(std::string version, std::string linux_entries = "") {
    return R"({"version": ")" + version + R"(", "tag": "t", "platforms": {"linux": {)" + linux_entries + "}}}";
}

TEST(FindUpdate, OffersOnlyAStrictlyNewerVersion) {
    struct Case { std::string offered, running; bool offer; };
    // A suffix carries no weight: "0.1.5-rc" parses as 0.1.5, equals the running version and is
    // not offered. An unreadable version on either side also means no offer.
    const std::vector<Case> cases = {
        {"0.1.5", "0.1.5", false}, {"0.1.5-rc", "0.1.5", false}, {"0.1.4", "0.1.5", false},
        {"0.1.6", "0.1.5", true},  {"0.2.0", "0.1.9", true},     {"1.0.0", "0.9.9", true},
        {"v1.0.0", "0.9.9", true}, {"1.0.0", "not a version", false}, {"one", "0.1.5", false},
    };
    for (const auto& c : cases) {
        auto r = find_update(manifest(c.offered), c.running, "linux", "x86_64", kPage);
        EXPECT_EQ(r.has_value(), c.offer) << c.offered << " against " << c.running;
        // The offered text comes back as written, so "v1.0.0" keeps its prefix although the
        // comparison works on the parsed numbers.
        if (r) { EXPECT_EQ(r->version, c.offered); }
    }
}

TEST(FindUpdate, RejectsAManifestThatBreaksTheRules) {
    // Where a readable version is present it is 1.0.0, newer than the running 0.1.5, so the
    // refusal must come from the shape of the manifest and not from the comparison.
    const std::vector<std::string> bad = {
        R"({"tag": "t"})",
        R"({"version": 2})",
        R"({"version": "1.0.0", "tag": "a", "tag": "b"})",
        R"({"version": "1.0.0", "tag": null})",
        R"({"version": "1.0.0"} x)",
        R"({"version": "1.0.0", "platforms": []})",
        R"({"version": "1.0.0", "platforms": {"linux": {"appimage": {"sha256": "ab"}}}})",
        R"({"version": "1.0.0", "platforms": {"linux": {"appimage": {"url": 7}}}})",
        R"({"version": "1.0.0", "platforms": {"linux": {"appimage": "u"}}})",
        R"({"version": "1.0.0", "platforms": {"linux": {}, "linux": {}}})",
        R"(["1.0.0"])",
        "",
    };
    for (const auto& m : bad) EXPECT_FALSE(find_update(m, "0.1.5", "linux", "x86_64", kPage)) << m;
    // Unlisted keys are skipped at every level, whatever they hold.
    auto r = find_update(R"({"version": "1.0.0", "date": {"x": [1, 2]}, "platforms": {"beos": 1,
        "linux": {"appimage": {"url": "https://d/a", "size": 5, "sha256": "AB"}}}} )", "0.1.5", "linux", "x86_64", kPage);
    ASSERT_TRUE(r);
    // The missing tag becomes an empty string and the hash keeps its upper case. The number under
    // "beos" does no harm, because only the platform asked for has to be an object.
    EXPECT_EQ(*r, UpdateInfo("1.0.0", "", "https://d/a?src=updater", "AB"));
}

TEST(FindUpdate, ChoosesTheArtifactByKindThenArchitectureThenAlone) {
    struct Case { std::string platform, os, arch, entries, want_url; };  // platform: the manifest's key
    // Each address ends in its own key, so the address in the result tells which entry was chosen.
    auto e = [](std::string key) { return R"(")" + key + R"(": {"url": "https://d/)" + key + R"(", "sha256": "h"})"; };
    // Preferred entries stand last in several rows, so taking the first one would fail: appimage
    // wins over deb and tarball, and amd64 over x64. A lone entry is taken whatever its key, but
    // two unknown keys leave no choice and give the page. System names match by exact case.
    const std::vector<Case> cases = {
        {"linux", "linux", "x86_64", e("tarball") + "," + e("deb") + "," + e("appimage"), "https://d/appimage?src=updater"},
        {"linux", "linux", "x86_64", e("tarball") + "," + e("deb"), "https://d/deb?src=updater"},
        {"windows", "windows", "x86_64", e("exe") + "," + e("msi"), "https://d/msi?src=updater"},
        {"windows", "windows", "x86_64", e("x64") + "," + e("amd64"), "https://d/amd64?src=updater"},
        {"windows", "windows", "x86_64", e("win-x64.zip") + "," + e("win-amd64.zip"), "https://d/win-amd64.zip?src=updater"},
        {"windows", "windows", "x86_64", e("setup-x64") + "," + e("x86_64-portable"), "https://d/x86_64-portable?src=updater"},
        {"macos", "macos", "aarch64", e("mac-arm64") + "," + e("mac-x64"), "https://d/mac-arm64?src=updater"},
        {"linux", "linux", "riscv64", e("riscv64") + "," + e("x86_64"), "https://d/riscv64?src=updater"},
        {"linux", "linux", "riscv64", e("riscv64-gnu") + "," + e("x86_64"), kPage},  // no substring search
        {"linux", "linux", "x86_64", e("anything"), "https://d/anything?src=updater"},
        {"linux", "linux", "x86_64", e("one") + "," + e("two"), kPage},
        {"windows", "Windows", "x86_64", e("msi"), kPage},
        {"windows", "haiku", "x86_64", e("msi"), kPage},
    };
    for (const auto& c : cases) {
        std::string m = R"({"version": "1.0.0", "platforms": {")" + c.platform + R"(": {)" + c.entries + "}}}";
        auto r = find_update(m, "0.1.5", c.os, c.arch, kPage);
        ASSERT_TRUE(r) << c.entries;
        EXPECT_EQ(r->url, c.want_url) << c.os << " " << c.entries;
        // The hash belongs to the artifact, so falling back to the page must drop it.
        EXPECT_EQ(r->sha256, c.want_url == kPage ? "" : "h");
    }
}

TEST(FindUpdate, AnEmptyAddressPointsToThePageAndAQueryKeepsIts) {
    // The choice is made before the address is looked at: appimage wins by kind, and its empty
    // address leads to the page instead of on to the usable x86_64 entry. Its hash and signature
    // are dropped too.
    auto page = find_update(manifest("1.0.0", R"("appimage": {"url": "", "sha256": "h", "sig": "s"},
                                             "x86_64": {"url": "https://d/good", "sha256": "h"})"),
                            "0.1.5", "linux", "x86_64", kPage);
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, UpdateInfo("1.0.0", "t", kPage, "", ""));
    auto query = find_update(manifest("1.0.0", R"("appimage": {"url": "https://d/a?x=1", "sha256": "h", "sig": "s"})"),
                             "0.1.5", "linux", "x86_64", kPage);
    ASSERT_TRUE(query);
    EXPECT_EQ(*query, UpdateInfo("1.0.0", "t", "https://d/a?x=1?src=updater", "h", "s"));
    // A repeated artifact key is accepted and the later entry wins, unlike a repeated "tag" or
    // platform key, which makes the whole manifest invalid.
    auto later = find_update(manifest("1.0.0", R"("appimage": {"url": "https://d/1"}, "appimage": {"url": "https://d/2"})"),
                             "0.1.5", "linux", "x86_64", kPage);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->url, "https://d/2?src=updater");
}

}  // namespace
