/*
 * Builds a CSV connections export in memory and works out, while writing it, how many records an
 * import should add and how many it should skip. Each record takes one of three paths: a copy of
 * an earlier line, a known name in altered form, or a new name. A set of normalised names settles
 * the tallies, and one seeded generator feeds the random choices. Added plus skipped equals the
 * number of records.
 */
#include "bench/csv/connections.hpp"

#include <fmt/format.h>

#include "platform/text/unicode.hpp"

#include <random>
#include <string_view>
#include <set>

namespace bench_csv {

namespace {

const char* const first_names[] = {"Ada",  "Bruno", "Chiara", "Dmitri", "Élodie", "Farah", "Gustav", "Hana",
                                   "Ivo",  "Jūratė", "Kwame", "Lena",  "Mateo",  "Nour",  "Oskar",  "Priya"};
const char* const last_names[] = {"Lund",   "Okafor", "Moreau", "Schäfer", "Tanaka", "Novak", "Haddad", "Silva",
                                  "Kowalski", "Ibsen", "Quispe", "Rossi",  "Byrne",  "Zhou",  "Mensah", "Varga"};
const char* const companies[] = {"Acme",        "Northwind Traders", "Lund, Berg & Co", "Blue Harbor Labs",
                                 "Kite & Key",  "Orbital Freight",   "Fjordline",       ""};
const char* const positions[] = {"Founder",          "Head of Growth",          "Senior Engineer, Platform",
                                 "Product Manager",  "Chief \"Everything\" Officer", "Recruiter",
                                 "Operations Lead",  ""};
const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Quotes a value only when it holds a comma, a quote or a line break, and doubles inner quotes:
// Chief "Everything" Officer becomes "Chief ""Everything"" Officer". An empty value stays an empty
// column.
std::string field(const std::string& v) {
    if (v.find_first_of(",\"\r\n") == std::string::npos) return v;
    std::string out = "\"";
    for (char c : v) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// Changes only the bytes a to z, so UTF-8 sequences stay whole: Zoë becomes ZOë, which lowers to
// the same comparison form as Zoë.
std::string upper_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

Connections generate_connections(const ConnectionsPlan& plan) {
    std::mt19937_64 rng(plan.seed);
    auto pick = [&](auto& list) { return std::string(list[rng() % std::size(list)]); };
    Connections out;
    out.text.reserve(plan.records * 130);
    out.text +=
        "Notes:\n"
        "\"When exporting your connection data, you may notice that some of the email addresses are missing. You "
        "will ONLY see email addresses for connections who have allowed their connections to see or download their "
        "email address using this setting https://www.example.com/psettings/privacy/email. You can learn more here "
        "https://www.example.com/help/answer/261\"\n"
        "\n"
        "First Name,Last Name,URL,Email Address,Company,Position,Connected On\n";
    std::set<std::string> names;  // the names the import has seen so far, in their comparison form
    auto lower = [](const std::string& s) { return platform::text::to_lower(platform::text::trim(s)); };
    // Known names go in first, so a record carrying one fails to insert and counts as skipped.
    for (const auto& n : plan.known_names) names.insert(lower(n));
    std::vector<std::string> lines;
    lines.reserve(plan.records);
    for (std::size_t i = 0; i < plan.records; ++i) {
        std::string line, name;
        // With 50, records 49, 99 and so on are copies; zero turns copies off before the modulo
        // can divide by it. The empty check makes record 0 a new line even when repeat_every is 1.
        if (plan.repeat_every && i % plan.repeat_every == plan.repeat_every - 1 && !lines.empty()) {
            line = lines[rng() % lines.size()];
            name.clear();  // counted below from the line's own name
            out.text += line;
            lines.push_back(line);
            ++out.expected_skipped;  // its name is already in the table
            continue;
        }
        std::string first, last;
        if (!plan.known_names.empty() && plan.reuse_every && i % plan.reuse_every == 0) {
            const std::string& known = plan.known_names[rng() % plan.known_names.size()];
            first = "  " + upper_ascii(known);
            last = "";
            name = known;
        } else {
            first = pick(first_names);
            // The index makes each new name distinct, as in Ada Lund-12, so two new records never
            // count as duplicates of each other.
            last = fmt::format("{}-{}", pick(last_names), i);
            name = first + " " + last;
        }
        const std::string url = fmt::format("https://www.example.com/in/{}-{:x}", i, rng() % 0xFFFFFF);
        const std::string email = rng() % 4 == 0 ? fmt::format("person{}@example.org", i) : "";
        // Days stop at 28, so they exist in every month.
        const std::string day = fmt::format("{:02} {} {}", 1 + rng() % 28, months[rng() % 12], 2015 + rng() % 11);
        line = fmt::format("{},{},{},{},{},{},{}\n", field(first), field(last), url, email, field(pick(companies)),
                           field(pick(positions)), day);
        out.text += line;
        lines.push_back(line);
        if (names.insert(lower(name)).second) ++out.expected_added;
        else ++out.expected_skipped;
    }
    return out;
}

}  // namespace bench_csv
