/*
 * Checks how a sync turns media that went out into action lines of a cockpit. The sync tests build
 * a Cockpit and a list of media items, run sync_media_posts on the cockpit in place, then read
 * back its tables and its post log, which holds a start day and the ids already handled. A sync
 * first points media cells from ideas to the items that fulfil them, then logs posts dated from
 * the start day up to today. The last test calls the filter behind that choice directly.
 */
#include <gtest/gtest.h>

#include "src/model/post_sync.hpp"

namespace lib = appdeck::library;
using namespace corvelo::model;
using namespace std::chrono;

namespace {

constexpr platform::text::Day kWednesday = 2025y / March / 5;  // week of Monday 2025-03-03

// The defaults describe a post that is logged once its date fits: published, social and on a
// network. The blanks around the title let the expected action text show that it gets trimmed.
MediaItem post(std::string id, std::string date, lib::MediaStatus status = lib::MediaStatus::Published,
               lib::MediaKind kind = lib::MediaKind::Social, std::optional<std::string> network = "linkedin") {
    MediaItem it;
    it.id = id;
    it.app = "quillora";
    it.title = "  Post " + id + " ";
    it.date = std::move(date);
    it.status = status;
    it.kind = kind;
    it.network = std::move(network);
    return it;
}

// Spells out the whole cell set, so an extra or missing cell fails the comparison just as a wrong
// text does.
Cells post_cells(std::string date, std::string action, std::string media, std::string target) {
    return {{"action", std::move(action)}, {"date", std::move(date)}, {"media", std::move(media)},
            {"target", std::move(target)}, {"type", "Post"}};
}

std::vector<std::string> action_media(const Cockpit& c) {
    std::vector<std::string> out;
    for (const auto& r : c.actions) out.push_back(r.cells.count("media") ? r.cells.at("media") : "");
    return out;
}

}  // namespace

TEST(PostSync, FirstSyncStartsTheLogOnMondayAndLogsThisWeeksPostsOnce) {
    Cockpit c;
    c.goals.push_back({4, {{"goal", "g"}}});
    // Two of these six are logged. The others fall out by one trait each: tomorrow is after today,
    // sunday is before the start day, queued has not gone out, and video is of a kind that is not
    // logged.
    const std::vector<MediaItem> items = {
        post("tomorrow", "2025-03-06"),
        post("today", "2025-03-05T18:00", lib::MediaStatus::Posted, lib::MediaKind::Blog, std::nullopt),
        post("monday", "2025-03-03", lib::MediaStatus::Published, lib::MediaKind::Social, std::nullopt),
        post("sunday", "2025-03-02"),
        post("queued", "2025-03-04", lib::MediaStatus::Queued),
        post("video", "2025-03-04", lib::MediaStatus::Published, lib::MediaKind::Video),
    };
    sync_media_posts(c, items, kWednesday);
    EXPECT_EQ(c.posts.since, "2025-03-03");
    EXPECT_EQ(c.posts.logged, (std::set<std::string, std::less<>>{"monday", "today"}));
    ASSERT_EQ(c.actions.size(), 2u);
    // Ids run on across the tables: the goal holds 4, so the new lines get 5 and 6.
    EXPECT_EQ(c.actions[0].id, 5u);
    EXPECT_EQ(c.actions[0].cells, post_cells("2025-03-03", "Post monday", "monday", "Social post"));
    EXPECT_EQ(c.actions[1].id, 6u);
    // The time is cut from 2025-03-05T18:00, and without a network the target comes from the kind.
    EXPECT_EQ(c.actions[1].cells, post_cells("2025-03-05", "Post today", "today", "Blog"));

    // The same items and day again: nothing changes.
    const Cockpit before = c;
    sync_media_posts(c, items, kWednesday);
    EXPECT_EQ(c, before);

    // A day later the post of that day is logged; the queued one once it went out.
    auto later = items;
    later[4].status = lib::MediaStatus::Posted;
    sync_media_posts(c, later, 2025y / March / 6);
    // Each sync appends its own sorted batch, so the queued post of March 4 stands after the post
    // of March 5 that the first sync logged.
    EXPECT_EQ(action_media(c), (std::vector<std::string>{"monday", "today", "queued", "tomorrow"}));
    EXPECT_EQ(c.posts.since, "2025-03-03");
}

TEST(PostSync, PostsOfOneSyncGoInDateOrderAndKeepLibraryOrderOnTies) {
    Cockpit c;
    c.posts.since = "2025-01-01";
    const std::vector<MediaItem> items = {post("c", "2025-03-04"), post("a", "2025-03-01"), post("b1", "2025-03-02"),
                                          post("b2", "2025-03-02"), post("x", "2025-03-04T08:00")};
    sync_media_posts(c, items, kWednesday);
    EXPECT_EQ(action_media(c), (std::vector<std::string>{"a", "b1", "b2", "c", "x"}));
    // Ids are given after sorting: c is first in the library but gets id 4.
    for (std::size_t i = 0; i < c.actions.size(); ++i) EXPECT_EQ(c.actions[i].id, i + 1);
}

TEST(PostSync, LoggedOnceEvenWhenAnActionPointsAtItOrItsLineWasDeleted) {
    Cockpit c;
    c.posts.since = "2025-03-03";
    c.actions.push_back({1, {{"action", "typed by hand"}, {"media", "p1"}}});
    sync_media_posts(c, {post("p1", "2025-03-04")}, kWednesday);
    EXPECT_EQ(c.actions.size(), 1u);
    // The logged id, not the action line, is what keeps the post from coming back below.
    EXPECT_TRUE(c.posts.logged.contains("p1"));

    c.actions.clear();  // the user deleted the line: it does not come back
    sync_media_posts(c, {post("p1", "2025-03-04")}, kWednesday);
    EXPECT_TRUE(c.actions.empty());

    // A start day set earlier stands, whatever it holds.
    Cockpit odd;
    odd.posts.since = "someday";
    sync_media_posts(odd, {post("p2", "2025-03-04")}, kWednesday);
    EXPECT_EQ(odd.posts.since, "someday");
    EXPECT_TRUE(odd.actions.empty());  // "2025-03-04" sorts before "someday"
}

TEST(PostSync, MediaCellsNamingAFulfilledIdeaFollowTheRealItem) {
    Cockpit c;
    c.posts.since = "2025-03-03";
    c.goals.push_back({1, {{"media", "idea-1"}}});
    c.goals.push_back({2, {{"media", "idea-2"}}});    // idea-2 is itself an item: left alone
    c.goals.push_back({3, {{"media", "nothing"}}});   // matches nothing
    c.goals.push_back({4, {{"media", ""}}});
    c.actions.push_back({5, {{"action", "write it"}, {"media", "idea-3"}}});
    c.signals.push_back({6, {{"media", "idea-1"}}});  // not a media column there
    MediaItem idea2 = post("idea-2", "2025-03-01", lib::MediaStatus::Planned);
    idea2.app = "library";
    MediaItem video = post("vid", "2025-02-01", lib::MediaStatus::Ready, lib::MediaKind::Video);
    // Two items claim idea-1 and the first in library order wins, so the goal gets vid, not vid2.
    // An item that is merely Ready can already fulfil an idea.
    video.plans = {"idea-1", "idea-2"};
    MediaItem second = post("vid2", "2025-02-01", lib::MediaStatus::Ready, lib::MediaKind::Video);
    second.plans = {"idea-1"};
    MediaItem fulfilled = post("p3", "2025-03-04");
    fulfilled.plans = {"idea-3"};
    sync_media_posts(c, {video, second, idea2, fulfilled}, kWednesday);
    EXPECT_EQ(c.goals[0].cells.at("media"), "vid");
    EXPECT_EQ(c.goals[1].cells.at("media"), "idea-2");
    EXPECT_EQ(c.goals[2].cells.at("media"), "nothing");
    EXPECT_EQ(c.goals[3].cells.at("media"), "");
    EXPECT_EQ(c.signals[0].cells.at("media"), "idea-1");
    // The action is re-pointed to the post first, so the post is logged without a line.
    EXPECT_EQ(action_media(c), std::vector<std::string>{"p3"});
    EXPECT_TRUE(c.posts.logged.contains("p3"));
}

TEST(PostSync, EmptyLibraryOnlySetsTheStartDay) {
    Cockpit c;
    c.goals.push_back({1, {{"media", "idea-1"}}});
    // A Monday is its own start day, and with no items idea-1 has nothing to follow.
    sync_media_posts(c, {}, 2025y / March / 3);
    EXPECT_EQ(c.posts.since, "2025-03-03");
    EXPECT_EQ(c.goals[0].cells.at("media"), "idea-1");
    Cockpit s;
    sync_media_posts(s, {}, 2025y / March / 9);  // a Sunday belongs to the week before
    EXPECT_EQ(s.posts.since, "2025-03-03");
}

TEST(PostSync, UnloggedPostsFilter) {
    const std::vector<MediaItem> items = {post("a", "2025-03-03"), post("b", ""), post("c", "2025-03-05"),
                                          post("d", "2025-03-04", lib::MediaStatus::Ready)};
    std::set<std::string, std::less<>> logged = {"c"};
    // The start day itself counts, so a stays. b has no date, c is already logged and d has not
    // gone out.
    auto got = unlogged_posts(items, "2025-03-03", "2025-03-05", logged);
    ASSERT_EQ(got.size(), 1u);
    // The result points into items, so that list must outlive it and keep its elements in place.
    EXPECT_EQ(got[0], &items[0]);
}
