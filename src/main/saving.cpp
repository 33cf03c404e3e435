#include "src/main/saving.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/os/error.hpp"
#include "platform/runtime/blocking.hpp"
#include "src/model/file_format.hpp"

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
    return fmt::format("Couldn't read {}: {}", model::cockpit_path().string(), error);
}

}  // namespace

struct CockpitSaver::Disk {
    // The document as last handed over.
    model::Cockpit pending;
    // What this saver last read from the file or wrote to it (none: there was no file), and
    // its document.
    std::optional<model::KnownFile> known;
    model::Cockpit base;
    // Whether `pending` is what the file holds (as far as this saver knows).
    bool saved = true;
};

namespace {

void apply(model::Cockpit& doc, CockpitSaver::Patch& p) {
    if (p.whole) doc = std::move(*p.whole);
    for (auto& [t, i, row] : p.lines) doc.table(t)[i] = std::move(row);
    if (p.posts) doc.posts = std::move(*p.posts);
}

// Makes `base` equal to `now`, copying only the lines whose cells moved (their stamps tell)
// unless a table changed its shape.
void catch_up(model::Cockpit& base, const model::Cockpit& now) {
    for (model::TableKind t : model::ALL_TABLES) {
        std::vector<model::Row>& mine = base.table(t);
        const std::vector<model::Row>& theirs = now.table(t);
        const bool same_shape = mine.size() == theirs.size() &&
                                std::equal(mine.begin(), mine.end(), theirs.begin(),
                                           [](const model::Row& a, const model::Row& b) { return a.id == b.id; });
        if (!same_shape) {
            mine = theirs;
            continue;
        }
        for (std::size_t i = 0; i < mine.size(); ++i)
            if (!(mine[i].cells == theirs[i].cells)) mine[i].cells = theirs[i].cells;
    }
    base.posts = now.posts;
}

// One save: the patch onto the document handed over, then the check and the replace. Runs on
// the saving lane, or on the closing thread once no job runs.
CockpitSaver::Result run_job(CockpitSaver::Disk& d, CockpitSaver::Patch& patch) {
    using Kind = model::FileCheck::Kind;
    CockpitSaver::Result out;
    apply(d.pending, patch);
    d.saved = false;
    if (auto held = model::saves_held_back()) {
        out.outcome = {model::SaveOutcome::Kind::HeldBack, std::move(*held)};
        return out;
    }
    std::string bytes;
    std::optional<model::Merged> merged;
    std::optional<std::string> unreadable;
    std::optional<model::FileSeen> seen;
    if (d.known) seen = d.known->seen();
    model::Replaced r = model::replace_cockpit_checked(seen, true, [&](const model::FileCheck& found) -> std::optional<std::string_view> {
        switch (found.kind) {
            case Kind::Same:
            case Kind::Missing: bytes = model::cockpit_to_json(d.pending); return bytes;
            case Kind::Unreadable: unreadable = couldnt_read(platform::os::os_error_text(found.error)); return std::nullopt;
            case Kind::Changed: break;
        }
        auto theirs = model::cockpit_from_json(found.bytes);
        if (!theirs) {
            unreadable = couldnt_read(theirs.error());
            return std::nullopt;
        }
        merged = model::merge_changes(d.base, d.pending, std::move(*theirs));
        bytes = model::cockpit_to_json(merged->document);
        // The file may hold both changes already.
        if (bytes == found.bytes) return std::nullopt;
        return bytes;
    });
    if (unreadable) {
        out.outcome = {model::SaveOutcome::Kind::HeldBack, std::move(*unreadable)};
        return out;
    }
    if (r.attempted && !r.written) {
        out.outcome = {model::SaveOutcome::Kind::Failed, std::move(r.written.error())};
        return out;
    }
    const platform::os::FileStamp stamp = r.attempted ? *r.written : r.found.stamp;
    d.known = model::KnownFile{std::move(bytes), stamp};
    d.saved = true;
    if (!merged) {
        catch_up(d.base, d.pending);
        return out;
    }
    auto adopt = std::make_shared<CockpitSaver::Result::Adopt>();
    adopt->handed = std::move(d.pending);
    adopt->renumbered = std::move(merged->renumbered);
    d.base = merged->document;
    d.pending = merged->document;
    adopt->document = std::move(merged->document);
    out.adopt = std::move(adopt);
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
    disk_->base = cockpit_.peek();
    if (auto reason = model::held_back_reason()) problem_.set(held_back_line(*reason));
    live_savers().push_back(this);
}

CockpitSaver::~CockpitSaver() { std::erase(live_savers(), this); }

void CockpitSaver::mirror(const model::Cockpit& doc) {
    if (!mirror_) {
        mirror_ = doc;
        whole_ = true;
        return;
    }
    bool same_shape = true;
    for (model::TableKind t : model::ALL_TABLES) {
        std::vector<model::Row>& mine = mirror_->table(t);
        const std::vector<model::Row>& theirs = doc.table(t);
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
        std::sort(changed_.begin(), changed_.end());
        changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
        for (auto [t, i] : changed_) p.lines.emplace_back(t, i, mirror_->table(t)[i]);
        if (posts_changed_) p.posts = mirror_->posts;
    }
    whole_ = posts_changed_ = queued_ = false;
    changed_.clear();
    return p;
}

void CockpitSaver::save(const model::Cockpit& doc) {
    mirror(doc);
    // Queued even when nothing differs: the file is written again with this process's bytes.
    queued_ = true;
    start();
}

void CockpitSaver::start() {
    if (running_ || !mirror_) return;
    running_ = true;
    task_ = platform::runtime::spawn(ex_, drain());
}

std::optional<model::Cockpit> CockpitSaver::look_again() {
    if (running_) return std::nullopt;
    // A file this process could not read is still to be adopted when it reads: the document
    // in the window was only a stand-in for it.
    if (unsaved_ && !model::saves_held_back()) {
        queued_ = true;
        start();
        return std::nullopt;
    }
    std::optional<model::FileSeen> seen;
    if (disk_->known) seen = disk_->known->seen();
    model::FileCheck found = model::check_cockpit(seen);
    if (found.kind == model::FileCheck::Kind::Same && disk_->known) disk_->known->stamp = found.stamp;
    if (found.kind != model::FileCheck::Kind::Changed) return std::nullopt;
    auto theirs = model::cockpit_from_json(found.bytes);
    if (!theirs) return std::nullopt;
    disk_->known = model::KnownFile{std::move(found.bytes), found.stamp};
    disk_->base = *theirs;
    // The file is this window's document now, so saving it back loses nothing.
    model::release_hold();
    return std::move(*theirs);
}

platform::runtime::Task<void> CockpitSaver::drain() {
    while (queued_) {
        auto patch = std::make_shared<Patch>(take_patch());
        auto job = std::make_shared<Job>();
        job_ = job;
        auto handle = save_lane().spawn([disk = disk_, patch, job] {
            Result r = run_job(*disk, *patch);
            {
                std::lock_guard guard(job->lock);
                job->done = true;
            }
            job->done_cv.notify_all();
            return r;
        });
        auto result = co_await handle;
        job_.reset();
        if (result.has_value()) {
            report(result.value().outcome);
            if (result.value().adopt) adopt(*result.value().adopt);
        } else {
            report({model::SaveOutcome::Kind::Failed, result.message()});
        }
    }
    running_ = false;
}

void CockpitSaver::adopt(Result::Adopt& a) {
    // What the window changed since it handed the job its document goes onto the result too.
    model::Merged now;
    const bool moved_on = !(cockpit_.peek() == a.handed);
    if (moved_on) now = model::merge_changes(a.handed, cockpit_.peek(), std::move(a.document));
    else now.document = std::move(a.document);
    mirror_ = now.document;
    // The jobs' copy is the job's result: what the window changed since goes over whole.
    whole_ = moved_on;
    changed_.clear();
    posts_changed_ = false;
    cockpit_.set(std::move(now.document));
    std::vector<model::Renumbered> renumbered = std::move(a.renumbered);
    renumbered.insert(renumbered.end(), now.renumbered.begin(), now.renumbered.end());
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
        std::unique_lock guard(job->lock);
        job->done_cv.wait(guard, [&] { return job->done; });
    }
    if (!mirror_ || (!queued_ && disk_->saved)) return;
    Patch patch = take_patch();
    Result r = run_job(*disk_, patch);
    if (r.outcome.kind != model::SaveOutcome::Kind::Written) {
        Patch none;
        r = run_job(*disk_, none);
    }
    if (r.outcome.kind == model::SaveOutcome::Kind::Written) return;
    const std::string line = r.outcome.kind == model::SaveOutcome::Kind::HeldBack ? held_back_line(r.outcome.text) : r.outcome.text;
    std::fprintf(stderr, "corvelo: the last changes were not saved: %s\n", line.c_str());
}

void finish_pending_saves() {
    for (CockpitSaver* s : live_savers()) s->finish();
}

bool saves_pending() {
    return std::any_of(live_savers().begin(), live_savers().end(), [](const CockpitSaver* s) { return s->busy(); });
}

}  // namespace corvelo::main
