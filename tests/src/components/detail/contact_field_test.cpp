/*
 * Checks the contact picker of an action's panel from both ends: the box the host draws and the
 * list of entries handed to the page inside a script. Tests start a Cockpit holding some contacts
 * and action 100, open that action, then read the box through kBox, the Open button through kOpen
 * and the entries through page_list. page_list rests on page_data, which cuts the JSON argument
 * out of the last open script, and asks for a fresh copy when the box names another version. A
 * direct write to cockpit_ has to be settled before the page is read.
 */
#include "src/components/detail/contact_field.hpp"

#include <functional>

#include <nlohmann/json.hpp>

#include "fixture.hpp"

namespace detail_test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// The selectors count fields from 1, so they hold while contact is the fourth column of the
// actions; a column put before it would point them at another field.
const std::string kBox = ".detail-body > .field:nth-child(4) [role=combobox]";
const std::string kOpen = ".detail-body > .field:nth-child(4) .field-row button.btn";
// Marks a script as the contact field's own, and the JSON argument starts right after it. If the
// script spells the call differently, page_data finds nothing.
constexpr std::string_view kCall = "\nreturn contactField(send, ";

Cockpit with_contacts(std::vector<Row> contacts, std::string cell) {
    Cockpit c;
    c.contacts = std::move(contacts);
    // Tests open the action by this id. A row is looked up by table and id together, so a contact
    // numbered 100 does not clash with it.
    c.actions = {line(100, {{"contact", std::move(cell)}})};
    return c;
}

// The data the field's script was opened with: its last open channel's argument.
std::optional<nlohmann::json> page_data(TestHost& host) {
    const TestHost::ChannelInfo* field = nullptr;
    // There is no break, so a later match replaces an earlier one and the last open script in the
    // list wins. Closed scripts are skipped because their data may be out of date.
    for (const auto& ch : host.channels())
        if (ch.open && ch.code.find(kCall) != std::string::npos) field = &ch;
    if (!field) return std::nullopt;
    const auto at = field->code.rfind(kCall) + kCall.size();
    // The argument runs to the last closing bracket and semicolon of the script, not the first,
    // since a contact's name inside the JSON may hold the same two characters. This needs the call
    // to be the last one in the script.
    const auto end = field->code.rfind(");");
    return nlohmann::json::parse(field->code.substr(at, end - at));
}

// The entries the page draws, as [id, text] pairs. The page asks for them again, as its script
// does, when the field names another version than it holds.
nlohmann::json page_list(TestHost& host) {
    auto data = page_data(host);
    // With no open contact script the answer is an empty array, without even the entry for no one,
    // so a test that expects entries fails on its comparison instead of reading an empty optional.
    if (!data) return nlohmann::json::array();
    const auto version = host.attr(kBox, "data-contacts").value_or("");
    if (data->at("version") != version) {
        // The request goes to the open contact scripts, and settle lets the host answer it. The
        // data must then be read again, because the copy taken above still belongs to the old
        // version.
        for (const auto& ch : host.channels())
            if (ch.open && ch.code.find(kCall) != std::string::npos) host.send(ch.id, {{"need", version}});
        host.settle();
        data = page_data(host);
        if (!data) return nlohmann::json::array();
        EXPECT_EQ(data->at("version"), version);
    }
    // The list travels as a string that is itself JSON, hence a second parse after the one in
    // page_data.
    return nlohmann::json::parse(data->at("list").get<std::string>());
}

std::vector<std::string> option_texts(TestHost& host) {
    std::vector<std::string> out;
    for (const auto& entry : page_list(host)) out.push_back(entry.at(1).get<std::string>());
    return out;
}

TEST_F(Panel, ContactsAreListedByNameIgnoringCaseAfterNoOne) {
    struct Case {
        const char* why;
        std::vector<Cells> contacts;
        std::vector<std::string> listed;
    };
    // The expected orders show how names compare. Zoë precedes Émile because z is byte 0x7A while
    // é starts with 0xC3 in UTF-8. ΟΔΟΣ lower-cases to a final ς (U+03C2), which sorts before the
    // σ (U+03C3) of οδοσ; with a plain σ the two would tie and table order would put οδοσ first.
    // Nameless contacts sort as empty text and not by the label drawn for them, which would come
    // after Ann.
    const std::vector<Case> cases = {
        {"equal names keep table order", {{{"name", "bob"}}, {{"name", "Alice"}}, {{"name", "alice"}}}, {"Alice", "alice", "bob"}},
        {"bytes after lower-casing", {{{"name", "Zoë"}}, {{"name", "Émile"}}}, {"Zoë", "Émile"}},
        {"a beginning comes first", {{{"name", "Annabel"}}, {{"name", "ANN"}}}, {"ANN", "Annabel"}},
        {"final sigma", {{{"name", "οδοσ"}}, {{"name", "ΟΔΟΣ"}}}, {"ΟΔΟΣ", "οδοσ"}},
        {"nameless first",
         {{{"name", "Ann"}}, {}, {{"name", ""}}, {{"name", " \u3000 "}}},
         {"Contact without a name", "Contact without a name", "Contact without a name", "Ann"}},
        {"trimmed", {{{"name", "  Ann  "}}}, {"Ann"}},
        {"no contacts", {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<Row> contacts;
        for (std::size_t i = 0; i < c.contacts.size(); ++i) contacts.push_back(line(i + 1, c.contacts[i]));
        auto& host = start(with_contacts(std::move(contacts), ""));
        open(TableKind::Actions, 100);
        std::vector<std::string> expected = {"No one in particular"};
        // The entry for no one is there even when the table has no contacts, which the last case
        // checks.
        expected.insert(expected.end(), c.listed.begin(), c.listed.end());
        EXPECT_THAT(option_texts(host), ElementsAreArray(expected)) << c.why;
        EXPECT_EQ(host.text(kBox), "No one in particular") << c.why;
        EXPECT_EQ(host.attr(kBox, "data-contact"), "") << c.why;
        EXPECT_EQ(host.count(kOpen), 0u) << c.why;
    }
}

TEST_F(Panel, OptionsCarryTheContactIdsAsValues) {
    // Name order and id order disagree on purpose: Ann is 12 and Bob is 9, so a list sorted by id
    // would differ. The ids have to be JSON strings, as get<std::string>() throws on a number.
    auto& host = start(with_contacts({line(9, {{"name", "Bob"}}), line(12, {{"name", "Ann"}})}, ""));
    open(TableKind::Actions, 100);
    std::vector<std::string> values;
    for (const auto& entry : page_list(host)) values.push_back(entry.at(0).get<std::string>());
    EXPECT_THAT(values, ElementsAre("", "12", "9"));
    EXPECT_EQ(host.get(".detail-body > .field:nth-child(4)").children[0]->text(), "Contact");
    // The field is a combobox named by its caption; the list is the page's.
    EXPECT_EQ(host.attr(kBox, "aria-label"), "Contact");
    EXPECT_EQ(host.attr(kBox, "aria-haspopup"), "listbox");
    EXPECT_EQ(host.attr(kBox, "aria-expanded"), "false");
    EXPECT_EQ(page_data(host)->at("label"), "Contact");
}

TEST_F(Panel, ACellNamesAContactOnlyAsAnUnsignedDecimalIdOfAnExistingOne) {
    struct Case {
        std::string cell;
        bool names_seven;
    };
    // A cell counts when it is ASCII digits with at most one plus before them.
    // 18446744073709551623 is 2^64 + 7, so a 64-bit parse that wrapped round would reach contact
    // 7; it has to be refused. 99 is well formed but names no contact, and the last case is a
    // full-width digit.
    const std::vector<Case> cases = {
        {"7", true},         {"+7", true},   {"007", true},  {"+007", true}, {"-7", false},
        {" 7", false},       {"7 ", false},  {"7 7", false}, {"+", false},   {"-", false},
        {"", false},         {"Ann", false}, {"++7", false}, {"99", false},  {"123456789012345678901", false},
        {"18446744073709551623", false},     {"７", false},
    };
    for (const auto& c : cases) {
        auto& host = start(with_contacts({line(7, {{"name", "Ann"}}), line(8, {{"name", "Bob"}})}, c.cell));
        open(TableKind::Actions, 100);
        // The box carries the id in its plain form, so 007 and +7 both come out as 7, while the
        // cell keeps its own spelling.
        EXPECT_EQ(host.attr(kBox, "data-contact"), c.names_seven ? "7" : "") << "'" << c.cell << "'";
        EXPECT_EQ(host.text(kBox), c.names_seven ? "Ann" : "No one in particular") << "'" << c.cell << "'";
        EXPECT_EQ(host.count(kOpen), c.names_seven ? 1u : 0u) << "'" << c.cell << "'";
        EXPECT_EQ(cell_of(TableKind::Actions, 100, "contact"), c.cell) << "showing changes nothing";
        EXPECT_EQ(writes(), 0u);
        // The free function is asked the same question without the panel, so the two cannot drift
        // apart on what counts as a link.
        EXPECT_EQ(components::detail::linked_contact(doc(), c.cell).has_value(), c.names_seven) << c.cell;
    }
}

TEST_F(Panel, PickingAContactStoresItsIdAndMovesItAlong) {
    Cockpit doc = with_contacts({line(7, {{"name", "Ann"}, {"stage", "Lead"}}), line(8, {{"name", "Bob"}})}, "+7");
    // This replaces the whole cell map, so the contact has to be given again. The action is a
    // message already sent, and picking Bob for it takes him from no stage to Contacted.
    doc.actions[0].cells = {{"contact", "+7"}, {"action", "Wrote to them"}, {"type", "Message sent"}, {"date", "2026-03-01"}};
    auto& host = start(std::move(doc));
    open(TableKind::Actions, 100);
    host.change(kBox, "8");
    EXPECT_EQ(cell_of(TableKind::Actions, 100, "contact"), "8");
    EXPECT_EQ(cell_of(TableKind::Contacts, 8, "stage"), "Contacted");
    host.change(kBox, "7");
    EXPECT_EQ(cell_of(TableKind::Actions, 100, "contact"), "7");
    EXPECT_EQ(host.count(kOpen), 1u);
    host.change(kBox, "");
    EXPECT_EQ(cell_of(TableKind::Actions, 100, "contact"), "");
    EXPECT_EQ(host.count(kOpen), 0u);
    // Three picks make three writes, so the first pick's two changes, the action's cell and Bob's
    // stage, go in one write.
    EXPECT_EQ(writes(), 3u);
}

TEST_F(Panel, ACellNamingAGoneContactTakesTheOnePicked) {
    auto& host = start(with_contacts({line(8, {{"name", "Bob"}})}, "7"));
    open(TableKind::Actions, 100);
    // The box shows nobody although the cell names contact 7, which is not in the table. The
    // leftover id must not stand in the way of a pick.
    EXPECT_EQ(host.attr(kBox, "data-contact"), "");
    host.change(kBox, "8");
    EXPECT_EQ(cell_of(TableKind::Actions, 100, "contact"), "8");
}

TEST_F(Panel, OpenGoesToTheContactWithAClearSheet) {
    auto& host = start(with_contacts({line(7, {{"name", "Ann"}})}, "007"));
    open(TableKind::Actions, 100);
    // Each of these is given a value first, so the checks after the click prove that it was
    // cleared and not merely empty from the start.
    ui_.search.set("call");
    ui_.filter.set("Call");
    ui_.sort.set(components::Sort{2, false});
    ui_.notice.set("Imported.");
    host.settle();
    EXPECT_EQ(host.attr(kOpen, "title"), "Open this contact");
    EXPECT_EQ(host.text(kOpen), "Open ›");
    host.click(kOpen);
    EXPECT_EQ(ui_.page.peek(), Page::Contacts);
    // The cell holds 007, yet the selection is the number 7.
    EXPECT_EQ(ui_.selected.peek(), 7u);
    EXPECT_EQ(ui_.search.peek(), "");
    EXPECT_EQ(ui_.filter.peek(), std::nullopt);
    EXPECT_EQ(ui_.sort.peek(), std::nullopt);
    EXPECT_EQ(ui_.notice.peek(), std::nullopt);
    EXPECT_EQ(host.text(".col-title"), "Ann");
}

TEST_F(Panel, TheListFollowsContactsChangedElsewhere) {
    auto& host = start(with_contacts({line(7, {{"name", "Bob"}}), line(8, {{"name", "Cy"}})}, "8"));
    open(TableKind::Actions, 100);
    EXPECT_THAT(option_texts(host), ElementsAre("No one in particular", "Bob", "Cy"));
    // Cy is last in the list and as Al rises above Bob, so the rename has to move the entry and
    // not just change its text.
    model::set_cell(*cockpit_.write(), TableKind::Contacts, 8, "name", "Al");
    host.settle();
    EXPECT_THAT(option_texts(host), ElementsAre("No one in particular", "Al", "Bob"));
    // Abe gets id 101, one above action 100, which has the highest id so far. The values checked
    // at the end of the test rely on it.
    model::add_row(*cockpit_.write(), TableKind::Contacts, {{"name", "Abe"}});
    host.settle();
    EXPECT_THAT(option_texts(host), ElementsAre("No one in particular", "Abe", "Al", "Bob"));
    model::delete_row(*cockpit_.write(), TableKind::Contacts, 8);
    host.settle();
    EXPECT_THAT(option_texts(host), ElementsAre("No one in particular", "Abe", "Bob"));
    EXPECT_EQ(host.count(kOpen), 0u);  // the deleted contact's cell is gone with it

    // A name given to a contact that had none, and one renamed while a cell before its name
    // appears, in one write.
    {
        auto doc = cockpit_.write();
        doc->contacts.push_back(line(30, {{"stage", "Lead"}}));
    }
    host.settle();
    EXPECT_THAT(option_texts(host), ElementsAre("No one in particular", "Contact without a name", "Abe", "Bob"));
    {
        // The three edits share one handle, and the block ends its life before settle runs, so the
        // list is redrawn for all of them together.
        auto doc = cockpit_.write();
        model::set_cell(*doc, TableKind::Contacts, 30, "name", "Cleo");
        model::set_cell(*doc, TableKind::Contacts, 7, "about", "Designer");
        model::set_cell(*doc, TableKind::Contacts, 7, "name", "Bea");
    }
    host.settle();
    EXPECT_THAT(option_texts(host), ElementsAre("No one in particular", "Abe", "Bea", "Cleo"));
    // The same names in another order of lines is another list.
    {
        // Contact 30 was pushed last, so the swap makes it the first line. Renamed Abe it ties
        // with 101, and ties follow table order: 30 now comes before 101, where without the swap
        // it would come after.
        auto doc = cockpit_.write();
        std::swap(doc->contacts.front(), doc->contacts.back());
        model::set_cell(*doc, TableKind::Contacts, 30, "name", "Abe");
    }
    host.settle();
    EXPECT_THAT(option_texts(host), ElementsAre("No one in particular", "Abe", "Abe", "Bea"));
    std::vector<std::string> values;
    for (const auto& entry : page_list(host)) values.push_back(entry.at(0).get<std::string>());
    EXPECT_THAT(values, ElementsAre("", "30", "101", "7"));
}

TEST_F(Panel, TypingInAnActionCostsTheSameWithManyContacts) {
    // The edits one keystroke sends the page do not grow with the contacts table, and the
    // entries are not sent again while the contacts do not change.
    std::vector<Row> contacts;
    // 7919 and 3000 share no factor, so the 3000 names all differ and come out of order: id 1 gets
    // number 1919 and id 2 gets 838.
    for (model::RowId i = 1; i <= 3000; ++i) contacts.push_back(line(i, {{"name", "Contact " + std::to_string((i * 7919) % 3000)}}));
    auto& host = start(with_contacts(std::move(contacts), "5"));
    open(TableKind::Actions, 100);
    EXPECT_EQ(page_list(host).size(), 3001u);
    // Counted after page_list, because that call may itself make the field open another script.
    const std::size_t scripts = host.channels().size();
    std::string typed;
    std::size_t most = 0;
    for (char ch : std::string("quick")) {
        typed += ch;
        const std::size_t before = host.edits_applied();
        host.input(".detail-body > .field:nth-child(2) input", typed);
        // Keeps the costliest keystroke and not an average, so one heavy edit cannot hide among
        // cheap ones.
        most = std::max(most, host.edits_applied() - before);
    }
    EXPECT_EQ(cell_of(TableKind::Actions, 100, "action"), "quick");
    EXPECT_LE(most, 2u);  // the title's text, at most one more
    EXPECT_EQ(host.channels().size(), scripts) << "the entries are not sent again";
}

TEST_F(Panel, TypingInAnActionsTitleRendersTheFieldAlone) {
    // A keystroke elsewhere renders the panel, the title's field and the contact field (it
    // reads the cockpit); a pick renders the contact field with them.
    std::vector<Row> contacts;
    for (model::RowId i = 1; i <= 300; ++i) contacts.push_back(line(i, {{"name", "Contact " + std::to_string(i)}}));
    auto& host = start(with_contacts(std::move(contacts), "5"));
    open(TableKind::Actions, 100);
    struct Step {
        std::string what;
        std::function<void()> act;
        std::size_t renders;
    };
    // The steps share one host and depend on their order. An input event carries the whole text,
    // so the title grows from q to qu to qui, and the last step checks that a pick leaves later
    // keys no dearer.
    const std::vector<Step> steps = {
        {"a key in the title", [&] { host.input(".detail-body > .field:nth-child(2) input", "q"); }, 3},
        {"another key in the title", [&] { host.input(".detail-body > .field:nth-child(2) input", "qu"); }, 3},
        {"a contact picked", [&] { host.change(kBox, "7"); }, 3},
        {"a key in the title after the pick", [&] { host.input(".detail-body > .field:nth-child(2) input", "qui"); }, 3},
    };
    for (const Step& s : steps) {
        // renders() is a running total, so a step's cost is the difference across it.
        const std::size_t before = host.session().renders();
        s.act();
        EXPECT_EQ(host.session().renders() - before, s.renders) << s.what;
    }
    EXPECT_EQ(cell_of(TableKind::Actions, 100, "action"), "qui");
    EXPECT_EQ(cell_of(TableKind::Actions, 100, "contact"), "7");
    EXPECT_EQ(host.text(kBox), "Contact 7");
}

TEST_F(Panel, TheEntriesGoWithTheFieldsScriptAndLeaveWithIt) {
    // The field's script is opened with every entry, so the page holds them before the field
    // can be pressed; it closes with the field (its cleanup drops them), and a renamed contact
    // makes the page ask for a new version.
    std::vector<Row> contacts;
    for (model::RowId i = 1; i <= 300; ++i) contacts.push_back(line(i, {{"name", "Contact " + std::to_string(i)}}));
    Cockpit doc = with_contacts(std::move(contacts), "5");
    // The second action names contact 6, so reopening the panel on it shows whether the new field
    // has its own data or what the first one left behind.
    doc.actions.push_back(line(101, {{"contact", "6"}}));
    auto& host = start(std::move(doc));
    auto open_scripts = [&] {
        std::size_t n = 0;
        for (const auto& ch : host.channels()) n += ch.open && ch.code.find(kCall) != std::string::npos;
        return n;
    };
    open(TableKind::Actions, 100);
    EXPECT_EQ(open_scripts(), 1u);
    // Stops the test when no script is open, because the checks below dereference the result of
    // page_data.
    ASSERT_TRUE(page_data(host));
    EXPECT_EQ(page_list(host).size(), 301u);
    EXPECT_EQ(page_data(host)->at("version"), host.attr(kBox, "data-contacts"));
    EXPECT_EQ(page_data(host)->at("field"), host.attr(kBox, "data-contact-field"));
    ui_.selected.set(std::nullopt);
    host.settle();
    EXPECT_EQ(host.count(kBox), 0u);
    EXPECT_EQ(open_scripts(), 0u) << "closed with the field";
    open(TableKind::Actions, 101);
    EXPECT_EQ(open_scripts(), 1u);
    EXPECT_EQ(host.attr(kBox, "data-contact"), "6");
    EXPECT_EQ(host.text(kBox), "Contact 6");
    const auto version = host.attr(kBox, "data-contacts");
    // The other names all begin with Contact, so Abe sorts right after the entry for no one and
    // lands at index 1.
    model::set_cell(*cockpit_.write(), TableKind::Contacts, 7, "name", "Abe");
    host.settle();
    // Checked before page_list runs, since that is the call that asks for the new version.
    EXPECT_NE(host.attr(kBox, "data-contacts"), version);
    EXPECT_EQ(page_list(host).at(1), (nlohmann::json{"7", "Abe"}));
    EXPECT_EQ(open_scripts(), 1u) << "the old script closed";
}

}  // namespace
}  // namespace detail_test
