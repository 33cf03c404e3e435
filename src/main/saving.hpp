#pragma once
// Saving the window's document without holding the main loop, and without replacing a change
// another writer (the assistant server, another window) saved in between.
//
// Every change the window makes is an operation (src/model/operations.hpp): edit() applies it
// to the window's document at once and keeps it for the file. One job at a time writes on the
// saving lane, a thread that only saves: no import, fetch or install can delay it. The jobs
// keep their own copy of the document, in step with the window's by applying the same
// operations, so the main thread never copies the document for a save.
//
// A job holds the data folder's lock from reading cockpit.json to replacing it:
// - when the file is the one this saver last read or wrote (or there is none), it writes the
//   jobs' copy;
// - when another writer saved in between and the file reads as a document, it applies the
//   operations made since that last read or write to the newer document (the rules run there,
//   a line the window added takes the next id there), writes the result, and the window takes
//   the result at once: the operations made while the job ran are applied to it on the main
//   thread, and the lines that took another id are told (the selection follows them);
// - when the newer file is empty or does not read, it is moved aside as the load moves one
//   (the next free cockpit.unreadable[.N].json) and the window's document is written; the
//   line for the user says where the file went;
// - a file that cannot be read at all (no access) holds the save back until it reads again.
// A save that failed or was held back keeps its operations and is tried again at the next
// reload tick; a lock not had within the storage's patience is such a failure.
//
// Ids: a line made in the window gets one more than the larger of the document's largest id
// and the largest id the window has seen (read, written or deleted), so a deleted line's id
// never comes back for a new one.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/executor.hpp"
#include "platform/runtime/task.hpp"
#include "platform/webui/signal.hpp"
#include "src/model/cockpit.hpp"
#include "src/model/operations.hpp"
#include "src/model/storage.hpp"

namespace corvelo::main {

class CockpitSaver : public std::enable_shared_from_this<CockpitSaver> {
public:
    // `cockpit` is the window's document, which the saver changes only through edit() and the
    // documents it takes from the file; `loaded` is what the window loaded it from. The line
    // for the user starts as why saves are held back, if they are.
    CockpitSaver(platform::runtime::Executor& ex, platform::webui::Signal<model::Cockpit> cockpit,
                 const model::LoadedCockpit& loaded);
    ~CockpitSaver();
    CockpitSaver(const CockpitSaver&) = delete;
    CockpitSaver& operator=(const CockpitSaver&) = delete;

    // Applies the operation to the window's document (its readers are notified) and queues a
    // save of it. Consecutive writes of one cell that the cell's rule allows are kept as one.
    model::Applied edit(model::Operation op);
    // Queues a save of the document as it is (the window writes its file once at start).
    void save();
    // A save is queued or being written: the file may not hold the newest document yet.
    bool busy() const { return running_; }
    // Operations are kept that are not known to be on disk: a save failed or was held back,
    // and no save since has succeeded.
    bool unsaved() const { return unsaved_; }

    // The reload tick: while a save failed or was held back it is tried again; otherwise a
    // file another writer saved becomes the window's document, a newer file that does not read
    // is moved aside by a save of the window's document, and a file that was there and is gone
    // is written again from the window's document. Does nothing while a save is on
    // its way (it looks at the file anyway).
    void look_again();

    // Called on the main thread with the lines of the window that took another id.
    void on_renumbered(std::function<void(const model::IdMap&)> fn) { on_renumbered_ = std::move(fn); }

    // One line for the user while the newest document is not on disk: "Couldn't save {path}:
    // {error}", or, while a file that could not be read is held back, "Couldn't read {path}:
    // {error}. Changes are not saved until it can be read."; none once a save succeeded.
    const platform::webui::Signal<std::optional<std::string>>& problem() const { return problem_; }
    // Where the last newer file that did not read was moved; none until one was.
    const platform::webui::Signal<std::optional<std::filesystem::path>>& moved_aside() const { return moved_; }

    // For the end of the process, when the main loop no longer runs: waits for the job being
    // written and takes its result, then, on the calling thread, saves what is not on disk
    // yet, once more when that fails for another reason than the lock; a save that still fails
    // is logged on standard error. Waits for nothing but saves.
    void finish();

    // What a job did.
    struct Result {
        model::SaveOutcome outcome;
        // Set when the job applied the operations to another writer's newer document: that
        // document as written, and where the window's lines went.
        std::shared_ptr<model::Cockpit> replayed;
        model::IdMap renumbered;
        std::optional<std::filesystem::path> moved_to;
        // The largest id of a document the saver read from the file or wrote to it.
        model::RowId largest_id = 0;
    };

    // The jobs' state: their copy of the document and what this saver knows of the file.
    struct Disk;

private:
    struct Job;
    platform::runtime::Task<void> drain();
    void take(Result r);
    void report(const model::SaveOutcome& outcome);
    void start();
    void see_ids(const model::Cockpit& doc);

    platform::runtime::Executor& ex_;
    platform::webui::Signal<model::Cockpit> cockpit_;
    // Main thread: the operations made since the last job was handed its own, and the largest
    // id seen.
    std::vector<model::Operation> batch_;
    model::RowId largest_id_ = 0;
    bool queued_ = false;
    bool unsaved_ = false;
    // Touched only by the job that runs (or by the main thread while none runs).
    std::shared_ptr<Disk> disk_;
    bool running_ = false;
    platform::runtime::TaskHandle<void> task_;
    platform::webui::Signal<std::optional<std::string>> problem_;
    platform::webui::Signal<std::optional<std::filesystem::path>> moved_;
    std::function<void(const model::IdMap&)> on_renumbered_;
    // The job in flight, for finish().
    std::shared_ptr<Job> job_;
};

// The line shown while a held-back file keeps this window from saving.
std::string held_back_line(const std::string& reason);

// Writes whatever the live savers still hold; called once when the window has closed. Waits
// only for saves, never for any other job.
void finish_pending_saves();

// Whether any live saver has a save queued or being written.
bool saves_pending();

}  // namespace corvelo::main
