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
    {
        auto gone = std::move(result);
        keep(gone);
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
    // A save against the file last written: the file held and its stamp matching (the window's
    // usual case), or neither known, so that the file is read and compared with the bytes. The saves
    // take turns, and the medians are compared, so that the disk's moods fall on all of them.
    model::KnownFile known{bytes, std::nullopt, nullptr};
    auto checked = [&](bool stamp) {
        if (!stamp) {
            known.stamp.reset();
            known.held.reset();
        }
        model::Replaced r = model::replace_cockpit_checked(known.seen(), true, [&](const model::FileCheck& f) {
            return f.kind == model::FileCheck::Kind::Same ? std::optional<std::string_view>(bytes) : std::nullopt;
        });
        if (!r.attempted || !r.written) return false;
        known.stamp = *r.written;
        known.held = r.held;
        return true;
    };
    std::vector<double> durable_t, plain_t, stamp_t, bytes_t, job_t, job_base_t;
    for (int round = 0; round < 31; ++round) {
        durable_t.push_back(time_save_ms([&] { return model::write_cockpit_bytes(bytes).has_value(); }));
        plain_t.push_back(time_save_ms([&] { return save_without_sync(bytes); }));
        (void)checked(false);
        stamp_t.push_back(time_save_ms([&] { return checked(true); }));
        bytes_t.push_back(time_save_ms([&] { return checked(false); }));
        job_base_t.push_back(time_save_ms([&] { return model::write_cockpit_bytes(model::cockpit_to_json(*doc)).has_value(); }));
        job_t.push_back(time_save_ms([&] {
            const std::string printed = model::cockpit_to_json(*doc);
            model::Replaced r = model::replace_cockpit_checked(known.seen(), true, [&](const model::FileCheck&) {
                return std::optional<std::string_view>(printed);
            });
            if (r.written) {
                known.stamp = *r.written;
                known.held = r.held;
            }
            return r.attempted && r.written.has_value();
        }));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double durable = median(durable_t), plain = median(plain_t), by_stamp = median(stamp_t),
                 by_bytes = median(bytes_t), job = median(job_t), job_base = median(job_base_t);
    // The check alone, without the write: what it adds to a save.
    const double check_stamp = time_ms([&] { return model::check_cockpit(known.seen()).kind; });
    const double check_bytes = time_ms([&] { return model::check_cockpit(model::FileSeen{bytes, std::nullopt}).kind; });

    const std::string size = fmt::format("30,000 contacts, {:.1f} MB", static_cast<double>(bytes.size()) / 1e6);
    line(fmt::format("cockpit_from_json, {}", size), read, "nlohmann json::parse", parse);
    line(fmt::format("cockpit_to_json, {}", size), print, "nlohmann dump(2)", dump);
    line(fmt::format("cockpit read + print, {}", size), ours, "nlohmann parse + dump(2)", theirs);
    line(fmt::format("durable save of the bytes, {}", size), durable, "write and rename without sync", plain);
    line(fmt::format("save checked against the file's stamp, {}", size), by_stamp, "the same save unchecked", durable);
    line(fmt::format("save checked against the remembered bytes, {}", size), by_bytes, "the same save unchecked", durable);
    line(fmt::format("window save (print, check, write), {}", size), job, "print and write", job_base);
    line(fmt::format("the check alone, by the stamp, {}", size), check_stamp, "the durable save", durable);
    line(fmt::format("the check alone, by the bytes, {}", size), check_bytes, "the durable save", durable);
    if (sink == 0) std::puts("");
    return 0;
}
