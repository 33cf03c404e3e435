// Importing CSV records into a table: delimiter and heading choice, line building, conversions.
#include "src/model/csv_import.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

#include "platform/text/unicode.hpp"
#include "src/model/csv_media.hpp"
#include "src/model/lines.hpp"
#include "src/model/pipeline.hpp"

namespace corvelo::model {

namespace {

// Bounds both the trial reading per delimiter in read_with and the search in pick_header_record,
// so choosing a delimiter costs the same for a long file as for a short one.
constexpr std::size_t heading_search_records = 20;
constexpr std::string_view bom = "\xEF\xBB\xBF";

// Trimmed of Unicode white space; plain ASCII text skips ICU.
std::string_view trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    auto ascii_space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (b < e && ascii_space(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && ascii_space(static_cast<unsigned char>(s[e - 1]))) --e;
    s = s.substr(b, e - b);
    // ASCII space is gone by now, so white space can remain only where an end byte is 0x80 or
    // above. A name with an accent in the middle stays on the quick path.
    if (!s.empty() && (static_cast<unsigned char>(s.front()) >= 0x80 || static_cast<unsigned char>(s.back()) >= 0x80))
        return platform::text::trim(s);
    return s;
}

// The form under which contact names are compared: trimmed and fully lower-cased.
std::string name_key(std::string_view name) {
    const std::string_view t = trimmed(name);
    bool ascii = true;
    for (char c : t)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    // One non-ASCII byte sends the whole text through the Unicode lower-casing; the loop below
    // gives plain ASCII names the same form without that call.
    if (!ascii) return platform::text::to_lower(t);
    std::string out(t);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Folds A to Z only. Bytes of 0x80 and above have to be identical, so an accented capital does not
// equal its small letter.
bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Joins the values when several headings of a file map to one column: "Ann" and "Lee" under two
// name headings become "Ann Lee", while other columns get a middle dot between the parts.
std::string_view join_separator(std::string_view key) { return key == keys::name ? " " : " \xC2\xB7 "; }

// The contacts by name form, first in list order winning, as `contact_by_name` finds them; kept
// current as the import adds contacts, so a name is normalised once per import.
class ContactIndex {
public:
    explicit ContactIndex(const Cockpit& c) {
        by_name_.reserve(c.contacts.size() * 2 + 16);
        for (const auto& r : c.contacts) add(r);
    }
    // A contact with no name, or a blank one, is left out and so can never be found. Ids are
    // stored rather than pointers because the contacts list may reallocate while the import
    // appends to it.
    void add(const Row& r) {
        auto it = r.cells.find(keys::name);
        if (it == r.cells.end()) return;
        std::string k = name_key(it->second);
        if (!k.empty()) by_name_.try_emplace(std::move(k), r.id);
    }
    std::optional<RowId> find(std::string_view name) const {
        const std::string k = name_key(name);
        if (k.empty()) return std::nullopt;
        auto it = by_name_.find(k);
        if (it == by_name_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::unordered_map<std::string, RowId> by_name_;
};

// The text read with one delimiter, as far as the heading search looks.
struct Reading {
    std::vector<platform::csv::Record> records;  // the first twenty, enough to pick the heading
    HeadingChoice heading;
    std::size_t score = 0;
    char delimiter = ',';
};

Reading read_with(std::string_view text, TableKind table, char delimiter) {
    Reading c;
    c.delimiter = delimiter;
    c.records = platform::csv::read_records(text, delimiter, heading_search_records);
    c.heading = pick_header_record(table, c.records);
    c.score = header_score(c.heading.matches);
    return c;
}

// The other delimiters replace the comma reading when they name at least as many columns.
Reading try_other_delimiters(std::string_view text, TableKind table, Reading best) {
    // The comma reading stays only when it scores strictly higher, and a tie between semicolon and
    // tab goes to the tab, tried last. With scores of 1, 3 and 1 the semicolon is chosen. If all
    // score 0 the result has no matches, which read_csv_lines reports as an error.
    for (char d : {';', '\t'}) {
        Reading other = read_with(text, table, d);
        if (other.score >= best.score) best = std::move(other);
    }
    return best;
}

struct Entry {
    std::string_view key;
    std::string value;
};

// Turns records into lines of one table. It lives for a whole import, so the highest id, the
// contact index and the media lookup carry over from one record to the next. The matches are held
// by reference and must outlive it.
class LineBuilder {
public:
    LineBuilder(Cockpit& c, TableKind t, const std::vector<HeadingMatch>& matches, Cells defaults)
        : c_(c), table_(t), matches_(matches), defaults_(std::move(defaults)) {
        // Several fields may match one column; each key is kept once, and columns_ is then filled
        // in the same order so that both can be read by one index.
        for (const auto& m : matches_) {
            bool seen = false;
            for (auto k : keys_) seen = seen || k == m.key;
            if (!seen) keys_.push_back(m.key);
        }
        for (auto k : keys_) columns_.push_back(find_column(t, k));
        for (const auto& m : matches_)
            if (m.key == keys::contact) {
                contact_field_ = m.field;
                break;
            }
        if (t == TableKind::Contacts || contact_field_) contacts_.emplace(c);
        // Numbering continues after the highest id in the document or the floor, whichever is
        // larger: with a highest id of 7 and a floor of 100 the first new line gets 101. A floor
        // of 0 counts as none.
        top_ = max_row_id(c);
        if (id_floor() != 0 && (!top_ || *top_ < id_floor())) top_ = id_floor();
    }

    void take(const platform::csv::Record& rec, ImportCounts& counts) {
        build_entries(rec);
        // A record with nothing under the matched headings is dropped without being counted, even
        // if its other fields hold text.
        bool any = false;
        for (const auto& e : entries_) any = any || !e.value.empty();
        if (!any) return;

        if (table_ == TableKind::Contacts) {
            // Contacts added earlier in this import are in the index too, so "Ann Lee" followed by
            // "ann lee" adds one line and skips one. A record without a name finds nothing and is
            // added.
            std::string_view name;
            for (const auto& e : entries_)
                if (e.key == keys::name) name = e.value;
            if (contacts_->find(name)) {
                ++counts.skipped_existing_contacts;
                return;
            }
        }

        // Conversion may empty a value, as for an unknown choice; empty values are not written
        // below, so the line then keeps its default for that column.
        for (auto& e : entries_) e.value = convert(e.key, std::move(e.value));

        // An action naming an unknown contact keeps that name as its target, unless the file gave
        // a target of its own. The name comes from the record because conversion has already
        // emptied the contact entry.
        if (table_ == TableKind::Actions && contact_field_ && *contact_field_ < rec.size()) {
            const std::string_view named = trimmed(rec[*contact_field_]);
            if (!named.empty() && !contacts_->find(named)) {
                Entry* target = nullptr;
                for (auto& e : entries_)
                    if (e.key == keys::target) target = &e;
                if (!target) entries_.push_back({keys::target, std::string(named)});
                else if (target->value.empty()) target->value = std::string(named);
            }
        }

        const RowId id = new_id();
        auto& list = c_.table(table_);
        // The line goes into the table before its cells are filled, since set_cell is given only
        // the id to reach it by.
        list.push_back(Row{id, defaults_});
        if (table_ == TableKind::Actions) {
            // The cell rules run for each value in turn, as if typed one after the other.
            for (auto& e : entries_)
                if (!e.value.empty()) set_cell(c_, table_, id, e.key, std::move(e.value));
        } else {
            // Outside the actions no rule runs, and the new id is held by no other line, so writing
            // the cells straight into the new line is what set_cell would do.
            Row& row = list.back();
            for (auto& e : entries_)
                if (!e.value.empty()) row.cells.insert_or_assign(std::string(e.key), std::move(e.value));
            if (table_ == TableKind::Contacts) contacts_->add(row);
        }
        ++counts.added;
    }

private:
    // Leaves one entry per matched column: first those with text, in order of first appearance,
    // then the blank ones. Fields beyond the end of a short record count as blank.
    void build_entries(const platform::csv::Record& rec) {
        entries_.clear();
        for (const auto& m : matches_) {
            if (m.field >= rec.size()) continue;
            const std::string_view v = trimmed(rec[m.field]);
            if (v.empty()) continue;
            Entry* found = nullptr;
            for (auto& e : entries_)
                if (e.key == m.key) found = &e;
            if (!found) {
                entries_.push_back({m.key, std::string(v)});
            } else {
                found->value += join_separator(m.key);
                found->value += v;
            }
        }
        for (auto k : keys_) {
            bool has = false;
            for (const auto& e : entries_) has = has || e.key == k;
            if (!has) entries_.push_back({k, std::string()});
        }
    }

    const ColumnDef* column_of(std::string_view key) const {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] == key) return columns_[i];
        return nullptr;
    }

    // Gives the stored form of a value. A date that cannot be read stays as written, while a
    // choice or contact that is not recognised becomes empty.
    std::string convert(std::string_view key, std::string value) {
        const ColumnDef* col = column_of(key);
        if (!col || value.empty()) return value;
        switch (col->kind) {
            case ColumnKind::Date:
            case ColumnKind::FollowUpDate:
                if (auto d = parse_any_day(value)) return format_day(*d);
                return value;
            case ColumnKind::Choice:
                for (const auto& ch : col->choices)
                    if (ascii_iequal(ch.text, value)) return std::string(ch.text);
                // A match returns the schema's spelling, so differences in ASCII case in the file
                // do not reach the document.
                return {};
            case ColumnKind::Contact:
                if (auto id = contacts_->find(value)) return id_text(*id);
                return {};
            case ColumnKind::Media:
                // Created at the first media value, so an import without any never sets up the
                // lookup.
                if (!media_) media_.emplace();
                return media_->resolve(value);
            case ColumnKind::Text:
            case ColumnKind::LongText:
            case ColumnKind::Week:
                return value;
        }
        return value;
    }

    RowId new_id() {
        // Adding 1 here would wrap round to 0. top_ stays at the maximum, so every later line of
        // the import takes this branch as well.
        if (top_ && *top_ == UINT64_MAX) return next_row_id(c_);  // no larger id: the model picks a free one
        top_ = top_ ? *top_ + 1 : 1;
        return *top_;
    }

    Cockpit& c_;
    TableKind table_;
    const std::vector<HeadingMatch>& matches_;
    Cells defaults_;
    std::vector<std::string_view> keys_;  // matched keys, in order of first match
    std::vector<const ColumnDef*> columns_;
    std::optional<std::size_t> contact_field_;
    std::optional<ContactIndex> contacts_;
    std::optional<ImportMedia> media_;
    std::optional<RowId> top_;
    // Refilled for each record; a member so that its storage is reused.
    std::vector<Entry> entries_;
};

}  // namespace

// Counts distinct columns, not matching fields: two name headings and one other heading score 2.
// Repeated headings therefore cannot make a delimiter or a record look better.
std::size_t header_score(const std::vector<HeadingMatch>& matches) {
    std::vector<std::string_view> keys;
    for (const auto& m : matches) {
        bool seen = false;
        for (auto k : keys) seen = seen || k == m.key;
        if (!seen) keys.push_back(m.key);
    }
    return keys.size();
}

HeadingChoice pick_header_record(TableKind table, const std::vector<platform::csv::Record>& records) {
    HeadingChoice best;
    std::size_t best_score = 0;
    const std::size_t n = std::min(records.size(), heading_search_records);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<HeadingMatch> matches;
        for (std::size_t f = 0; f < records[i].size(); ++f)
            if (auto key = match_header(table, records[i][f])) matches.push_back({f, *key});
        const std::size_t score = header_score(matches);
        // Strictly greater, so the earliest record wins a tie: scores of 0, 3 and 3 pick position
        // 1. If no record matches, the matches stay empty and the caller has to check for that.
        if (score > best_score) {
            best_score = score;
            best.position = i;
            best.matches = std::move(matches);
        }
    }
    return best;
}

std::expected<CsvLines, std::string> read_csv_lines(TableKind table, std::string_view text) {
    while (text.starts_with(bom)) text.remove_prefix(bom.size());

    const Reading chosen = try_other_delimiters(text, table, read_with(text, table, ','));
    // The message offers up to three column labels of the table as an example of a heading line.
    if (chosen.heading.matches.empty()) {
        const auto cols = columns(table);
        std::string first;
        for (std::size_t i = 0; i < cols.size() && i < 3; ++i) {
            if (i) first += ", ";
            first += cols[i].label;
        }
        return std::unexpected(fmt::format("None of this file's columns match {}. Its first line should name them, "
                                           "for example: {}.",
                                           table_title(table), first));
    }

    CsvLines lines{chosen.heading.matches, {}};
    // Reading starts again from the top, because the trial reading holds no more than the first
    // twenty records.
    platform::csv::Reader reader(text, chosen.delimiter);
    platform::csv::Record rec;
    // Passes over the heading and everything above it: with the heading at position 2, three
    // records are dropped.
    for (std::size_t i = 0; i <= chosen.heading.position; ++i) reader.next(rec);
    while (reader.next(rec)) lines.records.push_back(std::move(rec));
    return lines;
}

// Edits the document in place, record by record, and always returns counts; failure can arise only
// earlier, in read_csv_lines.
ImportOutcome add_csv_lines(Cockpit& cockpit, TableKind table, const CsvLines& lines,
                            std::chrono::year_month_day today) {
    ImportCounts counts;
    LineBuilder builder(cockpit, table, lines.matches, default_cells(table, today));
    for (const auto& rec : lines.records) builder.take(rec, counts);
    return counts;
}

ImportOutcome import_rows_from_csv(Cockpit& cockpit, TableKind table, std::string_view text,
                                   std::chrono::year_month_day today) {
    // The text is read in full before any line is added, so a file without usable headings leaves
    // the document unchanged.
    auto lines = read_csv_lines(table, text);
    if (!lines) return std::unexpected(std::move(lines.error()));
    return add_csv_lines(cockpit, table, *lines, today);
}

// Gives one sentence such as "1 line added to ... from ...; 2 left out, already among the
// contacts.", or the reason when nothing could be read. The part about contacts appears only when
// some were skipped.
std::string import_report_text(TableKind table, std::string_view file_name, const ImportOutcome& outcome) {
    if (!outcome) return fmt::format("Nothing imported from {}. {}", file_name, outcome.error());
    std::string s = fmt::format("{} {} added to {} from {}", outcome->added, outcome->added == 1 ? "line" : "lines",
                                table_title(table), file_name);
    if (outcome->skipped_existing_contacts > 0)
        s += fmt::format("; {} left out, already among the contacts", outcome->skipped_existing_contacts);
    s += '.';
    return s;
}

}  // namespace corvelo::model
