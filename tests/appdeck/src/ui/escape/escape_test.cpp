/*
 * Checks a hook that lets a component react to the Escape key through a page script and a channel.
 * The owners are drawn from one shared signal, so a test adds, drops or redraws them by updating
 * it and settling the host. Messages sent on a channel stand in for key presses, and the handlers
 * write what they did into one Closes log. The tests then compare that log and the global names
 * found in the scripts.
 */
#include "appdeck/src/ui/escape/escape.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/webui/test_host.hpp"

namespace {

using namespace platform::webui;
namespace escape = appdeck::ui::escape;

struct Closes {
    std::vector<std::string> calls;
};
// Owner is a free function, so its handlers reach the fixture's log through this pointer. It is
// set only between SetUp and TearDown, and a handler must not run outside that span.
Closes* closes = nullptr;

struct OwnerProps {
    std::string name;
    int generation = 0;  // a new value re-renders the owner with a new handler
    bool operator==(const OwnerProps&) const = default;
};

Node Owner(Scope& cx, const OwnerProps& p) {
    // The handler copies the name and generation of its own render, so the log tells which
    // render's handler ran: "a@1" can only come from generation 1.
    escape::use_escape(cx, [name = p.name, gen = p.generation] {
        closes->calls.push_back(name + "@" + std::to_string(gen));
    });
    return span({cls("owner")}, text(p.name));
}

struct Shown {
    std::vector<std::string> owners;
    int generation = 0;
};

Node Owners(Scope& cx) {
    auto& shown = use_context<Signal<Shown>>(cx);
    const Shown& s = shown.read();
    // The name is the key, so "a" keeps its instance and its channel when "b" is dropped. Names in
    // the list must therefore differ.
    return div(each(s.owners, [&](const std::string& n) { return keyed(n, component(Owner, OwnerProps{n, s.generation})); }));
}

class Escape : public testing::Test {
protected:
    void SetUp() override { closes = &closes_; }
    void TearDown() override { closes = nullptr; }

    TestHost& start(std::vector<std::string> owners) {
        // The signal is replaced before the host is built, because the host's setup callback hands
        // it to the session.
        shown_ = Signal<Shown>(Shown{std::move(owners), 0});
        host_ = std::make_unique<TestHost>(component(Owners), [this](Session& s) { s.provide_root(shown_); });
        host_->settle();
        return *host_;
    }

    // The number of the global an owner's script names: the script holds "_deckEscapeN".
    static long number_in(const std::string& code) {
        // The tag includes the opening quote, hence the search for the closing one from at + 1.
        // For "_deckEscape7" at position 0 the tag is 12 long and the closing quote is at 13,
        // which leaves one character, 7.
        const std::string tag = "\"_deckEscape";
        auto at = code.find(tag);
        EXPECT_NE(at, std::string::npos) << code;
        // EXPECT_NE records the failure but goes on, so this return keeps npos out of the
        // arithmetic below.
        if (at == std::string::npos) return -1;
        auto end = code.find('"', at + 1);
        EXPECT_EQ(code.find(tag, end), std::string::npos) << "one name per script";
        return std::stol(code.substr(at + tag.size(), end - at - tag.size()));
    }

    Closes closes_;
    Signal<Shown> shown_;
    // Declared last and so destroyed first, while the signal and the log still exist.
    std::unique_ptr<TestHost> host_;
};

TEST_F(Escape, InstancesNumberTheirGlobalsInTheOrderOfFirstRenders) {
    auto& host = start({"a", "b", "c"});
    // One channel per instance, in the order of the owners' first renders, each naming its
    // own global as a JSON literal.
    ASSERT_EQ(host.channels().size(), 3u);
    // Only distances from the first number are checked, since earlier tests in the same process
    // may have used up some numbers.
    const long first = number_in(host.channels()[0].code);
    EXPECT_EQ(number_in(host.channels()[1].code), first + 1);
    EXPECT_EQ(number_in(host.channels()[2].code), first + 2);

    // A later render keeps the name and starts nothing new.
    shown_.update([](Shown& s) { s.generation = 1; });
    host.settle();
    EXPECT_EQ(host.channels().size(), 3u);
    EXPECT_TRUE(host.channels()[0].open);
}

TEST_F(Escape, TheHookDrawsItsNumberOnceForTheWholeProcess) {
    auto& host = start({"a"});
    const long first = number_in(host.channels()[0].code);
    TestHost other(component(Owners), [this](Session& s) { s.provide_root(shown_); });
    other.settle();
    ASSERT_EQ(other.channels().size(), 1u);
    EXPECT_EQ(number_in(other.channels()[0].code), first + 1) << "the counter is process-wide";
}

TEST_F(Escape, EachBooleanCallsTheNewestHandlerAndAnythingElseEndsTheWatch) {
    auto& host = start({"a", "b"});
    const auto a = host.channels()[0].id, b = host.channels()[1].id;
    host.send(a, true);
    host.send(b, true);
    host.settle();
    EXPECT_THAT(closes_.calls, testing::ElementsAre("a@0", "b@0"));

    shown_.update([](Shown& s) { s.generation = 1; });
    host.settle();
    host.send(a, false);  // any boolean counts
    host.settle();
    EXPECT_THAT(closes_.calls, testing::ElementsAre("a@0", "b@0", "a@1"));

    host.send(b, "Escape");  // not a boolean: b's watch ends
    host.settle();
    // This message is dropped because b's watch has ended, while a still answers with its
    // generation 1 handler. That adds one more "a@1" and no "b@1".
    host.send(b, true);
    host.send(a, true);
    host.settle();
    EXPECT_THAT(closes_.calls, testing::ElementsAre("a@0", "b@0", "a@1", "a@1"));
}

TEST_F(Escape, ARemovedOwnerIsNeverCalledAndANewOneGetsANewName) {
    auto& host = start({"a", "b"});
    const long b_number = number_in(host.channels()[1].code);
    const auto b = host.channels()[1].id;
    shown_.update([](Shown& s) { s.owners = {"a"}; });
    host.settle();
    EXPECT_FALSE(host.channels()[1].open) << "dropping the owner closes its channel";
    host.send(b, true);
    host.settle();
    EXPECT_TRUE(closes_.calls.empty());

    shown_.update([](Shown& s) { s.owners = {"a", "b"}; });
    host.settle();
    // Closed channels stay in the list: a, the old b and the new b make three, and back() is the
    // newest.
    ASSERT_EQ(host.channels().size(), 3u);
    EXPECT_GT(number_in(host.channels().back().code), b_number);
    host.send(host.channels().back().id, true);
    host.settle();
    EXPECT_THAT(closes_.calls, testing::ElementsAre("b@0"));
}

TEST_F(Escape, APageLoadedAgainGetsTheListenerBackUnderTheSameName) {
    auto& host = start({"a"});
    const long number = number_in(host.channels()[0].code);
    host.reload();
    host.settle();
    // The reload opens a second channel for the same instance, so the old entry is at 0 and the
    // live one at 1.
    ASSERT_EQ(host.channels().size(), 2u);
    EXPECT_EQ(number_in(host.channels()[1].code), number);
    host.send(host.channels()[1].id, true);
    host.settle();
    EXPECT_THAT(closes_.calls, testing::ElementsAre("a@0"));
}

TEST(EscapeScript, NamesTheGlobalAsAJsonLiteralAndComparesOnlyTheKey) {
    const std::string js = escape::escape_script("_deckEscape7");
    EXPECT_THAT(js, testing::HasSubstr("\"_deckEscape7\""));
    EXPECT_THAT(js, testing::HasSubstr("removeEventListener('keydown'"));
    EXPECT_THAT(js, testing::HasSubstr("addEventListener('keydown'"));
    EXPECT_THAT(js, testing::HasSubstr("e.key === 'Escape'"));
    // The script has no test of ctrlKey, so Escape counts with Ctrl held as well.
    EXPECT_THAT(js, testing::Not(testing::HasSubstr("ctrlKey")));
}

}  // namespace
