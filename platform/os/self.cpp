/*
 * Works out the path of the running program from the environment or /proc, and reports its process
 * id.
 */
#include "platform/os/self.hpp"

#include <unistd.h>

#include <system_error>

#include "platform/os/env.hpp"

namespace platform::os {

std::optional<std::filesystem::path> current_exe() {
    // An empty or relative value is passed over in favour of /proc.
    if (auto app = env_var("APPIMAGE"); app && !app->empty() && (*app)[0] == '/') return std::filesystem::path(*app);
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p;
}

long process_id() { return static_cast<long>(::getpid()); }

}  // namespace platform::os
