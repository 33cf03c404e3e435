#include "src/components/detail/contact_field.hpp"

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/unicode.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/lines.hpp"
#include "src/model/pipeline.hpp"

namespace corvelo::components::detail {

using namespace platform::webui;
using model::RowId;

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
    static constexpr std::size_t NO_NAME = static_cast<std::size_t>(-1);
    struct Source {
        RowId id = 0;
        std::uint64_t stamp = 0;   // the line's cells when the name was read
        std::size_t at = NO_NAME;  // the name cell's place among the line's cells
        std::string name;          // as stored
    };
    std::vector<Source> source;  // table order
    std::shared_ptr<const ContactOptions> options = std::make_shared<const ContactOptions>();
    std::vector<RowId> ids;  // ascending, for the linked contact
    bool made = false;

    static std::size_t name_at(const model::Row& r) {
        auto it = r.cells.find(model::keys::name);
        return it == r.cells.end() ? NO_NAME : static_cast<std::size_t>(it - r.cells.begin());
    }

    static bool same(Source& s, const model::Row& r) {
        if (s.id != r.id) return false;
        if (s.stamp == r.cells.stamp() && s.stamp != 0) return true;
        if (!same_name(s, r)) return false;
        s.stamp = r.cells.stamp();  // another cell changed: the name stays good for these cells
        return true;
    }

    static bool same_name(const Source& s, const model::Row& r) {
        if (s.at == NO_NAME) return name_at(r) == NO_NAME;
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
    }

    bool has(RowId id) const { return std::binary_search(ids.begin(), ids.end(), id); }
};

std::optional<RowId> linked_in(const ContactListCache& cache, std::string_view value) {
    auto id = model::parse_id_text(value);
    if (!id || !cache.has(*id)) return std::nullopt;
    return id;
}

// The options of the select. A component of its own so that a render of the field whose list
// and choice did not change skips every option.
struct OptionsProps {
    std::shared_ptr<const ContactOptions> options;
    std::optional<RowId> linked;
    bool operator==(const OptionsProps&) const = default;  // the list by identity
};

Node ContactOptionList(Scope&, const OptionsProps& p) {
    std::vector<Node> out;
    out.reserve(p.options->size() + 1);
    out.push_back(option({value(""), selected(!p.linked)}, text("No one in particular")));
    for (const ContactOption& o : *p.options) {
        std::string id = model::id_text(o.id);
        out.push_back(keyed(id, option({value(id), selected(p.linked == o.id)},
                                       text(o.name.empty() ? std::string("Contact without a name") : o.name))));
    }
    return fragment_of(std::move(out));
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
    auto& cache = use_once(cx, [] { return ContactListCache{}; });

    const auto& contacts = cockpit.read().contacts;
    if (!cache.matches(contacts)) cache.make(contacts);
    const std::optional<RowId> linked = linked_in(cache, p.value);

    auto on_contact_select = [cockpit, table = p.table, id = p.id, key = std::string(p.column.key)](const std::string& picked) {
        auto doc = cockpit.write();
        model::set_cell(*doc, table, id, key, picked);
    };
    Ui u = ui;
    auto on_open_contact = [u, linked] { u.open_line(Page::Contacts, *linked); };

    return div({cls("field")}, span(text(std::string(p.column.label))),
               div({cls("field-row")},
                   select({value(linked ? model::id_text(*linked) : std::string()), on_change(on_contact_select)},
                          component(ContactOptionList, OptionsProps{cache.options, linked})),
                   linked ? button({cls("btn btn-small"), title("Open this contact"), on_click(on_open_contact)}, text("Open ›"))
                          : empty()));
}

}  // namespace corvelo::components::detail
