// One tool call against cockpit.json as the server runs it (load, post sync, tool, save when
// changed), against the same call with the file parsed afresh every time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench/gen/gen.hpp"
#include "platform/os/file.hpp"
#include "src/mcp/cycle.hpp"
#include "src/model/file_format.hpp"
#include "src/model/media_cache.hpp"
#include "src/model/post_sync.hpp"
#include "src/model/storage.hpp"

using nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// A fixed day keeps the post sync and the tools independent of the date the benchmark runs on. It
// falls two days after the posts.since that run() sets.
constexpr std::chrono::year_month_day kToday = 2025y / 3 / 5;

// Times each call on its own and returns the middle sample, so a few slow calls do not shift the
// figure. 41 runs give the sorted index 20, 15 give index 7; runs must be at least 1. The index
// goes to f so that each call can use different input.
template <class F>
double median_ms(int runs, F&& f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        f(i);
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_all(const std::string& path) {
    std::string out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[1 << 16];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// The same call with no memory of the last file: read, parse, sync, run, and save when changed.
corvelo::mcp::ToolResult parse_every_call(std::string_view tool, const json& args) {
    auto doc = corvelo::model::cockpit_from_json(read_all(corvelo::model::cockpit_path().string()));
    if (!doc) std::abort();
    // Copied before the sync, so that a change made by the sync alone also leads to a save, even
    // when the tool only reads.
    const corvelo::model::Cockpit before = *doc;
    corvelo::model::refresh_media_cache();
    corvelo::model::sync_media_posts(*doc, corvelo::model::media_cache_snapshot(), kToday);
    auto r = corvelo::mcp::call_cockpit_tool(*doc, tool, args, kToday);
    // A failed tool call writes nothing, whatever the sync changed.
    if (r && !(*doc == before)) (void)corvelo::model::write_cockpit_bytes(corvelo::model::cockpit_to_json(*doc));
    return r;
}

// update_line as the cycle ran it before saves were checked: the file compared with the bytes
// held (read whole), the tool run on the held document, its line spliced into the printed
// text and the file replaced without a check or a lock.
struct Unchecked {
    corvelo::model::Cockpit doc;
    corvelo::model::PrintedCockpit printed;
    // Built from the member doc, since d has been moved from by then; this needs doc declared
    // before printed.
    explicit Unchecked(corvelo::model::Cockpit d) : doc(std::move(d)), printed(doc) {}

    corvelo::mcp::ToolResult update_line(const json& args) {
        // The file must hold exactly printed.text(), which is why run() writes that text before
        // the first call. A failed read or differing content ends the program.
        auto same = platform::os::read_file_unless(corvelo::model::cockpit_path(), printed.text());
        if (!same || *same) std::abort();
        corvelo::model::refresh_media_cache();
        corvelo::model::sync_media_posts(doc, corvelo::model::media_cache_snapshot(), kToday);
        auto r = corvelo::mcp::call_cockpit_tool(doc, "update_line", args, kToday);
        // replace_line takes a position, not an id, so the contact is searched for by the id the
        // tool returned.
        const auto id = (*r)["id"].get<corvelo::model::RowId>();
        std::size_t pos = 0;
        while (doc.contacts[pos].id != id) ++pos;
        printed.replace_line(corvelo::model::TableKind::Contacts, pos, doc.contacts[pos]);
        if (!corvelo::model::write_cockpit_bytes(printed.text())) std::abort();
        return r;
    }
};

int run(std::size_t contacts) {
    auto doc = corvelo::bench::generate_cockpit(contacts, 1000, 42);
    doc.posts.since = "2025-03-03";
    (void)corvelo::model::write_cockpit_bytes(corvelo::model::cockpit_to_json(doc));
    // A reference into doc, which run() leaves unchanged from here on, so it stays valid for
    // write_args. With 1,000 contacts this is index 500.
    const auto& target = doc.contacts[contacts / 2];
    const json read_args{{"table", "contacts"}, {"name", target.cells.at("name")}};
    // Each i gives a different note, so every update really changes the document. The series start
    // at 0, 1000, 2000 and 3000 and so never repeat each other's text.
    auto write_args = [&](int i) {
        return json{{"table", "contacts"}, {"id", target.id}, {"cells", {{"notes", fmt::format("note {}", i)}}}};
    };
    auto check = [](const corvelo::mcp::ToolResult& r) {
        if (!r) {
            fmt::print(stderr, "tool failed: {}\n", r.error());
            std::exit(1);
        }
    };
    // An untimed first call, so that the first load of the new file stays out of the read figures.
    check(corvelo::mcp::run_tool_and_save("get_line", read_args, kToday));
    const int runs = contacts > 5000 ? 15 : 41;
    const double read = median_ms(runs, [&](int) { check(corvelo::mcp::run_tool_and_save("get_line", read_args, kToday)); });
    const double read_base = median_ms(runs, [&](int) { check(parse_every_call("get_line", read_args)); });
    const double write = median_ms(runs, [&](int i) { check(corvelo::mcp::run_tool_and_save("update_line", write_args(i), kToday)); });
    const double write_base = median_ms(runs, [&](int i) { check(parse_every_call("update_line", write_args(1000 + i))); });
    // The two take turns, each in a data folder of its own, so that the disk's moods fall on both.
    const std::string checked_home = std::getenv("XDG_DATA_HOME");
    // The folder is nested in the one XDG_DATA_HOME named at the start, so that variable must be
    // set beforehand. checked_home is a copy and outlasts the setenv calls below.
    const std::string unchecked_home = checked_home + "/unchecked";
    ::setenv("XDG_DATA_HOME", unchecked_home.c_str(), 1);
    (void)corvelo::model::write_cockpit_bytes(corvelo::model::cockpit_to_json(doc));
    Unchecked unchecked(*corvelo::model::cockpit_from_json(read_all(corvelo::model::cockpit_path().string())));
    (void)corvelo::model::write_cockpit_bytes(unchecked.printed.text());
    std::vector<double> checked_t, unchecked_t;
    // An odd count, 83 or 31 passes, has a true middle. The folder is switched outside the timed
    // calls, and each pass ends on checked_home, where a following run() starts.
    for (int i = 0; i < 2 * runs + 1; ++i) {
        ::setenv("XDG_DATA_HOME", unchecked_home.c_str(), 1);
        unchecked_t.push_back(median_ms(1, [&](int) { check(unchecked.update_line(write_args(2000 + i))); }));
        ::setenv("XDG_DATA_HOME", checked_home.c_str(), 1);
        checked_t.push_back(median_ms(1, [&](int) { check(corvelo::mcp::run_tool_and_save("update_line", write_args(3000 + i), kToday)); }));
    }
    std::sort(checked_t.begin(), checked_t.end());
    std::sort(unchecked_t.begin(), unchecked_t.end());
    const double checked_write = checked_t[checked_t.size() / 2], unchecked_write = unchecked_t[unchecked_t.size() / 2];
    // Ratios below 1 mean the cycle beats its baseline; in the last line, anything above 1 is what
    // the checked save adds.
    fmt::print("mcp_call_get_line_{0}_contacts: {1:.2f} ms (baseline parse_every_call_get_line: {2:.2f} ms, ratio {3:.2f})\n",
               contacts, read, read_base, read / read_base);
    fmt::print("mcp_call_update_line_{0}_contacts: {1:.2f} ms (baseline parse_every_call_update_line: {2:.2f} ms, ratio {3:.2f})\n",
               contacts, write, write_base, write / write_base);
    fmt::print("mcp_call_update_line_checked_{0}_contacts: {1:.2f} ms (baseline update_line saved unchecked: {2:.2f} ms, ratio {3:.2f})\n",
               contacts, checked_write, unchecked_write, checked_write / unchecked_write);
    return 0;
}

}  // namespace

int main() {
    for (std::size_t n : {1000u, 30000u})
        if (int rc = run(n)) return rc;
    return 0;
}
