/*
 * Checks that the generated document depends only on its arguments, has the requested sizes and
 * unique row ids, and survives being written to JSON and read back.
 */
#include "bench/gen/gen.hpp"

#include <gtest/gtest.h>

#include <set>

#include "src/model/file_format.hpp"
#include "src/model/lines.hpp"

using namespace corvelo;

TEST(Generator, SameArgumentsSameDocumentWithUniqueIds) {
    auto a = bench::generate_cockpit(300, 20, 7);
    EXPECT_EQ(a, bench::generate_cockpit(300, 20, 7));
    EXPECT_NE(a, bench::generate_cockpit(300, 20, 8));
    EXPECT_EQ(a.contacts.size(), 300u);
    for (auto t : {model::TableKind::Goals, model::TableKind::Actions, model::TableKind::Signals,
                   model::TableKind::Questions})
        EXPECT_EQ(a.table(t).size(), 20u);
    // insert() reports false for an id already seen in any table. 300 contacts and four tables of
    // 20 make 380 rows, hence the highest id expected below.
    std::set<model::RowId> ids;
    for (auto t : model::kAllTables)
        for (const auto& r : a.table(t)) EXPECT_TRUE(ids.insert(r.id).second);
    // Ids are those add_row would have given.
    EXPECT_EQ(model::max_row_id(a), 380u);
    std::string bytes = model::cockpit_to_json(a);
    auto back = model::cockpit_from_json(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, a);
    // Some non-ASCII text.
    EXPECT_NE(bytes.find("\xE2\x80\x9C"), std::string::npos);
}
