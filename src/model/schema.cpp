/*
 * Defines the layout as constant arrays in three layers: choice lists, the columns that refer to
 * them, and the tables that refer to the columns. table_def picks a table by its enum value, and
 * the other lookups build on it or switch on an enum. The spans and views all point at constants
 * that last for the whole program, so what the lookups return never expires.
 */
#include "src/model/schema.hpp"

namespace corvelo::model {

namespace {

using enum ColumnKind;
using enum ColumnWidth;
// Short names that keep each choice list readable as a table; they are visible in this source file
// only.
constexpr Tone N = Tone::Neutral, S = Tone::Soft, G = Tone::Good, W = Tone::Warn, B = Tone::Bad;

// Priorities all have the neutral tone, so the tone cannot tell them apart; the text has to.
constexpr ChoiceDef PRIORITY[] = {{priority::first, N}, {priority::second, N}, {priority::third, N}};
constexpr ChoiceDef GOAL_STATUS[] = {
    {goal_status::to_do, N}, {goal_status::in_progress, S}, {goal_status::done, G}, {goal_status::blocked, B}};
// Only three of these move a contact's stage: "Message sent", "Call" and "Interview".
constexpr ChoiceDef ACTION_TYPE[] = {
    {action_type::message_sent, N}, {action_type::call, N},     {action_type::interview, N}, {action_type::test, N},
    {action_type::post, N},         {action_type::research, N}, {action_type::other, N}};
constexpr ChoiceDef IMPORTANCE[] = {{importance::low, N}, {importance::medium, S}, {importance::high, W}};
constexpr ChoiceDef QUESTION_STATUS[] = {
    {question_status::to_clarify, N}, {question_status::being_tested, S}, {question_status::clarified, G}};
// The contact rule in the pipeline moves a contact forward within the first three stages only.
// From "Proposal sent" on, a stage changes only when it is set directly.
constexpr ChoiceDef STAGE[] = {{stage::lead, N},          {stage::contacted, S}, {stage::in_conversation, S},
                               {stage::proposal_sent, W}, {stage::client, G},    {stage::not_now, B}};

// For columns that are not of kind Choice, so code can loop over `choices` without checking the
// kind first.
constexpr std::span<const ChoiceDef> NONE{};

// Fields are given by position, in the order of ColumnDef. The fifth value is `essential`.
constexpr ColumnDef GOALS[] = {
    {Week, NONE, keys::week, "Week", true, Narrow},
    {Choice, PRIORITY, keys::priority, "Priority", true, Narrow},
    {Text, NONE, keys::goal, "Goal", true, Wide},
    {LongText, NONE, keys::action, "Main action", false, Wide},
    {Media, NONE, keys::media, "Video or post", false, Wide},
    {Choice, GOAL_STATUS, keys::status, "Status", true, Medium},
    {LongText, NONE, keys::next, "Next step", false, Wide},
    {LongText, NONE, keys::comment, "Comment", false, Wide},
};

// The last two columns feed the contact: `follow_up` becomes its next step and `follow_up_on` its
// follow-up day.
constexpr ColumnDef ACTIONS[] = {
    {Date, NONE, keys::date, "Date", true, Narrow},
    {Text, NONE, keys::action, "Action taken", true, Wide},
    {Choice, ACTION_TYPE, keys::type, "Type of action", true, Medium},
    {Contact, NONE, keys::contact, "Contact", true, Medium},
    {Media, NONE, keys::media, "Video or post", false, Wide},
    {Text, NONE, keys::target, "Person / target", false, Wide},
    {LongText, NONE, keys::result, "Result", false, Wide},
    {LongText, NONE, keys::learned, "What I learned", false, Wide},
    {LongText, NONE, keys::follow_up, "Follow-up", false, Wide},
    {FollowUpDate, NONE, keys::follow_up_on, "Follow up on", false, Narrow},
};

constexpr ColumnDef SIGNALS[] = {
    {Date, NONE, keys::date, "Date", true, Narrow},
    {LongText, NONE, keys::signal, "Signal observed", true, Wide},
    {Text, NONE, keys::source, "Source", false, Medium},
    {LongText, NONE, keys::meaning, "What it might mean", false, Wide},
    {Choice, IMPORTANCE, keys::importance, "Importance", true, Medium},
    {LongText, NONE, keys::action, "Possible action", false, Wide},
};

constexpr ColumnDef QUESTIONS[] = {
    {LongText, NONE, keys::question, "Question", true, Wide},
    {LongText, NONE, keys::why, "Why it matters", false, Wide},
    {LongText, NONE, keys::hypothesis, "Current hypothesis", false, Wide},
    {LongText, NONE, keys::check, "How I'll check", false, Wide},
    {Choice, QUESTION_STATUS, keys::status, "Status", true, Medium},
    {LongText, NONE, keys::answer, "Answer / what I learned", false, Wide},
};

// `follow_up` is a day here, while in the actions table the same key holds free text. Code that
// handles the key must know which table it is in.
constexpr ColumnDef CONTACTS[] = {
    {Text, NONE, keys::name, "Name", true, Wide},
    {LongText, NONE, keys::next, "Next step", true, Wide},
    {FollowUpDate, NONE, keys::follow_up, "Next follow-up", true, Narrow},
    {Choice, STAGE, keys::stage, "Stage", true, Medium},
    {Text, NONE, keys::about, "Who they are", false, Wide},
    {Text, NONE, keys::source, "Where I found them", false, Medium},
    {Text, NONE, keys::link, "Profile or website", false, Wide},
    {Text, NONE, keys::email, "Email", false, Medium},
    {LongText, NONE, keys::notes, "Notes", false, Wide},
};

// The order must be that of TableKind's values, because table_def uses the value as an index:
// Signals is 2, so its entry has to be the third. In each entry the filter column is a Choice
// column and the title key names an essential column.
constexpr TableDef TABLES[] = {
    {TableKind::Goals, "goals", "Weekly goals", "What did I mean to do?", keys::status, keys::goal, GOALS},
    {TableKind::Actions, "actions", "Field progress", "What did I actually do?", keys::type, keys::action, ACTIONS},
    {TableKind::Signals, "signals", "Weak signals", "What did I notice?", keys::importance, keys::signal, SIGNALS},
    {TableKind::Questions, "questions", "Open questions", "What do I need to clear up now?", keys::status,
     keys::question, QUESTIONS},
    {TableKind::Contacts, "contacts", "Contacts", "Who am I talking to, and where do they stand?", keys::stage,
     keys::name, CONTACTS},
};

}  // namespace

// There is no search and no range check, so the value must be one of the enumerators.
const TableDef& table_def(TableKind t) { return TABLES[table_index(t)]; }

// Null means that this table lacks the key, even if another has it: "status" is found for goals
// but not for signals.
const ColumnDef* find_column(TableKind t, std::string_view key) {
    for (const auto& c : columns(t))
        if (c.key == key) return &c;
    return nullptr;
}

// For a Choice column the text does not list the options; those are in the column's `choices`.
std::string_view kind_text(ColumnKind k) {
    switch (k) {
        case Text: return "text";
        case LongText: return "long text";
        case Date: return "date YYYY-MM-DD";
        case Week: return "week, e.g. W46";
        case Choice: return "one of choices";
        case FollowUpDate: return "follow-up date YYYY-MM-DD, empty for none";
        case Contact: return "contact name or id";
        case Media: return "video or post: its media library id, or its title";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new kind is left out of the switch.
    return "";
}

std::string_view tone_word(Tone t) {
    switch (t) {
        case Tone::Neutral: return "neutral";
        case Tone::Soft: return "soft";
        case Tone::Good: return "good";
        case Tone::Warn: return "warn";
        case Tone::Bad: return "bad";
    }
    return "";
}

}  // namespace corvelo::model
