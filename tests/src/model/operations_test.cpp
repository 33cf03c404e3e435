// The cockpit's operations: applied where they were made, and again on a newer document, where
// the rules run and the lines they made may take other ids.
#include "src/model/operations.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include <fmt/format.h>

#include "src/model/csv_import.hpp"
#include "src/model/file_format.hpp"
#include "src/model/lines.hpp"
#include "src/model/pipeline.hpp"
#include "src/model/post_sync.hpp"
#include "tests/src/model/fixture.hpp"

using namespace corvelo::model;
using namespace fixture;

namespace {

Applied run(Cockpit& doc, Operation& op, IdMap& ids) { return apply(doc, op, ids); }

Cockpit two_contacts() {
    Cockpit c;
    c.contacts = {row(1, {{"name", "Ines"}, {"stage", "Lead"}}), row(2, {{"name", "Paul"}})};
    return c;
}

}  // namespace

TEST(Operations, ALineMadeAgainElsewhereTakesTheNextIdAndLaterOperationsFollowIt) {
    Cockpit mine = two_contacts();
    std::vector<Operation> ops = {
        {AddLine{TableKind::Contacts, {{"name", "New"}}}},
        {AddLine{TableKind::Actions, {{"action", "Met"}, {"type", "Call"}}}},
        {SetCell{TableKind::Actions, 4, "contact", "3"}},
        {SetCell{TableKind::Contacts, 3, "next", "Write"}},
    };
    IdMap none;
    for (Operation& op : ops) run(mine, op, none);
    ASSERT_EQ(ops[0].made, std::vector<RowId>{3});
    EXPECT_EQ(cell_of(mine, TableKind::Contacts, 3, "stage"), "In conversation") << "the rule ran here";

    // Elsewhere another writer took 3 and 4 already.
    Cockpit theirs = two_contacts();
    add_row(theirs, TableKind::Contacts, {{"name", "Theirs"}});
    add_row(theirs, TableKind::Goals, {{"goal", "Theirs too"}});
    IdMap ids;
    for (Operation& op : ops) run(theirs, op, ids);
    EXPECT_EQ(ids(3), 5u);
    EXPECT_EQ(ids(4), 6u);
    EXPECT_EQ(cell_of(theirs, TableKind::Contacts, 3, "name"), "Theirs");
    EXPECT_EQ(cell_of(theirs, TableKind::Contacts, 3, "next"), "") << "their line is not reached";
    EXPECT_EQ(cell_of(theirs, TableKind::Contacts, 5, "next"), "Write");
    EXPECT_EQ(cell_of(theirs, TableKind::Actions, 6, "contact"), "5") << "the contact cell follows too";
    EXPECT_EQ(cell_of(theirs, TableKind::Contacts, 5, "stage"), "In conversation") << "and the rule ran there";
    EXPECT_EQ(ops[2].what.index(), 0u);
    EXPECT_EQ(std::get<SetCell>(ops[2].what).id, 6u) << "the operation now names the ids it ran on";
}

// An import run again on a newer document may leave out a contact that document has by then:
// the lines it made pair by name, not by place, so a later edit of one reaches that contact.
TEST(Operations, AnImportRunAgainPairsItsContactsByNameWhereOneWasLeftOut) {
    auto lines = read_csv_lines(TableKind::Contacts, "name\nAna\nIva\nZoe\n");
    ASSERT_TRUE(lines);
    auto shared = std::make_shared<const CsvLines>(std::move(*lines));
    Cockpit mine = two_contacts();
    std::vector<Operation> ops = {{ImportLines{TableKind::Contacts, shared, {}}}};
    IdMap none;
    run(mine, ops[0], none);
    ASSERT_EQ(ops[0].made, (std::vector<RowId>{3, 4, 5}));
    for (const auto& [id, next] : std::vector<std::pair<RowId, std::string>>{{3, "Ana's"}, {4, "Iva's"}, {5, "Zoe's"}}) {
        ops.push_back({SetCell{TableKind::Contacts, id, "next", next}});
        run(mine, ops.back(), none);
    }

    // Meanwhile the assistant added Iva, and a line of its own after her.
    Cockpit theirs = two_contacts();
    add_row(theirs, TableKind::Contacts, {{"name", "iva "}});
    add_row(theirs, TableKind::Goals, {{"goal", "Theirs"}});
    IdMap ids;
    for (Operation& op : ops) run(theirs, op, ids);
    const std::map<std::string, std::string> want = {{"Ines", ""}, {"Paul", ""}, {"iva ", "Iva's"}, {"Ana", "Ana's"}, {"Zoe", "Zoe's"}};
    std::map<std::string, std::string> got;
    for (const Row& r : theirs.contacts) got[std::string(cell(r, "name"))] = std::string(cell(r, "next"));
    EXPECT_EQ(got, want);
    EXPECT_EQ(cell_of(theirs, TableKind::Goals, 4, "goal"), "Theirs");
    EXPECT_EQ(ids(4), 3u) << "Iva is the assistant's Iva now";
}

// The post sync run again where the other writer logged the post already: the window's post
// line is that writer's post line now, not the line that took its id there.
TEST(Operations, APostSyncRunAgainWhereThePostIsLoggedPairsWithThatPostsLine) {
    using namespace std::chrono;
    const Day today = 2025y / March / 5;
    MediaItem item;
    item.id = "p1";
    item.title = "Launch";
    item.date = "2025-03-04";
    item.kind = appdeck::library::MediaKind::Social;
    item.status = appdeck::library::MediaStatus::Published;
    auto items = std::make_shared<const std::vector<MediaItem>>(std::vector<MediaItem>{item});

    Cockpit mine = two_contacts();
    std::vector<Operation> ops = {{SyncPosts{items, today}}};
    IdMap none;
    run(mine, ops[0], none);
    ASSERT_EQ(ops[0].made, std::vector<RowId>{3});
    ops.push_back({SetCell{TableKind::Actions, 3, "notes", "Mine"}});
    run(mine, ops.back(), none);

    // The other writer took 3 for a line of its own, then its sync logged the post as 4.
    Cockpit theirs = two_contacts();
    add_row(theirs, TableKind::Actions, {{"action", "Theirs"}});
    sync_media_posts(theirs, *items, today);
    ASSERT_EQ(cell_of(theirs, TableKind::Actions, 4, "media"), "p1");
    IdMap ids;
    for (Operation& op : ops) run(theirs, op, ids);
    EXPECT_EQ(theirs.actions.size(), 2u) << "no second post line";
    EXPECT_EQ(cell_of(theirs, TableKind::Actions, 3, "notes"), "") << "their line is not reached";
    EXPECT_EQ(cell_of(theirs, TableKind::Actions, 4, "notes"), "Mine");
    EXPECT_EQ(ids(3), 4u);
}

TEST(Operations, AContactCellNeverNamesAContactTheDocumentLacks) {
    Cockpit doc = two_contacts();
    doc.actions = {row(5, {{"action", "Met"}, {"contact", "1"}})};
    const std::pair<const char*, Operation> cases[] = {
        {"a link set", {SetCell{TableKind::Actions, 5, "contact", "9"}}},
        {"a line added with one", {AddLine{TableKind::Actions, {{"action", "x"}, {"contact", "9"}}}}},
    };
    for (const auto& [what, op] : cases) {
        Cockpit d = doc;
        Operation o = op;
        IdMap none;
        run(d, o, none);
        for (const Row& a : d.actions) EXPECT_NE(cell(a, "contact"), "9") << what;
    }
    Operation unlink{SetCell{TableKind::Actions, 5, "contact", ""}};
    IdMap none;
    run(doc, unlink, none);
    EXPECT_EQ(cell_of(doc, TableKind::Actions, 5, "contact"), "") << "an empty link is written as ever";
}

TEST(Operations, WritesOfOneCellFoldOnlyWhereTheRuleGivesTheSameWithTheLastValue) {
    auto set = [](TableKind t, RowId id, const char* key, const char* value) { return Operation{SetCell{t, id, key, value}}; };
    struct Case {
        Operation last, next;
        bool folds;
    };
    const Case cases[] = {
        {set(TableKind::Goals, 1, "goal", "S"), set(TableKind::Goals, 1, "goal", "Sh"), true},
        {set(TableKind::Goals, 1, "goal", "S"), set(TableKind::Goals, 2, "goal", "Sh"), false},
        {set(TableKind::Goals, 1, "goal", "S"), set(TableKind::Goals, 1, "comment", "Sh"), false},
        {set(TableKind::Actions, 1, "result", "a"), set(TableKind::Actions, 1, "result", ""), true},
        {set(TableKind::Actions, 1, "action", "M"), set(TableKind::Actions, 1, "action", "Me"), true},
        {set(TableKind::Actions, 1, "action", "M"), set(TableKind::Actions, 1, "action", " "), false},
        {set(TableKind::Actions, 1, "follow_up", "c"), set(TableKind::Actions, 1, "follow_up", "ca"), true},
        {set(TableKind::Actions, 1, "type", "Call"), set(TableKind::Actions, 1, "type", "Other"), false},
        {set(TableKind::Actions, 1, "date", "2025-03-0"), set(TableKind::Actions, 1, "date", "2025-03-01"), false},
        {set(TableKind::Actions, 1, "contact", "1"), set(TableKind::Actions, 1, "contact", "2"), false},
        {Operation{AddLine{TableKind::Goals, {}}}, set(TableKind::Goals, 1, "goal", "S"), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(folds_into(cases[i].last, cases[i].next), cases[i].folds) << i;
}

TEST(Operations, AnIdFloorKeepsAnIdOnceSeenFromComingBack) {
    Cockpit c;
    c.goals = {row(1), row(2)};
    EXPECT_EQ(next_row_id(c), 3u);
    {
        IdFloor floor(9);
        EXPECT_EQ(next_row_id(c), 10u);
        {
            IdFloor lower(4);
            EXPECT_EQ(next_row_id(c), 10u) << "the larger floor counts";
        }
        Operation import{ImportLines{TableKind::Goals, csv_lines(TableKind::Goals, "Goal\nFirst\nSecond\n"), {}}};
        IdMap none;
        EXPECT_EQ(run(c, import, none).made, (std::vector<RowId>{10, 11}));
    }
    EXPECT_EQ(next_row_id(c), 12u);
}

// Two writers on one file, many times over: each keeps a document, makes operations, and the
// window's operations run on the file the other saved. Each line carries a tag no operation
// writes, as its identity, so the checks can tell lines apart however their ids move.
TEST(Operations, ReplayedOperationsKeepEveryChangeOfBothSidesOnTheLinesTheySaw) {
    std::mt19937 rng(20270103);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng)); };
    const TableKind tables[] = {TableKind::Goals, TableKind::Actions, TableKind::Contacts};
    const std::map<TableKind, std::vector<std::string>> text_keys = {
        {TableKind::Goals, {"goal", "comment"}}, {TableKind::Actions, {"action", "result"}}, {TableKind::Contacts, {"name", "next"}}};
    int serial = 0;
    auto tag_of = [](const Row& r) { return std::string(cell(r, "tag")); };
    auto by_tag = [&](const Cockpit& c, const std::string& tag) -> const Row* {
        for (TableKind t : tables)
            for (const Row& r : c.table(t))
                if (tag_of(r) == tag) return &r;
        return nullptr;
    };

    // What one side did in a round: the last text it wrote per (tag, key), what it added and deleted.
    struct Side {
        std::map<std::pair<std::string, std::string>, std::string> wrote;
        std::set<std::string> added, deleted;
    };
    // One random operation of a side on its document, applied there.
    auto act = [&](Cockpit& doc, char who, Side& side, RowId floor) -> Operation {
        IdFloor f(floor);
        const TableKind t = tables[pick(3)];
        std::vector<Row>& rows = doc.table(t);
        const int what = rows.empty() ? 0 : static_cast<int>(pick(20));
        Operation op;
        if (what < 2) {
            const std::string tag = fmt::format("{}{}", who, ++serial);
            op.what = AddLine{t, {{"tag", tag}}};
            side.added.insert(tag);
        } else if (what < 5) {
            const RowId id = rows[pick(rows.size())].id;
            for (const Row& r : rows)
                if (r.id == id) side.deleted.insert(tag_of(r));
            op.what = DeleteLine{t, id};
        } else if (what < 10 && t == TableKind::Actions && !doc.contacts.empty()) {
            const Row& a = *find_row(doc, t, rows[pick(rows.size())].id);
            op.what = SetCell{t, a.id, "contact", id_text(doc.contacts[pick(doc.contacts.size())].id)};
        } else if (what < 12 && t == TableKind::Actions) {
            op.what = SetCell{t, rows[pick(rows.size())].id, "type", pick(2) ? "Call" : "Message sent"};
        } else {
            // The first line with the id is the one written: a file may repeat an id.
            const Row& r = *find_row(doc, t, rows[pick(rows.size())].id);
            const std::string& key = text_keys.at(t)[pick(2)];
            const std::string value = fmt::format("{}{}", who, ++serial);
            side.wrote[{tag_of(r), key}] = value;
            op.what = SetCell{t, r.id, key, value};
        }
        IdMap none;
        apply(doc, op, none);
        return op;
    };

    // A start document with ids that repeat now and then.
    Cockpit file;
    for (TableKind t : tables)
        for (int i = 0; i < 4; ++i) {
            const RowId id = pick(4) == 0 && !file.table(t).empty() ? file.table(t).back().id : next_row_id(file);
            file.table(t).push_back(row(id, {{"tag", fmt::format("b{}", ++serial)}, {"action", "did"}}));
        }
    RowId seen_by_them = 0, seen_by_me = 0;
    int rounds_checked = 0;
    for (int round = 0; round < 20000; ++round) {
        SCOPED_TRACE(round);
        Cockpit mine = file, theirs = file;
        seen_by_me = std::max(seen_by_me, max_row_id(file).value_or(0));
        seen_by_them = std::max(seen_by_them, max_row_id(file).value_or(0));
        Side me, them;
        std::vector<Operation> ops;
        const std::size_t n_mine = pick(6), n_theirs = pick(6);
        for (std::size_t i = 0; i < n_theirs; ++i) {
            act(theirs, 't', them, seen_by_them);
            seen_by_them = std::max(seen_by_them, max_row_id(theirs).value_or(0));
        }
        for (std::size_t i = 0; i < n_mine; ++i) {
            ops.push_back(act(mine, 'm', me, seen_by_me));
            seen_by_me = std::max(seen_by_me, max_row_id(mine).value_or(0));
        }
        // The window's save: its operations run on their file.
        Cockpit merged = theirs;
        {
            IdFloor f(std::max(max_row_id(theirs).value_or(0), max_row_id(file).value_or(0)));
            IdMap ids;
            for (Operation& op : ops) apply(merged, op, ids);
        }

        // No change of either side is lost; each is on the line that side wrote it on.
        for (const auto& [at, value] : me.wrote)
            if (const Row* r = by_tag(merged, at.first)) {
                EXPECT_EQ(cell(*r, at.second), value) << at.first << " " << at.second;
            }
        for (const auto& [at, value] : them.wrote)
            if (const Row* r = by_tag(merged, at.first); r && !me.wrote.contains(at)) {
                EXPECT_EQ(cell(*r, at.second), value) << at.first << " " << at.second;
            }
        for (TableKind t : tables)
            for (const Row& r : merged.table(t))
                for (const auto& [key, value] : r.cells) {
                    if (key == "tag" || value.empty() || (value[0] != 'm' && value[0] != 't')) continue;
                    const Side& side = value[0] == 'm' ? me : them;
                    auto it = side.wrote.find({tag_of(r), key});
                    // Written there in this round, or an earlier round's value that stays.
                    const Row* before = by_tag(file, tag_of(r));
                    const bool kept = before && cell(*before, key) == value;
                    EXPECT_TRUE(kept || (it != side.wrote.end() && it->second == value))
                        << value << " on " << tag_of(r) << ", a line its writer did not write it on";
                }
        // Lines either side added are there, unless that side deleted them; deleted lines are gone.
        for (const Side* side : {&me, &them}) {
            for (const std::string& tag : side->added)
                if (!side->deleted.contains(tag)) {
                    EXPECT_NE(by_tag(merged, tag), nullptr) << tag;
                }
            for (const std::string& tag : side->deleted) EXPECT_EQ(by_tag(merged, tag), nullptr) << tag;
        }
        // No action names a contact the result lacks.
        for (const Row& a : merged.actions)
            if (!cell(a, "contact").empty()) {
                EXPECT_NE(contact_by_id_text(merged, cell(a, "contact")), nullptr);
            }
        // A stage the other writer saved only moves on.
        auto rank = [](std::string_view stage) { return stage == "In conversation" ? 2 : stage == "Contacted" ? 1 : 0; };
        for (const Row& c : merged.contacts)
            if (const Row* was = by_tag(theirs, tag_of(c))) {
                EXPECT_GE(rank(cell(c, "stage")), rank(cell(*was, "stage")));
            }
        // The result reads back as it is.
        EXPECT_EQ(cockpit_from_json(cockpit_to_json(merged)).value(), merged);
        if (HasFailure()) break;
        ++rounds_checked;
        file = std::move(merged);
        seen_by_me = std::max(seen_by_me, max_row_id(file).value_or(0));
    }
    EXPECT_EQ(rounds_checked, 20000);
}
