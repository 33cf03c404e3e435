/*
 * Translates the item enumerations to and from text through constant tables. An enumerator's
 * number is its index in the table, so each table must keep the order of its enum in item.hpp. The
 * returned views point at literals and never expire.
 */
#include "appdeck/src/library/item.hpp"

#include <array>

namespace appdeck::library {

namespace {

constexpr std::array<std::string_view, 5> kKindNames = {"video", "audio", "image", "blog", "social"};
constexpr std::array<std::string_view, 5> kKindTexts = {"Video", "Audio", "Image", "Blog post", "Social post"};
// Moving an entry here would silently give item files another meaning: index 3 has to stay "ready"
// because Ready is 3.
constexpr std::array<std::string_view, 7> kStatusNames = {"planned", "recording", "polishing", "ready",
                                                          "queued",  "posted",    "published"};
constexpr std::array<std::string_view, 7> kStatusLabels = {"Planned", "Recording", "Polishing", "Ready",
                                                           "Queued",  "Posted",    "Published"};
constexpr std::array<std::string_view, 9> kRoleNames = {"source", "video",    "clip", "audio", "thumbnail",
                                                        "image",  "captions", "text", "other"};

// Finds the index and casts it back to the enum: "clip" is at index 2 in kRoleNames, which is
// FileRole::Clip. The comparison is exact, so "Clip" gives none.
template <class E, std::size_t N>
std::optional<E> find_name(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

}  // namespace

// at() throws for a number outside the enum, where plain indexing would read past the table.
std::string_view media_kind_json(MediaKind k) { return kKindNames.at(static_cast<std::size_t>(k)); }
std::string_view media_status_json(MediaStatus s) { return kStatusNames.at(static_cast<std::size_t>(s)); }
std::string_view file_role_json(FileRole r) { return kRoleNames.at(static_cast<std::size_t>(r)); }
std::optional<MediaKind> media_kind_from_json(std::string_view n) { return find_name<MediaKind>(kKindNames, n); }
std::optional<MediaStatus> media_status_from_json(std::string_view n) { return find_name<MediaStatus>(kStatusNames, n); }
std::optional<FileRole> file_role_from_json(std::string_view n) { return find_name<FileRole>(kRoleNames, n); }
std::string_view media_kind_text(MediaKind k) { return kKindTexts.at(static_cast<std::size_t>(k)); }
std::string_view media_status_label(MediaStatus s) { return kStatusLabels.at(static_cast<std::size_t>(s)); }

}  // namespace appdeck::library
