/*
 * Draws the strip of banners at the top of the window: an update offer with the progress of its
 * install, a message from the maker, and the caller's own children. Banners owns the signals and
 * starts two background tasks that are handed them; on each render it reads the current values and
 * passes them to update_banner and notice_banner. These build nodes from plain values and use the
 * signals only in their click handlers. A banner is closed by emptying its signal.
 */
#include "appdeck/src/ui/banners/banners.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "appdeck/src/app/app_info.hpp"
#include "appdeck/src/library/open.hpp"
#include "appdeck/src/ui/banners/install_progress.hpp"
#include "appdeck/src/update_check/check.hpp"
#include "appdeck/src/update_check/install.hpp"

namespace appdeck::ui::banners {

using namespace platform::webui;
using update_check::InstallStage;
using update_check::UpdateInfo;

// The strip itself takes no pointer events and each banner turns them on again, so the page stays
// clickable wherever the strip has no banner. min-width: 0 with overflow-wrap lets a long unbroken
// word wrap instead of pushing the buttons out.
const std::string_view kBannersCss =
    ".deck-banners { position: fixed; top: var(--deck-header-h, 44px); left: 0; right: 0; z-index: 999; "
    "display: flex; flex-direction: column; pointer-events: none; }\n"
    ".deck-banner { display: flex; align-items: center; gap: 14px; padding: 8px 16px; "
    "background: var(--deck-accent, #6ea8fe); color: #fff; "
    "font-family: -apple-system, BlinkMacSystemFont, \"Segoe UI\", system-ui, sans-serif; font-size: 13px; "
    "line-height: 1.4; box-shadow: 0 2px 6px rgba(0, 0, 0, 0.25); pointer-events: auto; }\n"
    ".deck-banner + .deck-banner { border-top: 1px solid rgba(255, 255, 255, 0.25); }\n"
    ".deck-banner-text { flex: 1; min-width: 0; overflow-wrap: anywhere; }\n"
    ".deck-banner-text strong { font-weight: 700; }\n"
    ".deck-banner-link { flex-shrink: 0; padding: 4px 10px; margin: 0; border: 1px solid rgba(255, 255, 255, 0.45); "
    "border-radius: 5px; background: transparent; color: #fff; font: inherit; font-weight: 600; "
    "white-space: nowrap; cursor: pointer; }\n"
    ".deck-banner-link:hover { background: rgba(255, 255, 255, 0.15); }\n"
    ".deck-banner-close { flex-shrink: 0; padding: 0 4px; margin: 0; border: 0; background: transparent; "
    "color: #fff; font-size: 20px; line-height: 1; opacity: 0.7; cursor: pointer; }\n"
    ".deck-banner-close:hover { opacity: 1; }\n";

namespace {

using Offer = Signal<std::optional<UpdateInfo>>;
using Stage = Signal<std::optional<InstallStage>>;
using Error = Signal<std::optional<std::string>>;

// The words before and after the version, which update_banner sets in bold between them; the
// spaces around it belong to these strings.
struct Texts {
    std::string first, last;
};

// The words around the version, by the state of the install.
Texts update_texts(const std::optional<InstallStage>& stage, const std::optional<std::string>& error,
                   const std::string& name, const std::string& current) {
    // Without a stage no install is running, and an error takes precedence over the offer: for
    // version 2.0 either "Couldn't install Deck 2.0 : " and the reason, or "Deck 2.0 is available
    // (you have 1.9)."
    if (!stage) {
        if (error) return {fmt::format("Couldn't install {} ", name), fmt::format(": {}.", *error)};
        return {fmt::format("{} ", name), fmt::format(" is available (you have {}).", current)};
    }
    switch (stage->kind) {
        case InstallStage::Kind::Downloading:
            return {fmt::format("Downloading {} ", name), "\u2026 " + megabytes(stage->bytes)};
        case InstallStage::Kind::Checking: return {fmt::format("Checking the download of {} ", name), "\u2026"};
        case InstallStage::Kind::Installing: return {fmt::format("Installing {} ", name), ": it restarts in a moment."};
    }
    return {};
}

// A text from the server, as it shows: cut, and isolated so that its direction marks stay
// inside it and never turn the words around it.
Node server_text(std::string_view t, std::size_t limit) { return el("bdi", {}, text(shown_cut(t, limit))); }

// The same inside an attribute, where no element can isolate it: between first-strong and
// pop isolate marks, needed only when the text holds more than ASCII.
std::string isolated(std::string t) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // as ASCII.
    const bool ascii = std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? t : "\u2068" + t + "\u2069";
}

Node update_banner(const UpdateInfo& offer, bool installable, const std::optional<InstallStage>& stage,
                   const std::optional<std::string>& error, const std::string& name, const std::string& current,
                   Offer offer_value, Stage stage_value, Error error_value, Tasks tasks,
                   const Callback<std::string>& on_event) {
    Texts t = update_texts(stage, error, name, current);
    Node words = span({cls("deck-banner-text")}, text(t.first), el("strong", {}, server_text(offer.version, kVersionShown)),
                      text(t.last));
    // While an install runs the banner has no buttons, so it can be neither started twice nor
    // closed.
    if (stage) return div({cls("deck-banner"), attr("role", "status")}, std::move(words));

    // Captures copies because offer is a reference that may be gone by the time of the click. The
    // old error is cleared and the stage set before the task is spawned, so the banner can change
    // to "Downloading" without waiting for the task's first progress.
    auto install_click = [offer, on_event, stage_value, error_value, tasks] {
        if (on_event) on_event(offer.version);
        error_value.set(std::nullopt);
        stage_value.set(InstallStage::downloading(0));
        tasks.spawn([offer, stage_value, error_value] { return install_progress_task(offer, stage_value, error_value); });
    };
    // Used when the application cannot install the update itself: it reports the same event, then
    // opens the offer's address.
    auto download_click = [offer, on_event] {
        if (on_event) on_event(offer.version);
        (void)library::open_url(offer.url);
    };
    // The close button only empties the offer signal and records nothing, so a later launch can
    // offer the same version again.
    return div({cls("deck-banner"), attr("role", "status")},
               std::move(words),
               installable ? button({cls("deck-banner-link"),
                                     title(fmt::format("Download {}, check it, install it in place of this version and restart {}",
                                                       isolated(shown_cut(offer.version, kVersionShown)), name)),
                                     on_click(install_click)},
                                    text("Install & restart"))
                           : button({cls("deck-banner-link"), on_click(download_click)}, text("Download")),
               button({cls("deck-banner-close"), title("Hide until the next launch"), aria_label("Hide the update notice"),
                       on_click([offer_value] { offer_value.set(std::nullopt); })},
                      text("\u00D7")));
}

Node notice_banner(const notice::Notice& n, Signal<std::optional<notice::Notice>> notice_value) {
    // url and id are copied for the handlers, since n refers to the value inside the signal, which
    // the close button replaces.
    std::optional<std::string> url = n.url;
    std::string id = n.id;
    return div({cls("deck-banner deck-notice"), attr("role", "status")},
               span({cls("deck-banner-text")}, server_text(n.text, kNoticeShown)),
               url ? button({cls("deck-banner-link"), on_click([url] { (void)library::open_url(*url); })},
                            n.link_text ? server_text(*n.link_text, kLinkShown) : text("Open"))
                   : empty(),
               button({cls("deck-banner-close"), title("Don't show this message again"), aria_label("Dismiss the message"),
                       on_click([id, notice_value] {
                           // Recording the id on disk is what keeps the message away in later
                           // launches; emptying the signal only removes it from this window.
                           notice::dismiss_notice(id);
                           notice_value.set(std::nullopt);
                       })},
                      text("\u00D7")));
}

}  // namespace

std::string shown_cut(std::string_view t, std::size_t limit) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if ((static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) continue;  // inside a character
        if (chars == limit) return std::string(t.substr(0, i)) + "\u2026";
        ++chars;
    }
    return std::string(t);
}

// Decimal megabytes: 1,500,000 bytes show as "1.5 MB", and anything under 50,000 as "0.0 MB".
std::string megabytes(std::uint64_t bytes) { return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1'000'000.0); }

platform::runtime::Task<void> notice_task(Signal<std::optional<notice::Notice>> notice) {
    // The wait comes before the request, so the task's first four seconds cause no network traffic
    // for the notice.
    co_await platform::runtime::sleep(std::chrono::seconds(4));
    std::optional<notice::Notice> found = co_await notice::find_notice();
    notice.set(std::move(found));
}

Node Banners(Scope& cx, const BannersProps& p) {
    // The use_ calls stand ahead of every condition, so each render makes them in the same order.
    Offer offer = use_signal(cx, std::optional<UpdateInfo>());
    Signal<bool> installable = use_signal(cx, false);
    Stage stage = use_signal(cx, std::optional<InstallStage>());
    // Passed as a function because a plain argument would call take_update_record on every render.
    // The text it yields stays unseen until there is an offer, as only update_banner shows errors.
    Error error = use_signal_with(cx, [] { return update_check::take_update_record(); });
    Signal<std::optional<notice::Notice>> notice = use_signal(cx, std::optional<notice::Notice>());
    Tasks tasks = use_tasks(cx);
    // Captures the signals and a copy of the callback, not p, which is only a reference to the
    // caller's props.
    use_task(cx, [offer, installable, on_update = p.on_update] {
        return update_check::update_check_task(offer, installable, on_update, install_hooks().can_install);
    });
    use_task(cx, [notice] { return notice_task(notice); });

    const app::AppInfo* info = app::app_info();
    // Without AppInfo both strings are empty; find_notice gives nothing in that case either.
    const std::string name = info ? info->name : std::string();
    const std::string current = info ? info->version : std::string();
    const auto& shown_offer = offer.read();
    const auto& shown_notice = notice.read();
    // The style element travels with the component, so the page needs no separate stylesheet for
    // it. In the column the update stands above the notice and the children come last; a missing
    // part is an empty node.
    return fragment(
        el("style", {}, text(std::string(kBannersCss))),
        div({cls("deck-banners")},
            shown_offer ? update_banner(*shown_offer, installable.read(), stage.read(), error.read(), name, current, offer,
                                        stage, error, tasks, p.on_event)
                        : empty(),
            shown_notice ? notice_banner(*shown_notice, notice) : empty(),
            p.children ? *p.children : empty()));
}

}  // namespace appdeck::ui::banners
