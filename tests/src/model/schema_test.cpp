/*
 * Compares the schema tables with the named constants that the rest of the code uses in place of
 * plain texts. Two helpers read the column keys and choice texts out of the schema in their stored
 * order, and each test sets them against a hand-written list. The comparison is exact, so adding,
 * renaming or moving a column or choice means changing the list here as well.
 */
#include "src/model/schema.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

using namespace corvelo::model;

namespace {

// The views copy no text, so the key texts must outlive the returned list.
std::vector<std::string_view> column_keys(TableKind t) {
    std::vector<std::string_view> out;
    for (const ColumnDef& c : columns(t)) out.push_back(c.key);
    return out;
}

// An unknown key gives an empty list instead of a crash, which then fails against the expected
// texts.
std::vector<std::string_view> choice_texts(TableKind t, std::string_view key) {
    std::vector<std::string_view> out;
    if (const ColumnDef* c = find_column(t, key))
        for (const ChoiceDef& choice : c->choices) out.push_back(choice.text);
    return out;
}

}  // namespace

TEST(Schema, EveryNamedKeyIsAColumnOfItsTableAndEveryColumnHasAName) {
    struct Case {
        TableKind table;
        std::vector<std::string_view> keys;
    };
    // The order within each list is part of the check: it is the order in which the schema stores
    // the columns.
    const Case cases[] = {
        {TableKind::Goals,
         {keys::week, keys::priority, keys::goal, keys::action, keys::media, keys::status, keys::next, keys::comment}},
        {TableKind::Actions,
         {keys::date, keys::action, keys::type, keys::contact, keys::media, keys::target, keys::result, keys::learned,
          keys::follow_up, keys::follow_up_on}},
        {TableKind::Signals,
         {keys::date, keys::signal, keys::source, keys::meaning, keys::importance, keys::action}},
        {TableKind::Questions,
         {keys::question, keys::why, keys::hypothesis, keys::check, keys::status, keys::answer}},
        {TableKind::Contacts,
         {keys::name, keys::next, keys::follow_up, keys::stage, keys::about, keys::source, keys::link, keys::email,
          keys::notes}},
    };
    for (const auto& c : cases) EXPECT_EQ(column_keys(c.table), c.keys) << table_key(c.table);
}

TEST(Schema, EveryNamedChoiceIsAChoiceOfItsColumnInOrder) {
    struct Case {
        TableKind table;
        std::string_view key;
        std::vector<std::string_view> texts;
    };
    // The loop visits just the columns listed here, so a new choice column needs a row of its own.
    // Status appears twice because goals and questions each have their own set of choices under
    // the same key.
    const Case cases[] = {
        {TableKind::Goals, keys::priority, {priority::first, priority::second, priority::third}},
        {TableKind::Goals,
         keys::status,
         {goal_status::to_do, goal_status::in_progress, goal_status::done, goal_status::blocked}},
        {TableKind::Actions,
         keys::type,
         {action_type::message_sent, action_type::call, action_type::interview, action_type::test, action_type::post,
          action_type::research, action_type::other}},
        {TableKind::Signals, keys::importance, {importance::low, importance::medium, importance::high}},
        {TableKind::Questions,
         keys::status,
         {question_status::to_clarify, question_status::being_tested, question_status::clarified}},
        {TableKind::Contacts,
         keys::stage,
         {stage::lead, stage::contacted, stage::in_conversation, stage::proposal_sent, stage::client, stage::not_now}},
    };
    for (const auto& c : cases) EXPECT_EQ(choice_texts(c.table, c.key), c.texts) << table_key(c.table) << " " << c.key;
}
