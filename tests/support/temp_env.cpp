/*
 * Creates one temporary root per process on first need, points the environment into it and hands
 * out folders below it. A non-empty g_root marks the work as done, so process_root() and
 * isolate_environment() can be called in either order.
 */
#include "tests/support/temp_env.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {
fs::path g_root;
int g_counter = 0;
}  // namespace

const fs::path& process_root() {
    if (g_root.empty()) isolate_environment();
    return g_root;
}

void isolate_environment() {
    // A repeated call leaves alone any variables redirected since the first.
    if (!g_root.empty()) return;
    std::string tmpl = (fs::temp_directory_path() / "corvelo-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so tmpl then holds the real path.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    g_root = tmpl;
    auto sub = [](const char* name) {
        fs::path p = g_root / name;
        fs::create_directories(p);
        return p.string();
    };
    setenv("HOME", sub("home").c_str(), 1);
    setenv("XDG_DATA_HOME", sub("home/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", sub("home/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", sub("home/.cache").c_str(), 1);
    setenv("VELMORA_LIBRARY", sub("library").c_str(), 1);
}

TempDir::TempDir() {
    // Process id and counter give names such as t4711-1, then t4711-2.
    path_ = process_root() / std::string("t").append(std::to_string(getpid())).append("-").append(std::to_string(++g_counter));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

void write_file(const fs::path& p, const std::string& bytes) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string read_file(const fs::path& p) {
    // A file that can't be opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testsupport
