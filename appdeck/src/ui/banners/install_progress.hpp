#pragma once
// Carries one install from the "Install & restart" button to its end: the install runs as a job
// on the blocking pool while this task copies the stage it reports into the banner every 200 ms;
// then the process ends (success: the hand-over script waits for exactly that) or the banner
// gets the job's error text.
#include <cstdlib>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "appdeck/src/update_check/install.hpp"
#include "platform/runtime/task.hpp"
#include "platform/webui/signal.hpp"

namespace appdeck::ui::banners {

// Whether an offer may be installed, what the install runs and how it ends the process; tests
// put stand-ins here.
struct InstallHooks {
    std::function<bool(const update_check::UpdateInfo&)> can_install = [](const update_check::UpdateInfo& offer) {
        return update_check::can_install_in_place(offer);
    };
    std::function<std::expected<void, std::string>(const update_check::UpdateInfo&,
                                                   const update_check::InstallProgress&)>
        install = [](const update_check::UpdateInfo& offer, const update_check::InstallProgress& progress) {
            return update_check::install_update(offer, progress);
        };
    // Ends at once: the window is not closed first and nothing else runs.
    std::function<void(int)> exit = [](int code) { std::_Exit(code); };
};
InstallHooks& install_hooks();

// The text of a job that did not return: "task {n} panicked with message {quoted text}",
// "task {n} panicked" when it carried no text, or "task {n} was cancelled".
std::string job_failure_text(std::uint64_t job, bool cancelled, const std::string& message);

platform::runtime::Task<void> install_progress_task(
    update_check::UpdateInfo offer, platform::webui::Signal<std::optional<update_check::InstallStage>> stage,
    platform::webui::Signal<std::optional<std::string>> error);

}  // namespace appdeck::ui::banners
