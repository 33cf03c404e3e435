/*
 * Turns each document handed over into a patch and feeds the patches, one at a time, to blocking
 * jobs that write the file. save() updates the mirror and starts drain() unless it runs already;
 * drain() takes a patch, awaits its job, reports the outcome and loops until nothing is queued.
 * The mirror and the flags stay on the main thread, and the running job alone touches written_.
 * Once the main loop has stopped, finish() does what drain() no longer can.
 */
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

// Taken out here so that finish_pending_saves() never reaches a destroyed saver.
CockpitSaver::~CockpitSaver() { std::erase(live_savers(), this); }

void CockpitSaver::mirror(const model::Cockpit& doc) {
    // The jobs' copy starts empty, so the first patch has to carry the whole document.
    if (!mirror_) {
        mirror_ = doc;
        whole_ = true;
        return;
    }
    bool same_shape = true;
    for (model::TableKind t : model::ALL_TABLES) {
        std::vector<model::Row>& mine = mirror_->table(t);
        const std::vector<model::Row>& theirs = doc.table(t);
        // A patch addresses a line by its position, so a different count or order of ids rules out
        // line patches.
        if (mine.size() != theirs.size()) {
            same_shape = false;
            break;
        }
        for (std::size_t i = 0; i < mine.size(); ++i) {
            if (mine[i].id != theirs[i].id) {
                same_shape = false;
                break;
            }
            if (mine[i].cells == theirs[i].cells) continue;
            mine[i].cells = theirs[i].cells;
            changed_.emplace_back(t, i);
        }
        if (!same_shape) break;
    }
    if (!same_shape) {
        *mirror_ = doc;
        whole_ = true;
        // Positions noted earlier may now belong to other lines, and the whole copy carries their
        // cells anyway.
        changed_.clear();
    } else if (!(mirror_->posts == doc.posts)) {
        mirror_->posts = doc.posts;
        posts_changed_ = true;
    }
}

CockpitSaver::Patch CockpitSaver::take_patch() {
    Patch p;
    if (whole_) {
        p.whole = std::make_shared<model::Cockpit>(*mirror_);
    } else {
        // A line changed twice before a job starts is noted twice: positions 3, 1, 3 of one table
        // become 1, 3, each sent once with the mirror's latest cells.
        std::sort(changed_.begin(), changed_.end());
        changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
        for (auto [t, i] : changed_) p.lines.emplace_back(t, i, mirror_->table(t)[i]);
        if (posts_changed_) p.posts = mirror_->posts;
    }
    // Cleared before the job starts, so a save() that arrives while it writes marks only what the
    // next patch needs.
    whole_ = posts_changed_ = queued_ = false;
    changed_.clear();
    return p;
}

void CockpitSaver::save(const model::Cockpit& doc) {
    mirror(doc);
    // Queued even when nothing differs: the file is written again with this process's bytes.
    queued_ = true;
    // The running drain() checks queued_ again after its job; a second one would put two jobs on
    // written_ at once.
    if (running_) return;
    running_ = true;
    task_ = platform::runtime::spawn(ex_, drain());
}

namespace {

void apply(model::Cockpit& doc, CockpitSaver::Patch& p) {
    if (p.whole) doc = std::move(*p.whole);
    for (auto& [t, i, row] : p.lines) doc.table(t)[i] = std::move(row);
    if (p.posts) doc.posts = std::move(*p.posts);
}

}  // namespace

platform::runtime::Task<void> CockpitSaver::drain() {
    for (;;) {
        if (!queued_) break;
        auto patch = std::make_shared<Patch>(take_patch());
        auto job = std::make_shared<Job>();
        job_ = job;
        // The job holds shared pointers and not this. Its copy keeps the patch even when the write
        // fails, so the next patch still fits.
        auto handle = platform::runtime::spawn_blocking([doc = written_, patch, job] {
            apply(*doc, *patch);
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
    // With the main loop stopped, drain() may never have cleared job_ for a job that has ended;
    // its done flag then lets the wait return at once.
    if (auto job = job_) {
        std::unique_lock guard(job->lock);
        job->done_cv.wait(guard, [&] { return job->done; });
    }
    if (queued_ && mirror_) (void)model::save_cockpit_checked(*mirror_);
    queued_ = false;
}

void finish_pending_saves() {
    for (CockpitSaver* s : live_savers()) s->finish();
}

bool saves_pending() {
    return std::any_of(live_savers().begin(), live_savers().end(), [](const CockpitSaver* s) { return s->busy(); });
}

}  // namespace corvelo::main
