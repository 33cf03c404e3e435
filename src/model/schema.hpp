/*
 * Declares the types that describe a table, its columns and their choices, with the constants they
 * are built from, so other code can name a key or choice text without repeating the literal. A
 * TableDef spans its ColumnDefs, and a Choice column spans its ChoiceDefs; table_def is the entry
 * to this tree, and the inline accessors each read one member of its result. The strings are views
 * and the lists are spans, so nothing here owns or frees memory.
 */
#pragma once
// The fixed column layout of the five cockpit tables. One constant, read by everything.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace corvelo::model {

// The column keys of the five tables, one name per key (a key shared by several tables is
// one name: `keys::status` is the goals' and the questions' status).
namespace keys {
inline constexpr std::string_view week = "week";
inline constexpr std::string_view priority = "priority";
inline constexpr std::string_view goal = "goal";
inline constexpr std::string_view action = "action";
inline constexpr std::string_view media = "media";
inline constexpr std::string_view status = "status";
inline constexpr std::string_view next = "next";
inline constexpr std::string_view comment = "comment";
inline constexpr std::string_view date = "date";
inline constexpr std::string_view type = "type";
inline constexpr std::string_view contact = "contact";
inline constexpr std::string_view target = "target";
inline constexpr std::string_view result = "result";
inline constexpr std::string_view learned = "learned";
// The same key has different kinds: in contacts it is the follow-up date, in actions a long text,
// with the date under follow_up_on. A key alone therefore does not tell a cell's kind; look it up
// together with its table.
inline constexpr std::string_view follow_up = "follow_up";
inline constexpr std::string_view follow_up_on = "follow_up_on";
inline constexpr std::string_view signal = "signal";
inline constexpr std::string_view source = "source";
inline constexpr std::string_view meaning = "meaning";
inline constexpr std::string_view importance = "importance";
inline constexpr std::string_view question = "question";
inline constexpr std::string_view why = "why";
inline constexpr std::string_view hypothesis = "hypothesis";
inline constexpr std::string_view check = "check";
inline constexpr std::string_view answer = "answer";
inline constexpr std::string_view name = "name";
inline constexpr std::string_view about = "about";
inline constexpr std::string_view link = "link";
inline constexpr std::string_view email = "email";
inline constexpr std::string_view notes = "notes";
inline constexpr std::string_view stage = "stage";
}  // namespace keys

// The choice texts, one namespace per choice column, in the column's order.
namespace priority {
// A digit held as text, so it is compared as a string and not as a number.
inline constexpr std::string_view first = "1";
inline constexpr std::string_view second = "2";
inline constexpr std::string_view third = "3";
}  // namespace priority

namespace goal_status {
// The choice list in the layout refers to these constants: a changed wording reaches it by itself,
// but a new constant is offered there only once it gets a row.
inline constexpr std::string_view to_do = "To do";
inline constexpr std::string_view in_progress = "In progress";
inline constexpr std::string_view done = "Done";
inline constexpr std::string_view blocked = "Blocked";
}  // namespace goal_status

namespace action_type {
inline constexpr std::string_view message_sent = "Message sent";
inline constexpr std::string_view call = "Call";
inline constexpr std::string_view interview = "Interview";
inline constexpr std::string_view test = "Test";
inline constexpr std::string_view post = "Post";
inline constexpr std::string_view research = "Research";
inline constexpr std::string_view other = "Other";
}  // namespace action_type

namespace importance {
inline constexpr std::string_view low = "Low";
inline constexpr std::string_view medium = "Medium";
inline constexpr std::string_view high = "High";
}  // namespace importance

namespace question_status {
inline constexpr std::string_view to_clarify = "To clarify";
inline constexpr std::string_view being_tested = "Being tested";
inline constexpr std::string_view clarified = "Clarified";
}  // namespace question_status

namespace stage {
inline constexpr std::string_view lead = "Lead";
inline constexpr std::string_view contacted = "Contacted";
inline constexpr std::string_view in_conversation = "In conversation";
inline constexpr std::string_view proposal_sent = "Proposal sent";
inline constexpr std::string_view client = "Client";
inline constexpr std::string_view not_now = "Not now";
}  // namespace stage

// The values double as array positions, so they must run from 0 without gaps in the order of the
// layout's entries. A new table needs a value here, an entry there and a place in kAllTables.
enum class TableKind : std::uint8_t { Goals = 0, Actions = 1, Signals = 2, Questions = 3, Contacts = 4 };

// The size is written out, so a new enumerator does not join by itself and a loop over this array
// would pass it by.
inline constexpr std::array<TableKind, 5> kAllTables = {TableKind::Goals, TableKind::Actions, TableKind::Signals,
                                                        TableKind::Questions, TableKind::Contacts};

enum class ColumnKind : std::uint8_t {
    Text = 0,
    LongText = 1,
    Date = 2,
    Week = 3,
    // The one kind whose columns have a non-empty choices span.
    Choice = 4,
    // Differs from Date in that its kind_text allows an empty cell, meaning no follow-up.
    FollowUpDate = 5,
    Contact = 6,
    Media = 7,
};

enum class Tone : std::uint8_t { Neutral = 0, Soft = 1, Good = 2, Warn = 3, Bad = 4 };

enum class ColumnWidth : std::uint8_t { Narrow = 0, Medium = 1, Wide = 2 };

// The text is only a view: it must point at storage that outlives the layout, as the constants
// above do. A view of a temporary string would dangle.
struct ChoiceDef {
    std::string_view text;
    Tone tone;
};

// Rows are filled by position, so member order is part of the contract: key and label are both
// string views, and swapping them would compile and exchange them silently.
struct ColumnDef {
    ColumnKind kind;
    std::span<const ChoiceDef> choices;
    // Unique within one table only, which is why find_column also takes the table.
    std::string_view key;
    std::string_view label;
    bool essential;
    ColumnWidth width;
};

struct TableDef {
    TableKind kind;
    std::string_view key;
    std::string_view title;
    std::string_view question;
    // A column key, not a label: "status" for goals, "stage" for contacts. In each of the five
    // tables it names a Choice column.
    std::string_view filter_column;
    // The key of the column that titles a line, such as "goal" or "name"; the table's own heading
    // is the title member. It names an essential Text or LongText column.
    std::string_view title_key;
    std::span<const ColumnDef> columns;
};

// The table's constant attributes.
const TableDef& table_def(TableKind t);
// This accessor and those below share table_def's precondition. They return views or spans by
// value, which stay usable because they point at static data.
inline std::string_view table_key(TableKind t) { return table_def(t).key; }
inline std::string_view table_title(TableKind t) { return table_def(t).title; }
inline std::string_view table_question(TableKind t) { return table_def(t).question; }
inline std::string_view filter_column(TableKind t) { return table_def(t).filter_column; }
inline std::string_view title_key(TableKind t) { return table_def(t).title_key; }
// Signals, for example, gives six columns, from date to action.
inline std::span<const ColumnDef> columns(TableKind t) { return table_def(t).columns; }

// The column of a table with this key, if any.
const ColumnDef* find_column(TableKind t, std::string_view key);

// The short description of what a cell of this kind holds.
std::string_view kind_text(ColumnKind k);

// The word the views use for a tone.
std::string_view tone_word(Tone t);

// A scoped enum does not convert to an integer implicitly, so the cast is kept in one place.
// Contacts gives 4, the last valid index; nothing here checks the range.
inline constexpr std::size_t table_index(TableKind t) { return static_cast<std::size_t>(t); }

}  // namespace corvelo::model
