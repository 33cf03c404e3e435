#include "src/mcp/cycle.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "platform/os/error.hpp"
#include "platform/os/messages.hpp"
#include "platform/os/file.hpp"
#include "platform/os/held_file.hpp"
#include "platform/os/lock.hpp"
#include "src/mcp/args.hpp"
#include "src/mcp/deps.hpp"

namespace corvelo::mcp {

using nlohmann::json;
using namespace corvelo::model;

namespace {

// The document of cockpit.json with the exact bytes it was read from (or written as), so
// that an unchanged file costs a read and a comparison instead of a parse.
struct LoadedFile {
    // The file's bytes, while they are not known to be the printed document's text; empty
    // once they are (they live in `printed` then), or when the file is not on disk.
    std::string bytes;
    // The document's printed form with its line spans, once known.
    std::optional<PrintedCockpit> printed;
    bool bytes_are_printed = false;
    Cockpit document;
    // The stamp of the file those bytes were read from or written to, and that file, kept
    // open so that no other file can take its inode.
    std::optional<platform::os::FileStamp> stamp;
    std::shared_ptr<const platform::os::HeldFile> held;

    const std::string& file_bytes() const { return bytes_are_printed ? printed->text() : bytes; }
    // The file now holds exactly the printed form.
    void saved(PrintedCockpit p, platform::os::FileStamp s, std::shared_ptr<const platform::os::HeldFile> h) {
        printed = std::move(p);
        bytes_are_printed = true;
        bytes.clear();
        stamp = s;
        held = std::move(h);
    }
};

std::optional<LoadedFile>& last_file() {
    static std::optional<LoadedFile> last;
    return last;
}

// What the call saw of the file at its start, for the check before it replaces the file: the
// document held (its bytes and stamp), or no file at all.
std::optional<FileSeen> seen_of(const LoadedFile* loaded) {
    if (!loaded) return std::nullopt;
    return FileSeen{loaded->file_bytes(), loaded->stamp, false, loaded->held};
}

// The largest id this process has read or given, so that it never gives one again.
RowId& largest_id_seen() {
    static RowId largest = 0;
    return largest;
}
void see_ids(const Cockpit& doc) {
    if (auto top = max_row_id(doc)) largest_id_seen() = std::max(largest_id_seen(), *top);
}

// How a save of the call went.
enum class Saved { Written, Unchanged, Newer, Failed };
struct SaveResult {
    Saved kind = Saved::Written;
    std::string error;  // for Failed
    platform::os::FileStamp stamp;  // for Written
    std::shared_ptr<const platform::os::HeldFile> held;  // for Written
};

// Replaces cockpit.json with the bytes only while it holds what the call read at its start (or
// is still missing, when there was none); Newer when a program that takes no lock wrote it in
// between. The call holds the lock.
SaveResult save_against(const std::optional<FileSeen>& seen, std::string_view bytes) {
    Replaced r = replace_cockpit_checked(seen, false, [&](const FileCheck& found) -> std::optional<std::string_view> {
        const bool as_read = found.kind == FileCheck::Kind::Same || (found.kind == FileCheck::Kind::Missing && !seen);
        if (!as_read) return std::nullopt;
        return bytes;
    });
    if (!r.attempted) return {Saved::Newer, {}, {}, {}};
    if (!r.written) return {Saved::Failed, std::move(r.written.error()), {}, {}};
    return {Saved::Written, {}, *r.written, std::move(r.held)};
}

// The tools that never change the document.
std::optional<ToolResult> call_reading_tool(const Cockpit& cockpit, std::string_view name, const json& arguments,
                                            Day today) {
    if (name == "overview") return overview(cockpit, today);
    if (name == "list_lines") return list_lines(cockpit, arguments);
    if (name == "get_line") return get_line(cockpit, arguments);
    if (name == "follow_ups") return follow_ups(cockpit, arguments, today);
    if (name == "export_csv") return export_csv(cockpit, arguments);
    return std::nullopt;
}

std::string no_tool(std::string_view name) { return fmt::format("no tool {}", name); }

bool is_changing_tool(std::string_view name) {
    return name == "add_line" || name == "update_line" || name == "delete_line" || name == "set_follow_up" ||
           name == "import_csv";
}

// What the post sync may change, taken before it runs: it re-points media cells and appends
// "Post" lines to the actions, and sets the post log; nothing else.
class SyncMark {
public:
    explicit SyncMark(const Cockpit& doc) : posts_(doc.posts) {
        for (TableKind t : kAllTables) {
            const auto& rows = doc.table(t);
            sizes_[table_index(t)] = rows.size();
            for (const ColumnDef& c : columns(t)) {
                if (c.kind != ColumnKind::Media) continue;
                auto& cells = media_[table_index(t)].emplace_back(std::string(c.key), std::vector<std::optional<std::string>>{});
                cells.second.reserve(rows.size());
                for (const Row& r : rows) {
                    auto it = r.cells.find(c.key);
                    cells.second.push_back(it == r.cells.end() ? std::nullopt : std::optional<std::string>(it->second));
                }
            }
        }
    }

    bool unchanged(const Cockpit& doc) const {
        if (!(doc.posts == posts_)) return false;
        for (TableKind t : kAllTables) {
            const auto& rows = doc.table(t);
            if (rows.size() != sizes_[table_index(t)]) return false;
            for (const auto& [key, cells] : media_[table_index(t)])
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    auto it = rows[i].cells.find(key);
                    const bool has = it != rows[i].cells.end();
                    if (has != cells[i].has_value() || (has && it->second != *cells[i])) return false;
                }
        }
        return true;
    }

    // Puts the document back as it was when the mark was taken.
    void restore(Cockpit& doc) {
        doc.posts = std::move(posts_);
        for (TableKind t : kAllTables) {
            auto& rows = doc.table(t);
            rows.resize(std::min(rows.size(), sizes_[table_index(t)]));
            for (auto& [key, cells] : media_[table_index(t)])
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    if (cells[i]) rows[i].cells.insert_or_assign(key, std::move(*cells[i]));
                    else rows[i].cells.erase(key);
                }
        }
    }

private:
    PostLog posts_;
    std::array<std::size_t, 5> sizes_{};
    std::array<std::vector<std::pair<std::string, std::vector<std::optional<std::string>>>>, 5> media_;
};

// update_line and set_follow_up outside the actions run no cell rule: they change one line
// of their table, the first with the answered id. When the post sync changed nothing either,
// only that line's object is printed again and put in place of the old one in the printed
// document. None: this call is not such a call. Otherwise how the save went.
std::optional<SaveResult> save_one_line(LoadedFile& loaded, const std::optional<FileSeen>& seen,
                                        std::string_view name, const json& arguments, const json& answer,
                                        const SyncMark& mark) {
    if (name != "update_line" && name != "set_follow_up") return std::nullopt;
    const auto table = parse_table_arg(arguments);
    if (!table || *table == TableKind::Actions || !answer.contains("id") || !answer["id"].is_number_unsigned())
        return std::nullopt;
    const Cockpit& doc = loaded.document;
    if (!loaded.printed || !mark.unchanged(doc)) return std::nullopt;
    const RowId id = answer["id"].get<RowId>();
    const auto& rows = doc.table(*table);
    std::size_t pos = 0;
    while (pos < rows.size() && rows[pos].id != id) ++pos;
    if (pos == rows.size()) return std::nullopt;

    // The splice below changes the bytes the file held: the check looks at the held file alone
    // (a file written again with the same bytes in between only costs a run more).
    std::optional<FileSeen> before = seen;
    if (before && loaded.bytes_are_printed) {
        if (!before->held) return std::nullopt;
        before->bytes = {};
        before->stamp_only = true;
    }
    PrintedCockpit& printed = *loaded.printed;
    switch (printed.replace_line(*table, pos, rows[pos])) {
        case PrintedCockpit::Edit::NoSuchLine: return std::nullopt;
        case PrintedCockpit::Edit::Unchanged: return SaveResult{Saved::Unchanged, {}, {}, {}};
        case PrintedCockpit::Edit::Changed: break;
    }
    SaveResult saved = save_against(before, printed.text());
    if (saved.kind == Saved::Written) {
        loaded.bytes_are_printed = true;
        loaded.bytes.clear();
        loaded.stamp = saved.stamp;
        loaded.held = saved.held;
    }
    return saved;
}

// How a call ended for the document it ran on.
enum class Held {
    Kept,     // the document is the file's content
    Spoilt,   // the document in memory no longer matches the file (a save that failed after a change)
    Rerun,    // another writer saved since the call read the file: the call runs again on it
};

// Runs one call on the loaded document in place; no whole copy is taken. What the post sync
// changed is put back when the call ends without saving; a changing tool checks all its
// arguments before its first change, so a failing one has changed nothing; and whether a
// successful one changed anything is read from the printed document, which the printer makes
// equal exactly for equal documents. `seen` is what the call read of the file, none for no file.
// Without the lock nothing is written: a reading tool's answer stands and
// what the post sync found is found again next time.
ToolResult run_call(LoadedFile& loaded, const std::optional<FileSeen>& seen, std::string_view name,
                    const json& arguments, Day today, const platform::os::FolderLock& lock, Held& held) {
    Cockpit& doc = loaded.document;
    const bool changing = is_changing_tool(name);
    if (changing && !loaded.printed) {
        PrintedCockpit p(doc);
        const bool same = p.text() == loaded.bytes;
        loaded.printed = std::move(p);
        if (same) {
            loaded.bytes_are_printed = true;
            loaded.bytes.clear();
        }
    }
    SyncMark mark(doc);
    refresh_media_cache();
    sync_media_posts(doc, media_cache_snapshot(), today);
    ToolResult result = [&] {
        // An id this process saw or gave is never given again, also when its line is gone.
        IdFloor floor(largest_id_seen());
        return call_cockpit_tool(doc, name, arguments, today);
    }();
    if (!result) {
        mark.restore(doc);
        return result;
    }
    if (!changing && mark.unchanged(doc)) return result;
    if (!lock.held()) {
        mark.restore(doc);
        held = Held::Spoilt;
        if (!changing) return result;
        return std::unexpected(lock_not_had_text(lock.error()));
    }
    see_ids(doc);
    std::optional<SaveResult> saved = save_one_line(loaded, seen, name, arguments, *result, mark);
    std::optional<PrintedCockpit> printed;
    if (!saved) {
        printed.emplace(doc);
        if (changing && printed->text() == loaded.printed->text()) return result;
        saved = save_against(seen, printed->text());
    }
    switch (saved->kind) {
        case Saved::Unchanged: return result;
        case Saved::Written:
            if (printed) loaded.saved(std::move(*printed), saved->stamp, std::move(saved->held));
            return result;
        case Saved::Newer: held = Held::Rerun; return result;
        case Saved::Failed: break;
    }
    // Only what the post sync found was not kept, and it is found again next time: the
    // reading tool's answer stands. A change the assistant asked for must not look kept.
    if (!changing && printed) {
        mark.restore(doc);
        return result;
    }
    held = Held::Spoilt;
    return std::unexpected(saved->error);
}

}  // namespace

ToolResult call_cockpit_tool(Cockpit& cockpit, std::string_view name, const json& arguments, Day today) {
    if (auto r = call_reading_tool(cockpit, name, arguments, today)) return std::move(*r);
    if (name == "add_line") return add_line(cockpit, arguments, today);
    if (name == "update_line") return update_line(cockpit, arguments);
    if (name == "delete_line") return delete_line(cockpit, arguments);
    if (name == "set_follow_up") return set_follow_up(cockpit, arguments, today);
    if (name == "import_csv") return import_csv(cockpit, arguments, today);
    return std::unexpected(no_tool(name));
}

namespace {

// Reads cockpit.json into `last` unless it still holds the document held there (the held file
// with its stamp, else the same bytes); `last` is none when there is no file. An error text
// when the file cannot be read or does not read as a document: the call never runs on a stand-in
// for a file that is there, so a window holding its document never meets a sample week in its
// place (it moves such a file aside itself and writes what it holds).
std::optional<std::string> read_cockpit_file(const std::string& path, std::optional<LoadedFile>& last) {
    if (last && last->held) {
        auto stamp = platform::os::stamp_of(path);
        if (stamp && *stamp == last->held->stamp()) return std::nullopt;
    }
    platform::os::FileStamp stamp;
    auto read = platform::os::read_file_unless(path, last ? std::string_view(last->file_bytes()) : std::string_view(),
                                               {kMaxCockpitBytes}, &stamp);
    if (!read) {
        const int e = read.error();
        last.reset();
        if (e == ENOENT || e == ENOTDIR) return std::nullopt;
        return platform::os::couldnt_read_text(path, platform::os::os_error_text(e));
    }
    // An empty file never counts as the document held: no document prints as nothing.
    if (!*read && last && !last->file_bytes().empty()) {
        last->stamp = stamp;
        last->held = platform::os::HeldFile::hold(path, stamp);
        return std::nullopt;
    }
    std::string bytes = *read ? std::move(**read) : std::string();
    last.reset();
    auto doc = cockpit_from_json(bytes);
    if (!doc) return platform::os::couldnt_read_text(path, doc.error());
    see_ids(*doc);
    last = LoadedFile{std::move(bytes), std::nullopt, false, std::move(*doc), stamp, platform::os::HeldFile::hold(path, stamp)};
    return std::nullopt;
}

// One run of the call on the file as it is now.
ToolResult run_once(std::string_view name, const json& arguments, Day today, const platform::os::FolderLock& lock,
                    Held& held) {
    const std::string path = cockpit_path().string();
    auto& last = last_file();
    if (auto failed = read_cockpit_file(path, last)) return std::unexpected(std::move(*failed));

    LoadedFile fresh;
    LoadedFile* loaded = last ? &*last : nullptr;
    if (!loaded) {
        // No file: the sample week, remembered only once it has been saved.
        fresh.document = load_cockpit();
        loaded = &fresh;
    }
    const std::optional<FileSeen> seen = loaded == &fresh ? std::nullopt : seen_of(loaded);
    ToolResult result = run_call(*loaded, seen, name, arguments, today, lock, held);
    if (held != Held::Kept) last.reset();
    else if (loaded == &fresh && !fresh.file_bytes().empty()) last = std::move(fresh);
    return result;
}

// Runs again after a program that takes no lock wrote the file in between, this many times.
constexpr int kMostRuns = 5;

}  // namespace

ToolResult run_tool_and_save(std::string_view name, const json& arguments, Day today) {
    // The lock is held from the read to the replace, so no other writer saves in between. A
    // call that cannot have it reads all the same but writes nothing.
    std::error_code ec;
    std::filesystem::create_directories(data_folder(), ec);
    platform::os::FolderLock lock(data_folder(), kLockPatience);
    // A call is a function of the document and its arguments: run on the newer document, its
    // answer describes what is in the file.
    for (int run = 1;; ++run) {
        Held held = Held::Kept;
        ToolResult result = run_once(name, arguments, today, lock, held);
        if (held != Held::Rerun) return result;
        if (run == kMostRuns)
            return std::unexpected(
                platform::os::couldnt_save_text(cockpit_path().string(), platform::os::os_error_text(EAGAIN)));
    }
}

}  // namespace corvelo::mcp
