#pragma once
// The banner strip under the header: the update banner while an update is on offer (its
// availability, the install's progress or why it failed) and the maker's notice until it is
// dismissed, then whatever banners the host adds. On its first render it starts the update
// check and the notice lookup, which live as long as it does.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "appdeck/src/notice/notice.hpp"
#include "platform/runtime/task.hpp"
#include "platform/webui/node.hpp"
#include "platform/webui/session.hpp"
#include "platform/webui/signal.hpp"

namespace appdeck::ui::banners {

struct BannersProps {
    std::optional<platform::webui::Node> children;       // the host's banners, after the notice
    platform::webui::Callback<std::string> on_update;    // with each newly offered version
    platform::webui::Callback<std::string> on_event;     // with the version, on Install or Download
    // Elements carry no value to compare, so props holding one always count as changed.
    bool operator==(const BannersProps& o) const { return !children && !o.children; }
};

// Two roots: a style element with the banners stylesheet, then the strip.
platform::webui::Node Banners(platform::webui::Scope& cx, const BannersProps& props);

// Texts from the server are shown cut to these many characters, "…" in place of the rest, each
// in an element of its own direction; what is stored and compared stays whole.
inline constexpr std::size_t kVersionShown = 40;
inline constexpr std::size_t kNoticeShown = 500;
inline constexpr std::size_t kLinkShown = 40;

// The first `limit` characters of the UTF-8 text, then "…"; the text itself when it is no longer.
std::string shown_cut(std::string_view text, std::size_t limit);

// "3.4 MB": the byte count in millions, to one decimal.
std::string megabytes(std::uint64_t bytes);

// Waits 4 s, then sets the notice to what find_notice gives (none included), once.
platform::runtime::Task<void> notice_task(platform::webui::Signal<std::optional<notice::Notice>> notice);

extern const std::string_view kBannersCss;

}  // namespace appdeck::ui::banners
