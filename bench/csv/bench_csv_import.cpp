// Imports a 30,000-record connections export into a cockpit that already holds 5,000 contacts,
// against Python's csv module merely reading the same file.
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/csv/connections.hpp"
#include "bench/gen/gen.hpp"
#include "src/model/cockpit.hpp"
#include "src/model/csv_import.hpp"

// POSIX leaves this declaration to the program; it is passed on so that the child gets this
// process's environment.
extern char** environ;

namespace {

using namespace corvelo::model;
using Clock = std::chrono::steady_clock;

constexpr std::size_t existing_contacts = 5000;
constexpr std::size_t records = 30000;
constexpr std::size_t others_per_table = 1000;
constexpr int runs = 5;
// The highest allowed ratio of import time to Python's time; a larger one makes the run fail.
constexpr double bar = 3.0;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Times the whole child process, so the interpreter's start and exit count towards the baseline.
// Gives -1 when the child cannot be started or does not exit with 0. The "utf-8-sig" encoding
// drops a leading byte order mark if there is one.
double python_read_ms(const std::string& file) {
    const char* argv[] = {"python3", "-c",
                          "import csv,sys; sum(1 for _ in csv.reader(open(sys.argv[1], newline=\"\", "
                          "encoding=\"utf-8-sig\")))",
                          file.c_str(), nullptr};
    const auto t0 = Clock::now();
    pid_t pid;
    // posix_spawnp returns the error number itself, so any value but 0 is a failure.
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = ms_since(t0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int main() {
    const char* work = std::getenv("CORVELO_BENCH_WORK");
    const std::filesystem::path dir = work ? work : std::filesystem::temp_directory_path();
    const std::string file = (dir / "Connections.csv").string();

    const Cockpit base = corvelo::bench::generate_cockpit(existing_contacts, others_per_table, 1);
    bench_csv::ConnectionsPlan plan;
    plan.records = records;
    for (const auto& r : base.contacts) {
        auto it = r.cells.find(std::string_view("name"));
        // Contacts without a name, or with one made only of spaces, are left out of the plan.
        if (it != r.cells.end() && it->second.find_first_not_of(" ") != std::string::npos)
            plan.known_names.push_back(it->second);
    }
    const auto gen = bench_csv::generate_connections(plan);
    {
        // The block closes the stream, so all the text is flushed to the file before the first run
        // reads it.
        std::ofstream out(file, std::ios::binary);
        out << gen.text;
    }

    // Starts far above any real time, so the first run replaces both.
    double best_import = 1e300, best_python = 1e300;
    for (int i = 0; i < runs; ++i) {
        // Each run needs a fresh copy, since the import adds its rows to c and a second import
        // would meet them as existing contacts. The copy is made before the clock starts.
        Cockpit c = base;
        // A fixed date keeps the input the same on whatever day the benchmark runs.
        const auto today = std::chrono::year_month_day{std::chrono::year{2025}, std::chrono::month{3},
                                                       std::chrono::day{10}};
        const auto t0 = Clock::now();
        // Reading the file is inside the timed part because Python's time includes it too.
        const std::string text = read_bytes(file);
        const auto outcome = import_rows_from_csv(c, TableKind::Contacts, text, today);
        best_import = std::min(best_import, ms_since(t0));
        // A fast but wrong import must not pass. A failed outcome is tested first, so its fields
        // are read only when it holds a value.
        if (!outcome || outcome->added != gen.expected_added ||
            outcome->skipped_existing_contacts != gen.expected_skipped ||
            c.contacts.size() != existing_contacts + gen.expected_added) {
            fmt::print(stderr, "csv import: wrong result ({} added, {} skipped; expected {} and {})\n",
                       outcome ? outcome->added : 0, outcome ? outcome->skipped_existing_contacts : 0,
                       gen.expected_added, gen.expected_skipped);
            return 1;
        }
        const double py = python_read_ms(file);
        if (py < 0) {
            fmt::print(stderr, "csv import: python3 could not read the file\n");
            return 1;
        }
        best_python = std::min(best_python, py);
    }
    // Each side's fastest run is used, as it is the least disturbed by other work on the machine.
    // An import of 120 ms against 40 ms gives 3.0 and still passes; 124 ms gives 3.1 and fails.
    const double ratio = best_import / best_python;
    fmt::print("csv_import_30000_connections_5000_contacts: {:.1f} ms (baseline python_csv_read: {:.1f} ms, ratio {:.2f})\n",
               best_import, best_python, ratio);
    if (ratio > bar) {
        fmt::print(stderr, "csv import: over the bar of {} times the baseline\n", bar);
        return 1;
    }
    return 0;
}
