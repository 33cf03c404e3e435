#pragma once
// Saving the window's document without holding the main loop: every change hands the newest
// document over, and one job at a time prints and writes it on the blocking pool. A document
// handed over while a job runs waits for it; a newer one replaces it, so saves land in order
// and the latest value always wins. The file on disk is always a whole document.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/runtime/executor.hpp"
#include "platform/runtime/task.hpp"
#include "platform/webui/signal.hpp"
#include "src/model/cockpit.hpp"
#include "src/model/storage.hpp"

namespace corvelo::main {

class CockpitSaver : public std::enable_shared_from_this<CockpitSaver> {
public:
    // The line for the user starts as why saves are held back, if they are.
    explicit CockpitSaver(platform::runtime::Executor& ex);
    ~CockpitSaver();
    CockpitSaver(const CockpitSaver&) = delete;
    CockpitSaver& operator=(const CockpitSaver&) = delete;

    // Queues a copy of the document; replaces one queued earlier that was not started yet.
    void save(const model::Cockpit& doc);
    // A save is queued or being written: the file may not hold the newest document yet.
    bool busy() const { return running_; }

    // One line for the user while the newest document is not on disk: "Couldn't save {path}:
    // {error}", or, while a file that could not be read is held back, "Couldn't read {path}:
    // {error}. Changes are not saved until it can be read."; none once a save succeeded.
    const platform::webui::Signal<std::optional<std::string>>& problem() const { return problem_; }

    // Waits for the job being written and writes what is still queued, on the calling
    // thread. For the end of the process, when the main loop no longer runs.
    void finish();

private:
    platform::runtime::Task<void> drain();
    void report(const model::SaveOutcome& outcome);

    platform::runtime::Executor& ex_;
    std::shared_ptr<const model::Cockpit> queued_;
    bool running_ = false;
    platform::runtime::TaskHandle<void> task_;
    platform::webui::Signal<std::optional<std::string>> problem_;

    // The job in flight, for finish().
    struct Job {
        std::mutex lock;
        std::condition_variable done_cv;
        bool done = false;
    };
    std::shared_ptr<Job> job_;
};

// The line shown while a held-back file keeps this window from saving.
std::string held_back_line(const std::string& reason);

// Writes whatever the live savers still hold; called once when the window has closed.
void finish_pending_saves();

// Whether any live saver has a save queued or being written.
bool saves_pending();

}  // namespace corvelo::main
