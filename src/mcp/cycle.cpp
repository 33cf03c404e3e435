#include "src/mcp/cycle.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>

#include <fmt/format.h>

#include "platform/os/error.hpp"
#include "platform/os/file.hpp"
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

    const std::string& file_bytes() const { return bytes_are_printed ? printed->text() : bytes; }
    // The file now holds exactly the printed form.
    void saved(PrintedCockpit p) {
        printed = std::move(p);
        bytes_are_printed = true;
        bytes.clear();
    }
};

std::optional<LoadedFile>& last_file() {
    static std::optional<LoadedFile> last;
    return last;
}

enum class ReadState { Same, Read, Missing, Failed };
struct FileRead {
    ReadState state = ReadState::Read;
    std::string bytes;  // for Read
    std::string error;  // for Failed
};

// Reads cockpit.json. While its bytes match `known` (the bytes of the document held), they are
// only compared; anything but a regular file is refused like an unreadable one.
FileRead read_cockpit_file(const std::string& path, const std::string* known) {
    auto read = platform::os::read_file_unless(path, known ? std::string_view(*known) : std::string_view());
    if (!read) {
        const int e = read.error();
        if (e == ENOENT || e == ENOTDIR) return {ReadState::Missing, {}, {}};
        return {ReadState::Failed, {}, platform::os::os_error_text(e)};
    }
    // An empty file never counts as the document held: no document prints as nothing.
    if (!*read) return {known && !known->empty() ? ReadState::Same : ReadState::Read, {}, {}};
    return {ReadState::Read, std::move(**read), {}};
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
        for (TableKind t : ALL_TABLES) {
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
        for (TableKind t : ALL_TABLES) {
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
        for (TableKind t : ALL_TABLES) {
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
// document. None: this call is not such a call. Otherwise whether the save went well.
std::optional<std::expected<void, std::string>> save_one_line(LoadedFile& loaded, std::string_view name,
                                                              const json& arguments, const json& answer,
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

    PrintedCockpit& printed = *loaded.printed;
    switch (printed.replace_line(*table, pos, rows[pos])) {
        case PrintedCockpit::Edit::NoSuchLine: return std::nullopt;
        case PrintedCockpit::Edit::Unchanged: return std::expected<void, std::string>{};
        case PrintedCockpit::Edit::Changed: break;
    }
    if (auto written = write_cockpit_bytes(printed.text()); !written) return std::unexpected(written.error());
    loaded.bytes_are_printed = true;
    loaded.bytes.clear();
    return std::expected<void, std::string>{};
}

// Runs one call on the loaded document in place; no whole copy is taken. What the post sync
// changed is put back when the call ends without saving; a changing tool checks all its
// arguments before its first change, so a failing one has changed nothing; and whether a
// successful one changed anything is read from the printed document, which the printer makes
// equal exactly for equal documents. `spoilt` tells that the document in memory no longer
// matches the file (a save that failed after a change).
ToolResult run_call(LoadedFile& loaded, std::string_view name, const json& arguments, Day today, bool& spoilt) {
    Cockpit& doc = loaded.document;
    const bool changing = is_changing_tool(name);
    if (changing && !loaded.printed) {
        PrintedCockpit p(doc);
        if (p.text() == loaded.bytes) loaded.saved(std::move(p));
        else loaded.printed = std::move(p);
    }
    SyncMark mark(doc);
    refresh_media_cache();
    sync_media_posts(doc, media_cache_snapshot(), today);
    ToolResult result = call_cockpit_tool(doc, name, arguments, today);
    if (!result) {
        mark.restore(doc);
        return result;
    }
    if (!changing && mark.unchanged(doc)) return result;
    if (auto quick = save_one_line(loaded, name, arguments, *result, mark)) {
        if (!*quick) {
            spoilt = true;
            return std::unexpected(quick->error());
        }
        return result;
    }
    PrintedCockpit printed(doc);
    if (changing && printed.text() == loaded.printed->text()) return result;
    if (auto written = write_cockpit_bytes(printed.text()); !written) {
        // Only what the post sync found was not kept, and it is found again next time: the
        // reading tool's answer stands. A change the assistant asked for must not look kept.
        if (!changing) {
            mark.restore(doc);
            return result;
        }
        spoilt = true;
        return std::unexpected(written.error());
    }
    loaded.saved(std::move(printed));
    return result;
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

ToolResult run_tool_and_save(std::string_view name, const json& arguments, Day today) {
    const std::string path = cockpit_path().string();
    auto& last = last_file();

    FileRead file = read_cockpit_file(path, last ? &last->file_bytes() : nullptr);
    if (file.state == ReadState::Failed) {
        // Never run on a stand-in document: a save would replace the user's file.
        return std::unexpected(fmt::format("Couldn't read {}: {}", path, file.error));
    }
    std::optional<std::string> unparsable;
    if (file.state == ReadState::Missing) {
        last.reset();
    } else if (file.state == ReadState::Read) {
        last.reset();
        if (auto doc = cockpit_from_json(file.bytes)) last = LoadedFile{std::move(file.bytes), std::nullopt, false, std::move(*doc)};
        else unparsable = std::move(doc.error());
    }

    LoadedFile fresh;
    LoadedFile* loaded = last ? &*last : nullptr;
    if (!loaded) {
        // No file, or one that does not parse: storage gives the sample week (and moves an
        // unparsable file aside). It is remembered only once it has been saved.
        fresh.document = load_cockpit();
        loaded = &fresh;
        // An unparsable file that could not be moved aside is still there: never replace it.
        struct stat st {};
        if (unparsable && ::lstat(path.c_str(), &st) == 0)
            return std::unexpected(fmt::format("Couldn't read {}: {}", path, *unparsable));
    }
    bool spoilt = false;
    ToolResult result = run_call(*loaded, name, arguments, today, spoilt);
    if (spoilt) last.reset();
    else if (loaded == &fresh && !fresh.file_bytes().empty()) last = std::move(fresh);
    return result;
}

}  // namespace corvelo::mcp
