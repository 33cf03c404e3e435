/*
 * Prepares window mode and hands control to the window module. window_settings fills the record
 * the module needs; launch_window finds the executable's real folder, tries the module's possible
 * places in order, loads the first file found and calls its entry with that record. Failures end
 * as one line on standard error and exit code 1.
 */
#include "src/main/window.hpp"

#include <dlfcn.h>
#include <fmt/format.h>

#include <cstdio>
#include <system_error>

#include "src/main/icon.hpp"
#include "src/main/identity.hpp"
#include "src/main/window_entry.h"

namespace corvelo::main {

namespace fs = std::filesystem;

extern const char kContactFieldCss[];
extern const std::size_t kContactFieldCss_size;

platform::gtk::WindowSettings window_settings(const fs::path& data_folder, std::string_view stylesheet) {
    platform::gtk::WindowSettings s;
    s.data_folder = data_folder / "webview";
    // Of two rules with equal weight the later one wins, so the views' own sheet must stay second
    // to be able to refine the application's. The size is passed along, so the sheet needs no
    // closing zero byte.
    s.head = fmt::format("<style>{}</style><style>{}</style>", stylesheet, std::string_view(kContactFieldCss, kContactFieldCss_size));
    s.title = fmt::format("{} {}", kIdentity.name, kIdentity.version);
    s.width = 1320;
    s.height = 860;
    s.icon = make_icon(icon_png(), 64);
    return s;
}

// For /usr/bin this gives /usr/bin/libcorvelo_window.so, then
// /usr/lib/corvelo/libcorvelo_window.so.
std::vector<fs::path> window_module_places(const fs::path& exe_folder) {
    return {exe_folder / kWindowModule, (exe_folder.parent_path() / "lib" / "corvelo" / kWindowModule)};
}

// An empty list means the executable's own path could not be read, and the message then says so
// instead of naming places.
std::string missing_module_message(const std::vector<fs::path>& places) {
    std::string looked;
    for (const auto& p : places) looked += (looked.empty() ? "" : " and ") + p.string();
    return fmt::format("corvelo: the window module {} is missing: run Corvelo from its build folder or install it ({})",
                       kWindowModule, looked.empty() ? "the program's own location is unknown" : "looked for " + looked);
}

namespace {

void say(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

}  // namespace

int launch_window(const platform::gtk::WindowSettings& settings) {
    // The resolved executable, so that a link to it (say in ~/bin) still finds the module.
    std::error_code ec;
    // The error_code form does not throw: a failed read leaves the list empty, so the loop is
    // skipped and the missing-module line is said.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    std::vector<fs::path> places = ec ? std::vector<fs::path>{} : window_module_places(exe.parent_path());
    for (const auto& module : places) {
        if (!fs::is_regular_file(module, ec)) continue;
        // RTLD_NOW resolves the module's functions at load, so a missing one is reported here
        // instead of ending the program in mid-run.
        void* lib = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        // A file that is found but does not load ends the search: later places are not tried.
        if (!lib) {
            const char* why = dlerror();
            say(fmt::format("corvelo: the window module {} cannot be loaded: {}", module.string(),
                            why ? why : "unknown failure"));
            return 1;
        }
        auto entry = reinterpret_cast<corvelo_window_main_fn>(dlsym(lib, kCorveloWindowMain));
        if (!entry) {
            say(fmt::format("corvelo: {} is no Corvelo window module (it has no {})", module.string(),
                            kCorveloWindowMain));
            return 1;
        }
        return entry(&settings);
    }
    say(missing_module_message(places));
    return 1;
}

}  // namespace corvelo::main
