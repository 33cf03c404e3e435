/*
 * Works each folder out from the environment on every call: the XDG variable first, then a fixed
 * path below HOME, while the temporary folder falls back to /tmp without asking HOME. Nothing
 * checks that the folder exists.
 */
#include "platform/os/folders.hpp"

#include "platform/os/env.hpp"

namespace platform::os {

namespace {

std::optional<std::filesystem::path> absolute_var(const char* name) {
    auto v = env_var(name);
    // A relative value counts as unset: with XDG_CACHE_HOME=cache, cache_dir gives $HOME/.cache.
    if (!v || v->empty() || (*v)[0] != '/') return std::nullopt;
    return std::filesystem::path(*v);
}

std::optional<std::filesystem::path> xdg_folder(const char* var, const char* below_home) {
    if (auto p = absolute_var(var)) return p;
    if (auto home = absolute_var("HOME")) return *home / below_home;
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> local_app_data() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }

std::optional<std::filesystem::path> roaming_app_data() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

std::optional<std::filesystem::path> cache_dir() { return xdg_folder("XDG_CACHE_HOME", ".cache"); }

std::filesystem::path temp_dir() {
    if (auto p = absolute_var("TMPDIR")) return *p;
    return "/tmp";
}

}  // namespace platform::os
