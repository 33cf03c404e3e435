#pragma once
// One item of the media library the family's applications share, as read from its file.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace appdeck::library {

enum class MediaKind : std::uint8_t { Video = 0, Audio = 1, Image = 2, Blog = 3, Social = 4 };

// In order of progress: a larger value is further along.
enum class MediaStatus : std::uint8_t {
    Planned = 0,
    Recording = 1,
    Polishing = 2,
    Ready = 3,
    Queued = 4,
    Posted = 5,
    Published = 6,
};

enum class FileRole : std::uint8_t {
    Source = 0,
    Video = 1,
    Clip = 2,
    Audio = 3,
    Thumbnail = 4,
    Image = 5,
    Captions = 6,
    Text = 7,
    Other = 8,
};

struct File {
    std::string path;  // exactly as the item file gives it
    FileRole role = FileRole::Other;
    bool operator==(const File&) const = default;
};

struct Link {
    std::string app;
    std::string label;
    std::string target;
    bool operator==(const Link&) const = default;
};

struct Item {
    std::string id;
    std::string app;
    MediaKind kind = MediaKind::Video;
    std::string title;
    MediaStatus status = MediaStatus::Planned;
    bool manual = false;
    std::optional<MediaStatus> auto_;  // JSON key "auto"
    std::optional<std::string> network;
    std::vector<File> files;
    std::vector<std::string> tags;
    std::vector<Link> links;
    std::vector<std::string> plans;
    std::string date;
    std::string open;
    std::string notes;
    std::optional<std::string> url;
    std::uint64_t updated = 0;
    bool operator==(const Item&) const = default;
};

// The names used in item files, and back; from_json takes only the exact name.
std::string_view media_kind_json(MediaKind k);
std::string_view media_status_json(MediaStatus s);
std::string_view file_role_json(FileRole r);
std::optional<MediaKind> media_kind_from_json(std::string_view name);
std::optional<MediaStatus> media_status_from_json(std::string_view name);
std::optional<FileRole> file_role_from_json(std::string_view name);

// Display texts: "Video", "Audio", "Image", "Blog post", "Social post"; "Planned" ... "Published".
std::string_view media_kind_text(MediaKind k);
std::string_view media_status_label(MediaStatus s);

// A blog or social post.
inline bool is_post(MediaKind k) { return k >= MediaKind::Blog; }
// Posted or published.
inline bool has_gone_out(MediaStatus s) { return s >= MediaStatus::Posted; }

// Reads the whole content of one item file. Strict about the keys it knows (six required, a
// repeated one refused, exact types and enumeration names), skips keys it does not know.
std::expected<Item, std::string> parse_item(std::string_view bytes);

}  // namespace appdeck::library
