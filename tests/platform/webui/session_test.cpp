// Reactive behaviour of the component tree: renders, effects, hooks, tasks, events, scripts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "platform/runtime/blocking.hpp"
#include "platform/runtime/watch.hpp"
#include "platform/webui/test_host.hpp"

using namespace platform::webui;
using platform::runtime::Task;
using namespace std::chrono_literals;

namespace {

// Shared state the components of a test read; reset per test.
struct World {
    // Components, effects and tasks append here, and comparing the whole list checks the order as
    // well as the content.
    std::vector<std::string> log;
    // renders_a counts the component at the root of a test, renders_b the Child below ParentView.
    int renders_a = 0, renders_b = 0;
};
// Null outside a WorldFixture test, so a component that uses it must be hosted from
// TEST_F(WorldFixture, ...); under a plain TEST it would dereference null.
World* w = nullptr;

struct WorldFixture : ::testing::Test {
    World world;
    // Components are free functions and cannot see the fixture, so they reach its World through
    // the global pointer. GoogleTest builds a new fixture for each test, which starts the counters
    // at zero.
    void SetUp() override { w = &world; }
    void TearDown() override { w = nullptr; }
};

// ---- one render per handler; effects after the batch, in creation order ----

struct Pair {
    // Copies of a Signal share one value: the tests write through their own copy and the component
    // that got another copy reacts.
    Signal<int> a, b;
};

Node Effects(Scope& cx) {
    auto& s = use_context<Pair>(cx);
    ++w->renders_a;
    // Each effect reads one signal and so reruns for that signal alone, while the render below
    // reads both.
    use_effect(cx, [s] { w->log.push_back("first sees a=" + std::to_string(s.a.read())); });
    use_effect(cx, [s] { w->log.push_back("second sees b=" + std::to_string(s.b.read())); });
    return div({cls("v")}, text(std::to_string(s.a.read() + s.b.read())),
                button({on_click([s] {
                            // peek() already sees the earlier write of the same handler: a goes 0,
                            // 1, 2 and b goes 0, 1, which makes the sum 3.
                            s.a.set(s.a.peek() + 1);
                            s.b.set(s.b.peek() + 1);
                            s.a.set(s.a.peek() + 1);
                        })},
                       text("go")));
}

}  // namespace

TEST_F(WorldFixture, SeveralWritesOfOneHandlerGiveOneRenderOneBatchThenEffectsInCreationOrder) {
    Pair s{Signal<int>(0), Signal<int>(0)};
    // The root context has to be provided here, before the first render, because Effects asks for
    // it as soon as it runs.
    TestHost host(component(Effects), [&](Session& ss) { ss.provide_root(s); });
    EXPECT_EQ(world.renders_a, 1);
    EXPECT_EQ(world.log, (std::vector<std::string>{"first sees a=0", "second sees b=0"}));
    world.log.clear();
    // Counted from here because the first drawing has already sent its own messages; the click may
    // add exactly one.
    const auto batches = host.session().batches();
    // Effects see the page already patched: record the DOM text at effect time.
    host.click("button");
    EXPECT_EQ(world.renders_a, 2);
    EXPECT_EQ(host.session().batches(), batches + 1);
    // The text of .v covers the whole subtree: the sum 3 followed by the button's "go".
    EXPECT_EQ(host.text(".v"), "3go");
    EXPECT_EQ(world.log, (std::vector<std::string>{"first sees a=2", "second sees b=1"}));

    // An equal value still notifies.
    world.log.clear();
    // Writes the value b already has. The component and the second effect run again because both
    // read b; the first effect reads only a and stays quiet.
    s.b.set(s.b.peek());
    host.settle();
    EXPECT_EQ(world.renders_a, 3);
    EXPECT_EQ(world.log, (std::vector<std::string>{"second sees b=1"}));
}

namespace {

// The render subscribes to b through read() but not to a, which it only peeks at.
Node PeekOnly(Scope& cx) {
    auto& s = use_context<Pair>(cx);
    ++w->renders_a;
    return span(text(std::to_string(s.a.peek()) + "/" + std::to_string(s.b.read())));
}

}  // namespace

TEST_F(WorldFixture, PeekDoesNotSubscribe) {
    Pair s{Signal<int>(1), Signal<int>(2)};
    TestHost host(component(PeekOnly), [&](Session& ss) { ss.provide_root(s); });
    s.a.set(10);
    host.settle();
    // Still the first render: the write to a changed the signal, but nobody was told.
    EXPECT_EQ(world.renders_a, 1);
    EXPECT_EQ(host.text("span"), "1/2");
    s.b.set(3);
    host.settle();
    EXPECT_EQ(world.renders_a, 2);
    // The render caused by b picks up the current a as well, so the 10 written earlier appears
    // only now.
    EXPECT_EQ(host.text("span"), "10/3");
}

// ---- skipping unchanged children; newest callbacks; local state and keys ----

namespace {

struct ChildProps {
    std::string label;
    Callback<> on_pick;
    // This comparison decides whether a child can be skipped. on_pick takes part in it, yet the
    // test below gets no new render from a new lambda, so two callbacks must compare equal here.
    bool operator==(const ChildProps&) const = default;
};

// The click count is local to the instance, so the number in the button's text shows whether an
// instance was kept or replaced.
Node Child(Scope& cx, const ChildProps& p) {
    ++w->renders_b;
    auto clicks = use_signal(cx, 0);
    // The handler keeps its own copy of the props, because it runs long after the render that
    // received p has returned.
    return button({cls("child"), on_click([p, clicks] {
                       clicks.set(clicks.peek() + 1);
                       p.on_pick();
                   })},
                  text(p.label + ":" + std::to_string(clicks.read())));
}

struct Parent {
    Signal<int> tick;
    Signal<std::string> label;
    Signal<std::string> key;
};

Node ParentView(Scope& cx) {
    auto& s = use_context<Parent>(cx);
    ++w->renders_a;
    int tick = s.tick.read();
    auto label = s.label.read();
    auto k = s.key.read();
    // The lambda holds the tick of this render by value, so the logged number tells which render's
    // callback was called.
    Node child = component(Child, ChildProps{label, [tick] { w->log.push_back("picked at tick " + std::to_string(tick)); }});
    // An empty key stands for no key at all, which lets one component show the child unkeyed and
    // keyed.
    return div(span({cls("tick")}, text(std::to_string(tick))), k.empty() ? child : keyed(k, child));
}

}  // namespace

TEST_F(WorldFixture, UnchangedChildIsSkippedButCallsTheNewestCallback) {
    Parent s{Signal<int>(0), Signal<std::string>("x"), Signal<std::string>("")};
    TestHost host(component(ParentView), [&](Session& ss) { ss.provide_root(s); });
    s.tick.set(1);
    host.settle();
    s.tick.set(2);
    host.settle();
    // One first render and one for each of the two ticks.
    EXPECT_EQ(world.renders_a, 3);
    EXPECT_EQ(world.renders_b, 1);  // props equal: the callback does not count
    host.click(".child");           // its own state changed: it renders, the parent does not
    EXPECT_EQ(world.renders_a, 3);
    EXPECT_EQ(world.renders_b, 2);
    // The child was last drawn at tick 0, so skipping it must still have replaced its callback
    // with the one from tick 2.
    EXPECT_EQ(world.log, std::vector<std::string>{"picked at tick 2"});
}

TEST_F(WorldFixture, UnkeyedInstanceKeepsStateAcrossPropsAndANewKeyResetsIt) {
    Parent s{Signal<int>(0), Signal<std::string>("x"), Signal<std::string>("")};
    TestHost host(component(ParentView), [&](Session& ss) { ss.provide_root(s); });
    host.click(".child");
    host.click(".child");
    EXPECT_EQ(host.text(".child"), "x:2");
    // The element's id reveals whether the page kept the same button or was given a new one, which
    // the text alone cannot show.
    const auto id = host.get(".child").id;
    // New props do cause a render of the child, but in the same instance: the count stays at 2 and
    // only the label changes.
    s.label.set("y");
    host.settle();
    EXPECT_EQ(host.text(".child"), "y:2");
    EXPECT_EQ(host.get(".child").id, id);

    s.key.set("k1");  // unkeyed -> keyed: a new instance
    host.settle();
    EXPECT_EQ(host.text(".child"), "y:0");
    // Raises the count to 1 first; otherwise the 0 expected after the next key could not be told
    // from state that was kept.
    host.click(".child");
    s.key.set("k2");
    host.settle();
    EXPECT_EQ(host.text(".child"), "y:0");
    EXPECT_NE(host.get(".child").id, id);
}

// ---- context, render failures, bubbling, properties ----

namespace {

// Contexts are plain values: reactivity comes from the signals they hold.
struct Theme {
    Signal<std::string> name;
};

// The signal is read before the throw, so even the failed render is subscribed, and a later good
// name brings the component back.
Node Broken(Scope& cx) {
    auto name = use_context<Theme>(cx).name.read();
    if (name == "bad") throw std::runtime_error("no such theme");
    return span({cls("theme")}, text(name));
}

// which is handed on without being read here, so a click redraws Broken and leaves the two buttons
// alone.
Node ThemeRoot(Scope& cx) {
    auto which = use_signal(cx, std::string("dark"));
    provide_context(cx, Theme{which});
    return div(component(Broken), button({cls("bad"), on_click([which] { which.set("bad"); })}, text("b")),
               button({cls("good"), on_click([which] { which.set("light"); })}, text("g")));
}

}  // namespace

TEST(Session, RenderFailureIsLoggedAndRendersNothingForThatSubtree) {
    TestHost host(component(ThemeRoot));
    EXPECT_EQ(host.text(".theme"), "dark");
    host.click(".bad");
    EXPECT_EQ(host.count(".theme"), 0u);
    // The failure is contained: the buttons beside the failed component stay and can still be
    // clicked.
    EXPECT_EQ(host.count("button"), 2u);
    ASSERT_EQ(host.log_lines().size(), 1u);
    EXPECT_NE(host.log_lines()[0].find("no such theme"), std::string::npos);
    host.click(".good");
    EXPECT_EQ(host.text(".theme"), "light");
}

TEST(Session, MissingContextFailsOnlyThatRender) {
    // Broken is the root here and no one provides a Theme, so the whole page stays empty and the
    // log gives the reason.
    TestHost host(component(Broken));
    EXPECT_EQ(host.html(), "");
    ASSERT_EQ(host.log_lines().size(), 1u);
    EXPECT_NE(host.log_lines()[0].find("no context"), std::string::npos);
}

namespace {

// A handler may take no argument or the Event; only one that takes the Event can stop it from
// going further out.
Node Bubbles(Scope&) {
    return div({cls("outer"), on_click([] { w->log.push_back("outer"); })},
               div({cls("middle"), on_click([] { w->log.push_back("middle"); })},
                   button({cls("plain"), on_click([] { w->log.push_back("plain"); })}, text("p")),
                   button({cls("stop"), on_click([](Event& e) {
                               w->log.push_back("stop");
                               e.stop_propagation();
                           })},
                          span({cls("inner")}, text("s")))));
}

}  // namespace

TEST_F(WorldFixture, EventsBubbleInCppUntilStopped) {
    TestHost host(component(Bubbles));
    host.click(".plain");
    EXPECT_EQ(world.log, (std::vector<std::string>{"plain", "middle", "outer"}));
    world.log.clear();
    host.click(".inner");  // a span without a handler: its button stops the event
    EXPECT_EQ(world.log, (std::vector<std::string>{"stop"}));
}

namespace {

// The box shows the text signal and also writes it, while the tick box decides whether the box is
// enabled.
Node Form(Scope& cx) {
    auto text_v = use_signal(cx, std::string("hello"));
    auto on = use_signal(cx, true);
    return div(input({cls("box"), type("text"), value(text_v.read()), disabled(!on.read()),
                      on_input([text_v](const std::string& v) { text_v.set(v); })}),
               input({cls("tick"), type("checkbox"), checked(on.read()),
                      on_change([on](const std::string&) { on.set(!on.peek()); })}),
               span({cls("echo")}, text(text_v.read())));
}

}  // namespace

TEST(Session, PropertiesAreNotAttributesAndTypedValuesAreNotSentBack) {
    TestHost host(component(Form));
    auto& box = host.get(".box");
    EXPECT_EQ(box.value(), "hello");
    // The text lives in the element's value property and must not appear as an attribute of the
    // same name. disabled is an attribute, and false leaves it out altogether instead of writing
    // "false".
    EXPECT_FALSE(box.attr("value"));
    EXPECT_TRUE(host.get(".tick").flag("checked"));
    EXPECT_FALSE(box.attr("disabled"));

    // Taken after the first drawing, so the difference counts only the edits that answer the input
    // event.
    auto before = host.edits_applied();
    host.input(".box", "hello!");
    EXPECT_EQ(host.text(".echo"), "hello!");
    EXPECT_EQ(host.edits_applied() - before, 1u);  // only the echo's text: the box already holds it

    // The handler ignores the value sent and flips its own state, so the same message turns the
    // box off here and on again below.
    host.change(".tick", "on");
    EXPECT_FALSE(host.get(".tick").flag("checked"));
    EXPECT_EQ(host.attr(".box", "disabled"), "");
    host.change(".tick", "on");
    EXPECT_FALSE(host.attr(".box", "disabled"));
}

namespace {

// Changes the typed text, so the host's answer differs from what the field holds and a value edit
// has to be sent.
Node Upper(Scope& cx) {
    auto v = use_signal(cx, std::string());
    return input({cls("up"), value(v.read()), on_input([v](const std::string& s) {
                      std::string u = s;
                      // toupper is undefined for negative values, which bytes above 127 would be
                      // where char is signed, hence the cast.
                      for (auto& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
                      v.set(u);
                  })});
}

}  // namespace

TEST(Session, StaleValueEditAfterANewerInputKeepsTheNewerText) {
    TestHost host(component(Upper));
    host.hold_batches(true);    // the page is busy: batches wait
    host.input(".up", "a");     // seq 1 -> host answers "A" with seq 1
    host.input(".up", "ab");    // seq 2 typed before that answer arrived -> "AB" with seq 2
    EXPECT_EQ(host.value(".up"), "ab");
    // Both answers now reach the page. "A" belongs to input 1 while the field has already seen
    // input 2, so it is dropped; "AB" answers input 2 and is applied.
    host.release_batches();
    EXPECT_EQ(host.value(".up"), "AB");
    // The first answer ("A", seq 1) was skipped: check it was really sent.
    bool saw_stale = false;
    for (auto& m : host.messages())
        if (m.find(R"("seq":1)") != std::string::npos && m.find(R"("value","A"])") != std::string::npos) saw_stale = true;
    EXPECT_TRUE(saw_stale);

    // During an IME composition the page never sets the value.
    host.get(".up").composing = true;
    host.input(".up", "x");  // the host answers "X", which must wait
    EXPECT_EQ(host.value(".up"), "x");
    host.get(".up").composing = false;
}

TEST(Session, BatchesCarryTheLastEventSeq) {
    TestHost host(component(Form));
    host.input(".box", "x");
    const std::string& last = host.messages().back();
    EXPECT_NE(last.find(R"("seq":1)"), std::string::npos) << last;
    // The click takes number 2 although nothing answers it, so the next input carries 3.
    host.click(".echo");  // no handler: no batch
    host.input(".box", "xy");
    EXPECT_NE(host.messages().back().find(R"("seq":3)"), std::string::npos) << host.messages().back();
}

// ---- tasks ----

namespace {

struct Show {
    Signal<bool> on;
};

// The loop has no end of its own: the task stops only when its component goes and the task is
// dropped at the sleep.
Node Ticker(Scope& cx) {
    auto n = use_signal(cx, 0);
    use_task(cx, [n]() -> Task<void> {
        for (;;) {
            co_await platform::runtime::sleep(100ms);
            n.set(n.peek() + 1);
        }
    });
    return span({cls("ticks")}, text(std::to_string(n.read())));
}

// Lets a test decide when the blocking job ends. Atomic because the worker thread reads it while
// the test thread writes it.
std::atomic<bool> release_job{false};

Node Loader(Scope& cx) {
    auto result = use_signal(cx, std::string("loading"));
    use_task(cx, [result]() -> Task<void> {
        // The job runs on another thread and touches only the flag; the signal is written after
        // the await, back in the task.
        auto h = platform::runtime::spawn_blocking([] {
            while (!release_job) std::this_thread::sleep_for(1ms);
            return std::string("loaded");
        });
        auto r = co_await h;
        // Proof that the task went on after the await, which must not happen once the component is
        // gone.
        w->log.push_back("late result applied");
        // A failed job shows its message in place of the result.
        result.set(r.has_value() ? r.value() : r.message());
    });
    return span({cls("load")}, text(result.read()));
}

Node Toggle(Scope& cx) {
    auto& s = use_context<Show>(cx);
    if (!s.on.read()) return text("gone");
    return div(component(Ticker), component(Loader));
}

}  // namespace

TEST_F(WorldFixture, TasksRunBetweenRendersAndDieWithTheirComponent) {
    // The flag is global, so it may still be set from an earlier run.
    release_job = false;
    Show s{Signal<bool>(true)};
    TestHost host(component(Toggle), [&](Session& ss) { ss.provide_root(s); });
    EXPECT_EQ(host.text(".ticks"), "0");
    // With 100 ms per tick, 250 ms covers the ticks at 100 and 200; the third would come at 300.
    host.advance(250ms);
    EXPECT_EQ(host.text(".ticks"), "2");
    EXPECT_EQ(host.text(".load"), "loading");

    s.on.set(false);
    host.settle();
    EXPECT_EQ(host.html(), "gone");
    EXPECT_EQ(host.executor().pending_timers(), 0u);  // the ticker's sleep was deregistered
    release_job = true;                               // the blocking job ends after its owner went
    // Real time for the worker, which looks at the flag every millisecond. The advance below moves
    // the host's own clock, so a late result would have its chance to be applied before the log is
    // checked.
    std::this_thread::sleep_for(20ms);
    host.advance(1s);
    EXPECT_TRUE(world.log.empty());
    EXPECT_TRUE(host.log_lines().empty());
}

namespace {

// The throw comes after an await, so it happens in a resumed task, long after the render has
// returned successfully.
Node Failing(Scope& cx) {
    use_task(cx, []() -> Task<void> {
        co_await platform::runtime::sleep(1ms);
        throw std::runtime_error("feed unreachable");
    });
    return empty();
}

}  // namespace

TEST(Session, TaskFailureIsLogged) {
    TestHost host(component(Failing));
    // The sleep lasts 1 ms, so 5 ms are enough to reach the throw.
    host.advance(5ms);
    ASSERT_EQ(host.log_lines().size(), 1u);
    EXPECT_NE(host.log_lines()[0].find("feed unreachable"), std::string::npos);
}

// ---- scripts in the page ----

namespace {

struct Closer {
    Signal<bool> open;
    Signal<int> closes;
};

Node EscapeWatcher(Scope& cx) {
    auto& s = use_context<Closer>(cx);
    auto& page = cx.page();
    // page is itself a reference, so capturing it by reference refers to the page object and not
    // to a local variable of this render.
    use_task(cx, [&page, s]() -> Task<void> {
        // The channel lives in the task's frame. When the component goes, the task is destroyed
        // and the channel closes with it.
        Channel ch = page.open("window.addEventListener('keydown', e => send(e.key === " + js_literal("Escape") +
                               "));");
        for (;;) {
            auto m = co_await ch.recv();
            // A closed channel and a message that is not a boolean both end the task, after which
            // nobody counts any more.
            if (!m || !m->is_boolean()) co_return;
            // false stands for a key other than Escape; it is ignored and the loop waits for the
            // next message.
            if (m->get<bool>()) s.closes.set(s.closes.peek() + 1);
        }
    });
    // Reading closes here makes the effect run again after each change, so the last script shows
    // the count the page was told.
    use_effect(cx, [&page, s] { page.run("/* closes */ " + js_literal(s.closes.read())); });
    return span({cls("panel")}, text("panel"));
}

Node Holder(Scope& cx) {
    auto& s = use_context<Closer>(cx);
    return div(s.open.read() ? component(EscapeWatcher) : empty());
}

}  // namespace

TEST(Session, ChannelsCarryPageMessagesUntilTheirOwnerGoes) {
    Closer s{Signal<bool>(true), Signal<int>(0)};
    TestHost host(component(Holder), [&](Session& ss) { ss.provide_root(s); });
    ASSERT_EQ(host.channels().size(), 1u);
    // A copy taken now: its open flag does not follow later changes, which is why the list is
    // asked again after the owner has gone.
    auto ch = host.channels()[0];
    EXPECT_TRUE(ch.open);
    EXPECT_NE(ch.code.find("\"Escape\""), std::string::npos);
    host.send(ch.id, true);
    host.send(ch.id, false);
    host.send(ch.id, true);
    // The messages true, false, true raise the count twice.
    EXPECT_EQ(s.closes.peek(), 2);
    EXPECT_EQ(host.scripts().back(), "/* closes */ 2");

    s.open.set(false);  // the owner goes: the channel closes in the page
    host.settle();
    EXPECT_FALSE(host.channels()[0].open);
    host.send(ch.id, true);
    EXPECT_EQ(s.closes.peek(), 2);

    s.open.set(true);   // a new instance: a new channel; a non-boolean message ends its task
    host.settle();
    ASSERT_EQ(host.channels().size(), 2u);
    // This ends the task of the new instance, so the true that follows finds no receiver and the
    // count stays at 2.
    host.send(host.channels()[1].id, "what");
    host.send(host.channels()[1].id, true);
    EXPECT_EQ(s.closes.peek(), 2);
}

TEST(Session, ReloadSendsTheWholeTreeAgainAndKeepsState) {
    TestHost host(component(Form));
    // Text that exists only in the component's state, so the page after the reload can show it
    // only if the session kept that state.
    host.input(".box", "kept");
    const std::string before = host.html();
    host.reload();
    EXPECT_EQ(host.html(), before);
    host.input(".box", "kept!");  // events of the new page (seq from 1) work
    EXPECT_EQ(host.text(".echo"), "kept!");
}

TEST(JsLiteral, DataGoesInAsJson) {
    // The quote is escaped, and the line separator U+2028 comes out as an escape sequence instead
    // of as the raw character.
    EXPECT_EQ(js_literal("a\"b</script>\u2028"), R"("a\"b</script>\u2028")");
    EXPECT_EQ(js_literal(nlohmann::json{{"k", 1}}), R"({"k":1})");
}

namespace {

// A plain variable and no signal: changing it causes no render, so it must be set before the host
// that shows it is created.
std::string shown_bytes;
Node Shows(Scope&) { return div({cls("t")}, text(shown_bytes)); }

}  // namespace

TEST(Session, TextsThatAreNotUtf8ReachThePageAsReplacementCharacters) {
    // The UTF-8 form of U+FFFD. Invalid input gives one for each byte, not one for each sequence:
    // the three bytes of the surrogate become three of them.
    const std::string r = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xE2\x82", "a" + r + r},          // cut short: one per byte
        {"\xF5\x80\x80", r + r + r},          // never a lead byte
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xC0\xAF", r + r},                  // overlong
    };
    for (const auto& [bytes, expected] : cases) {
        shown_bytes = bytes;
        TestHost host(component(Shows));
        EXPECT_EQ(host.text(".t"), expected) << bytes;
    }
}

namespace {

struct Reopen {
    Signal<bool> show;
    Signal<int> value;
};

Node Shown(Scope& cx) { return span({cls("shown")}, text(std::to_string(use_context<Reopen>(cx).value.read()))); }

// Opener reads only show. The number is read by Shown itself, so only a subscription of the new
// instance can bring a later value to the page.
Node Opener(Scope& cx) {
    auto& s = use_context<Reopen>(cx);
    return div(s.show.read() ? component(Shown) : empty());
}

}  // namespace

TEST(Session, AReopenedComponentIsSubscribedAgain) {
    // Closing and opening a panel makes a new instance, often where the old one lived in memory.
    Reopen s{Signal<bool>(true), Signal<int>(1)};
    TestHost host(component(Opener), [&](Session& ss) { ss.provide_root(s); });
    // Runs four rounds, with the values 2 to 5, which gives a new instance several chances to land
    // where an old one was.
    for (int i = 2; i < 6; ++i) {
        s.show.set(false);
        host.settle();
        s.show.set(true);
        host.settle();
        // Written while the panel is already open, so the first render of the new instance cannot
        // account for the new number.
        s.value.set(i);
        host.settle();
        EXPECT_EQ(host.text(".shown"), std::to_string(i));
    }
}

namespace {

std::atomic<bool> install_may_finish{false};

Node Installer(Scope& cx) {
    auto stage = use_signal(cx, std::string("idle"));
    // Hooks may run only during a render, so the task owner is fetched here and the click handler
    // uses it later.
    auto tasks = use_tasks(cx);
    auto start = [tasks, stage] {
        tasks.spawn([stage]() -> Task<void> {
            platform::runtime::Watch<int> progress(0);
            // The worker gets a copy of the Watch, and the copies share one value: the 50 set on
            // the worker's thread is what the loop below reads. mutable lets the lambda change its
            // own copy.
            auto job = platform::runtime::spawn_blocking([progress]() mutable {
                progress.set(50);
                while (!install_may_finish) std::this_thread::sleep_for(1ms);
                return std::string("installed");
            });
            // Polls the job every 200 ms so the stage can show progress. Once it has finished, the
            // await below only collects its result.
            while (!job.is_finished()) {
                stage.set("at " + std::to_string(progress.get()));
                co_await platform::runtime::sleep(200ms);
            }
            auto r = co_await job;
            stage.set(r.has_value() ? r.value() : "job " + std::to_string(job.id()) + ": " + r.message());
        });
    };
    return div(button({cls("go"), on_click(start)}, text("Install")), span({cls("stage")}, text(stage.read())));
}

// Setting the signal to false removes the Installer together with the task its handler started.
Node MaybeInstaller(Scope& cx) {
    auto& s = use_context<Show>(cx);
    return s.on.read() ? component(Installer) : text("closed");
}

}  // namespace

TEST(Session, HandlersStartTasksTheirComponentOwns) {
    install_may_finish = false;
    Show s{Signal<bool>(true)};
    TestHost host(component(MaybeInstaller), [&](Session& ss) { ss.provide_root(s); });
    host.click(".go");
    // The worker runs in real time while the task's sleep follows the host's clock. Each attempt
    // therefore advances one polling step until the worker's 50 has been seen.
    ASSERT_TRUE(host.executor().run_until([&] {
        host.advance(200ms);
        return host.text(".stage") == "at 50";
    }));
    install_may_finish = true;
    ASSERT_TRUE(host.executor().run_until([&] {
        host.advance(200ms);
        return host.text(".stage") == "installed";
    }));

    // Dropped with its owner while the job still runs.
    install_may_finish = false;
    // Starts a second job with the flag down again, so it is certain to be still running when its
    // owner goes.
    host.click(".go");
    host.advance(200ms);
    s.on.set(false);
    host.settle();
    EXPECT_EQ(host.executor().pending_timers(), 0u);
    // The worker waits on this flag with no other way out, so it must be set even though the task
    // that wanted the result is gone.
    install_may_finish = true;
    std::this_thread::sleep_for(20ms);
    host.advance(1s);
    EXPECT_EQ(host.html(), "closed");
    EXPECT_TRUE(host.log_lines().empty());
}

TEST(Session, MalformedPageMessagesAreIgnored) {
    TestHost host(component(Form));
    const std::string before = host.html();
    // The first four are no known kind of message and are logged. The others are of kind "ev" or
    // "ch" with a wrong type, number or target, and are dropped without a log line.
    const std::vector<std::string> bad{
        "not json", "[]", R"({"t":5})", R"({"t":"nope"})", R"({"t":"ev"})", R"({"t":"ev","seq":1,"type":"click","id":"x"})",
        R"({"t":"ev","seq":-4,"type":"input","id":1,"value":7})", R"({"t":"ev","seq":2,"type":"drag","id":1})", R"({"t":"ev","seq":2,"type":5,"id":1})",
        R"({"t":"ev","seq":3,"type":"click","id":999999})", R"({"t":"ch","ch":"a","msg":1})", R"({"t":"ch","ch":77,"msg":1})",
    };
    for (auto& m : bad) host.session().receive(m);
    host.settle();
    EXPECT_EQ(host.html(), before);
    EXPECT_EQ(host.log_lines().size(), 4u);  // the ones that are not a message of a known kind
    // After all of these the session must still take a normal event.
    host.input(".box", "still works");
    EXPECT_EQ(host.text(".echo"), "still works");
}

namespace {

Node Fickle(Scope& cx) {
    auto flip = use_signal(cx, false);
    // peek() keeps flip from causing a render; the render after the click comes from n. The first
    // render calls signal, signal and the next one signal, once, signal, so the second hook is of
    // another kind.
    if (flip.peek()) {
        use_once(cx, [] { return 1; });  // a different hook where a signal was
    }
    auto n = use_signal(cx, 0);
    return button({on_click([flip, n] {
                       flip.set(true);
                       n.set(1);
                   })},
                  text(std::to_string(n.read())));
}

}  // namespace

TEST(Session, HooksCalledInAnotherOrderFailThatRender) {
    TestHost host(component(Fickle));
    host.click("button");
    // The failed render draws nothing, so the old button goes as well.
    EXPECT_EQ(host.count("button"), 0u);
    ASSERT_EQ(host.log_lines().size(), 1u);
    EXPECT_NE(host.log_lines()[0].find("different order"), std::string::npos);
}

namespace {

// A field whose handler names the line it was drawn for, as an editor does.
struct LineShown {
    Signal<int> line;
    // Points to the test's own list, which must outlive the host; the test declares it first, so
    // it is destroyed last.
    std::vector<std::pair<int, std::string>>* wrote;
};

Node LineField(Scope& cx) {
    auto& s = use_context<LineShown>(cx);
    // Copied into a plain number, so the handler keeps the line it was drawn for even after the
    // signal has moved on.
    const int line = s.line.read();
    return input({cls("field"), on_input([line, wrote = s.wrote](const std::string& v) { wrote->emplace_back(line, v); })});
}

}  // namespace

// The host changed what the field stands for (its line took another id), and a key arrives
// before the render that change asked for has run: the key reaches the field as it is now, and
// the page's newer text is not answered with the older one.
TEST(Session, AnEventReachesTheHandlersOfTheTreeAsTheHostLastChangedIt) {
    std::vector<std::pair<int, std::string>> wrote;
    LineShown s{Signal<int>(1), &wrote};
    TestHost host(component(LineField), [&](Session& ss) { ss.provide_root(s); });
    host.input(".field", "a");
    s.line.set(2);  // no render yet
    // The pending render has to run before the event is delivered. The handler of the old tree
    // would record {1, "ab"} instead of {2, "ab"}.
    host.input(".field", "ab");
    const std::vector<std::pair<int, std::string>> expected = {{1, "a"}, {2, "ab"}};
    EXPECT_EQ(wrote, expected);
    EXPECT_EQ(host.value(".field"), "ab");
}
