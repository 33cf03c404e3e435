#pragma once
// The fixed column layout of the five cockpit tables. One constant, read by everything.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace corvelo::model {

enum class TableKind : std::uint8_t { Goals = 0, Actions = 1, Signals = 2, Questions = 3, Contacts = 4 };

inline constexpr std::array<TableKind, 5> ALL_TABLES = {TableKind::Goals, TableKind::Actions, TableKind::Signals,
                                                        TableKind::Questions, TableKind::Contacts};

enum class ColumnKind : std::uint8_t {
    Text = 0,
    LongText = 1,
    Date = 2,
    Week = 3,
    Choice = 4,
    FollowUpDate = 5,
    Contact = 6,
    Media = 7,
};

enum class Tone : std::uint8_t { Neutral = 0, Soft = 1, Good = 2, Warn = 3, Bad = 4 };

enum class ColumnWidth : std::uint8_t { Narrow = 0, Medium = 1, Wide = 2 };

struct ChoiceDef {
    std::string_view text;
    Tone tone;
};

struct ColumnDef {
    ColumnKind kind;
    std::span<const ChoiceDef> choices;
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
    std::string_view filter_column;
    std::string_view title_key;
    std::span<const ColumnDef> columns;
};

// The table's constant attributes.
const TableDef& table_def(TableKind t);
inline std::string_view table_key(TableKind t) { return table_def(t).key; }
inline std::string_view table_title(TableKind t) { return table_def(t).title; }
inline std::string_view table_question(TableKind t) { return table_def(t).question; }
inline std::string_view filter_column(TableKind t) { return table_def(t).filter_column; }
inline std::string_view title_key(TableKind t) { return table_def(t).title_key; }
inline std::span<const ColumnDef> columns(TableKind t) { return table_def(t).columns; }

// The column of a table with this key, if any.
const ColumnDef* find_column(TableKind t, std::string_view key);

// The short description of what a cell of this kind holds.
std::string_view kind_text(ColumnKind k);

// The word the views use for a tone.
std::string_view tone_word(Tone t);

inline constexpr std::size_t table_index(TableKind t) { return static_cast<std::size_t>(t); }

}  // namespace corvelo::model
