#pragma once
// Saving the window's document without holding the main loop: every change hands the newest
// document over, and one job at a time prints and writes it on the blocking pool. A document
// handed over while a job runs waits for it; a newer one replaces it, so saves land in order
// and the latest value always wins. The file on disk is always a whole document.
//
// The main thread never copies the whole document for a save: it keeps a mirror of what it
// handed over, finds the lines that differ (by their cells' stamps; cells are read only where
// a stamp moved) and passes only those; the jobs keep their own copy of the document, patch
// it and print it. Only a change of the tables' shape (a line added, moved or removed) hands
// over a whole copy.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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

    // Queues a save of the document; one queued earlier and not started yet merges into it.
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

    // What one job applies to the jobs' copy before printing it: a whole document, or lines
    // (table, position, line) and the post log.
    struct Patch {
        std::shared_ptr<model::Cockpit> whole;
        std::vector<std::tuple<model::TableKind, std::size_t, model::Row>> lines;
        std::optional<model::PostLog> posts;
    };

private:
    platform::runtime::Task<void> drain();
    void report(const model::SaveOutcome& outcome);
    // Brings the mirror in step with doc and marks what differs for the next patch.
    void mirror(const model::Cockpit& doc);
    Patch take_patch();

    platform::runtime::Executor& ex_;
    // Main thread: the document as last handed over, and what the next job must apply.
    std::optional<model::Cockpit> mirror_;
    bool whole_ = false;
    std::vector<std::pair<model::TableKind, std::size_t>> changed_;
    bool posts_changed_ = false;
    bool queued_ = false;
    // The jobs' own copy; only the job that runs touches it.
    std::shared_ptr<model::Cockpit> written_ = std::make_shared<model::Cockpit>();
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
