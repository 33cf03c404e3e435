#include "src/main/saving.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/runtime/blocking.hpp"

namespace corvelo::main {

namespace {

// The savers of this process (one per window root), for finish_pending_saves. Main thread.
std::vector<CockpitSaver*>& live_savers() {
    static std::vector<CockpitSaver*> v;
    return v;
}

}  // namespace

std::string held_back_line(const std::string& reason) {
    return reason + ". Changes are not saved until it can be read.";
}

CockpitSaver::CockpitSaver(platform::runtime::Executor& ex) : ex_(ex) {
    if (auto reason = model::held_back_reason()) problem_.set(held_back_line(*reason));
    live_savers().push_back(this);
}

CockpitSaver::~CockpitSaver() { std::erase(live_savers(), this); }

void CockpitSaver::save(const model::Cockpit& doc) {
    queued_ = std::make_shared<const model::Cockpit>(doc);
    if (running_) return;
    running_ = true;
    task_ = platform::runtime::spawn(ex_, drain());
}

platform::runtime::Task<void> CockpitSaver::drain() {
    for (;;) {
        if (!queued_) break;
        std::shared_ptr<const model::Cockpit> doc = std::move(queued_);
        auto job = std::make_shared<Job>();
        job_ = job;
        auto handle = platform::runtime::spawn_blocking([doc, job] {
            model::SaveOutcome outcome = model::save_cockpit_checked(*doc);
            {
                std::lock_guard guard(job->lock);
                job->done = true;
            }
            job->done_cv.notify_all();
            return outcome;
        });
        auto result = co_await handle;
        job_.reset();
        if (result.has_value()) report(result.value());
        else report({model::SaveOutcome::Kind::Failed, result.message()});
    }
    running_ = false;
}

void CockpitSaver::report(const model::SaveOutcome& outcome) {
    std::optional<std::string> line;
    switch (outcome.kind) {
        case model::SaveOutcome::Kind::Written: break;
        case model::SaveOutcome::Kind::HeldBack: line = held_back_line(outcome.text); break;
        case model::SaveOutcome::Kind::Failed: line = outcome.text; break;
    }
    // Every save reports, but the line only renders again when it changes.
    if (line != problem_.peek()) problem_.set(std::move(line));
}

void CockpitSaver::finish() {
    if (auto job = job_) {
        std::unique_lock guard(job->lock);
        job->done_cv.wait(guard, [&] { return job->done; });
    }
    if (auto doc = std::move(queued_)) (void)model::save_cockpit_checked(*doc);
}

void finish_pending_saves() {
    for (CockpitSaver* s : live_savers()) s->finish();
}

bool saves_pending() {
    return std::any_of(live_savers().begin(), live_savers().end(), [](const CockpitSaver* s) { return s->busy(); });
}

}  // namespace corvelo::main
