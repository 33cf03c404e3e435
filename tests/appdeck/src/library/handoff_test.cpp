/*
 * Calls lib::hand_over against a temporary settings root and compares the text of the file it
 * leaves there, or the error it returns. XDG_CONFIG_HOME points at a folder that does not exist
 * yet, so a hand-over has to create the path itself, and a refused one can be seen to leave
 * nothing behind. Object payloads come back stamped with the current time, so their tests read the
 * clock first and compare with that value masked.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <fmt/format.h>

#include "appdeck/src/library/handoff.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/temp_env.hpp"

namespace lib = appdeck::library;
using namespace testsupport;
using nlohmann::json;

namespace {

std::uint64_t now_s() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// The file's bytes with the "at" value replaced by AT, after checking it is a fresh time.
std::string with_at_masked(std::string bytes, std::uint64_t before) {
    auto pos = bytes.find("\"at\": ");
    EXPECT_NE(pos, std::string::npos);
    if (pos == std::string::npos) return bytes;
    // Six is the length of the searched text, quotes, colon and space included, so pos lands on
    // the first character of the value.
    pos += 6;
    auto end = bytes.find_first_not_of("0123456789", pos);
    // A value that is not a bare number gives an empty substring here, and stoull then throws,
    // which fails the test.
    std::uint64_t at = std::stoull(bytes.substr(pos, end - pos));
    // Both clock readings are cut to whole seconds, so a write within the same second gives equal
    // values; hence the inclusive bounds.
    EXPECT_GE(at, before);
    EXPECT_LE(at, now_s());
    return bytes.replace(pos, end - pos, "AT");
}

class HandOver : public testing::Test {
protected:
    void SetUp() override { env.set("XDG_CONFIG_HOME", (root / "cfg").string()); }
    std::filesystem::path folder() const { return root.path() / "cfg" / "velmora" / "handoff"; }
    TempDir root;
    EnvGuard env;
};

}  // namespace

TEST_F(HandOver, WritesSortedPrettyJsonAndReplacesAnEarlierFile) {
    const auto before = now_s();
    json payload = json::object();
    payload["open"] = "draft \"7\" \\ line\nnext \x01 ünï";
    auto p = lib::hand_over("reelwise", "open", "corvelo", payload);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(*p, folder() / "reelwise-open.json");
    EXPECT_EQ(lib::handoff_path("reelwise", "open"), *p);
    EXPECT_EQ(with_at_masked(read_file(*p), before),
              "{\n  \"at\": AT,\n  \"from\": \"corvelo\",\n  \"open\": \"draft \\\"7\\\" \\\\ line\\nnext \\u0001 ünï\"\n}");

    // This payload is shorter than the first, so bytes left over from the earlier file would show
    // up in the comparison.
    ASSERT_TRUE(lib::hand_over("reelwise", "open", "corvelo", json{{"open", "x"}}));
    EXPECT_EQ(with_at_masked(read_file(*p), before), "{\n  \"at\": AT,\n  \"from\": \"corvelo\",\n  \"open\": \"x\"\n}");
}

TEST_F(HandOver, WritersKeysWinAndNonObjectsGoOutUnchanged) {
    const auto before = now_s();
    auto p = lib::hand_over("sheenly", "open", "corvelo", json{{"from", "someone"}, {"at", "yesterday"}, {"zz", 1}});
    ASSERT_TRUE(p);
    EXPECT_EQ(with_at_masked(read_file(*p), before), "{\n  \"at\": AT,\n  \"from\": \"corvelo\",\n  \"zz\": 1\n}");

    // An array or a plain string has no place for "at" and "from", so the text is compared without
    // masking.
    p = lib::hand_over("sheenly", "list", "corvelo", json::array({"a", 2}));
    ASSERT_TRUE(p);
    EXPECT_EQ(read_file(*p), "[\n  \"a\",\n  2\n]");
    p = lib::hand_over("sheenly", "say", "corvelo", json("hello"));
    ASSERT_TRUE(p);
    EXPECT_EQ(read_file(*p), "\"hello\"");
}

TEST_F(HandOver, TargetAndActionAreOneNamePartOnly) {
    for (auto [target, action] : {std::pair{"../x", "open"}, {"a\\b", "open"}, {"c:", "open"}, {"reelwise", "o/p"}}) {
        auto r = lib::hand_over(target, action, "corvelo", json{{"open", "x"}});
        ASSERT_FALSE(r) << target << " " << action;
        EXPECT_FALSE(r.error().empty());
    }
    // Names are checked before any folder is made. Joined unchecked, "../x" would climb from
    // handoff to velmora/x-open.json, the path tested next.
    EXPECT_FALSE(std::filesystem::exists(root.path() / "cfg"));
    EXPECT_FALSE(std::filesystem::exists(root.path() / "cfg" / "velmora" / "x-open.json"));
}

TEST_F(HandOver, FailuresGiveTheirSentences) {
    env.unset("XDG_CONFIG_HOME");
    env.unset("HOME");
    EXPECT_EQ(lib::hand_over("reelwise", "open", "corvelo", json::object()).error(),
              "This computer has no settings folder to hand it over through");
    EXPECT_EQ(lib::handoff_path("reelwise", "open"), std::nullopt);

    env.set("XDG_CONFIG_HOME", (root / "cfg").string());
    // A plain file takes the parent's place, so creating the handoff folder below it fails with
    // ENOTDIR, which is 20 on Linux.
    write_file(root / "cfg" / "velmora", "a file where the folder should be");
    EXPECT_EQ(lib::hand_over("reelwise", "open", "corvelo", json::object()).error(),
              fmt::format("Couldn't create {}: Not a directory (os error 20)", folder().string()));

    std::filesystem::remove(root / "cfg" / "velmora");
    // Here the folder can be made but the target name is itself a directory, so the failure moves
    // to the write step and the message names the file.
    std::filesystem::create_directories(folder() / "reelwise-open.json");
    EXPECT_EQ(lib::hand_over("reelwise", "open", "corvelo", json::object()).error(),
              fmt::format("Couldn't write {}: Is a directory (os error 21)", (folder() / "reelwise-open.json").string()));
}
