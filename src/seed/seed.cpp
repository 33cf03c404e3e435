/*
 * Builds a filled-in example document in memory, with contacts, goals, actions, signals and
 * questions placed around the week of a given day. Each table starts as a local array of plain
 * records, and a loop turns every record into cells keyed by column name and appends it through
 * model::add_row. Dates are kept as day offsets from Monday, so the same content fits whatever
 * week is passed in. Contacts have to be added before actions, because an action stores the id of
 * a contact row that must already be in the document.
 */
#include "src/seed/seed.hpp"

#include "platform/text/day.hpp"

namespace corvelo::seed {

using model::Cells;
using model::Cockpit;
using model::TableKind;

// n may be negative: -3 from a Monday gives the Friday before. The result is text, ready to be
// stored as a cell.
std::string day_after(model::Day day, std::int64_t n) {
    return platform::text::format_day(platform::text::add_days(day, n));
}

// Dates hang on the Monday of today's week rather than on today itself, so calls made on a
// Wednesday and on the Friday after it give the same dates. The day is a parameter and no clock is
// read here, which lets a caller ask for a fixed week.
Cockpit seed_cockpit(model::Day today) {
    Cockpit c;
    const model::Day m = platform::text::monday_of(today);
    // Offsets count from Monday as 0, so 4 is Friday, 7 is the next Monday and 9 is the Wednesday
    // of the next week.
    auto M = [&](std::int64_t n) { return day_after(m, n); };
    const std::string week = model::week_text(today);

    struct Contact {
        const char *name, *about, *stage, *source, *link;
        int follow_up;  // days after Monday; INT32_MIN for none
        const char *next, *notes;
    };
    // Zero can't stand for "no date" because it means Monday, and negative offsets are valid too.
    // The value has to be tested for before M is called, or it would be added to Monday as a real
    // number of days.
    constexpr int NONE = INT32_MIN;
    // The names double as lookup keys for the actions further down. Changing "Maelle Orsini" or
    // "Claire Vautrin" here without changing it there leaves the contact cell of that action
    // empty.
    const Contact contacts[] = {
        {"Maelle Orsini", "Freelance graphic designer, 3 years in business", "In conversation", "LinkedIn network",
         "linkedin.com/in/maelle-orsini-example", 4, "Ask her for 2 contacts to interview",
         "Prospects in bursts, only when she runs short of clients"},
        {"Yanis Ferrat", "Freelance web developer", "Contacted", "Commented on my LinkedIn post",
         "linkedin.com/in/yanis-ferrat-example", 3, "Thank him for his comment and offer a 20-minute call", ""},
        {"Claire Vautrin", "Freelance copywriter", "Proposal sent", "Former colleague", "claire-vautrin.example", 1,
         "Ask whether the pre-sale offer suits her", "Interested in follow-up templates above all"},
        {"Hugo Delmas", "Freelance photographer", "Lead", "Recommended by Maelle", "", NONE,
         "Send a first, short and personal message", ""},
        {"Elsa Moretti", "Freelance UX designer", "Client", "My newsletter", "elsa-moretti.example", 9,
         "Check in after her first week with the method", "First paying client of the pilot"},
    };
    // A contact without a follow-up date, such as Hugo Delmas, still gets a follow_up cell,
    // holding empty text.
    for (const auto& k : contacts)
        model::add_row(c, TableKind::Contacts,
                       Cells{{"name", k.name},
                             {"about", k.about},
                             {"stage", k.stage},
                             {"source", k.source},
                             {"link", k.link},
                             {"follow_up", k.follow_up == NONE ? std::string() : M(k.follow_up)},
                             {"next", k.next},
                             {"notes", k.notes}});

    // The week is not part of the record: the loop gives every goal the same week text. The
    // priority is a digit held as text, like the other cells.
    struct Goal {
        const char *priority, *goal, *action, *status, *next, *comment;
    };
    const Goal goals[] = {
        {"1", "Find 10 freelancers to interview", "List profiles on LinkedIn and in my network", "In progress",
         "Send the first 5 messages", "6 profiles found so far"},
        {"2", "Prepare 5 interview questions", "Write a short interview guide", "Done",
         "Try the questions in the first interview", "Questions centred on following up and choosing targets"},
        {"3", "Test a first offer promise", "Write 3 wordings and show them to 3 freelancers", "To do",
         "Keep the wording people understand best", ""},
    };
    for (const auto& g : goals)
        model::add_row(c, TableKind::Goals,
                       Cells{{"week", week},
                             {"priority", g.priority},
                             {"goal", g.goal},
                             {"action", g.action},
                             {"status", g.status},
                             {"next", g.next},
                             {"comment", g.comment}});

    // The contact an action names, by the exact name it was added under.
    auto contact_id = [&](std::string_view name) {
        // An action without a contact stops here, so it can't match a row whose name cell happens
        // to be empty.
        if (name.empty()) return std::string();
        // The search compares whole names, case included, and the first match wins. It reads the
        // contacts already in c, so it finds nothing if it runs before they are added.
        for (const auto& r : c.contacts)
            if (model::cell(r, "name") == name) return model::id_text(r.id);
        // An unknown name gives the same empty text as no name at all, so a misspelt contact shows
        // up only as a missing link.
        return std::string();
    };

    // The follow-up text and its date are independent: the interview says what to do next but has
    // NONE as its date. The action's own date has no such marker and is always an offset.
    struct Action {
        int date;
        const char *action, *type, *contact, *target, *result, *learned, *follow_up;
        int follow_up_on;
    };
    // Some texts name a day, so they must agree with the offsets. The first action says "Follow up
    // on Friday" and has 4, which is Friday; the last says "next week" and has 7, the Monday
    // after.
    const Action actions[] = {
        {0, "Message sent to 5 freelancers", "Message sent", "", "Freelancers in my LinkedIn network",
         "2 replies, 1 interview booked", "A short, personal message gets more replies",
         "Follow up on Friday with the 3 who did not reply", 4},
        {1, "Interview with a freelance graphic designer", "Interview", "Maelle Orsini",
         "Freelance graphic designer, 3 years in business", "45 minutes of conversation, plenty of quotes",
         "She prospects in bursts, only when she runs short of clients", "Ask her for 2 contacts to interview", NONE},
        {2, "LinkedIn post about prospecting", "Post", "", "Freelancers in my network", "12 reactions, 3 comments",
         "The word \u201Cfollow-up\u201D gets a reaction", "Contact the 3 people who commented", NONE},
        {3, "Test of an offer promise sentence", "Test", "", "3 freelancers asked",
         "2 out of 3 understand the offer straight away",
         "\u201CFind clients without giving up your evenings\u201D lands better than \u201Cprospecting method\u201D",
         "Reword and test again next week", 7},
    };
    // The contact's name is replaced by its id text as the row is added, so the stored action does
    // not depend on the name afterwards. The single row added after this loop is dated -3, the
    // Friday before this week.
    for (const auto& a : actions)
        model::add_row(c, TableKind::Actions,
                       Cells{{"date", M(a.date)},
                             {"action", a.action},
                             {"type", a.type},
                             {"contact", contact_id(a.contact)},
                             {"target", a.target},
                             {"result", a.result},
                             {"learned", a.learned},
                             {"follow_up", a.follow_up},
                             {"follow_up_on", a.follow_up_on == NONE ? std::string() : M(a.follow_up_on)}});
    // Line 13 carries only six cells.
    model::add_row(c, TableKind::Actions,
                   Cells{{"date", M(-3)},
                         {"action", "Pre-sale offer sent to Claire"},
                         {"type", "Message sent"},
                         {"contact", contact_id("Claire Vautrin")},
                         {"result", "She asked for a few days to think"},
                         {"follow_up", "Ask for her answer"}});

    // A signal always has a date, so the loop passes it to M without testing for NONE.
    struct Signal {
        int date;
        const char *signal, *source, *meaning, *importance, *action;
    };
    // Two signals share offset 1 and both fall on Tuesday; their order in the array is the order
    // in which they are added.
    const Signal signals[] = {
        {1, "Several freelancers say they dislike following up", "Interviews and messages",
         "Following up feels awkward to them, rather than a matter of time", "High",
         "Offer ready-to-use follow-up templates"},
        {1, "Many struggle to know who to contact", "Interviews", "Targeting may be the first problem to solve", "High",
         "Add a question about targeting to the interviews"},
        {2, "Some confuse prospecting with pushy selling", "LinkedIn comments",
         "The word \u201Cprospecting\u201D may put people off", "Medium", "Try other words in the promise"},
        {3, "Freelancers want simple, quick methods", "Interviews, LinkedIn post",
         "A short, concrete offer would appeal more than a long programme", "Medium",
         "Sketch a format that takes 30 minutes a week"},
    };
    for (const auto& s : signals)
        model::add_row(c, TableKind::Signals,
                       Cells{{"date", M(s.date)},
                             {"signal", s.signal},
                             {"source", s.source},
                             {"meaning", s.meaning},
                             {"importance", s.importance},
                             {"action", s.action}});

    // Questions carry neither a date nor a week, so their texts are the same whatever day is
    // passed in.
    struct Question {
        const char *question, *why, *hypothesis, *check, *status, *answer;
    };
    const Question questions[] = {
        {"Do freelancers really want to pay to prospect better?", "Without willingness to pay, there is no viable offer",
         "Yes, if they see new clients quickly", "Offer a pre-sale to 5 freelancers", "To clarify", ""},
        {"Which target comes first?", "To focus my effort on a single profile",
         "Creative freelancers in business for 1 to 3 years", "Compare answers by profile after 10 interviews",
         "To clarify", ""},
        {"Which problem comes up most often?", "The offer has to answer the main problem",
         "The difficulty of following up", "Count the problems mentioned in the interviews", "Being tested",
         "So far, following up and targeting are tied"},
        {"Which offer promise is the clearest?", "A vague promise does not sell",
         "\u201CFind clients without giving up your evenings\u201D", "Show 3 wordings to 5 freelancers", "Being tested",
         "2 freelancers out of 3 understand it straight away"},
    };
    // An open question is stored with an empty answer cell, unlike the separately added action
    // above, which leaves its unused cells out altogether.
    for (const auto& q : questions)
        model::add_row(c, TableKind::Questions,
                       Cells{{"question", q.question},
                             {"why", q.why},
                             {"hypothesis", q.hypothesis},
                             {"check", q.check},
                             {"status", q.status},
                             {"answer", q.answer}});
    return c;
}

}  // namespace corvelo::seed
