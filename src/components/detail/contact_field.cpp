#include "src/components/ui/edit.hpp"
#include "src/components/detail/contact_field.hpp"

#include <algorithm>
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
    std::uint64_t version = 0;  // moves with every list made
    std::string page_list;      // the list as the page takes it, made when first asked for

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
        ++version;
        page_list.clear();
    }

    // [[id, text], ...] in list order, as a script literal.
    const std::string& for_page() {
        if (page_list.empty()) {
            nlohmann::json list = nlohmann::json::array();
            for (const ContactOption& o : *options)
                list.push_back({model::id_text(o.id), o.name.empty() ? std::string("Contact without a name") : o.name});
            page_list = js_literal(list);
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

// What the host puts in the select: "No one in particular" and the linked contact. A component
// of its own so that a render of the field whose choice did not change skips it.
struct OptionsProps {
    std::optional<RowId> linked;
    std::string name;  // the linked contact's text in the list
    bool operator==(const OptionsProps&) const = default;
};

Node ContactOptionList(Scope&, const OptionsProps& p) {
    if (!p.linked) return option({value(""), selected(true)}, text("No one in particular"));
    const std::string id = model::id_text(*p.linked);
    return fragment(option({value(""), selected(false)}, text("No one in particular")),
                    keyed(id, option({value(id), selected(true)}, text(p.name))));
}

// The page side. Every other contact goes into the select when it is first pressed, focused
// or typed into, from the list the page keeps (window.__corveloContactList) across editor
// openings; the list is asked for, after the page has painted, when the page does not hold
// the version the select names. Options made here are the page's own: the host's two options
// keep their places among them, and a change of the host's options or of the list puts the
// whole list in order again.
constexpr const char* kListScript = R"JS(
const store = window.__corveloContactList || (window.__corveloContactList = {version: null, list: null, made: new WeakSet()});
const made = store.made;
let alive = true, asked = null;
const field = () => document.querySelector('select[data-contacts]');
const wanted = (sel) => sel.getAttribute('data-contacts');
const request = () => {
  const sel = field();
  if (!sel || store.version === wanted(sel) || asked === wanted(sel)) return;
  asked = wanted(sel);
  requestAnimationFrame(() => setTimeout(() => { if (alive) send({need: asked}); }, 0));
};
const merge = (sel) => {
  const picked = sel.value;
  const own = sel.__contactOptions || (sel.__contactOptions = new Map());
  const host = new Map();
  let head = null;
  for (const o of sel.options) {
    if (made.has(o)) continue;
    if (head === null) head = o; else host.set(o.value, o);
  }
  const order = head ? [head] : [];
  for (const [id, name] of store.list) {
    let o = host.get(id);
    if (o) host.delete(id);
    else {
      o = own.get(id);
      if (!o) {
        o = document.createElement('option');
        o.value = id;
        o.textContent = name;
        made.add(o);
        own.set(id, o);
      } else if (o.textContent !== name) o.textContent = name;
    }
    order.push(o);
  }
  const kept = new Set(order);
  for (const [id, o] of own) if (!kept.has(o)) { o.remove(); own.delete(id); }
  let at = sel.firstChild;
  for (const o of order) {
    if (at === o) at = at.nextSibling;
    else sel.insertBefore(o, at);
  }
  if (sel.value !== picked) sel.value = picked;
};
const fill = (sel) => {
  if (!sel || !store.list || store.version !== wanted(sel)) return;
  merge(sel);
  sel.__contactsFilled = true;
  if (observer) observer.takeRecords();
};
let observer = null;
const sel = field();
if (sel) {
  observer = new MutationObserver((records) => {
    if (!alive) return;
    let changed = false;
    for (const r of records) {
      if (r.type === 'attributes') { request(); changed = true; continue; }
      for (const n of r.addedNodes) if (!made.has(n)) changed = true;
      for (const n of r.removedNodes) if (!made.has(n)) changed = true;
    }
    if (changed && sel.__contactsFilled) fill(sel);
  });
  observer.observe(sel, {childList: true, attributes: true, attributeFilter: ['data-contacts']});
}
store.taken = () => {
  const s = field();
  if (s && (s.__contactsFilled || s.__contactsWanted || document.activeElement === s)) fill(s);
};
const onUse = (e) => {
  const s = field();
  if (!s || e.target !== s) return;
  s.__contactsWanted = true;
  if (!s.__contactsFilled || store.version !== wanted(s)) fill(s);
};
document.addEventListener('mousedown', onUse, true);
document.addEventListener('focusin', onUse, true);
document.addEventListener('keydown', onUse, true);
request();
return () => {
  alive = false;
  if (observer) observer.disconnect();
  document.removeEventListener('mousedown', onUse, true);
  document.removeEventListener('focusin', onUse, true);
  document.removeEventListener('keydown', onUse, true);
};
)JS";

}  // namespace

std::optional<RowId> linked_contact(const model::Cockpit& c, std::string_view value) {
    auto id = model::parse_id_text(value);
    if (!id || !model::find_row(c, model::TableKind::Contacts, *id)) return std::nullopt;
    return id;
}

Node ContactField(Scope& cx, const FieldProps& p) {
    auto& ui = use_context<Ui>(cx);
    auto cockpit = use_context<Signal<model::Cockpit>>(cx);
    platform::webui::Page* page = &cx.page();
    use_task(cx, [page]() -> platform::runtime::Task<void> {
        for (;;) {
            Channel channel = page->open(kListScript);
            for (;;) {
                auto m = co_await channel.recv();
                if (!m && m.error() == platform::webui::PAGE_RELOADED) break;
                if (!m) co_return;
                if (!m->is_object() || !m->contains("need")) continue;
                ContactListCache& list = shared_list();
                page->run(fmt::format("const s = window.__corveloContactList; if (s) {{ s.version = {}; s.list = {}; "
                                      "if (s.taken) s.taken(); }}",
                                      js_literal(std::to_string(list.version)), list.for_page()));
            }
        }
    });

    ContactListCache& cache = shared_list();
    const auto& contacts = cockpit.read().contacts;
    if (!cache.matches(contacts)) cache.make(contacts);
    const std::optional<RowId> linked = linked_in(cache, p.value);
    std::string linked_name;
    if (linked)
        for (const ContactOption& o : *cache.options)
            if (o.id == *linked) linked_name = o.name.empty() ? std::string("Contact without a name") : o.name;

    auto on_contact_select = [cockpit, table = p.table, id = p.id, key = std::string(p.column.key)](const std::string& picked) {
        edit(cockpit, {model::SetCell{table, id, key, picked}});
    };
    Ui u = ui;
    auto on_open_contact = [u, linked] { u.open_line(Page::Contacts, *linked); };

    return div({cls("field")}, span(text(std::string(p.column.label))),
               div({cls("field-row")},
                   select({value(linked ? model::id_text(*linked) : std::string()), on_change(on_contact_select),
                           attr("data-contacts", std::to_string(cache.version))},
                          component(ContactOptionList, OptionsProps{linked, linked_name})),
                   linked ? button({cls("btn btn-small"), title("Open this contact"), on_click(on_open_contact)}, text("Open ›"))
                          : empty()));
}

}  // namespace corvelo::components::detail
