/*
 * Finds the library folder, turns its JSON files into a sorted list of items, and condenses the
 * listing into one number for noticing changes. Both the list and the stamp go through open_folder
 * and walk, but the stamp looks only at names and times and opens no item file. Faults shrink the
 * result instead of stopping it: a bad file is left out, and a folder that can't be opened counts
 * as empty. The last two functions answer questions about an item already read.
 */
#include "appdeck/src/library/library.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "platform/os/env.hpp"
#include "platform/os/file.hpp"
#include "platform/os/folders.hpp"

namespace appdeck::library {

namespace {

// Lets unique_ptr close the listing on every way out, including an exception thrown while an item
// is read.
struct DirClose {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirClose>;

DirPtr open_folder(const std::filesystem::path& folder) {
    if (folder.empty()) return nullptr;
    return DirPtr(::opendir(folder.c_str()));
}

bool is_dot_entry(std::string_view n) { return n == "." || n == ".."; }

// Calls fn(entry) for each entry until the listing ends or reports an error.
template <class Fn>
void walk(DIR* d, Fn&& fn) {
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(d);
        if (!e) return;  // the end, or an error part-way: the walk ends either way
        // The view points into the entry readdir returned, which the next call may overwrite, so
        // fn must copy a name it wants to keep.
        std::string_view name(e->d_name);
        if (is_dot_entry(name)) continue;
        fn(name);
    }
}

// The name needs something before its last dot: "a.b.json" passes, ".json" and "a.JSON" do not.
bool has_json_extension(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    return name.substr(dot + 1) == "json";
}

}  // namespace

std::optional<std::filesystem::path> library_dir() {
    // A variable set to empty text still wins over the roaming folder; open_folder then refuses
    // the empty path and the list is empty.
    if (auto v = platform::os::env_var("VELMORA_LIBRARY")) return std::filesystem::path(*v);
    if (auto roaming = platform::os::roaming_app_data()) return *roaming / "velmora" / "library";
    return std::nullopt;
}

std::optional<Item> read_item_file(const std::filesystem::path& path) {
    // Other programs write these files: one larger than any real item is skipped unread.
    auto bytes = platform::os::read_file(path, {.max_bytes = kMaxItemFileBytes});
    if (!bytes) return std::nullopt;
    auto item = parse_item(*bytes);
    if (!item) return std::nullopt;
    return std::move(*item);
}

std::optional<Item> scan_library_entry(const std::filesystem::path& folder, std::string_view name) {
    if (!has_json_extension(name)) return std::nullopt;
    return read_item_file(folder / std::filesystem::path(std::string(name)));
}

std::vector<Item> list_items_in(const std::filesystem::path& folder) {
    std::vector<Item> items;
    auto d = open_folder(folder);
    if (!d) return items;
    walk(d.get(), [&](std::string_view name) {
        if (auto item = scan_library_entry(folder, name)) items.push_back(std::move(*item));
    });
    // Dates compare as text, byte by byte, so "2024-10-01" counts as newer than "2024-09-30"
    // thanks to the leading zero. The sort is stable to keep listing order for full ties.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.date != b.date) return a.date > b.date;
        return a.updated > b.updated;
    });
    return items;
}

std::vector<Item> list_items() {
    auto dir = library_dir();
    if (!dir) return {};
    return list_items_in(*dir);
}

// A sum does not depend on the order in which the system lists the entries. Every entry counts,
// not just the JSON files, and a symbolic link counts with its own time, not its target's.
std::uint64_t library_stamp_of(const std::filesystem::path& folder) {
    auto d = open_folder(folder);
    if (!d) return 0;
    // The descriptor belongs to the open listing and must not be closed separately.
    const int dfd = ::dirfd(d.get());
    std::uint64_t sum = 0;
    walk(d.get(), [&](std::string_view name) {
        struct stat st {};
        std::uint64_t ns = 0;
        // An entry removed between the listing and this look counts with no time.
        if (::fstatat(dfd, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_mtim.tv_sec >= 0)
            ns = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000ull +
                 static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
        // The 1 makes an entry count even when the XOR gives 0. With 1000 ns and a name of 6 bytes
        // the entry adds 1006 + 1 = 1007.
        sum += (ns ^ static_cast<std::uint64_t>(name.size())) + 1;
    });
    return sum;
}

std::uint64_t library_stamp() {
    auto dir = library_dir();
    if (!dir) return 0;
    return library_stamp_of(*dir);
}

// The result points into item.date and is valid only while that text is unchanged. For
// "2024-05-01T10:00" byte 10 is "T", not a UTF-8 continuation byte, so the cut gives "2024-05-01".
std::string_view item_day(const Item& item) {
    std::string_view d = item.date;
    if (d.size() > 10 && (static_cast<unsigned char>(d[10]) & 0xC0) != 0x80) return d.substr(0, 10);
    return d;
}

const File* main_file(const Item& item) {
    static constexpr FileRole order[] = {FileRole::Video, FileRole::Audio, FileRole::Clip,     FileRole::Source,
                                         FileRole::Text,  FileRole::Image, FileRole::Thumbnail};
    // A text holding NUL names no file: cut at the NUL it would name another one.
    auto usable = [](const File& f) { return f.path.find('\0') == std::string::npos; };
    // Roles form the outer loop, so role beats position: an Image listed before a Video still
    // yields the Video.
    for (FileRole r : order)
        for (const File& f : item.files)
            if (f.role == r && usable(f)) return &f;
    // Captions and Other files are not in the order above and can be chosen only here.
    for (const File& f : item.files)
        if (usable(f)) return &f;
    return nullptr;
}

}  // namespace appdeck::library
