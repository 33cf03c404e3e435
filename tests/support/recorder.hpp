#pragma once
// A small program that records how it was started: its arguments (one NUL-terminated entry
// each), its working folder and a chosen variable, into the file named by $RECORD_OUT.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_env.hpp"

namespace testsupport {

inline std::filesystem::path write_recorder(const std::filesystem::path& dir, const std::string& name = "recorder") {
    auto p = dir / name;
    write_file(p,
               "#!/bin/sh\n"
               "out=\"${RECORD_OUT:-$(dirname \"$0\")/record.out}\"\n"
               "{ for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$out.tmp\"\n"
               "pwd > \"$out.cwd\"\n"
               "printf '%s' \"$RECORD_VAR\" > \"$out.var\"\n"
               "mv \"$out.tmp\" \"$out\"\n"
               "exit ${RECORD_EXIT:-0}\n");
    ::chmod(p.c_str(), 0755);
    return p;
}

inline std::vector<std::string> split_nul(const std::string& bytes) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : bytes) {
        if (c == '\0') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

// Waits up to a few seconds for a file that a started process writes.
inline bool wait_for_file(const std::filesystem::path& p, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (std::filesystem::exists(p)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::filesystem::exists(p);
}

}  // namespace testsupport
