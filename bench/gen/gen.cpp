/*
 * Fills a cockpit with made-up rows for benchmarks, drawing every choice from one seeded
 * generator. Contacts are made first, because the actions made later refer to their ids; goals,
 * signals and questions stand alone. All tables share one run of ids and one stream of random
 * numbers, so the order of the loops and of the draws inside them decides the result. Adding,
 * removing or moving a draw changes the data that follows it, and with it what a benchmark
 * measures.
 */
#include "bench/gen/gen.hpp"

#include <array>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "platform/text/day.hpp"
#include "src/model/lines.hpp"

namespace corvelo::bench {

namespace {

using model::Cells;
using model::TableKind;

// A SplitMix64 generator: the state moves on by a fixed odd step and the output is a scrambled
// copy of it. Any seed will do, 0 included. A copy would repeat the same numbers, so the lambdas
// in generate_cockpit hold it by reference.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number from 0 to n - 1. n must not be 0, as the remainder would then be undefined; callers
    // that draw from a list of unknown length check it first.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    template <class T, std::size_t N>
    const T& pick(const std::array<T, N>& a) { return a[below(N)]; }
    // below(100) gives 0 to 99, so chance(70) is true for the 70 values 0 to 69; chance(0) is
    // never true and chance(100) always is. One number is used up either way.
    bool chance(unsigned percent) { return below(100) < percent; }

private:
    std::uint64_t s_;
};

using Words = std::array<std::string_view, 16>;

// The names hold letters outside ASCII, which take more than one byte in UTF-8. The "name" cell
// keeps them, while slug leaves them out of links and addresses. A list of type Words has room for
// 16 entries: with fewer, the rest would be empty texts that pick could still return.
constexpr Words kFirst = {"Maëlle", "Yanis", "Claire", "Hugo", "Elsa", "Zoë", "Søren", "José",
                         "Łukasz", "Chloé", "Amélie", "Noah", "Inès", "Björn", "Lucía", "Tomás"};
constexpr Words kLast = {"Orsini", "Ferrat", "Vautrin", "Delmas", "Moretti", "Müller", "García", "Nowak",
                        "Lefèvre", "Dubois", "Åkesson", "Rossi", "Kowalski", "Fontaine", "Nguyen", "O'Brien"};
constexpr Words kTrades = {"graphic designer", "web developer", "copywriter", "photographer", "UX designer",
                          "illustrator", "video editor", "translator", "community manager", "coach",
                          "data analyst", "motion designer", "consultant", "SEO specialist", "architect",
                          "sound engineer"};
// Shared by the contacts' "source" and the signals' "source".
constexpr Words kSources = {"LinkedIn network", "Commented on my LinkedIn post", "Former colleague",
                           "Recommended by a client", "My newsletter", "Meetup in Lyon", "Conference talk",
                           "Cold outreach", "Slack community", "Podcast guest", "Coworking space", "Twitter thread",
                           "Webinar attendee", "Referral from Maëlle", "Blog comment", "Alumni group"};
// Used under several names: "next" in contacts and goals, "follow_up" in actions and "action" in
// signals. A change here reaches all four tables.
constexpr Words kNexts = {"Send a short follow-up message", "Offer a 20-minute call", "Ask for 2 contacts to interview",
                         "Share the pre-sale offer", "Check in after the first week", "Send the interview notes",
                         "Propose a pilot at a reduced price", "Ask whether the offer suits them",
                         "Thank them for the comment", "Send the “quick start” guide", "Plan a second interview",
                         "Ask for feedback on the wording", "Invite to the next workshop", "Send the invoice",
                         "Confirm the meeting time", "Wait for their answer"};
// One entry holds a line break and several hold typographic quotes or accents, so cells filled
// from here can span lines and take more bytes than they show letters.
constexpr Words kNotes = {"Prospects in bursts, only when short of clients.",
                         "Interested in follow-up templates above all.",
                         "Prefers e-mail to calls; replies within a day.",
                         "Said “prospecting” sounds pushy — use “finding clients”.",
                         "Busy until the end of the month.\nTry again in two weeks.",
                         "Works mostly with agencies; few direct clients.",
                         "Very open, plenty of quotes for the landing page.",
                         "Budget is tight, but the problem is real.",
                         "Knows three other freelancers who might join.",
                         "Asked for a version in Spanish: «¿cuánto cuesta?»",
                         "Spends ~5 h/week on prospecting, wants 1 h.",
                         "Tried two CRMs and gave up on both.",
                         "Met at the café près de la gare; follow up in French.",
                         "Needs a tool that works on the phone.",
                         "First paying client of the pilot.",
                         "Sceptical, but agreed to test the method for 2 weeks."};
constexpr Words kGoals = {"Find 10 freelancers to interview", "Prepare 5 interview questions",
                         "Test a first offer promise", "Publish two LinkedIn posts", "Book 3 discovery calls",
                         "Write the landing page", "Sign the first pilot client", "Clean up the contact list",
                         "Draft the onboarding e-mail", "Record a 2-minute demo video", "Set the pilot price",
                         "Collect 5 testimonials", "Plan the workshop in Lyon", "Rewrite the offer in plain words",
                         "Try a newsletter sponsor", "Review the week’s signals"};
// Drawn independently of kTypes and kResults, so a row's action, type and result need not fit
// together.
constexpr Words kActions = {"Message sent to 5 freelancers", "Interview with a freelance designer",
                           "LinkedIn post about prospecting", "Test of an offer promise sentence",
                           "Pre-sale offer sent", "Call with a former colleague", "Research on pricing pages",
                           "Reply to comments on the post", "Sent the interview guide", "Demo of the method",
                           "Follow-up e-mail after the call", "Workshop sign-up page shared",
                           "Asked for an introduction", "Shared the pilot results", "Tested a new subject line",
                           "Reviewed notes from interviews"};
constexpr Words kResults = {"2 replies, 1 interview booked", "45 minutes of conversation, plenty of quotes",
                           "12 reactions, 3 comments", "2 out of 3 understand the offer straight away",
                           "She asked for a few days to think", "No answer yet", "Agreed to a pilot",
                           "Interested, but not before spring", "Forwarded to two colleagues",
                           "Said the price is fine", "Asked for a shorter version", "Booked a second call",
                           "Unsubscribed", "Shared it with their network", "Wants a written summary",
                           "Gave three useful objections"};
constexpr Words kSignals = {"Several freelancers say they dislike following up", "Many struggle to know who to contact",
                           "Some confuse prospecting with pushy selling", "Freelancers want simple, quick methods",
                           "Clients ask for monthly rather than yearly plans", "The word “method” puts people off",
                           "People read the post on their phones in the evening",
                           "Agencies are cutting freelance budgets", "Referrals beat cold messages by far",
                           "Nobody reads the long version of the offer", "Short videos get more replies",
                           "Questions about invoices keep coming up", "Designers answer faster than developers",
                           "Weekends are when they plan their week", "“Templates” is the word that sells",
                           "Several want a Spanish version"};
constexpr Words kQuestions = {"Do freelancers really want to pay to prospect better?", "Which target comes first?",
                             "Which problem comes up most often?", "Which offer promise is the clearest?",
                             "Is a monthly plan easier to sell?", "Should the pilot be free?",
                             "Which channel brings the best leads?", "How long should the method take each week?",
                             "Do people want templates or coaching?", "What price feels fair?",
                             "Is a workshop worth the effort?", "Should I write in French too?",
                             "What do agencies expect from freelancers?", "How do I measure a good week?",
                             "Which testimonial convinces most?", "When do people read e-mails?"};
// Fills the free-text cells of goals, actions, signals and questions. One entry contains a line
// break, so these cells may have two lines.
constexpr Words kLong = {"Without willingness to pay, there is no viable offer.",
                        "To focus my effort on a single profile.",
                        "The offer has to answer the main problem.",
                        "A vague promise does not sell; a clear one does.",
                        "Compare answers by profile after 10 interviews.",
                        "Count the problems mentioned in the interviews.",
                        "Show 3 wordings to 5 freelancers and note which one they repeat.",
                        "So far, following up and targeting are tied.",
                        "Offer a pre-sale to 5 freelancers.\nKeep the wording that gets a yes.",
                        "“Find clients without giving up your evenings”",
                        "Creative freelancers in business for 1 to 3 years.",
                        "Ask in every interview, then tally at the end of the month.",
                        "Two of them said it would save them “a whole afternoon”.",
                        "Run the test for two weeks — not less.",
                        "Check the numbers against last month’s.",
                        "Look at the replies again on Friday."};

// This list and the ones below have their own lengths; pick takes the length from the array's
// type, so an entry can be added by raising the size given here.
constexpr std::array<std::string_view, 6> kStages = {"Lead", "Contacted", "In conversation", "Proposal sent", "Client",
                                                    "Not now"};
constexpr std::array<std::string_view, 7> kTypes = {"Message sent", "Call", "Interview", "Test", "Post", "Research",
                                                   "Other"};
constexpr std::array<std::string_view, 4> kGoalStatus = {"To do", "In progress", "Done", "Blocked"};
constexpr std::array<std::string_view, 3> kImportance = {"Low", "Medium", "High"};
constexpr std::array<std::string_view, 3> kQuestionStatus = {"To clarify", "Being tested", "Clarified"};
// Digits as text, because cells are filled with strings.
constexpr std::array<std::string_view, 3> kPriority = {"1", "2", "3"};

// Keeps ASCII letters, in lower case, and digits, and turns a space or "-" into "-". Every other
// byte is dropped, including each byte of a letter outside ASCII: "O'Brien" becomes "obrien" and
// "Zoë" becomes "zo". Different names can therefore give the same slug, and a name with no ASCII
// letter or digit could give an empty one.
std::string slug(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out.push_back(static_cast<char>(c));
        else if (c >= 'A' && c <= 'Z') out.push_back(static_cast<char>(c - 'A' + 'a'));
        else if (c == ' ' || c == '-') out.push_back('-');
    }
    return out;
}

// Lines get consecutive ids in the order they are made, as add_row would give them to a cockpit
// that starts empty, without its scan of every table for each new line.
struct Adder {
    // A reference to the cockpit being filled, which must outlive the adder.
    model::Cockpit& c;
    // Counts across all tables, not per table. With 100 contacts and 20 others, contacts get 1 to
    // 100, goals 101 to 120, actions 121 to 140, signals 141 to 160 and questions 161 to 180.
    model::RowId next = 1;
    model::RowId operator()(TableKind t, Cells cells) {
        c.table(t).push_back(model::Row{next, std::move(cells)});
        // Returns the id just given to the row and only then moves on, so the caller can keep it
        // as a reference to that row.
        return next++;
    }
};

}  // namespace

// Makes `contacts` contacts and `others` rows in each of the four other tables: 1000 and 200 give
// 1800 rows. Either count may be 0.
model::Cockpit generate_cockpit(std::size_t contacts, std::size_t others, std::uint64_t seed) {
    Rng rng(seed);
    model::Cockpit c;
    Adder add{c};
    const model::Day base{std::chrono::year(2025), std::chrono::January, std::chrono::day(6)};
    // Offsets of 0 to 359 days from 6 January 2025 reach 31 December 2025 at the latest, so every
    // date falls in that one year.
    auto day = [&] { return platform::text::format_day(platform::text::add_days(base, static_cast<long>(rng.below(360)))); };
    // Empty in about 40 of 100 cases. The day is drawn only when it is wanted, so the count of
    // numbers used varies from row to row, though not between runs with the same seed and counts.
    auto maybe_day = [&] { return rng.chance(60) ? day() : std::string(); };
    auto str = [](std::string_view s) { return std::string(s); };

    std::vector<model::RowId> contact_ids;
    contact_ids.reserve(contacts);
    for (std::size_t i = 0; i < contacts; ++i) {
        // Two draws in a fixed order, first name before last. The lists allow 256 pairs, so more
        // contacts than that must repeat some names.
        std::string first(rng.pick(kFirst)), last(rng.pick(kLast));
        std::string name = first + " " + last;
        std::string trade(rng.pick(kTrades));
        Cells cells{{"name", name},
                    {"about", fmt::format("Freelance {}, {} years in business", trade, 1 + rng.below(12))},
                    {"stage", str(rng.pick(kStages))},
                    {"source", str(rng.pick(kSources))},
                    {"link", fmt::format("linkedin.com/in/{}-{}-{}", slug(first), slug(last), i)},
                    {"email", fmt::format("{}.{}{}@example.com", slug(first), slug(last), i)},
                    {"follow_up", maybe_day()},
                    {"next", str(rng.pick(kNexts))},
                    {"notes", rng.chance(70) ? fmt::format("{} {}", rng.pick(kNotes), rng.pick(kNotes)) : std::string()}};
        // Kept for the actions loop, which picks its contacts from these ids.
        contact_ids.push_back(add(TableKind::Contacts, std::move(cells)));
    }
    for (std::size_t i = 0; i < others; ++i)
        add(TableKind::Goals,
                       Cells{{"week", fmt::format("W{:02}", 1 + rng.below(52))},
                             {"priority", str(rng.pick(kPriority))},
                             {"goal", str(rng.pick(kGoals))},
                             {"action", str(rng.pick(kLong))},
                             {"status", str(rng.pick(kGoalStatus))},
                             {"next", str(rng.pick(kNexts))},
                             {"comment", rng.chance(50) ? str(rng.pick(kNotes)) : std::string()}});
    for (std::size_t i = 0; i < others; ++i) {
        std::string contact;
        // About 70 of 100 actions name a contact, and the id is one that exists in the contacts
        // table; the others keep an empty text. The check for an empty list comes first because
        // below(0) would divide by zero. It also skips the chance draw, so without contacts the
        // stream runs differently from here on.
        if (!contact_ids.empty() && rng.chance(70)) contact = model::id_text(contact_ids[rng.below(contact_ids.size())]);
        // Here "follow_up" is a text and the date stands in "follow_up_on", which may be empty;
        // "date" is always filled.
        add(TableKind::Actions,
                       Cells{{"date", day()},
                             {"action", str(rng.pick(kActions))},
                             {"type", str(rng.pick(kTypes))},
                             {"contact", contact},
                             {"target", fmt::format("Freelance {}", rng.pick(kTrades))},
                             {"result", str(rng.pick(kResults))},
                             {"learned", str(rng.pick(kLong))},
                             {"follow_up", str(rng.pick(kNexts))},
                             {"follow_up_on", maybe_day()}});
    }
    for (std::size_t i = 0; i < others; ++i)
        add(TableKind::Signals,
                       Cells{{"date", day()},
                             {"signal", str(rng.pick(kSignals))},
                             {"source", str(rng.pick(kSources))},
                             {"meaning", str(rng.pick(kLong))},
                             {"importance", str(rng.pick(kImportance))},
                             {"action", str(rng.pick(kNexts))}});
    for (std::size_t i = 0; i < others; ++i)
        add(TableKind::Questions,
                       Cells{{"question", str(rng.pick(kQuestions))},
                             {"why", str(rng.pick(kLong))},
                             {"hypothesis", str(rng.pick(kLong))},
                             {"check", str(rng.pick(kLong))},
                             {"status", str(rng.pick(kQuestionStatus))},
                             {"answer", rng.chance(40) ? str(rng.pick(kLong)) : std::string()}});
    // The same day as `base`, written out; change both together to keep the logged period in step
    // with the rows' dates.
    c.posts.since = "2025-01-06";
    // Whole tenths only: 25 others give 2 insertions and fewer than 10 give none. Numbers are
    // padded to six digits, as in "post-000042", and the same one can be drawn twice.
    for (std::size_t i = 0; i < others / 10; ++i) c.posts.logged.insert(fmt::format("post-{:06}", rng.below(1000000)));
    return c;
}

}  // namespace corvelo::bench
