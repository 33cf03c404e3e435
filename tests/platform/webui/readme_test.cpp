// The examples of platform/webui/README.md, compiled and driven.
#include <gtest/gtest.h>

#include <optional>

#include "platform/webui/test_host.hpp"
#include "platform/webui/webui.hpp"

using namespace platform::webui;
using platform::runtime::Task;

namespace {

Node Greeting(Scope&, const std::string& name) {
    return p({cls("greeting")}, text("Hello, " + name));
}

struct Week {
    Signal<int> number;
};

Node WeekPicker(Scope& cx) {
    auto& week = use_context<Week>(cx);
    // The handlers run after this render is over, so they capture a copy of Week by value. A
    // copied Signal still reaches the same value: a click changes what the next render reads
    // through the context.
    Week w = week;
    return div({cls("week")},
               button({cls("prev"), on_click([w] { w.number.set(w.number.peek() - 1); })}, text("<")),
               span({cls("n")}, text(std::to_string(week.number.read()))),
               button({cls("next"), on_click([w] { w.number.set(w.number.peek() + 1); })}, text(">")));
}

Node Calendar(Scope& cx) {
    // Calendar does not read the number, so a click renders WeekPicker and not the component that
    // provides the context.
    provide_context_once(cx, [] { return Week{Signal<int>(1)}; });
    return component(WeekPicker);
}

std::vector<int> saved;
void save(int v) { saved.push_back(v); }

struct ChipProps {
    std::string label;
    std::size_t count;
    bool on;
    Callback<> on_click;
    // Callbacks do not count in this comparison, so a fresh lambda on each render does not make a
    // chip's props differ.
    bool operator==(const ChipProps&) const = default;
};

Node Chip(Scope&, const ChipProps& p) {
    return button({cls(p.on ? "chip chip-on" : "chip"), on_click(p.on_click)},
                  text(p.label), span({cls("chip-count")}, text(std::to_string(p.count))));
}

struct Ui {
    Signal<std::optional<std::string>> filter;
    Signal<std::string> search;
};

struct Choice {
    std::string text;
    std::size_t count;
    bool operator==(const Choice&) const = default;
};

Node Counter(Scope& cx, const std::vector<Choice>& choices) {
    auto n = use_signal(cx, 0);
    auto& ui = use_context<Ui>(cx);
    // Reading n inside the effect subscribes it: it saves 0 after the first render and then each
    // new count, whatever else makes Counter render.
    use_effect(cx, [n] { save(n.read()); });
    use_task(cx, [n]() -> Task<void> {
        for (;;) {
            co_await platform::runtime::sleep(std::chrono::milliseconds(1500));
            n.set(n.peek() + 1);
        }
    });
    // This read subscribes Counter to the filter. While the optional is empty it equals no label,
    // so no chip starts switched on.
    auto filter = ui.filter.read();
    Ui u = ui;
    return div({cls("counter")},
               each(choices, [&](const Choice& c) {
                   // The key ties a chip to its text and not to its position. The callback copies
                   // the text, because c is just a reference into the props of this render.
                   return keyed(c.text, component(Chip, ChipProps{c.text, c.count, filter == c.text,
                                                                  [u, t = c.text] { u.filter.set(t); }}));
               }),
               input({type("search"), value(u.search.read()),
                      on_input([u](const std::string& v) { u.search.set(v); })}),
               span({cls("n")}, text(std::to_string(n.read()))),
               button({cls("plus"), on_click([n] { n.set(n.peek() + 1); })}, text("+")));
}

}  // namespace

TEST(Readme, TheFirstComponentGreets) {
    TestHost host(component(Greeting, std::string("Ada")));
    EXPECT_EQ(host.text(".greeting"), "Hello, Ada");
}

TEST(Readme, AViewChangesTheContextItReadsFromAHandler) {
    TestHost host(component(Calendar));
    EXPECT_EQ(host.text(".week .n"), "1");
    host.click("button.next");
    host.click("button.next");
    EXPECT_EQ(host.text(".week .n"), "3");
    host.click("button.prev");
    EXPECT_EQ(host.text(".week .n"), "2");
    const auto root = Week{Signal<int>(40)};
    TestHost rooted(component(WeekPicker), [&](Session& s) { s.provide_root(root); });
    rooted.click("button.next");
    EXPECT_EQ(root.number.peek(), 41);
}

TEST(Readme, TheExampleComponentWorksAsDescribed) {
    saved.clear();
    Ui ui{Signal<std::optional<std::string>>(), Signal<std::string>("")};
    std::vector<Choice> choices{{"To do", 2}, {"Done", 3}};
    TestHost host(component(Counter, choices), [&](Session& s) { s.provide_root(ui); });
    EXPECT_EQ(saved, std::vector<int>{0});
    host.click("button.plus");
    EXPECT_EQ(host.text(".counter .n"), "1");
    // The chips are the first children of the counter's div, so the second child is "Done", and
    // its text joins label and count to "Done3".
    host.click("button.chip:nth-child(2)");
    EXPECT_EQ(ui.filter.peek(), std::optional<std::string>("Done"));
    EXPECT_EQ(host.text(".chip-on"), "Done3");
    host.input("input[type=search]", "abc");
    EXPECT_EQ(ui.search.peek(), "abc");
    host.advance(std::chrono::milliseconds(1500));
    EXPECT_EQ(host.text(".n"), "2");
    // The click gave 1 and the single 1500 ms tick gave 2. The filter and search changes rendered
    // Counter too but added no entry, because the effect does not read them.
    EXPECT_EQ(saved, (std::vector<int>{0, 1, 2}));
}
