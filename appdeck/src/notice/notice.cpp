/*
 * Fetches a short message, decides whether this application shows it, and keeps the list of
 * messages the user dismissed. find_notice drives the path: fetch_notice downloads, read_notice
 * parses and bounds the id, and notice_for_app filters and fills in the application's name.
 * dismiss_notice adds an id to the file that a later find_notice reads back, and that file is the
 * only state kept between calls. Failures turn into an empty result without a reason.
 */
#include "appdeck/src/notice/notice.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "appdeck/src/app/app_info.hpp"
#include "appdeck/src/app/maker.hpp"
#include "appdeck/src/http/http.hpp"
#include "platform/json/escape.hpp"
#include "platform/json/reader.hpp"
#include "platform/os/env.hpp"
#include "platform/os/file.hpp"
#include "platform/os/folders.hpp"
#include "platform/text/utf8.hpp"

namespace appdeck::notice {
namespace {

using platform::json::Kind;
using platform::json::Reader;
using platform::json::Status;
using namespace std::chrono_literals;

// The application's own notice lies in a folder named by its id, the shared one directly above:
// for an id "demo", /downloads/demo/notice.json against /downloads/notice.json.
constexpr std::string_view kNoticeDir = "/downloads/";
constexpr std::string_view kNoticeFile = "/notice.json";
constexpr std::string_view kSharedNoticePath = "/downloads/notice.json";
constexpr std::string_view kSharedNotice = app::join<app::kMakerSite, kSharedNoticePath>::value;

// A null leaves out as it was, which is empty for a fresh Notice. The text is read into a local
// first, so a failed read does not leave half a value in out.
Status read_optional_string(Reader& r, std::optional<std::string>& out) {
    if (r.peek() == Kind::Null) return r.read_null();
    std::string s;
    if (auto st = r.read_string(s); !st) return st;
    out = std::move(s);
    return {};
}

// Null and an empty list differ: null leaves apps unset, which admits every application, while []
// sets an empty list, which admits none.
Status read_apps(Reader& r, std::optional<std::vector<std::string>>& out) {
    if (r.peek() == Kind::Null) return r.read_null();
    if (r.peek() != Kind::Array) return std::unexpected("expected a list of application ids");
    std::vector<std::string> apps;
    auto st = r.read_array([&](Reader& r) -> Status { return r.read_string(apps.emplace_back()); });
    if (!st) return st;
    out = std::move(apps);
    return {};
}

Status read_fields(Reader& r, Notice& n) {
    static constexpr std::string_view kKeys[] = {"id", "apps", "text", "link_text", "url"};
    if (r.peek() == Kind::Array) {
        // Counts the values seen so far. ["a", null, "Hi"] ends at 3 and is accepted; two values
        // are too few, and a sixth reaches the default case.
        std::size_t at = 0;
        auto st = r.read_array([&](Reader& r) -> Status {
            switch (at++) {
                case 0: return r.read_string(n.id);
                case 1: return read_apps(r, n.apps);
                case 2: return r.read_string(n.text);
                case 3: return read_optional_string(r, n.link_text);
                case 4: return read_optional_string(r, n.url);
                default: return std::unexpected("too many values");
            }
        });
        if (!st) return st;
        if (at < 3) return std::unexpected("too few values");
        return {};
    }
    if (r.peek() != Kind::Object) return std::unexpected("expected a notice");
    // field is the position of the key in kKeys, so the cases must keep the order of that array.
    auto seen = r.read_object(kKeys, [&](std::size_t field, Reader& r) -> Status {
        switch (field) {
            case 0: return r.read_string(n.id);
            case 1: return read_apps(r, n.apps);
            case 2: return r.read_string(n.text);
            case 3: return read_optional_string(r, n.link_text);
            default: return read_optional_string(r, n.url);
        }
    });
    if (!seen) return std::unexpected(seen.error());
    // Bit i stands for kKeys[i]: 0b00101 sets bits 0 and 2, which makes "id" and "text" the
    // required keys. Reordering kKeys means changing this mask too.
    return platform::json::require(*seen, kKeys, 0b00101);
}

// The search goes on behind each hit in the source text, so a replacement that itself contains
// what is not replaced again. "Try {app}!" with "Deck" hits at 4, goes on at 9 and gives "Try
// Deck!". what must not be empty, or the position would never advance.
std::string replace_all(std::string_view text, std::string_view what, std::string_view with) {
    std::string out;
    for (std::size_t at = 0;;) {
        std::size_t hit = text.find(what, at);
        if (hit == std::string_view::npos) {
            out.append(text.substr(at));
            return out;
        }
        out.append(text.substr(at, hit - at)).append(with);
        at = hit + what.size();
    }
}

// The dismissed list is written by every application of the family: a file larger than any
// list of ids is not read.
constexpr std::size_t kSmallFileLimit = 4 * 1024 * 1024;

std::optional<std::string> read_small_file(const std::filesystem::path& p) {
    auto bytes = platform::os::read_file(p, {kSmallFileLimit});
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

}  // namespace

std::optional<Notice> read_notice(std::string_view text) {
    Notice n;
    if (!platform::json::read_document(text, [&](Reader& r) { return read_fields(r, n); })) return std::nullopt;
    // The limit counts bytes, not characters, and dismiss_notice applies the same one, so an id
    // that passes here can also be recorded.
    if (n.id.size() > kMaxNoticeIdBytes) return std::nullopt;
    return n;
}

// url is taken by value so that the coroutine's frame owns it; a reference could dangle once the
// coroutine is suspended.
platform::runtime::Task<std::optional<Notice>> fetch_notice(std::string url) {
    std::optional<std::string> body = co_await http::http_get_text(std::move(url), "notice", 5s);
    if (!body) co_return std::nullopt;
    co_return read_notice(*body);
}

platform::runtime::Task<std::optional<Notice>> find_notice() {
    // Checked ahead of everything else, so that no request goes out when the variable is present.
    if (platform::os::env_present("DISABLE_UPDATE_CHECK")) co_return std::nullopt;
    const app::AppInfo* info = app::app_info();
    if (!info) co_return std::nullopt;
    std::string own = std::string(app::kMakerSite) + std::string(kNoticeDir) + info->id + std::string(kNoticeFile);
#ifdef CORVELO_AUTOMATION
    // Whole-window tests of a test build serve the notice themselves.
    if (auto test_url = platform::os::env_var("CORVELO_TEST_NOTICE_URL")) own = *test_url;
#endif
    std::optional<Notice> notice = co_await fetch_notice(std::move(own));
    // The fallback depends only on whether a notice was read, not on whether it will be shown: an
    // own notice that is dismissed or meant for other applications still keeps the shared one from
    // being fetched.
    if (!notice) {
        std::optional<Notice> shared = co_await fetch_notice(std::string(kSharedNotice));
        notice = std::move(shared);
    }
    if (!notice) co_return std::nullopt;
    // The dismissed list is loaded after the downloads, so a dismissal made in another application
    // meanwhile still counts.
    co_return notice_for_app(std::move(*notice), info->id, info->name, load_dismissed_notices());
}

std::optional<Notice> notice_for_app(Notice notice, std::string_view app_id, std::string_view app_name,
                                     const std::vector<std::string>& dismissed) {
    if (notice.apps && std::ranges::find(*notice.apps, app_id) == notice.apps->end()) return std::nullopt;
    if (std::ranges::find(dismissed, notice.id) != dismissed.end()) return std::nullopt;
    // Only the text is filled in; "{app}" in link_text or url stays as it is.
    notice.text = replace_all(notice.text, "{app}", app_name);
    return notice;
}

std::optional<std::filesystem::path> dismissed_notices_path() {
    auto local = platform::os::local_app_data();
    if (!local) return std::nullopt;
    return *local / "velmora" / "dismissed-notices.json";
}

std::vector<std::string> load_dismissed_notices() {
    auto path = dismissed_notices_path();
    if (!path) return {};
    auto bytes = read_small_file(*path);
    if (!bytes || !platform::text::is_valid_utf8(*bytes)) return {};
    std::vector<std::string> ids;
    auto st = platform::json::read_document(*bytes, [&](Reader& r) -> Status {
        if (r.peek() != Kind::Array) return std::unexpected("expected a list");
        return r.read_array([&](Reader& r) -> Status { return r.read_string(ids.emplace_back()); });
    });
    // One bad element discards the whole list: ["a", 5] gives no ids, not just "a".
    if (!st) return {};
    return ids;
}

void dismiss_notice(std::string_view id) {
    // Kept from the shared list, which every application reads up to a bound.
    if (id.size() > kMaxNoticeIdBytes) return;
    std::vector<std::string> ids = load_dismissed_notices();
    if (std::ranges::find(ids, id) != ids.end()) return;
    ids.emplace_back(id);
    auto path = dismissed_notices_path();
    if (!path) return;
    std::error_code ec;
    // The error_code overload does not throw on a file system error; if the folder cannot be made,
    // the write below fails and is ignored as well.
    std::filesystem::create_directories(path->parent_path(), ec);
    // The whole list is written anew with the new id last. Quoting each id escapes the characters
    // that would break the array.
    std::string bytes = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) bytes += ',';
        platform::json::append_quoted(bytes, ids[i]);
    }
    bytes += ']';
    (void)platform::os::write_file(*path, bytes);
}

}  // namespace appdeck::notice
