#include "src/components/ui/edit.hpp"
#include "src/components/detail/contact_field.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/text/unicode.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/lines.hpp"
#include "src/model/pipeline.hpp"

namespace corvelo::components::detail {

using namespace platform::webui;
using model::RowId;

extern const char kContactFieldJs[];
extern const std::size_t kContactFieldJs_size;

std::strong_ordering compare_names_ignoring_case(std::string_view a, std::string_view b) {
    // std::string compares its bytes as unsigned char, that is in UTF-8 code point order.
    return platform::text::to_lower(a) <=> platform::text::to_lower(b);
}

namespace {

// One entry of the list: the contact's id and its trimmed name.
struct ContactOption {
    RowId id = 0;
    std::string name;
};
using ContactOptions = std::vector<ContactOption>;

// The sorted list and what it was made from. Checking that the contacts still have the same
// ids and names, in the same order, is one pass that looks at one cell per contact: the name
// cell's place in its line is remembered, so no key is searched for, and nothing is
// allocated or case-mapped. Only a change makes the list again.
struct ContactListCache {
    static constexpr std::size_t kNoName = static_cast<std::size_t>(-1);
    struct Source {
        RowId id = 0;
        std::uint64_t stamp = 0;   // the line's cells when the name was read
        std::size_t at = kNoName;  // the name cell's place among the line's cells
        std::string name;          // as stored
    };
    std::vector<Source> source;  // table order
    std::shared_ptr<const ContactOptions> options = std::make_shared<const ContactOptions>();
    std::vector<RowId> ids;  // ascending, for the linked contact
    bool made = false;
    std::uint64_t version = 0;  // moves with every list made
    std::string page_list;      // the list as the page takes it, made when first sent

    static std::size_t name_at(const model::Row& r) {
        auto it = r.cells.find(model::keys::name);
        return it == r.cells.end() ? kNoName : static_cast<std::size_t>(it - r.cells.begin());
    }

    static bool same(Source& s, const model::Row& r) {
        if (s.id != r.id) return false;
        if (s.stamp == r.cells.stamp() && s.stamp != 0) return true;
        if (!same_name(s, r)) return false;
        s.stamp = r.cells.stamp();  // another cell changed: the name stays good for these cells
        return true;
    }

    static bool same_name(const Source& s, const model::Row& r) {
        if (s.at == kNoName) return name_at(r) == kNoName;
        if (s.at >= r.cells.size()) return false;
        const auto& c = *(r.cells.begin() + static_cast<std::ptrdiff_t>(s.at));
        return c.first == model::keys::name && c.second == s.name;
    }

    // Mostly a walk over the lines' stamps: a name is read only where the cells changed.
    bool matches(const std::vector<model::Row>& contacts) {
        if (!made || source.size() != contacts.size()) return false;
        for (std::size_t i = 0; i < contacts.size(); ++i)
            if (!same(source[i], contacts[i])) return false;
        return true;
    }

    void make(const std::vector<model::Row>& contacts) {
        source.clear();
        source.reserve(contacts.size());
        ContactOptions list;
        list.reserve(contacts.size());
        for (const model::Row& r : contacts) {
            std::string_view name = model::cell(r, model::keys::name);
            source.push_back(Source{r.id, r.cells.stamp(), name_at(r), std::string(name)});
            list.push_back(ContactOption{r.id, std::string(platform::text::trim(name))});
        }
        if (list.size() >= 2) {
            // Lower-case each name once, then a stable sort of the positions.
            std::vector<std::string> lowered;
            lowered.reserve(list.size());
            for (const auto& o : list) lowered.push_back(platform::text::to_lower(o.name));
            std::vector<std::size_t> order(list.size());
            std::iota(order.begin(), order.end(), std::size_t{0});
            std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return lowered[x] < lowered[y]; });
            ContactOptions sorted;
            sorted.reserve(list.size());
            for (std::size_t i : order) sorted.push_back(std::move(list[i]));
            list = std::move(sorted);
        }
        ids.clear();
        ids.reserve(list.size());
        for (const auto& o : list) ids.push_back(o.id);
        std::sort(ids.begin(), ids.end());
        options = std::make_shared<const ContactOptions>(std::move(list));
        made = true;
        ++version;
        page_list.clear();
    }

    // [[id, text], ...] as shown, "No one in particular" first, in JSON, as a script's string
    // literal: the page reads a string at once and parses the entries when it has the time.
    const std::string& for_page() {
        if (page_list.empty()) {
            nlohmann::json list = nlohmann::json::array({nlohmann::json::array({"", "No one in particular"})});
            for (const ContactOption& o : *options)
                list.push_back({model::id_text(o.id), o.name.empty() ? std::string("Contact without a name") : o.name});
            page_list = js_literal(list.dump());
        }
        return page_list;
    }

    bool has(RowId id) const { return std::binary_search(ids.begin(), ids.end(), id); }
};

std::optional<RowId> linked_in(const ContactListCache& cache, std::string_view value) {
    auto id = model::parse_id_text(value);
    if (!id || !cache.has(*id)) return std::nullopt;
    return id;
}

// One list for every contact field of the process: it is made again only when the contacts'
// ids or names changed, not each time the editor opens on an action.
ContactListCache& shared_list() {
    static ContactListCache cache;
    return cache;
}

// The field's mark in the page, one per instance, by which its script finds it.
std::atomic<std::uint64_t> field_marks{0};

// The page's script: the list's code, called with the field's mark and every entry as data.
std::string list_script(const std::string& mark, const std::string& label) {
    ContactListCache& list = shared_list();
    std::string data = js_literal({{"field", mark}, {"version", std::to_string(list.version)}, {"label", label}});
    data.pop_back();  // the closing brace: the entries follow, already written for the page
    std::string code(kContactFieldJs, kContactFieldJs_size);
    code += "\nreturn contactField(send, ";
    code += data;
    code += ",\"list\":";
    code += list.for_page();
    code += "});";
    return code;
}

}  // namespace

std::optional<RowId> linked_contact(const model::Cockpit& c, std::string_view value) {
    auto id = model::parse_id_text(value);
    if (!id || !model::find_row(c, model::TableKind::Contacts, *id)) return std::nullopt;
    return id;
}

Node ContactField(Scope& cx, const FieldProps& p) {
    auto& ui = use_context<Ui>(cx);
    auto cockpit = use_context<Signal<model::Cockpit>>(cx);
    const std::string& mark = use_once(cx, [] { return std::to_string(field_marks.fetch_add(1) + 1); });
    platform::webui::Page* page = &cx.page();
    // The entries go with the script, so they are in the page before the field can be pressed;
    // contacts changed elsewhere make the page ask for them again, and the script starts anew.
    use_task(cx, [page, mark, label = std::string(p.column.label)]() -> platform::runtime::Task<void> {
        for (;;) {
            Channel channel = page->open(list_script(mark, label));
            for (;;) {
                auto m = co_await channel.recv();
                if (!m && m.error() == platform::webui::kPageReloaded) break;
                if (!m) co_return;
                if (m->is_object() && m->contains("need")) break;
            }
        }
    });

    ContactListCache& cache = shared_list();
    const auto& contacts = cockpit.read().contacts;
    if (!cache.matches(contacts)) cache.make(contacts);
    const std::optional<RowId> linked = linked_in(cache, p.value);
    std::string shown = "No one in particular";
    if (linked)
        for (const ContactOption& o : *cache.options)
            if (o.id == *linked) shown = o.name.empty() ? std::string("Contact without a name") : o.name;

    auto on_contact_select = [cockpit, table = p.table, id = p.id, key = std::string(p.column.key)](const std::string& picked) {
        edit(cockpit, {model::SetCell{table, id, key, picked}});
    };
    Ui u = ui;
    auto on_open_contact = [u, linked] { u.open_line(Page::Contacts, *linked); };

    // The list is the page's: a pick comes back as the field's change event with the id.
    return div({cls("field")}, span(text(std::string(p.column.label))),
               div({cls("field-row")},
                   button({cls("contact-box"), type_attr("button"), role("combobox"), aria_label(std::string(p.column.label)),
                           attr("aria-haspopup", "listbox"), attr("aria-expanded", "false"), attr("data-contact-field", mark),
                           attr("data-contact", linked ? model::id_text(*linked) : std::string()),
                           attr("data-contacts", std::to_string(cache.version)), on_change(on_contact_select)},
                          span({cls("contact-box-text")}, text(shown))),
                   linked ? button({cls("btn btn-small"), title("Open this contact"), on_click(on_open_contact)}, text("Open ›"))
                          : empty()));
}

}  // namespace corvelo::components::detail
