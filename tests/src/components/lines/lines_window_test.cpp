// Which lines a windowed list draws: the view widened by a margin, in the form that shows,
// across runs with the space between them, and the lines kept wherever the view is.
#include "src/components/lines/lines_window.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace corvelo::components::lines;

std::vector<LineId> ids(std::size_t n) {
    std::vector<LineId> v(n);
    std::iota(v.begin(), v.end(), LineId{1});
    return v;
}

Measures two_forms(double row, double card) {
    Measures m;
    m.forms = {LineHeights(row), LineHeights(card)};
    return m;
}

// A run as text: "[a,b)" for drawn lines, "a-b:h" for a spacer with its height in the form.
std::string shape(const std::vector<Stretch>& run, std::size_t form = 0) {
    std::string out;
    for (const auto& s : run) {
        if (!out.empty()) out += " ";
        if (s.drawn) {
            out += "[";
            out += std::to_string(s.first) + "," + std::to_string(s.last) + ")";
        } else {
            out += std::to_string(s.first) + "-" + std::to_string(s.last) + ":" +
                   std::to_string(static_cast<long>(s.heights.at(form)));
        }
    }
    return out;
}

TEST(LinesWindow, WindowOfCountsTheFormThatShows) {
    const auto lines = ids(100);
    Measures m = two_forms(10, 100);
    const auto grid = window_of(LineList{lines, {}}, m, Viewport{200, 100, 0}, 0);
    ASSERT_EQ(grid.runs.size(), 1u);
    EXPECT_EQ(shape(grid.runs[0]), "0-20:200 [20,30) 30-100:700");
    EXPECT_EQ(shape(grid.runs[0], 1), "0-20:2000 [20,30) 30-100:7000");
    EXPECT_EQ(grid.drawn.front(), 21u);
    const auto in_cards = window_of(LineList{lines, {}}, m, Viewport{200, 100, 1}, 0);
    EXPECT_EQ(shape(in_cards.runs[0], 1), "0-2:200 [2,3) 3-100:9700");
    // A view past the end shows the last lines; one at the top leaves an empty spacer first.
    EXPECT_EQ(shape(window_of(LineList{lines, {}}, m, Viewport{5000, 100, 0}, 0).runs[0]), "0-90:900 [90,100) 100-100:0");
    EXPECT_EQ(shape(window_of(LineList{lines, {}}, m, Viewport{0, 100, 0}, 50).runs[0]), "0-0:0 [0,15) 15-100:850");
    EXPECT_TRUE(m.forms[0].set(LineId{1}, 30));
    EXPECT_FALSE(m.forms[0].set(LineId{1}, 30.2));
    EXPECT_NEAR(offset_of(LineList{lines, {}}, m, 0, 2), 40.2, 1e-9);
}

TEST(LinesWindow, KeptLinesAreDrawnOnTheirOwnBetweenSpacers) {
    const auto lines = ids(100);
    const Measures m = two_forms(10, 100);
    struct Case {
        const char* why;
        std::vector<std::size_t> kept;
        std::string shape;
    };
    const Case cases[] = {
        {"one above the view", {3}, "0-3:30 [3,4) 4-20:160 [20,30) 30-100:700"},
        {"one below and one above", {95, 3}, "0-3:30 [3,4) 4-20:160 [20,30) 30-95:650 [95,96) 96-100:40"},
        {"one inside the view changes nothing", {25}, "0-20:200 [20,30) 30-100:700"},
        {"one next to the view joins it", {19}, "0-19:190 [19,30) 30-100:700"},
        {"the first and the last", {0, 99}, "0-0:0 [0,1) 1-20:190 [20,30) 30-99:690 [99,100) 100-100:0"},
    };
    for (const auto& c : cases) {
        const auto w = window_of(LineList{lines, {}}, m, Viewport{200, 100, 0}, 0, c.kept);
        EXPECT_EQ(shape(w.runs[0]), c.shape) << c.why;
        std::size_t drawn = 0;
        for (const auto& s : w.runs[0])
            if (s.drawn) drawn += s.last - s.first;
        EXPECT_EQ(w.drawn.size(), drawn) << c.why;
    }
}

TEST(LinesWindow, RunsCountTheSpaceBeforeEachOfThem) {
    // Three runs of 10, 20 and 30 lines of 10 px, each under a head of 30 px.
    const auto lines = ids(60);
    const std::vector<std::size_t> starts = {10, 30};
    Measures m;
    m.forms = {LineHeights(10)};
    m.gaps = {{30, 30, 30}};
    const LineList list{lines, starts};
    // The second run's lines begin at 30 + 100 + 30 = 160.
    EXPECT_EQ(offset_of(list, m, 0, 10), 160);
    EXPECT_EQ(offset_of(list, m, 0, 30), 390);
    const auto w = window_of(list, m, Viewport{200, 50, 0}, 0);
    ASSERT_EQ(w.runs.size(), 3u);
    EXPECT_EQ(shape(w.runs[0]), "0-10:100");
    EXPECT_EQ(shape(w.runs[1]), "10-14:40 [14,19) 19-30:110");
    EXPECT_EQ(shape(w.runs[2]), "30-60:300");
    // A view over the head between two runs draws the end of one and the start of the next.
    const auto across = window_of(list, m, Viewport{355, 60, 0}, 0);
    EXPECT_EQ(shape(across.runs[1]), "10-29:190 [29,30) 30-30:0");
    EXPECT_EQ(shape(across.runs[2]), "30-30:0 [30,33) 33-60:270");
    // Without measured heads, the runs follow each other at once.
    EXPECT_EQ(offset_of(list, Measures{{LineHeights(10)}, {}}, 0, 30), 300);
}

TEST(LinesWindow, TheFocusedLineStaysDrawnUntilTheFocusLeavesIt) {
    Lines l(LinesConfig{".s", {""}, "", {10}, 0});
    const auto lines = ids(1000);
    const auto& first = l.layout(LineList{lines, {}}, std::nullopt, {});
    EXPECT_EQ(first.drawn.front(), 1u);
    const std::string mark = l.mark().window;
    // The page says the third drawn line holds the focus, then scrolls far down.
    std::vector<double> heights(first.drawn.size(), 10.0);
    l.take({{"window", mark}, {"heights", heights}, {"focus", 2}, {"view", 100}, {"form", 0}});
    EXPECT_EQ(l.focused(), LineId{3});
    EXPECT_TRUE(l.take({{"top", 5000}, {"scrolled", true}, {"view", 100}, {"form", 0}}));
    const auto& far = l.layout(LineList{lines, {}}, std::nullopt, {});
    ASSERT_GE(far.drawn.size(), 2u);
    EXPECT_EQ(far.drawn.front(), 3u) << "the focused line, on its own";
    EXPECT_EQ(far.drawn[1], 501u);
    // A report of the new window with no focus in it lets the line go.
    std::vector<double> again(far.drawn.size(), 10.0);
    EXPECT_TRUE(l.take({{"window", l.mark().window}, {"heights", again}, {"focus", nullptr}, {"view", 100}, {"form", 0}}));
    EXPECT_EQ(l.focused(), std::nullopt);
    EXPECT_EQ(l.layout(LineList{lines, {}}, std::nullopt, {}).drawn.front(), 501u);
    // A report of a window the host never drew is not read.
    l.take({{"window", "999"}, {"heights", again}, {"focus", 0}, {"view", 100}, {"form", 0}});
    EXPECT_EQ(l.focused(), std::nullopt);
}

TEST(LinesWindow, ReportsMeasureTheSpaceBeforeEachRun) {
    Lines l(LinesConfig{".s", {""}, "", {10}, 0});
    const auto lines = ids(40);
    const std::vector<std::size_t> starts = {20};
    const auto& w = l.layout(LineList{lines, starts}, std::nullopt, {});
    ASSERT_EQ(w.runs.size(), 2u);
    std::vector<double> heights(w.drawn.size(), 10.0);
    // The first run's spacer begins at 40 and its last one ends at 240; the second run's at 280.
    l.take({{"window", l.mark().window}, {"heights", heights}, {"runs", {{40, 240}, {280, 480}}}, {"view", 1000}, {"form", 0}});
    l.take({{"top", 300}, {"scrolled", true}, {"view", 10}, {"form", 0}});
    const auto& after = l.layout(LineList{lines, starts}, std::nullopt, {});
    // 300 is 20 px into the second run: its third line.
    EXPECT_EQ(after.drawn, std::vector<LineId>{23});
}

}  // namespace
