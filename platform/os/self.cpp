/*
 * Finds the file the running program was started from, using the kernel's link to the executable
 * and two environment variables. The variables count only when the link's target lies inside the
 * folder one of them names; otherwise the link alone decides. Nothing is cached, so each call
 * looks again.
 */
#include "platform/os/self.hpp"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "platform/os/env.hpp"

namespace platform::os {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> running_exe() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p;
}

bool absolute_text(const std::optional<std::string>& v) {
    return v && !v->empty() && (*v)[0] == '/' && v->find('\0') == std::string::npos;
}

}  // namespace

bool lies_inside(const fs::path& exe, const fs::path& appdir) {
    std::error_code ec;
    const fs::path file = fs::weakly_canonical(exe, ec);
    if (ec) return false;
    const fs::path folder = fs::weakly_canonical(appdir, ec);
    // Every absolute path lies below the root, so a match there would prove nothing.
    if (ec || folder == folder.root_path()) return false;
    auto f = file.begin(), d = folder.begin();
    // A trailing slash can leave an empty last component, which ends the comparison: /m/x/ against
    // /m/x/bin/p matches /, m and x, and leaves bin.
    for (; d != folder.end() && !d->empty(); ++d, ++f) {
        if (f == file.end() || *f != *d) return false;
    }
    // At least one component of the file below the folder.
    return f != file.end() && !f->empty();
}

std::optional<fs::path> own_appimage() {
    auto image = env_var("APPIMAGE");
    auto mount = env_var("APPDIR");
    if (!absolute_text(image) || !absolute_text(mount)) return std::nullopt;
    auto exe = running_exe();
    if (!exe || !lies_inside(*exe, *mount)) return std::nullopt;
    return fs::path(*image);
}

std::optional<fs::path> current_exe() {
    if (auto image = own_appimage()) return image;
    return running_exe();
}

long process_id() { return static_cast<long>(::getpid()); }

}  // namespace platform::os
