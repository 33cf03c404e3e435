// Reading and printing a large cockpit (30,000 contacts, 1,000 lines in each other table)
// against nlohmann's generic parse and dump(2) of the same bytes, and the durable save of its
// bytes (synced file, rename, synced folder) against a plain write and rename without a sync.
// A ratio is our time divided by the baseline's: 0.2 means ours takes a fifth of the time.
//
// The machine is shared, so the four operations run interleaved, round after round, and each
// figure is its fastest round: both sides meet the same conditions.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench/gen/gen.hpp"
#include "platform/os/file.hpp"
#include "src/model/file_format.hpp"
#include "src/model/storage.hpp"

namespace {

std::size_t sink = 0;
void keep(const corvelo::model::Cockpit& c) { sink += c.contacts.size(); }
void keep(const nlohmann::json& j) { sink += j.size(); }
void keep(const std::string& s) { sink += s.size(); }

// The time of f(); what f returns is destroyed outside the timed part, for both sides.
template <class F>
double time_ms(F&& f) {
    auto a = std::chrono::steady_clock::now();
    auto result = f();
    auto b = std::chrono::steady_clock::now();
    keep(result);
    {
        auto gone = std::move(result);
    }
    // Freeing a whole document leaves glibc's fast bins full; the next large request would
    // sweep them inside the next timed run. Sweep them here, for both sides alike.
    std::free(std::malloc(4096));
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// What a save cost before it was made durable: the same temporary file and rename, no sync.
bool save_without_sync(const std::string& bytes) {
    const auto folder = corvelo::model::data_folder();
    const auto tmp = folder / "cockpit.bench.json.tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool wrote = platform::os::write_all(fd, bytes).has_value();
    return ::close(fd) == 0 && wrote && ::rename(tmp.c_str(), (folder / "cockpit.json").c_str()) == 0;
}

double time_save_ms(const std::function<bool()>& save) {
    auto a = std::chrono::steady_clock::now();
    if (!save()) {
        std::fputs("a save failed\n", stderr);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

void line(const std::string& name, double ours, const char* base_name, double base) {
    fmt::print("{}: {:.2f} ms (baseline {}: {:.2f} ms, ratio {:.2f})\n", name, ours, base_name, base, ours / base);
}

}  // namespace

int main() {
    using namespace corvelo;
    const std::string bytes = model::cockpit_to_json(bench::generate_cockpit(30000, 1000, 1));
    auto doc = model::cockpit_from_json(bytes);
    if (!doc || model::cockpit_to_json(*doc) != bytes) {
        std::fputs("the generated cockpit does not read back to the same bytes\n", stderr);
        return 1;
    }
    const nlohmann::json j = nlohmann::json::parse(bytes);

    double read = 1e18, print = 1e18, parse = 1e18, dump = 1e18, ours = 1e18, theirs = 1e18;
    for (int round = 0; round < 15; ++round) {
        double r = time_ms([&] { return model::cockpit_from_json(bytes).value(); });
        double p = time_ms([&] { return model::cockpit_to_json(*doc); });
        double q = time_ms([&] { return nlohmann::json::parse(bytes); });
        double d = time_ms([&] { return j.dump(2); });
        read = std::min(read, r);
        print = std::min(print, p);
        parse = std::min(parse, q);
        dump = std::min(dump, d);
        ours = std::min(ours, r + p);
        theirs = std::min(theirs, q + d);
    }

    std::filesystem::create_directories(model::data_folder());
    double durable = 1e18, plain = 1e18;
    for (int round = 0; round < 9; ++round) {
        durable = std::min(durable, time_save_ms([&] { return model::write_cockpit_bytes(bytes).has_value(); }));
        plain = std::min(plain, time_save_ms([&] { return save_without_sync(bytes); }));
    }

    const std::string size = fmt::format("30,000 contacts, {:.1f} MB", static_cast<double>(bytes.size()) / 1e6);
    line(fmt::format("cockpit_from_json, {}", size), read, "nlohmann json::parse", parse);
    line(fmt::format("cockpit_to_json, {}", size), print, "nlohmann dump(2)", dump);
    line(fmt::format("cockpit read + print, {}", size), ours, "nlohmann parse + dump(2)", theirs);
    line(fmt::format("durable save of the bytes, {}", size), durable, "write and rename without sync", plain);
    if (sink == 0) std::puts("");
    return 0;
}
