/*
 * Keeps the layout of the five tables as compile-time constants and answers lookups into it.
 * Choice lists feed the column rows, the column rows feed one entry per table, and table_def picks
 * that entry by the table's enum value; find_column and the header's accessors go through it. The
 * data is constant with static storage, so the views, spans and pointers handed out stay valid for
 * the whole run and need no lock. Two further functions turn a column kind or a tone into fixed
 * wording.
 */
#include "src/model/schema.hpp"

namespace corvelo::model {

namespace {

using enum ColumnKind;
using enum ColumnWidth;
// Short names keep the choice rows on few lines; the Tone enumerators themselves are not brought
// into scope, unlike those of ColumnKind and ColumnWidth.
constexpr Tone N = Tone::Neutral, S = Tone::Soft, G = Tone::Good, W = Tone::Warn, B = Tone::Bad;

constexpr ChoiceDef kPriority[] = {{priority::first, N}, {priority::second, N}, {priority::third, N}};
constexpr ChoiceDef kGoalStatus[] = {
    {goal_status::to_do, N}, {goal_status::in_progress, S}, {goal_status::done, G}, {goal_status::blocked, B}};
constexpr ChoiceDef kActionType[] = {
    {action_type::message_sent, N}, {action_type::call, N},     {action_type::interview, N}, {action_type::test, N},
    {action_type::post, N},         {action_type::research, N}, {action_type::other, N}};
constexpr ChoiceDef kImportance[] = {{importance::low, N}, {importance::medium, S}, {importance::high, W}};
constexpr ChoiceDef kQuestionStatus[] = {
    {question_status::to_clarify, N}, {question_status::being_tested, S}, {question_status::clarified, G}};
// A tone belongs to its row, not to its position: Client is Good while Not now, right after it, is
// Bad, so reordering must move text and tone together.
constexpr ChoiceDef kStage[] = {{stage::lead, N},          {stage::contacted, S}, {stage::in_conversation, S},
                               {stage::proposal_sent, W}, {stage::client, G},    {stage::not_now, B}};

// For columns of a kind other than Choice: a loop over it runs zero times, so readers need no null
// check.
constexpr std::span<const ChoiceDef> kNone{};

// The span in kTables takes its length from this array, so a new row needs no count changed
// elsewhere; row order is the order columns() yields.
constexpr ColumnDef kGoals[] = {
    {Week, kNone, keys::week, "Week", true, Narrow},
    {Choice, kPriority, keys::priority, "Priority", true, Narrow},
    {Text, kNone, keys::goal, "Goal", true, Wide},
    {LongText, kNone, keys::action, "Main action", false, Wide},
    {Media, kNone, keys::media, "Video or post", false, Wide},
    {Choice, kGoalStatus, keys::status, "Status", true, Medium},
    {LongText, kNone, keys::next, "Next step", false, Wide},
    {LongText, kNone, keys::comment, "Comment", false, Wide},
};

constexpr ColumnDef kActions[] = {
    {Date, kNone, keys::date, "Date", true, Narrow},
    {Text, kNone, keys::action, "Action taken", true, Wide},
    {Choice, kActionType, keys::type, "Type of action", true, Medium},
    {Contact, kNone, keys::contact, "Contact", true, Medium},
    {Media, kNone, keys::media, "Video or post", false, Wide},
    {Text, kNone, keys::target, "Person / target", false, Wide},
    {LongText, kNone, keys::result, "Result", false, Wide},
    {LongText, kNone, keys::learned, "What I learned", false, Wide},
    {LongText, kNone, keys::follow_up, "Follow-up", false, Wide},
    {FollowUpDate, kNone, keys::follow_up_on, "Follow up on", false, Narrow},
};

// The action key is LongText here and in kGoals, but Text in kActions, where it is also the title
// key.
constexpr ColumnDef kSignals[] = {
    {Date, kNone, keys::date, "Date", true, Narrow},
    {LongText, kNone, keys::signal, "Signal observed", true, Wide},
    {Text, kNone, keys::source, "Source", false, Medium},
    {LongText, kNone, keys::meaning, "What it might mean", false, Wide},
    {Choice, kImportance, keys::importance, "Importance", true, Medium},
    {LongText, kNone, keys::action, "Possible action", false, Wide},
};

// The status key takes kQuestionStatus here and kGoalStatus in kGoals; the two lists share no
// text.
constexpr ColumnDef kQuestions[] = {
    {LongText, kNone, keys::question, "Question", true, Wide},
    {LongText, kNone, keys::why, "Why it matters", false, Wide},
    {LongText, kNone, keys::hypothesis, "Current hypothesis", false, Wide},
    {LongText, kNone, keys::check, "How I'll check", false, Wide},
    {Choice, kQuestionStatus, keys::status, "Status", true, Medium},
    {LongText, kNone, keys::answer, "Answer / what I learned", false, Wide},
};

constexpr ColumnDef kContacts[] = {
    {Text, kNone, keys::name, "Name", true, Wide},
    {LongText, kNone, keys::next, "Next step", true, Wide},
    {FollowUpDate, kNone, keys::follow_up, "Next follow-up", true, Narrow},
    {Choice, kStage, keys::stage, "Stage", true, Medium},
    {Text, kNone, keys::about, "Who they are", false, Wide},
    {Text, kNone, keys::source, "Where I found them", false, Medium},
    {Text, kNone, keys::link, "Profile or website", false, Wide},
    {Text, kNone, keys::email, "Email", false, Medium},
    {LongText, kNone, keys::notes, "Notes", false, Wide},
};

// Entry order must equal the TableKind values, since table_def indexes by them and does not
// compare the kind member: with the first two entries swapped, Goals would get the actions layout.
// A filter or title key that matches none of the table's rows would still compile.
constexpr TableDef kTables[] = {
    {TableKind::Goals, "goals", "Weekly goals", "What did I mean to do?", keys::status, keys::goal, kGoals},
    {TableKind::Actions, "actions", "Field progress", "What did I actually do?", keys::type, keys::action, kActions},
    {TableKind::Signals, "signals", "Weak signals", "What did I notice?", keys::importance, keys::signal, kSignals},
    {TableKind::Questions, "questions", "Open questions", "What do I need to clear up now?", keys::status,
     keys::question, kQuestions},
    {TableKind::Contacts, "contacts", "Contacts", "Who am I talking to, and where do they stand?", keys::stage,
     keys::name, kContacts},
};

}  // namespace

// Precondition: t is one of the five enumerators, as the index is not checked. Signals has value 2
// and gives the third entry.
const TableDef& table_def(TableKind t) { return kTables[table_index(t)]; }

// Linear scan with an exact, case-sensitive match. With "type", Actions gives its third row and
// Goals gives nullptr, so callers test the result.
const ColumnDef* find_column(TableKind t, std::string_view key) {
    // Bound by reference so that the returned address is that of the static row; a copy would be
    // gone after the return.
    for (const auto& c : columns(t))
        if (c.key == key) return &c;
    return nullptr;
}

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
    // Reached only by a value outside the enumerators, such as a cast can make. Without a default
    // case, compilers with switch warnings can point out a kind added without a text.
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
