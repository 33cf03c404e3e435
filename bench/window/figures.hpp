#pragma once
// What the window benchmarks measure besides time: the median of a sample, and the resident
// size of the web content process under this one.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace bench_window {

inline double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The resident size of the web content process that descends from this one, in kB.
inline long web_process_rss_kb() {
    std::vector<pid_t> parents{getpid()};
    long best = -1;
    for (int depth = 0; depth < 3 && !parents.empty(); ++depth) {
        std::vector<pid_t> next;
        DIR* proc = opendir("/proc");
        if (!proc) return -1;
        while (dirent* e = readdir(proc)) {
            const pid_t pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            std::ifstream stat(fmt::format("/proc/{}/stat", pid));
            std::string s((std::istreambuf_iterator<char>(stat)), {});
            const auto close = s.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(s.substr(close + 2));
            char state;
            pid_t ppid;
            rest >> state >> ppid;
            if (std::find(parents.begin(), parents.end(), ppid) == parents.end()) continue;
            next.push_back(pid);
            if (s.find("(WebKitWebProces") == std::string::npos) continue;
            std::ifstream status(fmt::format("/proc/{}/status", pid));
            for (std::string l; std::getline(status, l);)
                if (l.rfind("VmRSS:", 0) == 0) best = std::max(best, std::atol(l.c_str() + 6));
        }
        closedir(proc);
        parents = std::move(next);
    }
    return best;
}

}  // namespace bench_window
