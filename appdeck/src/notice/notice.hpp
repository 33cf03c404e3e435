#pragma once
// Notices: one short message from the maker, fetched from its server, shown once until the user
// dismisses it. The dismissed ids are shared by every application of the family on this
// computer: $XDG_DATA_HOME/velmora/dismissed-notices.json, one compact JSON array of strings.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/task.hpp"

namespace appdeck::notice {

// Coroutines hand it on by value, hence the written constructors (see platform/runtime/task.hpp).
struct Notice {
    Notice() = default;
    Notice(std::string id, std::optional<std::vector<std::string>> apps, std::string text,
           std::optional<std::string> link_text = std::nullopt, std::optional<std::string> url = std::nullopt)
        : id(std::move(id)), apps(std::move(apps)), text(std::move(text)), link_text(std::move(link_text)),
          url(std::move(url)) {}

    std::string id;                                 // the key its dismissal is recorded under
    std::optional<std::vector<std::string>> apps;   // ids that show it; none: every application
    std::string text;                               // "{app}" stands for the application's name
    std::optional<std::string> link_text;           // the link button's label; "Open" when none
    std::optional<std::string> url;                 // the link button's address; none: no button

    bool operator==(const Notice&) const = default;
};

// The longest notice id: every dismissal is kept in one list that each application reads up to
// a few MiB, so an id from the server is bounded before it can be kept.
inline constexpr std::size_t kMaxNoticeIdBytes = 200;

// notice.json as the server sends it: an object with "id" and "text" (strings), and "apps",
// "link_text", "url" that may be missing or null; other keys are skipped. Also accepted: an
// array of the values in that order (id, apps, text, then optionally link_text and url). A
// repeated key, a missing id or text, a value of the wrong type, or an id longer than
// kMaxNoticeIdBytes gives none (so such a notice is never shown).
std::optional<Notice> read_notice(std::string_view text);

// The notice this application shows: none after DISABLE_UPDATE_CHECK (set to anything) or
// without AppInfo; otherwise the application's own notice, else (only when that gives none)
// the shared one, passed through notice_for_app. Quiet on every failure.
platform::runtime::Task<std::optional<Notice>> find_notice();

// The notice at the address, read by read_notice; none for no answer, a status outside 200 to
// 299 or a body that does not read.
platform::runtime::Task<std::optional<Notice>> fetch_notice(std::string url);

// None when `apps` is present and lacks the id (or is empty), or when the id was dismissed;
// otherwise the notice with each "{app}" in its text replaced by the name.
std::optional<Notice> notice_for_app(Notice notice, std::string_view app_id, std::string_view app_name,
                                     const std::vector<std::string>& dismissed);

// The dismissed ids in the order dismissed; empty when the file is missing, unreadable, not
// UTF-8 or not a JSON array of strings.
std::vector<std::string> load_dismissed_notices();

// $XDG_DATA_HOME/velmora/dismissed-notices.json (else under ~/.local/share); none without either.
std::optional<std::filesystem::path> dismissed_notices_path();

// Appends the id to the dismissed list unless it is there already, or is longer than
// kMaxNoticeIdBytes (then nothing is written).
// The folder is made when missing; failures are ignored.
void dismiss_notice(std::string_view id);

}  // namespace appdeck::notice
