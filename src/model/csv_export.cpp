#include "src/model/csv_export.hpp"

#include <unordered_map>

#include "platform/csv/csv.hpp"
#include "src/model/cell_text.hpp"
#include "src/model/csv_media.hpp"
#include "src/model/lines.hpp"

namespace corvelo::model {

namespace {

// Shown texts of link cells for a whole table at once: the contact names by id and the media
// titles are looked up once per export instead of once per cell, with the same outcome as
// cell_display_text (the first contact with an id, the first cached item with an id).
class LinkTexts {
public:
    explicit LinkTexts(const Cockpit& c) {
        names_.reserve(c.contacts.size());
        for (const auto& r : c.contacts) names_.try_emplace(r.id, cell(r, keys::name));
    }
    std::string contact(std::string_view text) const {
        const auto id = parse_id_text(text);
        if (!id) return {};
        auto it = names_.find(*id);
        return it == names_.end() ? std::string() : std::string(it->second);
    }
    std::string media(std::string_view id) {
        if (!media_) media_.emplace();
        return media_->title_or_gone(id);
    }

private:
    std::unordered_map<RowId, std::string_view> names_;
    std::optional<MediaTitles> media_;
};

}  // namespace

std::string export_table_csv(const Cockpit& cockpit, TableKind table) {
    const auto cols = columns(table);
    LinkTexts links(cockpit);
    platform::csv::Writer w;
    w.reserve(64 * (cockpit.table(table).size() + 1));
    for (const auto& col : cols) w.field(col.label);
    w.end_record();
    for (const auto& row : cockpit.table(table)) {
        for (const auto& col : cols) {
            switch (col.kind) {
                case ColumnKind::Contact: w.field(links.contact(cell(row, col.key))); break;
                case ColumnKind::Media: w.field(links.media(cell(row, col.key))); break;
                default: w.field(cell(row, col.key)); break;
            }
        }
        w.end_record();
    }
    return "\xEF\xBB\xBF" + w.take();
}

}  // namespace corvelo::model
