/*
 * Builds a filled example document whose dates all hang on the Monday of the week it is asked for.
 * Each table is written as a local array of plain records, then a loop turns every record into
 * cells and adds it as a line. Contacts have to go in before actions, because an action's contact
 * cell holds the id its contact got when it was added, looked up by name. Days are kept as offsets
 * from Monday until the line is made, so the same records serve any week.
 */
#include "src/model/sample_week.hpp"

#include "platform/text/day.hpp"

namespace corvelo::model {

namespace {

// A line's cells under the schema's key names.
Cells cells_of(std::initializer_list<std::pair<std::string_view, std::string_view>> named) {
    // The map takes its own copies of the texts. That is needed because some views point at
    // strings made inside the call, such as a formatted day, which are gone once the statement
    // that adds the line ends. An empty value still makes a cell, and of two pairs with the same
    // key the first one stays.
    Cells out;
    for (const auto& [key, value] : named) out.emplace(key, value);
    return out;
}

}  // namespace

// `n` may be negative or run past the week: counted from a Monday, -3 is the Friday before, 4 the
// Friday of that week and 9 the Wednesday of the next.
std::string day_after(Day day, std::int64_t n) {
    return platform::text::format_day(platform::text::add_days(day, n));
}

// Only `today` varies the result. Asked for on a Wednesday, offset 0 is two days back and offset 3
// is tomorrow, so lines can be dated after `today`.
Cockpit sample_week(Day today) {
    Cockpit c;
    const Day m = platform::text::monday_of(today);
    auto M = [&](std::int64_t n) { return day_after(m, n); };
    const std::string week = week_text(today);

    // The records are filled by position and most fields are plain text, so two values in the
    // wrong order still compile and merely land in the wrong cells. A new field needs its place
    // here, in every record and in the loop below.
    struct Contact {
        const char *name, *about;
        std::string_view stage;
        const char *source, *link;
        int follow_up;  // days after Monday; INT32_MIN for none
        const char *next, *notes;
    };
    // A value no real offset uses: 0 is Monday itself and negative offsets are valid days too. It
    // has to be tested before the day is computed, as the loops do, or it would be added to the
    // date as a huge step back.
    constexpr int kNone = INT32_MIN;
    // Stages and follow-ups here agree with the actions further down. The first contact has an
    // interview, which the contact rule ranks 2, and her stage is already in conversation, also 2;
    // editing that action's type cell later therefore leaves her stage alone, since the rule only
    // moves a stage to a higher rank.
    const Contact contacts[] = {
        {"Maelle Orsini", "Freelance graphic designer, 3 years in business", stage::in_conversation, "LinkedIn network",
         "linkedin.com/in/maelle-orsini-example", 4, "Ask her for 2 contacts to interview",
         "Prospects in bursts, only when she runs short of clients"},
        {"Yanis Ferrat", "Freelance web developer", stage::contacted, "Commented on my LinkedIn post",
         "linkedin.com/in/yanis-ferrat-example", 3, "Thank him for his comment and offer a 20-minute call", ""},
        {"Claire Vautrin", "Freelance copywriter", stage::proposal_sent, "Former colleague", "claire-vautrin.example",
         1, "Ask whether the pre-sale offer suits her", "Interested in follow-up templates above all"},
        {"Hugo Delmas", "Freelance photographer", stage::lead, "Recommended by Maelle", "", kNone,
         "Send a first, short and personal message", ""},
        {"Elsa Moretti", "Freelance UX designer", stage::client, "My newsletter", "elsa-moretti.example", 9,
         "Check in after her first week with the method", "First paying client of the pilot"},
    };
    // A contact without a follow-up day gets an empty cell, not a missing one.
    for (const auto& k : contacts)
        add_row(c, TableKind::Contacts,
                       cells_of({{keys::name, k.name},
                                 {keys::about, k.about},
                                 {keys::stage, k.stage},
                                 {keys::source, k.source},
                                 {keys::link, k.link},
                                 {keys::follow_up, k.follow_up == kNone ? std::string() : M(k.follow_up)},
                                 {keys::next, k.next},
                                 {keys::notes, k.notes}}));

    struct Goal {
        std::string_view priority;
        const char *goal, *action;
        std::string_view status;
        const char *next, *comment;
    };
    // One goal for each of the three priorities, each with a different status.
    const Goal goals[] = {
        {priority::first, "Find 10 freelancers to interview", "List profiles on LinkedIn and in my network",
         goal_status::in_progress, "Send the first 5 messages", "6 profiles found so far"},
        {priority::second, "Prepare 5 interview questions", "Write a short interview guide", goal_status::done,
         "Try the questions in the first interview", "Questions centred on following up and choosing targets"},
        {priority::third, "Test a first offer promise", "Write 3 wordings and show them to 3 freelancers",
         goal_status::to_do, "Keep the wording people understand best", ""},
    };
    // The goals share one week text, taken from `today`, and carry no day of their own.
    for (const auto& g : goals)
        add_row(c, TableKind::Goals,
                       cells_of({{keys::week, week},
                                 {keys::priority, g.priority},
                                 {keys::goal, g.goal},
                                 {keys::action, g.action},
                                 {keys::status, g.status},
                                 {keys::next, g.next},
                                 {keys::comment, g.comment}}));

    // The contact an action names, by the exact name it was added under.
    auto contact_id = [&](std::string_view name) {
        // Returns early so that an action without a contact cannot match a line whose name cell is
        // empty.
        if (name.empty()) return std::string();
        // Reads the lines already in the document, so it finds nothing before the contacts loop
        // has run. With two contacts of the same name the first would be taken.
        for (const auto& r : c.contacts)
            if (cell(r, keys::name) == name) return id_text(r.id);
        // A misspelt name ends here without an error: the action is added with an empty contact
        // cell and belongs to no contact.
        return std::string();
    };

    // `date` has no "none" value, unlike `follow_up_on`: the loop turns it into a day without a
    // test.
    struct Action {
        int date;
        const char* action;
        std::string_view type;
        const char *contact, *target, *result, *learned, *follow_up;
        int follow_up_on;
    };
    const Action actions[] = {
        {0, "Message sent to 5 freelancers", action_type::message_sent, "", "Freelancers in my LinkedIn network",
         "2 replies, 1 interview booked", "A short, personal message gets more replies",
         "Follow up on Friday with the 3 who did not reply", 4},
        {1, "Interview with a freelance graphic designer", action_type::interview, "Maelle Orsini",
         "Freelance graphic designer, 3 years in business", "45 minutes of conversation, plenty of quotes",
         "She prospects in bursts, only when she runs short of clients", "Ask her for 2 contacts to interview", kNone},
        {2, "LinkedIn post about prospecting", action_type::post, "", "Freelancers in my network",
         "12 reactions, 3 comments", "The word \u201Cfollow-up\u201D gets a reaction",
         "Contact the 3 people who commented", kNone},
        {3, "Test of an offer promise sentence", action_type::test, "", "3 freelancers asked",
         "2 out of 3 understand the offer straight away",
         "\u201CFind clients without giving up your evenings\u201D lands better than \u201Cprospecting method\u201D",
         "Reword and test again next week", 7},
    };
    // Five contacts, three goals and these four actions make twelve lines, so the action added
    // after the loop is the thirteenth. A contact, goal or action added to the arrays shifts that
    // place.
    for (const auto& a : actions)
        add_row(c, TableKind::Actions,
                       cells_of({{keys::date, M(a.date)},
                                 {keys::action, a.action},
                                 {keys::type, a.type},
                                 {keys::contact, contact_id(a.contact)},
                                 {keys::target, a.target},
                                 {keys::result, a.result},
                                 {keys::learned, a.learned},
                                 {keys::follow_up, a.follow_up},
                                 {keys::follow_up_on, a.follow_up_on == kNone ? std::string() : M(a.follow_up_on)}}));
    // Line 13 carries only six cells.
    add_row(c, TableKind::Actions,
                   cells_of({{keys::date, M(-3)},
                             {keys::action, "Pre-sale offer sent to Claire"},
                             {keys::type, action_type::message_sent},
                             {keys::contact, contact_id("Claire Vautrin")},
                             {keys::result, "She asked for a few days to think"},
                             {keys::follow_up, "Ask for her answer"}}));

    struct Signal {
        int date;
        const char *signal, *source, *meaning;
        std::string_view importance;
        const char* action;
    };
    // In date order, the first two on the same Tuesday. The offsets go straight into the day, so
    // each signal needs a real one.
    const Signal signals[] = {
        {1, "Several freelancers say they dislike following up", "Interviews and messages",
         "Following up feels awkward to them, rather than a matter of time", importance::high,
         "Offer ready-to-use follow-up templates"},
        {1, "Many struggle to know who to contact", "Interviews", "Targeting may be the first problem to solve",
         importance::high, "Add a question about targeting to the interviews"},
        {2, "Some confuse prospecting with pushy selling", "LinkedIn comments",
         "The word \u201Cprospecting\u201D may put people off", importance::medium, "Try other words in the promise"},
        {3, "Freelancers want simple, quick methods", "Interviews, LinkedIn post",
         "A short, concrete offer would appeal more than a long programme", importance::medium,
         "Sketch a format that takes 30 minutes a week"},
    };
    for (const auto& s : signals)
        add_row(c, TableKind::Signals,
                       cells_of({{keys::date, M(s.date)},
                                 {keys::signal, s.signal},
                                 {keys::source, s.source},
                                 {keys::meaning, s.meaning},
                                 {keys::importance, s.importance},
                                 {keys::action, s.action}}));

    struct Question {
        const char *question, *why, *hypothesis, *check;
        std::string_view status;
        const char* answer;
    };
    // Nothing here depends on the date, so these lines read the same in any week. The two
    // questions still to clarify have no answer yet; the two being tested have a first one.
    const Question questions[] = {
        {"Do freelancers really want to pay to prospect better?",
         "Without willingness to pay, there is no viable offer", "Yes, if they see new clients quickly",
         "Offer a pre-sale to 5 freelancers", question_status::to_clarify, ""},
        {"Which target comes first?", "To focus my effort on a single profile",
         "Creative freelancers in business for 1 to 3 years", "Compare answers by profile after 10 interviews",
         question_status::to_clarify, ""},
        {"Which problem comes up most often?", "The offer has to answer the main problem",
         "The difficulty of following up", "Count the problems mentioned in the interviews",
         question_status::being_tested, "So far, following up and targeting are tied"},
        {"Which offer promise is the clearest?", "A vague promise does not sell",
         "\u201CFind clients without giving up your evenings\u201D", "Show 3 wordings to 5 freelancers",
         question_status::being_tested, "2 freelancers out of 3 understand it straight away"},
    };
    for (const auto& q : questions)
        add_row(c, TableKind::Questions,
                       cells_of({{keys::question, q.question},
                                 {keys::why, q.why},
                                 {keys::hypothesis, q.hypothesis},
                                 {keys::check, q.check},
                                 {keys::status, q.status},
                                 {keys::answer, q.answer}}));
    // The contact cells of the actions hold ids given in this document, so its lines cannot be
    // copied into another one without mapping those ids.
    return c;
}

}  // namespace corvelo::model
