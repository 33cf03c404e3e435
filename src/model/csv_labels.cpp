// Heading recognition and lenient day reading for the CSV import.
#include <array>
#include <span>
#include <vector>

#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"
#include "src/model/csv_import.hpp"

namespace corvelo::model {

namespace {

// Words that also name the column `key`. With `any_table` set the entry serves every table and its
// `table` goes unread. `words` is a view, so the array behind it has to live as long as the entry;
// the ones used here are constants at namespace scope.
struct Synonyms {
    TableKind table;
    bool any_table;
    std::string_view key;
    std::span<const std::string_view> words;
};

// Spelling, case and punctuation in these word lists are free, because heading_forms puts each
// word through normalize_label before it is compared: "follow-up date" is matched as
// "followupdate".
constexpr std::string_view comment_words[] = {"comments", "notes"};
constexpr std::string_view action_words[] = {"activity", "what"};
constexpr std::string_view target_words[] = {"person", "who"};
constexpr std::string_view name_words[] = {"full name",  "contact",    "person",      "first name",
                                           "last name",  "given name", "family name", "surname"};
constexpr std::string_view link_words[] = {"url",     "profile url", "linkedin", "linkedin url",
                                           "website", "profile",     "handle"};
constexpr std::string_view about_words[] = {"company",  "position",     "title",        "job title",
                                            "role",     "headline",     "organization", "organisation",
                                            "organization name"};
constexpr std::string_view email_words[] = {"email address", "e-mail", "mail", "email 1 value"};
constexpr std::string_view stage_words[] = {"status", "pipeline", "deal stage"};
constexpr std::string_view notes_words[] = {"note", "comment", "comments", "description"};
constexpr std::string_view source_words[] = {"channel", "found on", "origin"};
constexpr std::string_view follow_up_words[] = {"follow up", "follow-up date", "next contact"};

// The same word may serve different columns in different tables: "person" is listed for
// keys::target in Actions and for keys::name in Contacts. Keep one entry per table and key, since
// synonyms_of stops at the first that fits and a second one would not be read.
constexpr Synonyms synonym_table[] = {
    {TableKind::Goals, true, keys::comment, comment_words},
    {TableKind::Actions, false, keys::action, action_words},
    {TableKind::Actions, false, keys::target, target_words},
    {TableKind::Contacts, false, keys::name, name_words},
    {TableKind::Contacts, false, keys::link, link_words},
    {TableKind::Contacts, false, keys::about, about_words},
    {TableKind::Contacts, false, keys::email, email_words},
    {TableKind::Contacts, false, keys::stage, stage_words},
    {TableKind::Contacts, false, keys::notes, notes_words},
    {TableKind::Contacts, false, keys::source, source_words},
    {TableKind::Contacts, false, keys::follow_up, follow_up_words},
};

std::span<const std::string_view> synonyms_of(TableKind table, std::string_view key) {
    for (const auto& s : synonym_table)
        if (s.key == key && (s.any_table || s.table == table)) return s.words;
    // An empty span: the column is then known by its label and key alone.
    return {};
}

// --- day patterns, read the way strftime patterns are read: numbers of 1 to 4 (%Y) or 1 to 2
// (%m, %d) digits, a space in the pattern takes any run of white space, %b an English month
// abbreviation in any letter case.

enum class Part { Year, Month, Day, MonthName };
// One step of a day pattern. `literal` decides which of the other two members counts: `ch` when
// true, `part` when false.
struct Item {
    bool literal;
    char ch;
    Part part;
};

// Reads digits greedily from `i` and leaves `i` behind the last one taken. Digits beyond
// `max_digits` stay in the text, so the next pattern step meets them and fails: "20250-09-03"
// gives 2025, then finds "0" where "-" is due. Four digits at most keep `v` far from overflow.
bool read_number(std::string_view s, std::size_t& i, std::size_t max_digits, int& value) {
    std::size_t n = 0;
    int v = 0;
    while (i < s.size() && n < max_digits && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        ++i;
        ++n;
    }
    // No digit at all is a failure, and `value` keeps what it had.
    if (n == 0) return false;
    value = v;
    return true;
}

bool read_month_name(std::string_view s, std::size_t& i, int& month) {
    static constexpr std::string_view names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
    // The subtraction is unsigned. It cannot wrap, because the readers move `i` only past
    // characters they have seen, so `i` is at most s.size().
    if (s.size() - i < 3) return false;
    char low[3];
    for (int k = 0; k < 3; ++k) {
        char c = s[i + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        low[k] = c;
    }
    for (int m = 0; m < 12; ++m)
        if (std::string_view(low, 3) == names[m]) {
            month = m + 1;
            // Just three letters are consumed. In "3 September 2025" the year step then meets
            // "tember" and the pattern fails.
            i += 3;
            return true;
        }
    return false;
}

// Walks text and pattern side by side and gives up at the first step that does not fit. Each call
// starts again from the beginning of the text, so a failed pattern leaves nothing behind for the
// next.
std::optional<std::chrono::year_month_day> read_pattern(std::string_view s, std::span<const Item> pattern) {
    std::size_t i = 0;
    int y = -1, m = -1, d = -1;
    for (const auto& it : pattern) {
        if (it.literal) {
            // The run of blanks may also be empty: "3Sep2025" reads like "3 Sep 2025".
            if (it.ch == ' ') {
                while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
                continue;
            }
            if (i >= s.size() || s[i] != it.ch) return std::nullopt;
            ++i;
            continue;
        }
        bool ok = false;
        switch (it.part) {
            case Part::Year: ok = read_number(s, i, 4, y); break;
            case Part::Month: ok = read_number(s, i, 2, m); break;
            case Part::Day: ok = read_number(s, i, 2, d); break;
            case Part::MonthName: ok = read_month_name(s, i, m); break;
        }
        if (!ok) return std::nullopt;
    }
    // Leftover text fails the match, so "2025-09-03 10:00" is no day, nor is a day with a trailing
    // space.
    if (i != s.size()) return std::nullopt;
    // Each pattern below holds a year, a month and a day step, so none of the three is still -1 at
    // these casts. A new pattern must keep to that.
    const std::chrono::year_month_day day{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                          std::chrono::day{static_cast<unsigned>(d)}};
    // The digit counts alone would let through month 13 or 31 February; this check turns them
    // down.
    if (!day.ok()) return std::nullopt;
    return day;
}

// Part::Year only fills the member here; read_pattern does not look at `part` of a literal.
constexpr Item L(char c) { return {true, c, Part::Year}; }
constexpr Item P(Part p) { return {false, 0, p}; }

constexpr Item iso[] = {P(Part::Year), L('-'), P(Part::Month), L('-'), P(Part::Day)};
constexpr Item named[] = {P(Part::Day), L(' '), P(Part::MonthName), L(' '), P(Part::Year)};
constexpr Item slashed[] = {P(Part::Day), L('/'), P(Part::Month), L('/'), P(Part::Year)};
constexpr Item dotted[] = {P(Part::Day), L('.'), P(Part::Month), L('.'), P(Part::Year)};
constexpr Item year_slashed[] = {P(Part::Year), L('/'), P(Part::Month), L('/'), P(Part::Day)};

}  // namespace

std::string normalize_label(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // pass the ASCII test.
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {  // ASCII: letters and digits are kept, everything else goes
            ++i;
            if (b >= 'A' && b <= 'Z') out.push_back(static_cast<char>(b - 'A' + 'a'));
            else if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) out.push_back(static_cast<char>(b));
            continue;
        }
        const auto q = platform::text::decode_utf8(text, i);
        i += q.length;
        // A malformed sequence is dropped like punctuation, and the text after it is still read.
        if (!q.valid || !platform::text::is_letter_or_number(q.code_point)) continue;
        platform::text::append_lower(out, q.code_point);
    }
    return out;
}

// The first pattern that fits wins, so order matters where two fit: "1/2/3" suits both slashed
// forms and is read as 1 February of year 3, because `slashed` is tried before `year_slashed`.
// "2025/09/03" fails `slashed` after "20" and reaches the last pattern.
std::optional<std::chrono::year_month_day> parse_any_day(std::string_view text) {
    for (std::span<const Item> p : {std::span<const Item>(iso), std::span<const Item>(named),
                                    std::span<const Item>(slashed), std::span<const Item>(dotted),
                                    std::span<const Item>(year_slashed)})
        if (auto d = read_pattern(text, p)) return d;
    return std::nullopt;
}

namespace {

// The comparison forms a table's headings are matched against, in matching order: for each
// column its label, its key, then its synonyms. Worked out once per process.
struct HeadingForm {
    // `form` is owned, while `key` is a view into the column's own text, which must outlive this
    // entry.
    std::string form;
    std::string_view key;
};

const std::vector<HeadingForm>& heading_forms(TableKind table) {
    // Initialisation of a local static runs once even when several threads arrive together, and
    // the lists are only read afterwards, so the returned reference can be used from any thread.
    static const auto all = [] {
        std::array<std::vector<HeadingForm>, kAllTables.size()> forms;
        for (TableKind t : kAllTables)
            for (const auto& col : columns(t)) {
                auto& f = forms[table_index(t)];
                f.push_back({normalize_label(col.label), col.key});
                f.push_back({normalize_label(col.key), col.key});
                for (auto w : synonyms_of(t, col.key)) f.push_back({normalize_label(w), col.key});
            }
        return forms;
    }();
    return all[table_index(table)];
}

}  // namespace

// Whole forms must be equal; a heading that merely contains a known word does not match. "E-mail 1
// - Value" becomes "email1value", the form of the synonym "email 1 value". Two headings may yield
// the same key, as "First Name" and "Last Name" are both synonyms of keys::name.
std::optional<std::string_view> match_header(TableKind table, std::string_view heading) {
    const std::string h = normalize_label(heading);
    // A heading of nothing but punctuation or blanks ends here, before it could equal an empty
    // form in the list.
    if (h.empty()) return std::nullopt;
    for (const auto& f : heading_forms(table))
        if (f.form == h) return f.key;
    return std::nullopt;
}

}  // namespace corvelo::model
