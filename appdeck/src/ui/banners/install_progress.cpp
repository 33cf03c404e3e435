/*
 * Runs one install on the blocking pool and polls it from a task, so the worker and the banner's
 * signals meet only in a Watch slot. The worker writes each stage into the slot; the task copies
 * the latest into the stage signal, awaits the finished job, then ends the process or sets an
 * error and clears the stage.
 */
#include "appdeck/src/ui/banners/install_progress.hpp"

#include <fmt/format.h>

#include "platform/runtime/blocking.hpp"
#include "platform/runtime/watch.hpp"

namespace appdeck::ui::banners {
namespace {

using update_check::InstallStage;
constexpr auto kCopyPeriod = std::chrono::milliseconds(200);

// The message as a quoted string, its quotes, backslashes and control characters escaped.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) out += fmt::format("\\u{{{:x}}}", c);
                else out += c;
        }
    }
    return out + "\"";
}

}  // namespace

InstallHooks& install_hooks() {
    static InstallHooks hooks;
    return hooks;
}

std::string job_failure_text(std::uint64_t job, bool cancelled, const std::string& message) {
    if (cancelled) return fmt::format("task {} was cancelled", job);
    if (message.empty()) return fmt::format("task {} panicked", job);
    return fmt::format("task {} panicked with message {}", job, quoted(message));
}

platform::runtime::Task<void> install_progress_task(
    update_check::UpdateInfo offer, platform::webui::Signal<std::optional<update_check::InstallStage>> stage,
    platform::webui::Signal<std::optional<std::string>> error) {
    platform::runtime::Watch<InstallStage> slot(InstallStage::downloading(0));
    // Copied before the job starts, so the pool thread calls its own copy and does not read the
    // shared hooks.
    auto install = install_hooks().install;
    auto job = platform::runtime::spawn_blocking([offer = std::move(offer), slot, install] {
        return install(offer, [slot](const InstallStage& s) mutable { slot.set(s); });
    });
    for (;;) {
        if (job.is_finished()) break;
        stage.set(slot.get());
        co_await platform::runtime::sleep(kCopyPeriod);
    }
    auto outcome = co_await job;
    // The outer result tells whether the job returned at all, the inner one whether the install
    // succeeded.
    if (outcome.has_value() && outcome.value().has_value()) {
        install_hooks().exit(0);
        co_return;
    }
    if (outcome.has_value()) {
        error.set(outcome.value().error());
    } else {
        error.set(job_failure_text(job.id(), outcome.cancelled(), outcome.message()));
    }
    // Cleared after the error is set, so the two signals are at no point both empty on a failure.
    stage.set(std::nullopt);
}

}  // namespace appdeck::ui::banners
