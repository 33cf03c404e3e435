#include "src/mcp/cycle.hpp"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <fmt/format.h>

#include "platform/os/error.hpp"
#include "src/mcp/deps.hpp"

namespace corvelo::mcp {

using nlohmann::json;
using namespace corvelo::model;

namespace {

// The document of cockpit.json with the exact bytes it was read from (or written as), so
// that an unchanged file costs a read and a comparison instead of a parse.
struct LoadedFile {
    std::string bytes;  // empty: not on disk (the sample week)
    Cockpit document;
};

std::optional<LoadedFile>& last_file() {
    static std::optional<LoadedFile> last;
    return last;
}

enum class ReadState { Read, Missing, Failed };
struct FileRead {
    ReadState state = ReadState::Read;
    std::string bytes;
    std::string error;
};

FileRead read_cockpit_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        if (e == ENOENT || e == ENOTDIR) return {ReadState::Missing, {}, {}};
        return {ReadState::Failed, {}, platform::os::os_error_text(e)};
    }
    FileRead out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.bytes.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            out = {ReadState::Failed, {}, platform::os::os_error_text(errno)};
            break;
        }
    }
    ::close(fd);
    return out;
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

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Replaces cockpit.json as storage does (a temporary file of this process's own, then a
// rename), but says why when it fails: the assistant must not be told a change was kept when
// it was not. Gives the bytes written.
std::expected<std::string, std::string> write_document(const Cockpit& doc, const std::string& path) {
    static unsigned seq = 0;
    auto failed = [&](int e) {
        return std::unexpected(fmt::format("Couldn't save {}: {}", path, platform::os::os_error_text(e)));
    };
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return failed(ec.value());
    std::string bytes = cockpit_to_json(doc);
    const std::string tmp = (folder / fmt::format("cockpit.{}-t{}.json.tmp", ::getpid(), seq++)).string();
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return failed(errno);
    int e = write_all(fd, bytes) ? 0 : errno;
    if (::close(fd) != 0 && e == 0) e = errno;
    if (e == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) e = errno;
    if (e != 0) {
        ::unlink(tmp.c_str());
        return failed(e);
    }
    return bytes;
}

// A reading tool (or a name that is none): the post sync can touch only the goals and
// actions (their media cells, new "Post" lines) and the post log, so only those are kept
// aside as the save copy and put back when nothing is to be saved.
ToolResult run_reading(LoadedFile& loaded, const std::string& path, std::string_view name, const json& arguments,
                       Day today) {
    Cockpit& doc = loaded.document;
    auto goals = doc.goals;
    auto actions = doc.actions;
    auto posts = doc.posts;
    auto put_back = [&] {
        doc.goals = std::move(goals);
        doc.actions = std::move(actions);
        doc.posts = std::move(posts);
    };
    refresh_media_cache();
    sync_media_posts(doc, media_cache_snapshot(), today);
    auto result = call_reading_tool(doc, name, arguments, today);
    if (!result) result = std::unexpected(no_tool(name));
    if (!*result) {
        put_back();
        return std::move(*result);
    }
    if (doc.goals == goals && doc.actions == actions && doc.posts == posts) return std::move(*result);
    auto bytes = write_document(doc, path);
    if (!bytes) {
        put_back();
        return std::unexpected(bytes.error());
    }
    loaded.bytes = std::move(*bytes);
    return std::move(*result);
}

// A changing tool works on a copy; the loaded document is the save copy.
ToolResult run_changing(LoadedFile& loaded, const std::string& path, std::string_view name, const json& arguments,
                        Day today) {
    Cockpit work = loaded.document;
    refresh_media_cache();
    sync_media_posts(work, media_cache_snapshot(), today);
    ToolResult result = call_cockpit_tool(work, name, arguments, today);
    if (!result || work == loaded.document) return result;
    auto bytes = write_document(work, path);
    if (!bytes) return std::unexpected(bytes.error());
    loaded.bytes = std::move(*bytes);
    loaded.document = std::move(work);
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

    FileRead file = read_cockpit_file(path);
    if (file.state == ReadState::Failed) {
        // Never run on a stand-in document: a save would replace the user's file.
        return std::unexpected(fmt::format("Couldn't read {}: {}", path, file.error));
    }
    std::optional<std::string> unparsable;
    if (file.state == ReadState::Missing) {
        last.reset();
    } else if (!last || last->bytes != file.bytes) {
        last.reset();
        if (auto doc = cockpit_from_json(file.bytes)) last = LoadedFile{std::move(file.bytes), std::move(*doc)};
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
    ToolResult result = is_changing_tool(name) ? run_changing(*loaded, path, name, arguments, today)
                                               : run_reading(*loaded, path, name, arguments, today);
    if (loaded == &fresh && !fresh.bytes.empty()) last = std::move(fresh);
    return result;
}

}  // namespace corvelo::mcp
