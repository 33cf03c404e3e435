// Dependencies point one way, src -> appdeck -> platform, and no two modules (folders with a
// CMakeLists.txt) need each other. A compiler accepts either mistake as long as the libraries
// link, so the include directives are checked here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = CORVELO_SOURCE_DIR;
// The position in this list is the rank that the checks compare, and both tree scans walk these
// same folders, so a new layer has to be entered at its right height.
const std::vector<std::string> kLayers = {"platform", "appdeck", "src"};  // lowest first

std::string top_of(const std::string& path) { return path.substr(0, path.find('/')); }

// -1 marks a path outside the layers, such as "gtest/gtest.h" or a bare "string", and reaches_up
// never objects to those.
int rank_of(const std::string& path) {
    auto it = std::find(kLayers.begin(), kLayers.end(), top_of(path));
    return it == kLayers.end() ? -1 : static_cast<int>(it - kLayers.begin());
}

// A file may include its own layer and the layers below it, never one above.
bool reaches_up(const std::string& file, const std::string& included) {
    const int from = rank_of(file), to = rank_of(included);
    return from >= 0 && to >= 0 && to > from;
}

// The module a file belongs to: the nearest folder above it, within its layer, that has a
// CMakeLists.txt; the layer's own folder when none has.
std::string module_of(const std::string& path, const std::set<std::string>& module_dirs) {
    // For "src/mcp/cycle.cpp" this starts at "src/mcp". If that is no module, the next step is
    // "src", which has no slash, so the loop ends and the layer folder is returned without a
    // lookup.
    std::string dir = fs::path(path).parent_path().generic_string();
    while (dir.find('/') != std::string::npos) {
        if (module_dirs.contains(dir)) return dir;
        dir = fs::path(dir).parent_path().generic_string();
    }
    return dir;
}

using Graph = std::map<std::string, std::set<std::string>>;

// A circle of modules, as the path that closes it (first == last), if the graph has one.
std::optional<std::vector<std::string>> find_circle(const Graph& g) {
    // Open means on the path being walked, Done means fully explored. Only meeting an Open module
    // closes a circle; meeting a Done one just means that two modules share a dependency.
    enum class Mark { None, Open, Done };
    std::map<std::string, Mark> mark;
    std::vector<std::string> path;
    std::optional<std::vector<std::string>> found;
    // A lambda cannot name itself, so it receives itself as the first argument in order to
    // recurse.
    auto visit = [&](auto& self, const std::string& m) -> void {
        mark[m] = Mark::Open;
        path.push_back(m);
        // A module that is only ever a target may have no key of its own, and the graph is const,
        // so it is looked up with find.
        if (auto it = g.find(m); it != g.end())
            for (const auto& next : it->second) {
                if (found) break;
                if (mark[next] == Mark::Open) {
                    // Copies only the part from the first visit of next. With the path a, b, c and
                    // an edge from c back to b, the result is b, c, b, without the a that merely
                    // led there.
                    found.emplace(std::find(path.begin(), path.end(), next), path.end());
                    found->push_back(next);
                } else if (mark[next] == Mark::None) {
                    self(self, next);
                }
            }
        path.pop_back();
        mark[m] = Mark::Done;
    };
    // One start may not reach every module, so each one still unvisited gets its own walk.
    for (const auto& [m, _] : g)
        if (!found && mark[m] == Mark::None) visit(visit, m);
    return found;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " -> ") + p;
    return out;
}

struct Include {
    std::string file;
    int line;
    std::string target;
};

// The path an #include line names, between quotes or angle brackets; empty for any other line.
std::string included_path(std::string_view line) {
    // Moves the captured view itself forward, so each call continues where the parsing stands.
    const auto skip_blanks = [&] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skip_blanks();
    if (!line.starts_with('#')) return {};
    line.remove_prefix(1);
    skip_blanks();
    // A longer word such as include_next passes here but fails below, where a quote or angle
    // bracket must follow.
    if (!line.starts_with("include")) return {};
    line.remove_prefix(7);
    skip_blanks();
    if (line.empty() || (line.front() != '"' && line.front() != '<')) return {};
    line.remove_prefix(1);
    // The first closing mark ends the path, so a comment after it is ignored. The result is copied
    // because the view points into the caller's line buffer.
    const auto end = line.find_first_of("\">");
    if (end == std::string_view::npos || end == 0) return {};
    return std::string(line.substr(0, end));
}

// Reads the text without preprocessing it, so an include in a conditional branch that this build
// leaves out counts as well.
std::vector<Include> includes_of_tree() {
    std::vector<Include> out;
    for (const auto& layer : kLayers) {
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / layer)) {
            if (!entry.is_regular_file()) continue;
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".hpp" && ext != ".h" && ext != ".c") continue;
            const std::string file = fs::relative(entry.path(), kRoot).generic_string();
            std::ifstream in(entry.path());
            std::string text;
            for (int n = 1; std::getline(in, text); ++n) {
                const std::string target = included_path(text);
                // Keeps only targets whose path begins with a layer's name; system and library
                // headers drop out here.
                if (!target.empty() && rank_of(target) >= 0) out.push_back({file, n, target});
            }
        }
    }
    return out;
}

std::set<std::string> module_dirs_of_tree() {
    std::set<std::string> out;
    for (const auto& layer : kLayers)
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / layer))
            if (entry.is_regular_file() && entry.path().filename() == "CMakeLists.txt")
                out.insert(fs::relative(entry.path().parent_path(), kRoot).generic_string());
    return out;
}

}  // namespace

TEST(Layers, AFileReachesOnlyItsOwnLayerAndTheOnesBelow) {
    struct Case {
        const char *file, *included;
        bool up;
    };
    const Case cases[] = {
        {"platform/json/print.cpp", "src/model/cockpit.hpp", true},
        {"platform/webui/session.cpp", "appdeck/src/mcp/mcp.hpp", true},
        {"appdeck/src/mcp/mcp.cpp", "src/model/schema.hpp", true},
        {"appdeck/src/mcp/mcp.cpp", "platform/json/print.hpp", false},
        {"src/mcp/cycle.cpp", "appdeck/src/mcp/mcp.hpp", false},
        {"src/mcp/cycle.cpp", "src/model/storage.hpp", false},
        {"platform/webui/session.cpp", "platform/json/print.hpp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(reaches_up(c.file, c.included), c.up) << c.file << " " << c.included;
}

TEST(Layers, ModulesInACircleAreFoundWithThePathThatClosesIt) {
    struct Case {
        Graph graph;
        std::optional<std::vector<std::string>> circle;
    };
    // In order: a chain, a shared dependency that must not count as a circle, a circle through all
    // modules, and one entered from outside, where a must be missing from the answer.
    const Case cases[] = {
        {{{"a", {"b"}}, {"b", {"c"}}, {"c", {}}}, std::nullopt},
        {{{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {}}}, std::nullopt},
        {{{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}}, std::vector<std::string>{"a", "b", "c", "a"}},
        {{{"a", {"b"}}, {"b", {"c"}}, {"c", {"b"}}}, std::vector<std::string>{"b", "c", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(find_circle(c.graph), c.circle);
}

TEST(Layers, TheTreeKeepsItsLayersAndHasNoCircleOfModules) {
    const auto dirs = module_dirs_of_tree();
    const auto includes = includes_of_tree();
    // With no includes collected, the loop below would check nothing and the test would pass
    // without having looked at the tree.
    ASSERT_FALSE(includes.empty());

    Graph modules;
    for (const auto& inc : includes) {
        EXPECT_FALSE(reaches_up(inc.file, inc.target))
            << inc.file << ":" << inc.line << " includes " << inc.target << " from a layer above";
        const std::string from = module_of(inc.file, dirs), to = module_of(inc.target, dirs);
        modules[from];
        // Files of one module may include each other; recorded as an edge, that would be reported
        // as a circle of one module.
        if (from != to) modules[from].insert(to);
    }
    const auto circle = find_circle(modules);
    // The message is built only when the check fails, which is exactly when circle holds a value
    // to dereference.
    EXPECT_FALSE(circle) << "modules in a circle: " << joined(*circle);
}
