/*
 * Exercises the media editor of a goal: the select that links a library item, the hint under it,
 * and the linked part with its status pill and buttons. `show` stores a cell value and a library,
 * then opens the goal, and `options` reads the select back as values that can be compared. The
 * cell holds an item's id as plain text, so many cases turn on whether that text matches an item
 * in the library. A further `show` within a test builds a new host, and references into the former
 * one end there.
 */
#include "src/components/detail/media_field.hpp"

#include "fixture.hpp"

namespace detail_test {
namespace {

using appdeck::library::MediaKind;
using appdeck::library::MediaStatus;
using testing::ElementsAre;

// The goal's media editor is its fifth.
const std::string kField = ".detail-body > .field:nth-child(5)";
// Built from `kField`, so it must stay below it: these strings are initialised in the order they
// are defined.
const std::string kSelect = kField + " select";

// Equality lets the matchers compare whole options, and the stream operator makes a failed match
// print them readably.
struct Option {
    std::string value, text;
    bool selected;
    bool operator==(const Option&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const Option& x) {
        return o << "{" << x.value << ", " << x.text << (x.selected ? ", selected}" : "}");
    }
};

class MediaPanel : public Panel {
protected:
    // The cell is stored exactly as given, blanks included, which the exact id test depends on.
    TestHost& show(std::string cell, std::vector<Item> items) {
        Cockpit c;
        c.goals = {line(1, {{"media", std::move(cell)}})};
        start(std::move(c), std::move(items));
        return open(TableKind::Goals, 1);
    }
    std::vector<Option> options() {
        std::vector<Option> out;
        for (DomNode* o : host_->find_all(kSelect + " option")) out.push_back({o->value(), o->text(), o->flag("selected")});
        return out;
    }
};

TEST_F(MediaPanel, AnEmptyLibraryOffersNoneAndSaysWhereItemsComeFrom) {
    const std::string hint = "What Sheenly, Reelwise and Quillora make shows here, to say which video or post this was.";
    auto& host = show("", {});
    // An empty cell selects "None".
    EXPECT_THAT(options(), ElementsAre(Option{"", "None", true}));
    EXPECT_EQ(host.text(kField + " .field-hint"), hint);
    EXPECT_EQ(host.get(kField).children[0]->text(), "Video or post");

    // This replaces the host, so `host` must not be used after it and the checks go through
    // `host_`. An id that names no item gets an option of its own, which keeps the stored value
    // selected instead of falling back to "None".
    show("m-9", {});
    EXPECT_THAT(options(), ElementsAre(Option{"", "None", false}, Option{"m-9", "No longer in the library", true}));
    EXPECT_EQ(host_->text(kField + " .field-hint"), hint);
    EXPECT_EQ(host_->count(kField + " .media-linked"), 0u);
}

TEST_F(MediaPanel, TheFirstEightyItemsAreOfferedAndTheLinkedOneBeyondThemByItsTitle) {
    std::vector<Item> items;
    for (int i = 1; i <= 100; ++i) items.push_back(media(std::string("m").append(std::to_string(i)), std::string(" Clip ").append(std::to_string(i))));
    // Index 89 is m90, the linked item, which lies past the first eighty.
    items[89].status = MediaStatus::Queued;
    auto& host = show("m90", items);
    auto listed = options();
    // "None", eighty items and the linked one make 82.
    ASSERT_EQ(listed.size(), 82u);
    EXPECT_EQ(listed[0], (Option{"", "None", false}));
    EXPECT_EQ(listed[1], (Option{"m1", "Clip 1 · Video, planned", false}));
    EXPECT_EQ(listed[80], (Option{"m80", "Clip 80 · Video, planned", false}));
    // The linked item beyond the eighty shows its title as stored, leading space included and
    // without kind or status; the listed ones are trimmed and carry both.
    EXPECT_EQ(listed[81], (Option{"m90", " Clip 90", true}));
    EXPECT_EQ(host.text(kField + " .media-linked .pill"), "Queued");
    EXPECT_EQ(host.attr(kField + " .media-linked .pill", "class"), "pill pill-warn");
    EXPECT_EQ(host.count(kField + " .field-hint"), 0u);

    // One within the eighty is not offered twice.
    show("m3", items);
    // "None" takes index 0, so m3 sits at index 3 and the count stays at 1 + 80.
    EXPECT_EQ(options().size(), 81u);
    EXPECT_TRUE(options()[3].selected);
}

TEST_F(MediaPanel, OptionTextsNameTitleKindAndStatus) {
    struct Case {
        Item item;
        const char* text;
        const char* pill;
        const char* pill_class;
    };
    // A social item with a known network is named after it; `bare_social` has none and reads
    // "Social post".
    Item social = media("s", "Launch day", MediaKind::Social, MediaStatus::Posted);
    social.network = "linkedin";
    Item blog = media("b", "Notes", MediaKind::Blog, MediaStatus::Published);
    Item bare_social = media("x", "Hi", MediaKind::Social, MediaStatus::Recording);
    // The option writes the status in lower case and the pill capitalises it. The pill's class
    // groups statuses: ready and queued share one, as do polishing and recording, and posted and
    // published. A title made only of blanks counts as untitled.
    const std::vector<Case> cases = {
        {media("v", "Launch teaser", MediaKind::Video, MediaStatus::Ready), "Launch teaser · Video, ready", "Ready", "pill pill-warn"},
        {media("v", "", MediaKind::Video, MediaStatus::Planned), "Untitled · Video, planned", "Planned", "pill pill-neutral"},
        {media("v", " \t ", MediaKind::Audio, MediaStatus::Polishing), "Untitled · Audio, polishing", "Polishing", "pill pill-soft"},
        {social, "Launch day · LinkedIn post, posted", "Posted", "pill pill-good"},
        {blog, "Notes · Blog post, published", "Published", "pill pill-good"},
        {bare_social, "Hi · Social post, recording", "Recording", "pill pill-soft"},
        {media("i", "Cover", MediaKind::Image, MediaStatus::Queued), "Cover · Image, queued", "Queued", "pill pill-warn"},
    };
    for (const auto& c : cases) {
        auto& host = show(c.item.id, {c.item});
        EXPECT_THAT(options(), ElementsAre(Option{"", "None", false}, Option{c.item.id, c.text, true}));
        EXPECT_EQ(host.text(kField + " .media-linked .pill"), c.pill);
        EXPECT_EQ(host.attr(kField + " .media-linked .pill", "class"), c.pill_class);
    }
}

TEST_F(MediaPanel, OnlyTheExactIdNamesAnItem) {
    // The trailing space makes "m1 " a different id. It is listed as an unknown value ahead of the
    // real m1, and no linked part appears. The hint stays away because the library has an item.
    show("m1 ", {media("m1", "Clip")});
    EXPECT_THAT(options(), ElementsAre(Option{"", "None", false}, Option{"m1 ", "No longer in the library", true},
                                       Option{"m1", "Clip · Video, planned", false}));
    EXPECT_EQ(host_->count(kField + " .media-linked"), 0u);
    EXPECT_EQ(host_->count(kField + " .field-hint"), 0u);
}

TEST_F(MediaPanel, TheOpenButtonNamesTheApplicationThatMadeTheItem) {
    struct Case {
        const char* app;
        const char* text;
        const char* title;
    };
    // "library" is what `media` sets by default and gets the general wording. An unknown
    // application is shown by its raw id, as the last case does.
    const std::vector<Case> cases = {
        {"library", "Open in its app ›", "Open it in its app"},
        {"quillora", "Open in Quillora ›", "Open it in Quillora"},
        {"sheenly", "Open in Sheenly ›", "Open it in Sheenly"},
        {"reelwise", "Open in Reelwise ›", "Open it in Reelwise"},
        {"paintbox", "Open in paintbox ›", "Open it in paintbox"},
    };
    for (const auto& c : cases) {
        Item it = media("m", "Clip");
        it.app = c.app;
        auto& host = show("m", {it});
        const std::string button = kField + " .media-linked button";
        EXPECT_EQ(host.text(button), c.text);
        EXPECT_EQ(host.attr(button, "title"), c.title);
    }
}

TEST_F(MediaPanel, OnlyASafeWebAddressGetsSeeItOnline) {
    struct Case {
        std::optional<std::string> url;
        bool offered;
    };
    // The scheme must be http or https in either case. Blanks around the address are accepted, but
    // a space or a quote inside it is not.
    const std::vector<Case> cases = {
        {std::nullopt, false},
        {"ftp://example.com/a", false},
        {"javascript:alert(1)", false},
        {"https://example.com/a b", false},
        {"https://example.com/\"x", false},
        {"  https://example.com/post  ", true},
        {"HTTP://example.com/", true},
    };
    for (const auto& c : cases) {
        Item it = media("m", "Clip");
        it.url = c.url;
        auto& host = show("m", {it});
        auto buttons = host.find_all(kField + " .media-linked button");
        // The open button is there in every case, so the online one is the second. This has to be
        // an ASSERT, since `buttons[1]` is read next.
        ASSERT_EQ(buttons.size(), c.offered ? 2u : 1u) << c.url.value_or("(none)");
        if (c.offered) {
            EXPECT_EQ(buttons[1]->text(), "See it online ›");
            // The title keeps the address as stored, with its surrounding blanks.
            EXPECT_EQ(buttons[1]->attr("title"), *c.url);
        }
    }
}

TEST_F(MediaPanel, AnItemThatCannotBeOpenedSaysSoInTheNotice) {
    // `media` sets no address or file on the item, so the click has nothing to open.
    auto& host = show("m", {media("m", "Clip")});
    ui_.notice.set("Older message");
    host.click(kField + " .media-linked button");
    EXPECT_EQ(ui_.notice.peek(), "It has no file to open yet.");
}

TEST_F(MediaPanel, PickingWritesTheItemIdAndNoneEmptiesTheCell) {
    // "gone" matches no item, so the select starts with an extra option for it. Once m2 is picked
    // that option disappears, which puts m2 at index 2.
    auto& host = show("gone", {media("m1", "One"), media("m2", "Two")});
    host.change(kSelect, "m2");
    EXPECT_EQ(cell_of(TableKind::Goals, 1, "media"), "m2");
    EXPECT_TRUE(options()[2].selected);
    EXPECT_EQ(host.text(kField + " .media-linked .pill"), "Planned");
    host.change(kSelect, "");
    EXPECT_EQ(cell_of(TableKind::Goals, 1, "media"), "");
    EXPECT_THAT(options(), ElementsAre(Option{"", "None", true}, Option{"m1", "One · Video, planned", false},
                                       Option{"m2", "Two · Video, planned", false}));
}

TEST_F(MediaPanel, AnItemAddedToTheLibraryShowsAtOnce) {
    // The cell names m1 before the library has it. Only the library changes below; the document is
    // not written again.
    auto& host = show("m1", {});
    EXPECT_EQ(host.count(kField + " .media-linked"), 0u);
    library_.set({media("m1", "Clip", MediaKind::Video, MediaStatus::Ready)});
    host.settle();
    EXPECT_EQ(host.text(kField + " .media-linked .pill"), "Ready");
    EXPECT_EQ(host.count(kField + " .field-hint"), 0u);
}

}  // namespace
}  // namespace detail_test
