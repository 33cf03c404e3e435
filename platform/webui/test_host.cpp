/*
 * Stands in for the page in tests: it applies the session's JSON messages to an in-memory tree and
 * sends user events back as JSON. Batches become edits on nodes_, which owns every node by id,
 * while parent and children are plain pointers into it. A failed edit is only recorded in errors_;
 * the next query or event throws it through check(). Selector lookups parse the text once, then
 * test each element under the container from its rightmost part leftwards. User actions number
 * their events with seq_, which the value rule in apply_edit compares with each batch's seq.
 */
#include "platform/webui/test_host.hpp"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

namespace platform::webui {

using json = nlohmann::json;

// ---- DomNode ----

std::optional<std::string> DomNode::attr(std::string_view name) const {
    for (auto& [k, v] : attrs)
        if (k == name) return v;
    return std::nullopt;
}

// Compares whole space-separated words. With class "btn primary", the words tried are [0,3) and
// [4,11), so "prim" does not match. The j > i test drops the empty word left by trailing spaces,
// so an empty name never matches.
bool DomNode::has_class(std::string_view c) const {
    auto v = attr("class");
    if (!v) return false;
    std::string_view s = *v;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ') ++j;
        if (j > i && s.substr(i, j - i) == c) return true;
        i = j;
    }
    return false;
}

// Reads the live property, not the attribute of the same name. A missing or boolean property gives
// an empty string, so the two cases look alike to the caller.
std::string DomNode::value() const {
    auto it = props.find("value");
    if (it == props.end()) return {};
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return {};
}

bool DomNode::flag(const std::string& name) const {
    auto it = props.find(name);
    if (it == props.end()) return false;
    if (auto* b = std::get_if<bool>(&it->second)) return *b;
    return false;
}

// Joins the text of all descendants in tree order with nothing between them: "a" and "b" in
// sibling elements give "ab".
std::string DomNode::text() const {
    if (is_text) return data;
    std::string out;
    for (auto* c : children) out += c->text();
    return out;
}

// ---- selectors: tag, .class, #id, [attr], [attr=value], :nth-child(n), descendant, child ----

namespace {

// One step of a selector, such as li.done. A Complex holds its steps left to right, and a
// comma-separated selector becomes several Complex values.
struct Compound {
    std::string tag;  // empty or "*" = any
    std::vector<std::string> classes;
    std::vector<std::pair<std::string, std::optional<std::string>>> attrs;
    int nth = 0;  // 0 = none
    char combinator = ' ';  // how this part relates to the one on its left: ' ' or '>'
};

using Complex = std::vector<Compound>;

// Turns selector text into one Complex per comma-separated alternative, or throws
// std::invalid_argument. For "ul > li.a, p" the result is {ul, li.a with '>'} and {p}.
std::vector<Complex> parse_selector(std::string_view s) {
    std::vector<Complex> out(1);
    std::size_t i = 0;
    char pending = ' ';
    bool have = false;
    auto ident = [&] {
        std::size_t j = i;
        while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '-' || s[j] == '_')) ++j;
        std::string r(s.substr(i, j - i));
        i = j;
        return r;
    };
    auto bad = [&](const char* why) { throw std::invalid_argument(fmt::format("selector \"{}\": {}", s, why)); };
    while (i < s.size()) {
        char c = s[i];
        // Spaces leave pending alone, so "a > b" and "a>b" parse the same; without a '>' the
        // default of descendant stands.
        if (c == ' ') {
            ++i;
            continue;
        }
        if (c == ',') {
            out.emplace_back();
            pending = ' ';
            have = false;
            ++i;
            continue;
        }
        if (c == '>') {
            pending = '>';
            ++i;
            continue;
        }
        // A compound starts here.
        Compound cp;
        // The first step has nothing on its left, so it gets the default; matches_from returns
        // before it would read that value.
        cp.combinator = out.back().empty() ? ' ' : pending;
        pending = ' ';
        if (c == '*') ++i;
        else if (std::isalpha(static_cast<unsigned char>(c))) cp.tag = ident();
        // A step may start without a tag, as in ".a"; the tag then stays empty and this loop
        // consumes the first character. Characters the branches don't know throw, so the outer
        // loop can't stall on them.
        while (i < s.size() && s[i] != ' ' && s[i] != ',' && s[i] != '>') {
            char k = s[i++];
            if (k == '.') cp.classes.push_back(ident());
            else if (k == '#') cp.attrs.emplace_back("id", ident());
            else if (k == '[') {
                // The whole bracket is consumed here, so a space, comma or '>' inside a value does
                // not end the step. Without '=', val stays empty and only the attribute's presence
                // is tested.
                std::string name = ident();
                std::optional<std::string> val;
                if (i < s.size() && s[i] == '=') {
                    ++i;
                    if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                        // A quoted value runs to the next quote of the same kind; there are no
                        // escapes.
                        char q = s[i++];
                        std::size_t j = s.find(q, i);
                        if (j == std::string_view::npos) bad("unclosed quote");
                        val = std::string(s.substr(i, j - i));
                        i = j + 1;
                    } else {
                        std::size_t j = s.find(']', i);
                        if (j == std::string_view::npos) bad("unclosed [");
                        val = std::string(s.substr(i, j - i));
                        i = j;
                    }
                }
                if (i >= s.size() || s[i] != ']') bad("expected ]");
                ++i;
                cp.attrs.emplace_back(name, val);
            } else if (k == ':') {
                std::string pseudo = ident();
                if (pseudo == "first-child") cp.nth = 1;
                else if (pseudo == "nth-child") {
                    if (i >= s.size() || s[i] != '(') bad("expected (");
                    std::size_t j = s.find(')', i);
                    if (j == std::string_view::npos) bad("expected )");
                    cp.nth = std::stoi(std::string(s.substr(i + 1, j - i - 1)));
                    i = j + 1;
                } else bad("unknown pseudo-class");
            } else bad("unexpected character");
        }
        out.back().push_back(std::move(cp));
        have = true;
    }
    (void)have;
    // out starts with one empty Complex, so an empty selector is rejected here just like "a," or
    // "a,,b".
    for (auto& c : out)
        if (c.empty()) bad("empty selector");
    return out;
}

bool matches_compound(const DomNode& n, const Compound& c) {
    if (n.is_text) return false;
    if (!c.tag.empty() && c.tag != n.tag) return false;
    for (auto& cl : c.classes)
        if (!n.has_class(cl)) return false;
    for (auto& [k, v] : c.attrs) {
        auto a = n.attr(k);
        if (!a || (v && *a != *v)) return false;
    }
    // Positions count from 1 and skip text nodes: among text, p, span, the span is at 2.
    if (c.nth) {
        if (!n.parent) return false;
        int pos = 0;
        for (auto* sib : n.parent->children) {
            if (sib->is_text) continue;
            ++pos;
            if (sib == &n) break;
        }
        if (pos != c.nth) return false;
    }
    return true;
}

// Matches parts [0, end) with the last of them on n; `top` bounds the ancestor walk.
bool matches_from(const DomNode& n, const Complex& parts, std::size_t end, const DomNode* top) {
    const Compound& c = parts[end - 1];
    if (!matches_compound(n, c)) return false;
    if (end == 1) return true;
    // The combinator belongs to the right-hand step, so c, already matched on n, says where the
    // step before it must be found. The container is excluded as an ancestor: "#app > p" finds
    // nothing.
    if (c.combinator == '>') {
        return n.parent && n.parent != top && matches_from(*n.parent, parts, end - 1, top);
    }
    // Tries every ancestor rather than stopping at the nearest match. For "section > div p", the
    // closest div may not sit directly in a section while one further out does.
    for (const DomNode* a = n.parent; a && a != top; a = a->parent)
        if (matches_from(*a, parts, end - 1, top)) return true;
    return false;
}

// Preorder walk that leaves out n itself and text nodes, so results come in document order.
void collect(DomNode* n, std::vector<DomNode*>& out) {
    for (auto* c : n->children) {
        if (c->is_text) continue;
        out.push_back(c);
        collect(c, out);
    }
}

void escape_into(std::string& out, std::string_view s) {
    for (char c : s) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
}

void serialise(const DomNode& n, std::string& out) {
    if (n.is_text) {
        escape_into(out, n.data);
        return;
    }
    out += '<';
    out += n.tag;
    // Sorts a copy by name, so the output doesn't depend on the order in which attributes were
    // set, and the node keeps its own order.
    auto attrs = n.attrs;
    std::stable_sort(attrs.begin(), attrs.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [k, v] : attrs) {
        out += ' ';
        out += k;
        out += "=\"";
        escape_into(out, v);
        out += '"';
    }
    // Properties print in braces, as {checked=true}, to keep them apart from attributes of the
    // same name.
    for (auto& [k, v] : n.props) {
        out += " {";
        out += k;
        out += '=';
        if (auto* b = std::get_if<bool>(&v)) out += *b ? "true" : "false";
        else escape_into(out, std::get<std::string>(v));
        out += '}';
    }
    out += '>';
    for (auto* c : n.children) serialise(*c, out);
    out += "</";
    out += n.tag;
    out += '>';
}

}  // namespace

// ---- TestHost ----

TestHost::TestHost(Node root, std::function<void(Session&)> setup) {
    // The container takes id 0, which apply_edit refuses for created nodes. It is in place before
    // the session exists because the sink works on these members.
    auto c = std::make_unique<DomNode>();
    c->id = 0;
    c->tag = "div";
    c->attrs.emplace_back("id", "app");
    container_ = c.get();
    nodes_[0] = std::move(c);
    session_ = std::make_unique<Session>(ex_, [this](std::string m) { on_message(std::move(m)); }, std::move(root));
    session_->set_logger([this](const std::string& line) { log_.push_back(line); });
    // Runs before "ready" so that values given through provide_root are there for the first
    // render.
    if (setup) setup(*session_);
    session_->receive(R"({"t":"ready"})");
    settle();
}

TestHost::~TestHost() = default;

// Records instead of throwing, because messages arrive from inside the session's own call; check()
// throws later, in the test's call.
void TestHost::fail(std::string why) {
    errors_.push_back(std::move(why));
}

// Reports the first error, since later ones may merely follow from it. Nothing here clears the
// list, so every later check throws as well.
void TestHost::check() const {
    if (!errors_.empty()) throw std::runtime_error("page protocol error: " + errors_.front());
}

void TestHost::on_message(std::string m) {
    messages_.push_back(m);
    json j = json::parse(m, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("message is not a JSON object: " + m);
    const std::string t = j.value("t", "");
    if (t == "batch") {
        // Only batches are held back; scripts and channel messages still take effect at once. The
        // text is kept and parsed again on release.
        if (holding_) {
            held_.push_back(std::move(m));
            return;
        }
        apply_batch(j);
    } else if (t == "run") {
        scripts_.push_back(j.value("js", ""));
    } else if (t == "open") {
        channels_.push_back(ChannelInfo{j.value("ch", std::uint64_t(0)), j.value("js", ""), true});
    } else if (t == "close") {
        auto ch = j.value("ch", std::uint64_t(0));
        for (auto& c : channels_)
            if (c.id == ch) c.open = false;
    } else {
        fail("unknown message kind " + t);
    }
}

void TestHost::release_batches() {
    // Cleared first, so batches sent while settling are applied directly rather than queued again.
    holding_ = false;
    while (!held_.empty()) {
        auto m = std::move(held_.front());
        held_.pop_front();
        apply_batch(json::parse(m));
    }
    settle();
}

void TestHost::apply_batch(const json& m) {
    if (!m.contains("seq") || !m["seq"].is_number_unsigned() || !m.contains("edits") || !m["edits"].is_array())
        return fail("malformed batch");
    auto seq = m["seq"].get<std::uint64_t>();
    // A failed edit does not stop the batch; the remaining ones are still tried.
    for (auto& e : m["edits"]) apply_edit(e, seq);
}

DomNode* TestHost::node(std::uint64_t id) {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second.get();
}

void TestHost::detach(DomNode* n) {
    if (!n->parent) return;
    auto& sib = n->parent->children;
    sib.erase(std::find(sib.begin(), sib.end(), n));
    n->parent = nullptr;
}

// Frees n and its subtree, children first, because erasing a node destroys the list that names its
// children. Callers must already have unlinked n from its parent, or be about to clear that
// parent's list.
void TestHost::forget(DomNode* n) {
    for (auto* c : n->children) {
        c->parent = nullptr;
        forget(c);
    }
    nodes_.erase(n->id);
}

void TestHost::apply_edit(const json& e, std::uint64_t seq) {
    ++edits_applied_;
    if (!e.is_array() || e.empty() || !e[0].is_string()) return fail("malformed edit " + e.dump());
    const std::string op = e[0];
    // A missing or non-numeric id reads as 0, which means "no sibling" in the last place of an
    // "in" edit.
    auto id_at = [&](std::size_t i) -> std::uint64_t {
        return i < e.size() && e[i].is_number_unsigned() ? e[i].get<std::uint64_t>() : 0;
    };
    auto str_at = [&](std::size_t i) -> std::string { return i < e.size() && e[i].is_string() ? e[i].get<std::string>() : std::string(); };
    const std::uint64_t id = id_at(1);
    // A created node belongs to nodes_ but has no parent, so queries can't see it until an "in"
    // edit places it.
    if (op == "el" || op == "ns" || op == "tx") {
        if (id == 0 || nodes_.count(id)) return fail("node id created twice or zero: " + e.dump());
        auto n = std::make_unique<DomNode>();
        n->id = id;
        if (op == "tx") {
            n->is_text = true;
            n->data = str_at(2);
        } else {
            n->tag = str_at(2);
            if (op == "ns") n->ns = str_at(3);
        }
        nodes_[id] = std::move(n);
        return;
    }
    DomNode* n = node(id);
    if (!n) return fail("edit on an unknown node: " + e.dump());
    if (op == "st") {
        if (!n->is_text) return fail("st on an element");
        n->data = str_at(2);
    } else if (op == "at") {
        if (n->is_text) return fail("at on a text node");
        auto name = str_at(2);
        auto v = str_at(3);
        // Replaces the value in place, so each name has one entry and attr() can stop at the
        // first.
        for (auto& [k, val] : n->attrs)
            if (k == name) {
                val = v;
                return;
            }
        n->attrs.emplace_back(name, v);
    } else if (op == "ra") {
        auto name = str_at(2);
        std::erase_if(n->attrs, [&](auto& a) { return a.first == name; });
    } else if (op == "pr") {
        if (n->is_text || e.size() < 4) return fail("bad pr " + e.dump());
        auto name = str_at(2);
        PropValue v = e[3].is_boolean() ? PropValue(e[3].get<bool>()) : PropValue(str_at(3));
        // Only "value" can be dropped without an error. If typing sent event 5, a batch with seq 4
        // leaves the field alone, while one with seq 5 may write it.
        if (name == "value") {
            // The controlled-input rule of the page.
            if (n->last_input_seq > seq) return;
            // count() comes first because operator[] would otherwise add the property just by
            // looking.
            if (n->props.count("value") && n->props["value"] == v) return;
            if (n->composing) return;
        }
        n->props[name] = v;
    } else if (op == "in") {
        DomNode* p = node(id);
        DomNode* c = node(id_at(2));
        std::uint64_t before_id = id_at(3);
        if (!p || !c || p->is_text) return fail("in with unknown or text parent/child: " + e.dump());
        // Starts at p itself, so a node can't become its own child either. A cycle would make the
        // recursive walks, such as text() and serialise, run without end.
        for (DomNode* a = p; a; a = a->parent)
            if (a == c) return fail("in would put a node inside itself: " + e.dump());
        DomNode* before = nullptr;
        if (before_id) {
            before = node(before_id);
            if (!before || before->parent != p) return fail("in before a node that is not a child: " + e.dump());
            if (before == c) return fail("in before itself: " + e.dump());
        }
        // Every check comes before this, so a rejected edit leaves the tree as it was. It also
        // makes "in" a move for a node that already has a parent.
        detach(c);
        auto& sib = p->children;
        // Looked up only after detaching, which may shift the list. Moving a before c in [a, b, c]
        // first leaves [b, c], then inserts at index 1 to give [b, a, c].
        auto pos = before ? std::find(sib.begin(), sib.end(), before) : sib.end();
        sib.insert(pos, c);
        c->parent = p;
    } else if (op == "rm") {
        if (id == 0) return fail("rm of the container");
        // Unlinks before freeing, so the parent's list never holds a pointer to a destroyed node.
        detach(n);
        forget(n);
    } else {
        fail("unknown edit " + op);
    }
}

DomNode* TestHost::find(std::string_view selector) {
    auto all = find_all(selector);
    return all.empty() ? nullptr : all.front();
}

std::vector<DomNode*> TestHost::find_all(std::string_view selector) {
    check();
    auto parsed = parse_selector(selector);
    std::vector<DomNode*> all, out;
    collect(container_, all);
    // The break adds a node once even if several comma-separated alternatives match it.
    for (auto* n : all)
        for (auto& c : parsed)
            if (matches_from(*n, c, c.size(), container_)) {
                out.push_back(n);
                break;
            }
    return out;
}

DomNode& TestHost::get(std::string_view selector) {
    DomNode* n = find(selector);
    if (!n) throw std::runtime_error(fmt::format("no element matches \"{}\"", selector));
    return *n;
}

std::string TestHost::html() {
    check();
    std::string out;
    for (auto* c : container_->children) serialise(*c, out);
    return out;
}

// Climbs from a text node to its element. The container is passed over too and has no parent, so
// an event on it, or on text directly inside it, ends in null.
DomNode* TestHost::event_target(DomNode& n) {
    DomNode* t = &n;
    while (t && (t->is_text || t == container_)) t = t->parent;
    return t;
}

void TestHost::send_event(DomNode& n, const char* type, const std::string* value) {
    check();
    DomNode* t = event_target(n);
    if (!t) throw std::runtime_error("event on a node outside the page");
    json ev{{"t", "ev"}, {"seq", ++seq_}, {"type", type}, {"id", t->id}};
    if (value) ev["value"] = *value;
    session_->receive(ev.dump());
    settle();
}

void TestHost::click(std::string_view selector) { click(get(selector)); }
void TestHost::click(DomNode& n) { send_event(n, "click", nullptr); }

void TestHost::input(std::string_view selector, const std::string& text) { input(get(selector), text); }
void TestHost::input(DomNode& n, const std::string& text) {
    n.props["value"] = text;
    // The number send_event is about to assign, since it increments seq_ before use. Setting the
    // value and this mark first means batches with a lower seq can't overwrite the new text.
    n.last_input_seq = seq_ + 1;
    std::string v = text;
    send_event(n, "input", &v);
}

void TestHost::change(std::string_view selector, const std::string& text) { change(get(selector), text); }
// Unlike input, leaves last_input_seq alone, so this event does not raise the seq a batch needs to
// write the value.
void TestHost::change(DomNode& n, const std::string& text) {
    n.props["value"] = text;
    std::string v = text;
    send_event(n, "change", &v);
}

void TestHost::reload() {
    check();
    for (auto* c : container_->children) {
        c->parent = nullptr;
        forget(c);
    }
    container_->children.clear();
    // Also drops nodes that were created but never inserted, which the walk above can't reach; a
    // reused id would otherwise fail as created twice.
    std::erase_if(nodes_, [](auto& kv) { return kv.first != 0; });
    // Closed channels stay listed, so tests can still inspect them, but send() skips them.
    for (auto& c : channels_) c.open = false;
    seq_ = 0;
    session_->receive(R"({"t":"ready"})");
    settle();
}

// Does nothing, without an error, when the channel is unknown or closed.
void TestHost::send(std::uint64_t ch, const json& msg) {
    for (auto& c : channels_)
        if (c.id == ch && c.open) {
            session_->receive(json{{"t", "ch"}, {"ch", ch}, {"msg", msg}}.dump());
            settle();
            return;
        }
}

}  // namespace platform::webui
