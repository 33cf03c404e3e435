#include "src/model/schema.hpp"

namespace corvelo::model {

namespace {

using enum ColumnKind;
using enum ColumnWidth;
constexpr Tone N = Tone::Neutral, S = Tone::Soft, G = Tone::Good, W = Tone::Warn, B = Tone::Bad;

constexpr ChoiceDef PRIORITY[] = {{"1", N}, {"2", N}, {"3", N}};
constexpr ChoiceDef GOAL_STATUS[] = {{"To do", N}, {"In progress", S}, {"Done", G}, {"Blocked", B}};
constexpr ChoiceDef ACTION_TYPE[] = {{"Message sent", N}, {"Call", N},  {"Interview", N}, {"Test", N},
                                     {"Post", N},         {"Research", N}, {"Other", N}};
constexpr ChoiceDef IMPORTANCE[] = {{"Low", N}, {"Medium", S}, {"High", W}};
constexpr ChoiceDef QUESTION_STATUS[] = {{"To clarify", N}, {"Being tested", S}, {"Clarified", G}};
constexpr ChoiceDef STAGE[] = {{"Lead", N},          {"Contacted", S}, {"In conversation", S},
                               {"Proposal sent", W}, {"Client", G},    {"Not now", B}};

constexpr std::span<const ChoiceDef> NONE{};

constexpr ColumnDef GOALS[] = {
    {Week, NONE, "week", "Week", true, Narrow},
    {Choice, PRIORITY, "priority", "Priority", true, Narrow},
    {Text, NONE, "goal", "Goal", true, Wide},
    {LongText, NONE, "action", "Main action", false, Wide},
    {Media, NONE, "media", "Video or post", false, Wide},
    {Choice, GOAL_STATUS, "status", "Status", true, Medium},
    {LongText, NONE, "next", "Next step", false, Wide},
    {LongText, NONE, "comment", "Comment", false, Wide},
};

constexpr ColumnDef ACTIONS[] = {
    {Date, NONE, "date", "Date", true, Narrow},
    {Text, NONE, "action", "Action taken", true, Wide},
    {Choice, ACTION_TYPE, "type", "Type of action", true, Medium},
    {Contact, NONE, "contact", "Contact", true, Medium},
    {Media, NONE, "media", "Video or post", false, Wide},
    {Text, NONE, "target", "Person / target", false, Wide},
    {LongText, NONE, "result", "Result", false, Wide},
    {LongText, NONE, "learned", "What I learned", false, Wide},
    {LongText, NONE, "follow_up", "Follow-up", false, Wide},
    {FollowUpDate, NONE, "follow_up_on", "Follow up on", false, Narrow},
};

constexpr ColumnDef SIGNALS[] = {
    {Date, NONE, "date", "Date", true, Narrow},
    {LongText, NONE, "signal", "Signal observed", true, Wide},
    {Text, NONE, "source", "Source", false, Medium},
    {LongText, NONE, "meaning", "What it might mean", false, Wide},
    {Choice, IMPORTANCE, "importance", "Importance", true, Medium},
    {LongText, NONE, "action", "Possible action", false, Wide},
};

constexpr ColumnDef QUESTIONS[] = {
    {LongText, NONE, "question", "Question", true, Wide},
    {LongText, NONE, "why", "Why it matters", false, Wide},
    {LongText, NONE, "hypothesis", "Current hypothesis", false, Wide},
    {LongText, NONE, "check", "How I'll check", false, Wide},
    {Choice, QUESTION_STATUS, "status", "Status", true, Medium},
    {LongText, NONE, "answer", "Answer / what I learned", false, Wide},
};

constexpr ColumnDef CONTACTS[] = {
    {Text, NONE, "name", "Name", true, Wide},
    {LongText, NONE, "next", "Next step", true, Wide},
    {FollowUpDate, NONE, "follow_up", "Next follow-up", true, Narrow},
    {Choice, STAGE, "stage", "Stage", true, Medium},
    {Text, NONE, "about", "Who they are", false, Wide},
    {Text, NONE, "source", "Where I found them", false, Medium},
    {Text, NONE, "link", "Profile or website", false, Wide},
    {Text, NONE, "email", "Email", false, Medium},
    {LongText, NONE, "notes", "Notes", false, Wide},
};

constexpr TableDef TABLES[] = {
    {TableKind::Goals, "goals", "Weekly goals", "What did I mean to do?", "status", "goal", GOALS},
    {TableKind::Actions, "actions", "Field progress", "What did I actually do?", "type", "action", ACTIONS},
    {TableKind::Signals, "signals", "Weak signals", "What did I notice?", "importance", "signal", SIGNALS},
    {TableKind::Questions, "questions", "Open questions", "What do I need to clear up now?", "status", "question",
     QUESTIONS},
    {TableKind::Contacts, "contacts", "Contacts", "Who am I talking to, and where do they stand?", "stage", "name",
     CONTACTS},
};

}  // namespace

const TableDef& table_def(TableKind t) { return TABLES[table_index(t)]; }

const ColumnDef* find_column(TableKind t, std::string_view key) {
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
