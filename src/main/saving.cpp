#include "src/main/saving.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/os/error.hpp"
#include "platform/os/messages.hpp"
#include "platform/runtime/blocking.hpp"
#include "src/model/file_format.hpp"
#include "src/model/lines.hpp"

namespace corvelo::main {

namespace {

// The savers of this process (one per window root), for finish_pending_saves. Main thread.
std::vector<CockpitSaver*>& live_savers() {
    static std::vector<CockpitSaver*> v;
    return v;
}

// Saving's own thread, shared by the savers of the process.
platform::runtime::Lane& save_lane() {
    static auto* lane = new platform::runtime::Lane();  // never destroyed: see Lane
    return *lane;
}

std::string couldnt_read(std::string_view error) {
    return platform::os::couldnt_read_text(model::cockpit_path().string(), error);
}

model::RowId largest_of(const model::Cockpit& doc) { return model::max_row_id(doc).value_or(0); }

// Appends the operation, or folds it into the last one when that writes the same cell.
void keep(std::vector<model::Operation>& ops, model::Operation op) {
    if (!ops.empty() && model::folds_into(ops.back(), op)) ops.back() = std::move(op);
    else ops.push_back(std::move(op));
}

}  // namespace

struct CockpitSaver::Disk {
    // The window's document as of the operations handed over so far.
    model::Cockpit mine;
    // What this saver last read from the file or wrote to it (none: there was no file), and
    // the operations made since.
    std::optional<model::KnownFile> known;
    std::vector<model::Operation> since;
    // The largest id of any document this saver read from the file or wrote to it: no line
    // takes one of those again. (An id the window gave a line that never reached the file is
    // known to no one else.)
    model::RowId largest_on_file = 0;
};

struct CockpitSaver::Job {
    std::mutex lock;
    std::condition_variable done_cv;
    bool done = false;
    // The result, until the main thread or finish() takes it.
    std::optional<Result> result;
};

namespace {

// One save: the operations onto the jobs' copy, then, under the lock, the check and the
// replace. Runs on the saving lane, or on the closing thread once no job runs.
CockpitSaver::Result run_job(CockpitSaver::Disk& d, std::vector<model::Operation> ops) {
    using Kind = model::FileCheck::Kind;
    CockpitSaver::Result out;
    for (model::Operation& op : ops) {
        model::apply_again(d.mine, op);
        keep(d.since, std::move(op));
    }
    if (auto held = model::saves_held_back()) {
        out.outcome = {model::SaveOutcome::Kind::HeldBack, std::move(*held)};
        return out;
    }
    std::string bytes;
    std::optional<model::Cockpit> replayed;
    model::IdMap renumbered;
    std::optional<std::string> unreadable;
    std::optional<std::filesystem::path> moved_to;
    bool already = false;
    std::optional<model::FileSeen> seen;
    if (d.known) seen = d.known->seen();
    model::Replaced r = model::replace_cockpit_checked(seen, true, [&](const model::FileCheck& found) -> std::optional<std::string_view> {
        switch (found.kind) {
            case Kind::Same:
            case Kind::Missing: bytes = model::cockpit_to_json(d.mine); return bytes;
            case Kind::Unreadable: unreadable = couldnt_read(platform::os::os_error_text(found.error)); return std::nullopt;
            case Kind::Changed: break;
        }
        auto theirs = model::cockpit_from_json(found.bytes);
        if (!theirs) {
            // Another program broke the file: it is kept aside, and the window's document,
            // which was whole, goes in its place.
            moved_to = model::move_cockpit_aside();
            if (!moved_to) {
                unreadable = couldnt_read(theirs.error());
                return std::nullopt;
            }
            bytes = model::cockpit_to_json(d.mine);
            return bytes;
        }
        d.largest_on_file = std::max(d.largest_on_file, largest_of(*theirs));
        model::IdFloor floor(d.largest_on_file);
        std::vector<model::Operation> again = d.since;
        for (model::Operation& op : again) model::apply(*theirs, op, renumbered);
        replayed = std::move(*theirs);
        bytes = model::cockpit_to_json(*replayed);
        // The file may hold every change already.
        if (bytes == found.bytes) {
            already = true;
            return std::nullopt;
        }
        return bytes;
    });
    if (!r.locked) {
        out.outcome = {model::SaveOutcome::Kind::Failed, std::move(r.written.error())};
        return out;
    }
    if (unreadable) {
        out.outcome = {model::SaveOutcome::Kind::HeldBack, std::move(*unreadable)};
        return out;
    }
    if (r.attempted && !r.written) {
        out.outcome = {model::SaveOutcome::Kind::Failed, std::move(r.written.error())};
        return out;
    }
    if (already) {
        d.known = model::KnownFile{std::move(bytes), r.found.stamp,
                                   platform::os::HeldFile::hold(model::cockpit_target(), r.found.stamp)};
    } else {
        d.known = model::KnownFile{std::move(bytes), *r.written, std::move(r.held)};
    }
    d.since.clear();
    d.largest_on_file = std::max(d.largest_on_file, largest_of(replayed ? *replayed : d.mine));
    out.largest_id = d.largest_on_file;
    out.moved_to = std::move(moved_to);
    if (replayed) {
        d.mine = *replayed;
        out.replayed = std::make_shared<model::Cockpit>(std::move(*replayed));
        out.renumbered = std::move(renumbered);
    }
    return out;
}

}  // namespace

std::string held_back_line(const std::string& reason) {
    return reason + ". Changes are not saved until it can be read.";
}

CockpitSaver::CockpitSaver(platform::runtime::Executor& ex, platform::webui::Signal<model::Cockpit> cockpit,
                           const model::LoadedCockpit& loaded)
    : ex_(ex), cockpit_(std::move(cockpit)), disk_(std::make_shared<Disk>()) {
    disk_->known = loaded.known;
    disk_->mine = cockpit_.peek();
    disk_->largest_on_file = largest_of(disk_->mine);
    largest_id_ = disk_->largest_on_file;
    if (auto reason = model::held_back_reason()) problem_.set(held_back_line(*reason));
    live_savers().push_back(this);
}

// Taken out here so that finish_pending_saves() never reaches a destroyed saver.
CockpitSaver::~CockpitSaver() { std::erase(live_savers(), this); }

void CockpitSaver::see_ids(const model::Cockpit& doc) { largest_id_ = std::max(largest_id_, largest_of(doc)); }

model::Applied CockpitSaver::edit(model::Operation op) {
    model::Applied got;
    {
        auto doc = cockpit_.write();
        // Only operations that make or delete lines move the largest id; a cell costs no scan.
        if (!std::holds_alternative<model::SetCell>(op.what)) see_ids(*doc);
        model::IdFloor floor(largest_id_);
        model::IdMap none;
        got = model::apply(*doc, op, none);
    }
    for (model::RowId id : got.made) largest_id_ = std::max(largest_id_, id);
    keep(batch_, std::move(op));
    save();
    return got;
}

void CockpitSaver::save() {
    queued_ = true;
    start();
}

void CockpitSaver::start() {
    if (running_) return;
    running_ = true;
    task_ = platform::runtime::spawn(ex_, drain());
}

void CockpitSaver::look_again() {
    if (running_) return;
    const bool stand_in = model::saves_held_back().has_value();
    // Kept operations are tried again.
    if (unsaved_ && !stand_in) {
        save();
        return;
    }
    std::optional<model::FileSeen> seen;
    if (disk_->known) seen = disk_->known->seen();
    model::FileCheck found = model::check_cockpit(seen);
    // The file this window read or wrote is gone, and the window's document is the only copy:
    // it goes back before a call of the assistant finds no file and starts a sample week there.
    if (found.kind == model::FileCheck::Kind::Missing && disk_->known) {
        save();
        return;
    }
    if (found.kind != model::FileCheck::Kind::Changed) return;
    auto theirs = model::cockpit_from_json(found.bytes);
    // A file that does not read is moved aside by a save of the window's document, and kept
    // operations go onto a newer file, both under the lock. Operations made on a stand-in for
    // a file this process could not read are not: they name lines of the stand-in.
    if (!theirs || (!stand_in && !disk_->since.empty())) {
        model::release_hold();
        save();
        return;
    }
    auto held = platform::os::HeldFile::hold(model::cockpit_path(), found.stamp);
    disk_->known = model::KnownFile{std::move(found.bytes), found.stamp, std::move(held)};
    disk_->mine = *theirs;
    disk_->since.clear();
    disk_->largest_on_file = std::max(disk_->largest_on_file, largest_of(*theirs));
    see_ids(*theirs);
    // The file is this window's document now, so saving it back loses nothing; it is written
    // back once, in printed form.
    model::release_hold();
    unsaved_ = false;
    cockpit_.set(std::move(*theirs));
    save();
}

platform::runtime::Task<void> CockpitSaver::drain() {
    while (queued_) {
        queued_ = false;
        auto job = std::make_shared<Job>();
        job_ = job;
        auto handle = save_lane().spawn([disk = disk_, ops = std::move(batch_), job]() mutable {
            Result r = run_job(*disk, std::move(ops));
            {
                std::lock_guard guard(job->lock);
                job->result = std::move(r);
                job->done = true;
            }
            job->done_cv.notify_all();
            return true;
        });
        batch_.clear();
        auto finished = co_await handle;
        std::optional<Result> result;
        {
            std::lock_guard guard(job->lock);
            result = std::move(job->result);
            job->result.reset();
        }
        if (job_ == job) job_.reset();
        // No result: finish() took it already.
        if (result) take(std::move(*result));
        else if (!finished.has_value()) report({model::SaveOutcome::Kind::Failed, finished.message()});
    }
    running_ = false;
}

void CockpitSaver::take(Result r) {
    report(r.outcome);
    largest_id_ = std::max(largest_id_, r.largest_id);
    if (r.outcome.kind != model::SaveOutcome::Kind::Written) {
        // The job's operations stay with it; nothing else is to be done until the next try.
        return;
    }
    if (r.moved_to) moved_.set(r.moved_to);
    if (!r.replayed) return;
    // The result is the window's document, with what was done in the window since the job
    // started applied to it: those operations then speak its ids, for the next job.
    model::IdMap renumbered = std::move(r.renumbered);
    {
        model::IdFloor floor(r.largest_id);
        for (model::Operation& op : batch_) model::apply(*r.replayed, op, renumbered);
    }
    see_ids(*r.replayed);
    cockpit_.set(std::move(*r.replayed));
    if (!renumbered.empty() && on_renumbered_) on_renumbered_(renumbered);
}

void CockpitSaver::report(const model::SaveOutcome& outcome) {
    std::optional<std::string> line;
    switch (outcome.kind) {
        case model::SaveOutcome::Kind::Written: break;
        case model::SaveOutcome::Kind::HeldBack: line = held_back_line(outcome.text); break;
        case model::SaveOutcome::Kind::Failed: line = outcome.text; break;
    }
    unsaved_ = line.has_value();
    // Every save reports, but the line only renders again when it changes.
    if (line != problem_.peek()) problem_.set(std::move(line));
}

void CockpitSaver::finish() {
    if (auto job = job_) {
        std::optional<Result> result;
        {
            std::unique_lock guard(job->lock);
            job->done_cv.wait(guard, [&] { return job->done; });
            result = std::move(job->result);
            job->result.reset();
        }
        job_.reset();
        if (result) take(std::move(*result));
    }
    if (!queued_ && !unsaved_ && batch_.empty()) return;
    auto attempt = [&] {
        std::vector<model::Operation> ops = std::move(batch_);
        batch_.clear();
        Result r = run_job(*disk_, std::move(ops));
        const model::SaveOutcome outcome = r.outcome;
        take(std::move(r));
        return outcome;
    };
    queued_ = false;
    model::SaveOutcome outcome = attempt();
    const bool lock_not_had = outcome.kind == model::SaveOutcome::Kind::Failed && outcome.text == model::lock_not_had_text(EWOULDBLOCK);
    if (outcome.kind != model::SaveOutcome::Kind::Written && !lock_not_had) outcome = attempt();
    if (outcome.kind == model::SaveOutcome::Kind::Written) return;
    const std::string line = outcome.kind == model::SaveOutcome::Kind::HeldBack ? held_back_line(outcome.text) : outcome.text;
    std::fprintf(stderr, "corvelo: the last changes were not saved: %s\n", line.c_str());
}

void finish_pending_saves() {
    for (CockpitSaver* s : live_savers()) s->finish();
}

bool saves_pending() {
    return std::any_of(live_savers().begin(), live_savers().end(), [](const CockpitSaver* s) { return s->busy(); });
}

}  // namespace corvelo::main
