// What view authors write: conditional props, string views, the <style> element, twins of
// helpers hidden by locals, props holding nodes, named failures, the page from a task, and the
// session's own timings.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/webui/test_host.hpp"
#include "platform/webui/webui.hpp"

using namespace platform::webui;
using namespace std::chrono_literals;
using platform::runtime::Task;

namespace {

// ---- when ----

struct Toggle {
    Signal<bool> on;
    Signal<int> clicks;
};

Node Toggled(Scope& cx) {
    auto& t = use_context<Toggle>(cx);
    // read() ties this render to the signal, so setting it renders the button again. The handler
    // uses peek(), which takes the value without such a tie.
    const bool on = t.on.read();
    // The handler gets its own copy of the signal handle. Copies share one value, so a click is
    // seen through the test's t.clicks.
    auto clicks = t.clicks;
    return button({cls("b"), when(on, title("Save")), when(on, value("v")),
                   when(on, on_click([clicks] { clicks.set(clicks.peek() + 1); }))},
                  text("Save"));
}

TEST(ViewApi, WhenAddsAnAttributePropertyOrHandlerOnlyWhileItsConditionHolds) {
    Toggle t{Signal<bool>(false), Signal<int>(0)};
    TestHost host(component(Toggled), [&](Session& s) { s.provide_root(t); });
    struct Step {
        bool on;
        const char* html;
        int clicks_after_click;
    };
    // The steps run on one host, in order. The first click finds no handler and leaves 0, the
    // second counts to 1, and the third still shows 1 because the handler went away with the title
    // attribute.
    const Step steps[] = {
        {false, R"(<button class="b">Save</button>)", 0},
        {true, R"(<button class="b" title="Save" {value=v}>Save</button>)", 1},
        {false, R"(<button class="b" {value=v}>Save</button>)", 1},  // a property stays as set
    };
    for (const Step& s : steps) {
        t.on.set(s.on);
        // The page shows the new value only after settle(), so html() must not be read before it.
        host.settle();
        EXPECT_EQ(host.html(), s.html) << "on=" << s.on;
        host.click("button");
        EXPECT_EQ(t.clicks.peek(), s.clicks_after_click) << "on=" << s.on;
    }
}

// ---- string views, <style>, twins ----

constexpr std::string_view kKey = "contact";
constexpr std::string_view kLabel = "Contact";

Node Labels(Scope&) {
    // Inside this function title(...) would now be a call on a string and would not compile. The
    // twins such as title_attr and value_prop reach the same helpers under names the locals don't
    // hide.
    const std::string title = "local title";  // hides title()
    const std::string value = "local value";  // hides value()
    const std::string label = "local label";  // hides label()
    const std::string type = "text";          // hides type()
    const int rows = 3;                       // hides rows()
    const bool selected = true;               // hides selected()
    return div({cls(kKey)},
               style_el(text(".a { color: red }")),
               keyed(kKey, span({title_attr(kLabel), aria_label(kLabel)}, text(kLabel))),
               label_el({title_attr(title)}, text(label)),
               textarea({rows_attr(rows), value_prop(value)}),
               input({type_attr(type), value_prop(kKey)}),
               option({selected_prop(selected)}, text("one")),
               p_el(text("para")));
}

TEST(ViewApi, StringViewsStyleElementsAndHelperTwinsRenderLikeTheOriginals) {
    TestHost host(component(Labels));
    // Attributes don't print in the order written: the span gives title first, yet aria-label
    // comes out first. Properties print in braces after the attributes.
    EXPECT_EQ(host.html(),
              R"(<div class="contact"><style>.a { color: red }</style>)"
              R"(<span aria-label="Contact" title="Contact">Contact</span>)"
              R"(<label title="local title">local label</label>)"
              R"(<textarea rows="3" {value=local value}></textarea>)"
              R"(<input type="text" {value=contact}></input>)"
              R"(<option {selected=true}>one</option><p>para</p></div>)");
}

// ---- nodes in props ----

TEST(ViewApi, NodesCompareByWhatTheyShowAndNodesWithClosuresOnlyToThemselves) {
    // A closure can't be compared by content, so two buttons built from the same source text count
    // as different. This one description is copied into both sides of a case, which makes them
    // equal.
    const Node shared_handler = button({on_click([] {})}, text("x"));
    const Node shared_component = component(Labels);
    // Each case changes one thing, such as a key, a tag or a child, so a failure names the part
    // the comparison missed.
    struct Case {
        const char* what;
        Node a, b;
        bool equal;
    };
    const Case cases[] = {
        {"same element built twice", div({cls("c")}, text("t")), div({cls("c")}, text("t")), true},
        {"nothing and empty", Node{}, empty(), true},
        {"same fragment", fragment(text("a"), span(text("b"))), fragment(text("a"), span(text("b"))), true},
        {"other text", div(text("t")), div(text("u")), false},
        {"other attribute", div({cls("c")}), div({cls("d")}), false},
        {"other property", input({value("a")}), input({value("b")}), false},
        {"other tag", div(), span(), false},
        {"other key", keyed("a", div()), keyed("b", div()), false},
        {"keyed and not", keyed("a", div()), div(), false},
        {"a child more", div(text("a")), div(text("a"), text("b")), false},
        {"handlers built twice", button({on_click([] {})}, text("x")), button({on_click([] {})}, text("x")), false},
        {"handler in a child", div(button({on_click([] {})})), div(button({on_click([] {})})), false},
        {"one handler, one description", shared_handler, shared_handler, true},
        {"components built twice", component(Labels), component(Labels), false},
        {"one component, one description", shared_component, shared_component, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        // Asked both ways round, so a comparison that only walks the left side's children would
        // fail on "a child more".
        EXPECT_EQ(c.b == c.a, c.equal) << c.what;
    }
}

struct Frame {
    Signal<int> tick;
    Signal<std::string> heading;
    // Shared, so the click handler can hold its own pointer while the test reads the same lines.
    std::shared_ptr<std::vector<std::string>> log;
};

struct HeaderProps {
    std::string title;
    Node controls;
    // The default comparison covers the title and the node. Its answer decides whether the child
    // is rendered again, so a field left out of it could leave an old header on the page.
    bool operator==(const HeaderProps&) const = default;
};

// Shared by the whole process and counted by each Header render, so a test that expects exact
// numbers must set it to 0 before it makes its host.
int header_renders = 0;

Node Header(Scope&, const HeaderProps& p) {
    ++header_renders;
    return header({cls("h")}, h1(text(p.title)), p.controls);
}

// Renders two headers. The first depends on the heading alone and holds a node without closures,
// so its props can be equal from one render to the next. The second gets a new closure each time,
// so its props never are.
Node Framed(Scope& cx) {
    auto& f = use_context<Frame>(cx);
    const int tick = f.tick.read();
    const std::string& heading = f.heading.read();
    auto log = f.log;
    // With a handler: rendered again with its parent, and the click sees the newest tick.
    Node controls = button({cls("close"), on_click([log, tick] { log->push_back(std::to_string(tick)); })}, text("x"));
    return div(component(Header, HeaderProps{heading, span({cls("s")}, text("static"))}),
               component(Header, HeaderProps{"with controls", std::move(controls)}));
}

TEST(ViewApi, APropHoldingANodeSkipsTheChildWhenEqualAndNeverKeepsAStaleHandler) {
    // The log starts as an empty vector, not a null pointer, because the handler pushes into it
    // without a check.
    Frame f{Signal<int>(0), Signal<std::string>("Week"), std::make_shared<std::vector<std::string>>()};
    header_renders = 0;
    TestHost host(component(Framed), [&](Session& s) { s.provide_root(f); });
    EXPECT_EQ(header_renders, 2);
    f.tick.set(1);
    host.settle();
    // One more than the first two: a new tick renders Framed again, but only the header with the
    // button has changed props.
    EXPECT_EQ(header_renders, 3);  // the static header was skipped
    host.click("button.close");
    f.heading.set("Month");
    host.settle();
    // Both headers render this time, 3 + 2: the first has a new title and the second a new
    // handler.
    EXPECT_EQ(header_renders, 5);
    EXPECT_EQ(host.text("header"), "Monthstatic");
    f.tick.set(2);
    host.settle();
    host.click("button.close");
    // Each click logs the tick captured by the latest render. A handler kept from the first render
    // would have logged "0".
    EXPECT_EQ(*f.log, (std::vector<std::string>{"1", "2"}));
}

// ---- names in logs ----

Node Broken(Scope&) { throw std::runtime_error("no such theme"); }

// The sleep lets the render finish first, so the failure comes from the task and not from the
// render. Throwing before the first co_await would not separate the two as clearly.
Node FeedReader(Scope& cx) {
    use_task(cx, []() -> Task<void> {
        co_await platform::runtime::sleep(1ms);
        throw std::runtime_error("feed unreachable");
    });
    return empty();
}

namespace inner {
Node Nested(Scope&) { throw std::logic_error("bad state"); }
}  // namespace inner

// The failing components are siblings, which shows that one failure doesn't stop the others from
// being rendered or from starting their tasks.
Node Several(Scope&) { return div(component(Broken), component(FeedReader), component(inner::Nested)); }

TEST(ViewApi, FailuresNameTheComponentTheyHappenedIn) {
    TestHost host(component(Several));
    // Moves the host's clock past the 1 ms sleep; without it the task's line would be missing from
    // the log.
    host.advance(5ms);
    // The render failures come first, in tree order, and the task's failure follows once the time
    // has passed. Nested is logged without its namespace.
    EXPECT_EQ(host.log_lines(), (std::vector<std::string>{"render of Broken failed: no such theme",
                                                          "render of Nested failed: bad state",
                                                          "task of FeedReader failed: feed unreachable"}));
}

// ---- the page from a task ----

struct Sent {
    Signal<int> got;
};

Node Listener(Scope& cx) {
    auto& s = use_context<Sent>(cx);
    auto got = s.got;
    // The page arrives as a by-value parameter, so the coroutine's own frame keeps it across the
    // co_await.
    use_task(cx, [got](Page page) -> Task<void> {
        Channel ch = page.open("send(1);");
        auto m = co_await ch.recv();
        // A failed receive or a message that isn't an integer leaves the signal as it was. With 41
        // sent, the value goes from 0 to 41 and the button's text follows.
        if (m && m->is_number_integer()) got.set(got.peek() + m->get<int>());
    });
    // use_task above starts its work along with the component, while this handle lets an event
    // handler start a task later, here once per click.
    auto tasks = use_tasks(cx);
    return button({cls("later"), on_click([tasks] {
                       tasks.spawn([](Page page) -> Task<void> {
                           page.run("/* later */");
                           co_return;
                       });
                   })},
                  text(std::to_string(got.read())));
}

TEST(ViewApi, TasksGetThePageAsAParameter) {
    Sent s{Signal<int>(0)};
    TestHost host(component(Listener), [&](Session& ss) { ss.provide_root(s); });
    // Stops the test here on failure, because the next lines index the first channel.
    ASSERT_EQ(host.channels().size(), 1u);
    EXPECT_EQ(host.channels()[0].code, "send(1);");
    host.send(host.channels()[0].id, 41);
    host.settle();
    EXPECT_EQ(host.text("button"), "41");
    host.click("button.later");
    ASSERT_FALSE(host.scripts().empty());
    EXPECT_EQ(host.scripts().back(), "/* later */");
}

TEST(ViewApi, APageKeptAfterItsSessionDoesNothingAndItsChannelsFail) {
    Page kept;
    {
        TestHost host(component(Labels));
        // Copied out while the session is alive; the closing brace then destroys the host and its
        // session and leaves only this page.
        kept = host.session().page();
    }
    kept.run("/* nobody */");
    Channel ch = kept.open("send(1);");
    platform::runtime::VirtualExecutor ex;
    std::string why;
    // The channel and the string are parameters, not captures. The lambda is a temporary that dies
    // at the end of this statement, while the coroutine runs later in run_until_idle(), so
    // captures would be read after their object was gone. Both references point to locals that
    // outlive the run.
    auto t = platform::runtime::spawn(ex, [](Channel& c, std::string& out) -> Task<void> {
        auto m = co_await c.recv();
        if (!m) out = m.error();
    }(ch, why));
    ex.run_until_idle();
    // The receive ends with an error instead of waiting for a message that can't come.
    EXPECT_EQ(why, "the page went away");
}

// ---- timings ----

Node Rows(Scope& cx) {
    auto n = use_context<Signal<int>>(cx).read();
    std::vector<Node> items;
    // The keys let the diff match old items with new ones: going from 100 to 101 items touches
    // only the item with key 100.
    for (int i = 0; i < n; ++i) items.push_back(keyed(i, li(text(std::to_string(i)))));
    return ul(std::move(items));
}

TEST(ViewApi, TheSessionTimesItsRendersDiffsAndBatches) {
    Signal<int> n(100);
    std::size_t sent_bytes = 0;
    TestHost host(component(Rows), [&](Session& s) { s.provide_root(n); });
    // Summed before the signal changes, so it covers exactly the messages behind the first
    // snapshot.
    for (const auto& m : host.messages()) sent_bytes += m.size();
    const auto first = host.session().timings();
    EXPECT_EQ(first.renders, 1u);
    EXPECT_EQ(first.batches, 1u);
    // For 100 items that is 402: two edits for the list, and for each item two for the li and two
    // for its text.
    EXPECT_EQ(first.edits, 2u + 4 * 100);  // the list, its items and their texts, each made and inserted
    EXPECT_EQ(first.bytes, sent_bytes);
    EXPECT_GT(first.render.count(), 0);
    EXPECT_GT(first.diff.count(), 0);
    EXPECT_GT(first.batch.count(), 0);

    n.set(101);
    host.settle();
    // The counters run for the whole session, so the earlier snapshot is subtracted to get this
    // change alone.
    const auto change = host.session().timings() - first;
    EXPECT_EQ(change.renders, 1u);
    EXPECT_EQ(change.batches, 1u);
    // One new li and its text, each made and inserted; the 100 old items cost nothing.
    EXPECT_EQ(change.edits, 4u);
    // The change went out as one batch, so the last message holds its bytes in full.
    EXPECT_EQ(change.bytes, host.messages().back().size());
}

}  // namespace
