#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "src/model/cells.hpp"

using corvelo::model::Cells;

namespace {

using Oracle = std::map<std::string, std::string, std::less<>>;

std::vector<std::pair<std::string, std::string>> pairs(const Cells& c) { return {c.begin(), c.end()}; }
std::vector<std::pair<std::string, std::string>> pairs(const Oracle& m) { return {m.begin(), m.end()}; }

}  // namespace

// Every change keeps the same content and order as a std::map given the same changes; keys
// include bytes above 0x7F, which sort after ASCII as unsigned bytes.
TEST(Cells, ChangesMatchAnOrderedMap) {
    const std::vector<std::string> keys = {"", "a", "ab", "b", "name", "next", "notes", "Z", "\xC3\xA9", "\x7F", std::string("a\0b", 3)};
    std::mt19937 rng(7);
    Cells c;
    Oracle m;
    for (int step = 0; step < 4000; ++step) {
        const std::string& k = keys[rng() % keys.size()];
        const std::string v = std::to_string(step);
        switch (rng() % 7) {
            case 0: c[k] = v, m[k] = v; break;
            case 1: EXPECT_EQ(c.insert_or_assign(k, v).second, m.insert_or_assign(k, v).second); break;
            case 2: EXPECT_EQ(c.try_emplace(k, v).second, m.try_emplace(k, v).second); break;
            case 3: EXPECT_EQ(c.emplace(k, v).second, m.emplace(k, v).second); break;
            case 4: EXPECT_EQ(c.erase(std::string_view(k)), m.erase(k)); break;
            case 5: {
                auto it = c.find(k);
                auto jt = m.find(k);
                ASSERT_EQ(it == c.end(), jt == m.end());
                if (it != c.end()) {
                    EXPECT_EQ(it->second, jt->second);
                    c.erase(it);
                    m.erase(jt);
                }
                break;
            }
            default:
                EXPECT_EQ(c.contains(k), m.contains(k));
                EXPECT_EQ(c.count(k), m.count(k));
        }
        ASSERT_EQ(pairs(c), pairs(m)) << "step " << step;
    }
}

TEST(Cells, BuiltFromAListOrdersAndKeepsTheFirstOfARepeat) {
    Cells c{{"week", "W10"}, {"priority", "1"}, {"week", "W11"}, {"status", "To do"}};
    Oracle m{{"week", "W10"}, {"priority", "1"}, {"week", "W11"}, {"status", "To do"}};
    EXPECT_EQ(pairs(c), pairs(m));
    EXPECT_EQ(c, (Cells{{"priority", "1"}, {"status", "To do"}, {"week", "W10"}}));
    EXPECT_NE(c, (Cells{{"priority", "1"}, {"status", "To do"}, {"week", "W11"}}));
    EXPECT_EQ(c.at("week"), "W10");
    EXPECT_THROW(c.at("nothing"), std::out_of_range);
    EXPECT_EQ(Cells(m.begin(), m.end()), c);
}

// The reader's way in: cells appended in any order with repeats, settled once, keep the later
// value of a repeated key.
TEST(Cells, SettlingAppendedCellsKeepsTheLastOfARepeat) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> in;
        Cells want;
    };
    const Case cases[] = {
        {{}, {}},
        {{{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "2"}}},
        {{{"b", "2"}, {"a", "1"}}, {{"a", "1"}, {"b", "2"}}},
        {{{"s", "a"}, {"s", "b"}}, {{"s", "b"}}},
        {{{"z", "1"}, {"a", "2"}, {"z", "3"}, {"m", "4"}, {"a", "5"}, {"a", "6"}}, {{"a", "6"}, {"m", "4"}, {"z", "3"}}},
        {{{"a", "1"}, {"b", "2"}, {"b", "3"}, {"c", "4"}}, {{"a", "1"}, {"b", "3"}, {"c", "4"}}},
        // Bytes compare as unsigned and a prefix sorts first.
        {{{"ab", "1"}, {"\xC3\xA9", "2"}, {"a", "3"}, {"Z", "4"}, {"\x7F", "5"}},
         {{"Z", "4"}, {"a", "3"}, {"ab", "1"}, {"\x7F", "5"}, {"\xC3\xA9", "2"}}},
    };
    for (const auto& cs : cases) {
        Cells c;
        c.reserve(2);
        for (const auto& [k, v] : cs.in) {
            auto& cell = c.append();
            cell.first = k;
            cell.second = v;
        }
        c.settle();
        EXPECT_EQ(c, cs.want) << cs.in.size();
    }
}

// Whatever can change the cells gives them a new stamp, reading never does, and a copy keeps
// its source's stamp: equal stamps are what lets equality skip comparing the cells.
TEST(Cells, EveryWayToChangeTheCellsTakesANewStampAndCopiesKeepTheirs) {
    const std::vector<std::pair<const char*, std::function<void(Cells&)>>> changes = {
        {"operator[]", [](Cells& c) { c["name"] = "Ada"; }},
        {"insert_or_assign", [](Cells& c) { c.insert_or_assign(std::string("name"), std::string("Ada")); }},
        {"try_emplace of a key that is there", [](Cells& c) { c.try_emplace(std::string("name"), "x").first->second = "Ada"; }},
        {"insert", [](Cells& c) { c.insert({"next", "call"}); }},
        {"find", [](Cells& c) { c.find("name")->second = "Ada"; }},
        {"at", [](Cells& c) { c.at("name") = "Ada"; }},
        {"lower_bound", [](Cells& c) { c.lower_bound("name")->second = "Ada"; }},
        {"begin", [](Cells& c) { c.begin()->second = "Ada"; }},
        {"range for", [](Cells& c) { for (auto& [k, v] : c) v += "!"; }},
        {"erase by key", [](Cells& c) { c.erase(std::string_view("name")); }},
        {"erase by place", [](Cells& c) { c.erase(c.cbegin()); }},
        {"clear", [](Cells& c) { c.clear(); }},
        {"append and settle", [](Cells& c) { c.append() = {"a", "b"}; c.settle(); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        Cells c{{"name", "Grace"}, {"stage", "Lead"}};
        const Cells copy = c;
        EXPECT_EQ(copy.stamp(), c.stamp());
        change(c);
        EXPECT_NE(copy.stamp(), c.stamp());
        EXPECT_FALSE(copy == c);
    }

    const Cells c{{"name", "Grace"}};
    const std::uint64_t before = c.stamp();
    (void)c.find("name"), (void)c.at("name"), (void)c.contains("x"), (void)c.begin();
    EXPECT_EQ(c.stamp(), before);
}

// A moved-from Cells is left empty with the stamp of empty cells, so the stamp it had stays
// with the cells; equal contents under different stamps still compare equal.
TEST(Cells, MovingLeavesTheSourceEmptyAndEqualityStillReadsTheCells) {
    Cells a{{"name", "Grace"}};
    const std::uint64_t stamp = a.stamp();
    Cells b = std::move(a);
    EXPECT_EQ(b.stamp(), stamp);
    EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(a.stamp(), 0u);
    EXPECT_TRUE(a == Cells());

    Cells c;
    c = std::move(b);
    EXPECT_EQ(c.stamp(), stamp);
    EXPECT_TRUE(b.empty() && b.stamp() == 0);  // NOLINT(bugprone-use-after-move)

    const Cells twin{{"name", "Grace"}};
    EXPECT_NE(twin.stamp(), c.stamp());
    EXPECT_TRUE(twin == c);
}
