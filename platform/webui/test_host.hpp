#pragma once
// TestHost: runs a session against an in-memory page, so components are tested without a
// window. It applies the same edit batches the real page applies (with the controlled-input
// rule), answers CSS-selector queries, sends click/input/change events the way the page does,
// records page scripts and lets a test speak for the page side of channels. Time is virtual.
//
//   TestHost host(component(Counter));
//   host.click("button.plus");
//   EXPECT_EQ(host.text(".count"), "1");
//   host.advance(std::chrono::seconds(2));     // timers and tasks run in virtual time

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/runtime/executor.hpp"
#include "platform/webui/session.hpp"

namespace platform::webui {

struct DomNode {
    std::uint64_t id = 0;
    bool is_text = false;
    std::string tag;   // lower-case element name
    std::string ns;
    std::string data;  // a text node's text
    std::vector<std::pair<std::string, std::string>> attrs;
    std::map<std::string, PropValue> props;
    DomNode* parent = nullptr;
    std::vector<DomNode*> children;
    std::uint64_t last_input_seq = 0;  // seq of the last input event this element sent
    bool composing = false;            // an IME composition is active

    std::optional<std::string> attr(std::string_view name) const;
    bool has_class(std::string_view c) const;
    // The element's value property ("" when never set), or a boolean property.
    std::string value() const;
    bool flag(const std::string& name) const;
    // All text below this node, in order (textContent).
    std::string text() const;
};

class TestHost {
public:
    struct ChannelInfo {
        std::uint64_t id = 0;
        std::string code;
        bool open = true;
    };

    // `setup` runs before the page reports ready (to provide root contexts, set a logger...).
    explicit TestHost(Node root, std::function<void(Session&)> setup = {});
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    Session& session() { return *session_; }
    runtime::VirtualExecutor& executor() { return ex_; }

    // ---- the DOM ----
    DomNode* find(std::string_view selector);
    std::vector<DomNode*> find_all(std::string_view selector);
    // Like find, but throws when nothing matches.
    DomNode& get(std::string_view selector);
    std::size_t count(std::string_view selector) { return find_all(selector).size(); }
    std::string text(std::string_view selector) { return get(selector).text(); }
    std::optional<std::string> attr(std::string_view selector, std::string_view name) {
        return get(selector).attr(name);
    }
    std::string value(std::string_view selector) { return get(selector).value(); }
    // The container's content as normalised markup (attributes sorted, properties in braces).
    std::string html();
    DomNode* node(std::uint64_t id);

    // ---- events, as the page sends them (then the executor settles) ----
    void click(std::string_view selector);
    void click(DomNode& n);
    // Sets the element's value as typing would, then reports an input event.
    void input(std::string_view selector, const std::string& text);
    void input(DomNode& n, const std::string& text);
    void change(std::string_view selector, const std::string& text);
    void change(DomNode& n, const std::string& text);
    // Sends the page's "ready" again, as a reload does (the DOM starts empty).
    void reload();

    // ---- time ----
    void settle() { ex_.run_until_idle(); }
    void advance(std::chrono::milliseconds d) { ex_.advance(d); }

    // ---- scripts ----
    const std::vector<std::string>& scripts() const { return scripts_; }
    const std::vector<ChannelInfo>& channels() const { return channels_; }
    // The page side of channel `ch` sends a message (ignored when the channel is closed).
    void send(std::uint64_t ch, const nlohmann::json& msg);

    // ---- delivery ----
    // While held, batches from the host queue up instead of reaching the page.
    void hold_batches(bool on) { holding_ = on; }
    void release_batches();
    const std::vector<std::string>& messages() const { return messages_; }
    const std::vector<std::string>& log_lines() const { return log_; }
    std::uint64_t last_event_seq() const { return seq_; }
    // Edits applied in total (for tests that count work).
    std::size_t edits_applied() const { return edits_applied_; }

private:
    void on_message(std::string m);
    void apply_batch(const nlohmann::json& m);
    void apply_edit(const nlohmann::json& e, std::uint64_t seq);
    void fail(std::string why);
    void check() const;
    void send_event(DomNode& n, const char* type, const std::string* value);
    DomNode* event_target(DomNode& n);
    void detach(DomNode* n);
    void forget(DomNode* n);

    runtime::VirtualExecutor ex_;
    std::map<std::uint64_t, std::unique_ptr<DomNode>> nodes_;
    DomNode* container_ = nullptr;
    std::vector<std::string> scripts_;
    std::vector<ChannelInfo> channels_;
    std::vector<std::string> messages_;
    std::vector<std::string> log_;
    std::deque<std::string> held_;
    std::vector<std::string> errors_;
    bool holding_ = false;
    std::uint64_t seq_ = 0;
    std::size_t edits_applied_ = 0;
    std::unique_ptr<Session> session_;  // last: goes first
};

}  // namespace platform::webui
