// The diff: keyed and unkeyed siblings mixed, moves, duplicate keys, and the edits it sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/webui/test_host.hpp"

using namespace platform::webui;

namespace {

// Describes one child of the list as plain data, so the same tree can be rendered both by patching
// and from scratch. Only kind 6 renders its kids.
struct Item {
    int kind = 0;  // 0 div, 1 span, 2 component, 3 fragment, 4 empty, 5 text, 6 section with children
    std::optional<std::string> key;
    std::string txt;
    std::vector<Item> kids;
};

struct ListState {
    Signal<std::vector<Item>> items;
    Signal<int> bump{0};  // read by every Leaf: a write re-renders each Leaf on its own
};

struct LeafProps {
    std::string txt;
    std::string key;
    bool operator==(const LeafProps&) const = default;
};

// Gives one element, three nodes or none, depending on the bump plus the first character code. For
// "a" (97) a bump of 0 gives 97 % 3 = 1 and the bracketed form, a bump of 1 gives nothing, and a
// bump of 2 gives the bare element.
Node Leaf(Scope& cx, const LeafProps& p) {
    // The shape changes with the bump, so a Leaf rendered alone must find its place among
    // siblings it does not own.
    const int shape = (use_context<ListState>(cx).bump.read() + int(p.txt[0])) % 3;
    Node e = em({attr("data-key", p.key)}, text(p.txt));
    if (shape == 0) return e;
    if (shape == 1) return fragment(text("<"), e, text(">"));
    return empty();
}

// Every kind that makes an element puts the key in data-key, where the tests look it up by
// selector. Items without a key stay unkeyed among keyed siblings, which is the mixture under
// test.
Node render_item(const Item& it) {
    const std::string k = it.key.value_or("");
    Node n;
    switch (it.kind) {
        case 0: n = div({attr("data-key", k)}, text(it.txt)); break;
        case 1: n = span({attr("data-key", k), cls("c" + it.txt)}, text(it.txt)); break;
        case 2: n = component(Leaf, LeafProps{it.txt, k}); break;
        case 3: n = fragment(b({attr("data-key", k)}, text(it.txt)), text("|")); break;
        case 4: n = empty(); break;
        case 5: n = text(it.txt); break;
        default: n = section({attr("data-key", k)}, each(it.kids, render_item)); break;
    }
    return it.key ? keyed(*it.key, std::move(n)) : n;
}

// Reads the items but not the bump, so a bump alone must not render the list again. The fixed
// texts at both ends make sure that inserted and moved children have to be placed between
// neighbours that are not items.
Node List(Scope& cx) {
    auto& s = use_context<ListState>(cx);
    return div({cls("list")}, text("head"), each(s.items.read(), render_item), text("tail"));
}

// Provides the reference: a new host renders the data once, with no earlier tree to patch. The
// bump has to be passed along because it decides the shape of each Leaf.
std::string fresh_html(const std::vector<Item>& items, int bump = 0) {
    ListState s{Signal<std::vector<Item>>(items), Signal<int>(bump)};
    TestHost host(component(List), [&](Session& ss) { ss.provide_root(s); });
    return host.html();
}

Item random_item(std::mt19937& rng, int depth) {
    Item it;
    // Kind 6 can come up only at depth 0, so sections are nested one level deep at most.
    it.kind = int(rng() % (depth > 0 ? 6 : 7));
    if (rng() % 3) it.key = "k" + std::to_string(rng() % 8);  // a small pool: duplicates happen
    it.txt = std::string(1, char('a' + rng() % 4));
    if (it.kind == 6)
        for (int i = int(rng() % 4); i > 0; --i) it.kids.push_back(random_item(rng, depth + 1));
    return it;
}

// Applies one to four random edits to a copy, so the caller still has the old list: removal,
// insertion, swap, new text, shuffle, or a change inside one item.
std::vector<Item> mutate(std::vector<Item> v, std::mt19937& rng) {
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 6) {
            case 0:
                if (!v.empty()) v.erase(v.begin() + long(rng() % v.size()));
                break;
            case 1: v.insert(v.begin() + long(rng() % (v.size() + 1)), random_item(rng, 0)); break;
            case 2:
                // Both picks may be the same item, and then the list stays as it is.
                if (v.size() > 1) std::swap(v[rng() % v.size()], v[rng() % v.size()]);
                break;
            case 3:
                if (!v.empty()) v[rng() % v.size()].txt = std::string(1, char('a' + rng() % 4));
                break;
            case 4: std::shuffle(v.begin(), v.end(), rng); break;
            case 5:
                if (!v.empty()) {
                    auto& it = v[rng() % v.size()];
                    // An item that has kids is only reversed and never changes kind. Kids
                    // therefore always sit under a section that renders them, which the counting
                    // of leaves in the random test relies on.
                    if (it.kind == 6 && !it.kids.empty()) std::reverse(it.kids.begin(), it.kids.end());
                    else it.kind = int(rng() % 7);
                }
                break;
        }
    }
    return v;
}

// Ids of elements carrying a key that occurs once in the list, by key.
std::map<std::string, std::uint64_t> unique_keyed_ids(TestHost& host, const std::vector<Item>& items) {
    // Keys that occur twice are skipped, because the identity of such nodes depends on their order
    // and not on the key alone.
    std::map<std::string, int> count;
    for (auto& it : items)
        if (it.key) ++count[*it.key];
    std::map<std::string, std::uint64_t> out;
    for (auto& it : items) {
        // Leaves change shape with their text, so their root element may rightly be new.
        if (!it.key || count[*it.key] != 1 || it.kind == 2 || it.kind == 4 || it.kind == 5) continue;
        // The child selector leaves out elements inside sections, whose keys come from the same
        // small pool.
        auto found = host.find_all(".list > [data-key=" + *it.key + "]");
        // The kind is part of the map key: an item that turns from div to span keeps its key but
        // needs a new element, so it must not be compared.
        if (found.size() == 1) out[*it.key + "#" + std::to_string(it.kind)] = found[0]->id;
    }
    return out;
}

}  // namespace

TEST(Diff, RandomMixedTreesPatchToWhatAFreshRenderGivesAndKeyedNodesKeepTheirIdentity) {
    // The fixed seed makes a failure repeatable, and the messages name the round and step where it
    // happened.
    std::mt19937 rng(20260321);
    for (int round = 0; round < 40; ++round) {
        std::vector<Item> items;
        for (int i = int(rng() % 8); i > 0; --i) items.push_back(random_item(rng, 0));
        // Declared before the host and so destroyed after it, since the components reach this
        // state through the context while the host lives.
        ListState s{Signal<std::vector<Item>>(items)};
        TestHost host(component(List), [&](Session& ss) { ss.provide_root(s); });
        for (int step = 0; step < 25; ++step) {
            if (rng() % 3 == 0) {
                // Taken before the bump, so that the difference afterwards counts only the renders
                // it caused.
                const auto renders = host.session().renders();
                s.bump.set(s.bump.peek() + 1);
                host.settle();
                ASSERT_EQ(host.html(), fresh_html(items, s.bump.peek())) << "round " << round << " step " << step;
                std::size_t leaves = 0;
                // Counts items of kind 2 and not visible elements, since a Leaf whose present
                // shape is empty renders again as well.
                std::function<void(const std::vector<Item>&)> count = [&](const std::vector<Item>& v) {
                    for (auto& it : v) {
                        leaves += it.kind == 2;
                        count(it.kids);
                    }
                };
                count(items);
                EXPECT_EQ(host.session().renders() - renders, leaves);  // the leaves alone
            }
            auto before = unique_keyed_ids(host, items);
            auto next = mutate(items, rng);
            s.items.set(next);
            host.settle();
            ASSERT_EQ(host.html(), fresh_html(next, s.bump.peek())) << "round " << round << " step " << step;
            auto after = unique_keyed_ids(host, next);
            // Keys that are new in this step have nothing to compare with; the others must still
            // have the element id they had before the patch.
            for (auto& [k, id] : after) {
                if (before.count(k)) {
                    EXPECT_EQ(before[k], id) << "keyed node " << k << " was rebuilt";
                }
            }
            // The next step mutates this list, so it has to follow what the signal now holds.
            items = std::move(next);
        }
        EXPECT_TRUE(host.log_lines().empty());
    }
}

namespace {

// The key doubles as the text, so the order of the keys can be read from the rendered text.
std::vector<Item> keyed_divs(const std::vector<std::string>& keys) {
    std::vector<Item> v;
    for (auto& k : keys) v.push_back(Item{0, k, k, {}});
    return v;
}

// The edits of the last batch, as their operation names.
std::vector<std::string> last_ops(TestHost& host) {
    // Reads the newest message only, so it needs a change that has been settled just before;
    // without any message back() would have nothing to return.
    auto m = nlohmann::json::parse(host.messages().back());
    std::vector<std::string> ops;
    for (auto& e : m["edits"]) ops.push_back(e[0]);
    return ops;
}

}  // namespace

TEST(Diff, KeyedReorderMovesNodesAndSendsOnlyMoves) {
    ListState s{Signal<std::vector<Item>>(keyed_divs({"a", "b", "c", "d", "e"}))};
    TestHost host(component(List), [&](Session& ss) { ss.provide_root(s); });
    std::map<std::string, std::uint64_t> ids;
    for (auto k : {"a", "b", "c", "d", "e"}) ids[k] = host.get(std::string("[data-key=") + k + "]").id;

    // Only e changes its place relative to the others, so a single edit is enough and a, b, c and
    // d stay untouched.
    s.items.set(keyed_divs({"e", "a", "b", "c", "d"}));  // one move
    host.settle();
    EXPECT_EQ(last_ops(host), std::vector<std::string>{"in"});
    s.items.set(keyed_divs({"d", "c", "b", "a", "e"}));
    host.settle();
    // The number of moves is left open here; what matters is that no node is made or removed.
    for (auto& op : last_ops(host)) EXPECT_EQ(op, "in");
    // The ids date from the first render, so the nodes must have survived both reorders.
    for (auto k : {"a", "b", "c", "d", "e"}) EXPECT_EQ(host.get(std::string("[data-key=") + k + "]").id, ids[k]);

    s.items.set(keyed_divs({"d", "c", "a", "e"}));
    host.settle();
    // Taking out b leaves the others in order, so one removal is the whole batch.
    EXPECT_EQ(last_ops(host), std::vector<std::string>{"rm"});
    EXPECT_EQ(host.text(".list"), "headdcaetail");
}

TEST(Diff, DuplicateKeysSurviveAndPairUpInOrder) {
    ListState s{Signal<std::vector<Item>>(keyed_divs({"x", "x", "y", "x"}))};
    TestHost host(component(List), [&](Session& ss) { ss.provide_root(s); });
    auto first_x = host.find_all("[data-key=x]")[0]->id;
    // There are fewer x than before and y now comes first. The first x of the new list must still
    // be the element that was first in the old one.
    s.items.set(keyed_divs({"y", "x", "x"}));
    host.settle();
    EXPECT_EQ(host.html(), fresh_html(keyed_divs({"y", "x", "x"})));
    EXPECT_EQ(host.find_all("[data-key=x]")[0]->id, first_x);
    // Now there are more of both keys than nodes to pair them with, so the surplus has to be made
    // new without disturbing the order.
    s.items.set(keyed_divs({"x", "x", "x", "x", "y", "y"}));
    host.settle();
    EXPECT_EQ(host.html(), fresh_html(keyed_divs({"x", "x", "x", "x", "y", "y"})));
}

TEST(Diff, ComponentsKeepLocalStateWhenTheirKeyedSlotMoves) {
    // The texts "0" and "3" have the codes 48 and 51, both divisible by 3, so with a bump of 0
    // each Leaf renders as a bare em that the selector can find.
    std::vector<Item> v{{2, "p", "0", {}}, {2, "q", "3", {}}, {0, std::nullopt, "u", {}}};
    ListState s{Signal<std::vector<Item>>(v)};
    TestHost host(component(List), [&](Session& ss) { ss.provide_root(s); });
    auto q = host.get("em[data-key=q]").id;
    std::swap(v[0], v[1]);
    // Changes the unkeyed sibling in the same batch as the swap, so matching by key and matching
    // by position have to work side by side.
    v[2].txt = "w";
    s.items.set(v);
    host.settle();
    EXPECT_EQ(host.get("em[data-key=q]").id, q);
    EXPECT_EQ(host.html(), fresh_html(v));
}

namespace {

struct Svg {
    Signal<std::string> d;
};

// Reads the path data from a signal, so writing it renders the icon again with the same structure
// and a different attribute.
Node Icon(Scope& cx) {
    auto& s = use_context<Svg>(cx);
    return svg_el("svg", {attr("viewBox", "0 0 10 10")}, svg_el("path", {attr("d", s.d.read())}));
}

}  // namespace

TEST(Diff, SvgElementsAreMadeInTheirNamespaceAndAttributesChangeInPlace) {
    Svg s{Signal<std::string>("M0 0")};
    TestHost host(component(Icon), [&](Session& ss) { ss.provide_root(s); });
    // Checked on the inner element, because the namespace has to hold for children and not only
    // for the svg root.
    EXPECT_EQ(host.get("path").ns, "http://www.w3.org/2000/svg");
    auto id = host.get("path").id;
    s.d.set("M1 1");
    host.settle();
    // One attribute edit is the whole batch: the path keeps its id and is not replaced.
    EXPECT_EQ(last_ops(host), std::vector<std::string>{"at"});
    EXPECT_EQ(host.get("path").id, id);
    EXPECT_EQ(host.attr("path", "d"), "M1 1");
}
