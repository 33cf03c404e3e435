#pragma once
// Saving the window's document without holding the main loop, and without replacing a change
// another writer (the assistant server, another window) saved in between.
//
// Every change hands the newest document over, and one job at a time writes it on the saving
// lane, a thread that only saves: no import, fetch or install can delay it. A document handed
// over while a job runs waits for it; a newer one replaces it, so saves land in order and the
// latest value always wins. The file on disk is always a whole document.
//
// A job replaces cockpit.json only while it holds what this saver last read or wrote (the
// check and the replace are one step under the storage lock). When another writer saved in
// between and the file reads as a document, the window's own changes since then (the document
// handed over against the saver's copy of the last file) are put onto that document, the
// result is written, and the window adopts it at once. A file that changed and does not read
// holds the save back until it reads again; a save that failed or was held back is tried
// again at the next reload tick, so the window never adopts a file over its unsaved edits.
//
// The main thread never copies the whole document for a save: it keeps a mirror of what it
// handed over, finds the lines that differ (by their cells' stamps; cells are read only where
// a stamp moved) and passes only those; the jobs keep their own copy of the document, patch
// it and print it. Only a change of the tables' shape (a line added, moved or removed) hands
// over a whole copy.
#include <condition_variable>
#include <functional>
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
#include "src/model/merge.hpp"
#include "src/model/storage.hpp"

namespace corvelo::main {

class CockpitSaver : public std::enable_shared_from_this<CockpitSaver> {
public:
    // `cockpit` is the window's document, which the saver replaces when it adopts a file;
    // `loaded` is what the window loaded it from. The line for the user starts as why saves
    // are held back, if they are.
    CockpitSaver(platform::runtime::Executor& ex, platform::webui::Signal<model::Cockpit> cockpit,
                 const model::LoadedCockpit& loaded);
    ~CockpitSaver();
    CockpitSaver(const CockpitSaver&) = delete;
    CockpitSaver& operator=(const CockpitSaver&) = delete;

    // Queues a save of the document; one queued earlier and not started yet merges into it.
    void save(const model::Cockpit& doc);
    // A save is queued or being written: the file may not hold the newest document yet.
    bool busy() const { return running_; }
    // The newest document handed over is not known to be on disk: a save failed or was held
    // back, and no save since has succeeded.
    bool unsaved() const { return unsaved_; }

    // The reload tick: while a save failed or was held back it is tried again (taking in what
    // another writer saved meanwhile); otherwise the document of a file another writer saved,
    // once, or none. Does nothing while a save is on its way (it looks at the file anyway).
    std::optional<model::Cockpit> look_again();

    // Called on the main thread with the lines of the window that took another id because the
    // other writer had taken theirs.
    void on_renumbered(std::function<void(const std::vector<model::Renumbered>&)> fn) { on_renumbered_ = std::move(fn); }

    // One line for the user while the newest document is not on disk: "Couldn't save {path}:
    // {error}", or, while a file that could not be read is held back, "Couldn't read {path}:
    // {error}. Changes are not saved until it can be read."; none once a save succeeded.
    const platform::webui::Signal<std::optional<std::string>>& problem() const { return problem_; }

    // For the end of the process, when the main loop no longer runs: waits for the job being
    // written, then, on the calling thread, saves what is not on disk yet (a change still
    // queued, or a save that failed or was held back), once more when that fails; a save that
    // still fails is logged on standard error. Waits for nothing but saves.
    void finish();

    // What one job applies to the jobs' copy before printing it: a whole document, or lines
    // (table, position, line) and the post log.
    struct Patch {
        std::shared_ptr<model::Cockpit> whole;
        std::vector<std::tuple<model::TableKind, std::size_t, model::Row>> lines;
        std::optional<model::PostLog> posts;
    };

    // What a job did.
    struct Result {
        model::SaveOutcome outcome;
        // Set when another writer had saved and the job wrote (or found) both changes: the
        // document to adopt, the document the job had been handed (for changes made in the
        // window since), and the lines that took another id.
        struct Adopt {
            model::Cockpit document;
            model::Cockpit handed;
            std::vector<model::Renumbered> renumbered;
        };
        std::shared_ptr<Adopt> adopt;
    };

    // The jobs' state: the document handed over, and what this saver knows of the file.
    struct Disk;

private:
    platform::runtime::Task<void> drain();
    void report(const model::SaveOutcome& outcome);
    void adopt(Result::Adopt& a);
    // Brings the mirror in step with doc and marks what differs for the next patch.
    void mirror(const model::Cockpit& doc);
    Patch take_patch();
    void start();

    platform::runtime::Executor& ex_;
    platform::webui::Signal<model::Cockpit> cockpit_;
    // Main thread: the document as last handed over, and what the next job must apply.
    std::optional<model::Cockpit> mirror_;
    bool whole_ = false;
    std::vector<std::pair<model::TableKind, std::size_t>> changed_;
    bool posts_changed_ = false;
    bool queued_ = false;
    bool unsaved_ = false;
    // Touched only by the job that runs (or by the main thread while none runs).
    std::shared_ptr<Disk> disk_;
    bool running_ = false;
    platform::runtime::TaskHandle<void> task_;
    platform::webui::Signal<std::optional<std::string>> problem_;
    std::function<void(const std::vector<model::Renumbered>&)> on_renumbered_;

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

// Writes whatever the live savers still hold; called once when the window has closed. Waits
// only for saves, never for any other job.
void finish_pending_saves();

// Whether any live saver has a save queued or being written.
bool saves_pending();

}  // namespace corvelo::main
