// The window's saver: whatever changed, the file ends up as the whole newest document.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/runtime/executor.hpp"
#include "src/main/saving.hpp"
#include "src/model/file_format.hpp"
#include "src/model/lines.hpp"
#include "src/model/storage.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/temp_env.hpp"

using corvelo::main::CockpitSaver;
using corvelo::model::Cockpit;
using corvelo::model::TableKind;
using testsupport::read_file;

namespace {

// The ids run on across the tables: the goal is 1 and the contacts are 2 and 3. Removing contact 2
// later therefore takes out Ines.
Cockpit start_doc() {
    Cockpit c;
    c.goals.push_back({1, {{"goal", "Ship"}, {"status", "To do"}}});
    c.contacts.push_back({2, {{"name", "Ines"}}});
    c.contacts.push_back({3, {{"name", "Paul"}}});
    return c;
}

}  // namespace

TEST(CockpitSaver, TheFileIsTheWholeNewestDocumentAfterEveryKindOfChange) {
    testsupport::TempDir dir;
    testsupport::EnvGuard env;
    env.set("XDG_DATA_HOME", dir.path().string());
    platform::runtime::VirtualExecutor ex;
    auto saver = std::make_shared<CockpitSaver>(ex);
    Cockpit doc = start_doc();

    // The steps build on each other and cannot be reordered freely. The cell edit on actions[0]
    // needs the line added just before it, and once contact 2 is removed contacts[0] is Paul,
    // whose name the last step empties.
    const std::pair<const char*, std::function<void(Cockpit&)>> changes[] = {
        {"nothing (the first save)", [](Cockpit&) {}},
        {"one cell", [](Cockpit& c) { c.contacts[1].cells["name"] = "Paul Ré"; }},
        {"two lines in two tables", [](Cockpit& c) {
             c.goals[0].cells["status"] = "Done";
             c.contacts[0].cells["next"] = "Call";
         }},
        {"an added line", [](Cockpit& c) { corvelo::model::add_row(c, TableKind::Actions, {{"action", "Met"}}); }},
        {"a cell of the added line", [](Cockpit& c) { c.actions[0].cells["result"] = "Good"; }},
        {"a removed line", [](Cockpit& c) { corvelo::model::delete_row(c, TableKind::Contacts, 2); }},
        {"the post log", [](Cockpit& c) { c.posts.since = "2025-03-03"; }},
        {"an emptied cell", [](Cockpit& c) { c.contacts[0].cells["name"] = ""; }},
    };
    for (const auto& [what, change] : changes) {
        change(doc);
        saver->save(doc);
        const std::string expected = corvelo::model::cockpit_to_json(doc);
        // Both conditions are needed: an idle saver says nothing about the content, and the right
        // bytes can be in place before the job has ended.
        EXPECT_TRUE(ex.run_until([&] {
            return !saver->busy() && read_file(corvelo::model::cockpit_path()) == expected;
        })) << what;
    }
}

TEST(CockpitSaver, ChangesHandedOverWhileAJobRunsMergeIntoOneLaterSave) {
    testsupport::TempDir dir;
    testsupport::EnvGuard env;
    env.set("XDG_DATA_HOME", dir.path().string());
    platform::runtime::VirtualExecutor ex;
    auto saver = std::make_shared<CockpitSaver>(ex);
    Cockpit doc = start_doc();
    // The executor has not run yet, so this save is still under way when the four below are handed
    // over.
    saver->save(doc);
    // Several keystrokes before the executor runs: each one differs in another place.
    for (const char* name : {"I", "In", "Ine", "Ines B"}) {
        doc.contacts[0].cells["name"] = name;
        // Each step changes a goal as well as a contact, so a merge that kept only one of the two
        // places would show in the file.
        doc.goals[0].cells["goal"] = std::string("Ship ") + name;
        saver->save(doc);
    }
    const std::string expected = corvelo::model::cockpit_to_json(doc);
    // Only the end is checked: the file must hold Ines B and Ship Ines B. Whether a state in
    // between reached the disk is left open.
    EXPECT_TRUE(ex.run_until([&] { return !saver->busy(); }));
    EXPECT_EQ(read_file(corvelo::model::cockpit_path()), expected);
    EXPECT_EQ(saver->problem().peek(), std::nullopt);
}
