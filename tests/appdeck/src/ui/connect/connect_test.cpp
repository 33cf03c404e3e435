/*
 * Checks the texts that connect Claude and Codex to the app, the opening of Claude's config file,
 * and the window that offers both. The snippet tests mostly compare plain strings. The config
 * tests point XDG_CONFIG_HOME and HOME at temporary folders and have to put them back, since the
 * environment is shared by the whole process. The window tests render it through a small root
 * component, whose signal decides whether it is open and lets a test see that it closed.
 */
#include "appdeck/src/ui/connect/connect.hpp"

#include <gmock/gmock.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "appdeck/src/app/app_info.hpp"
#include "platform/webui/test_host.hpp"
#include "tests/support/fake_desktop.hpp"
#include "tests/support/temp_env.hpp"

namespace {

using namespace platform::webui;
namespace connect = appdeck::ui::connect;
using testing::ElementsAre;
using testsupport::FakeDesktop;

// Runs while the program's globals are set up, before any test starts, so the tests without a
// fixture find the app's name and id too. No fetch function is given.
const bool registered = [] {
    appdeck::app::set_app_info({"corvelo", "Corvelo", "0.1.5", nullptr});
    return true;
}();

// GLib keeps the folders it saw first: let it see the fake desktop's before a test moves
// XDG_CONFIG_HOME to a folder of its own.
FakeDesktop& desktop() {
    // A static, so the folders are asked for once, on the first call. That call has to come before
    // a test changes the variable.
    static FakeDesktop& d = []() -> FakeDesktop& {
        FakeDesktop& made = FakeDesktop::get();
        (void)g_get_user_config_dir();
        (void)g_get_user_data_dir();
        return made;
    }();
    return d;
}

// Starts with one empty line, so an empty text gives one element and a final line break gives an
// extra empty one. A list that ends in "}" therefore also proves that the text has no line break
// at its end.
std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == '\n') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

TEST(ConnectSnippets, TheDesktopSnippetIsTwoSpaceJsonWithArgsBeforeCommand) {
    auto s = connect::connect_snippets("corvelo", "/home/me/Apps/Corvelo.AppImage", "the label");
    EXPECT_THAT(lines_of(s.desktop_json), ElementsAre("{", "  \"mcpServers\": {", "    \"corvelo\": {", "      \"args\": [",
                                                      "        \"mcp\"", "      ],",
                                                      "      \"command\": \"/home/me/Apps/Corvelo.AppImage\"", "    }",
                                                      "  }", "}"));
    EXPECT_EQ(s.command, "/home/me/Apps/Corvelo.AppImage");
    EXPECT_EQ(s.config_label, "the label");
}

TEST(ConnectSnippets, APathWithBlanksQuotesAndBackslashes) {
    const std::string path = "/home/me/My \"Apps\"\\x/corvelo";
    auto s = connect::connect_snippets("corvelo", path, "");
    // Index 6 is the command's line, as in the test above. JSON puts a backslash before each quote
    // and doubles the backslash in the folder's name.
    EXPECT_EQ(lines_of(s.desktop_json)[6], "      \"command\": \"/home/me/My \\\"Apps\\\"\\\\x/corvelo\"");
    EXPECT_EQ(s.claude_code, "claude mcp add corvelo --scope user -- \"/home/me/My \"Apps\"\\x/corvelo\" mcp");
    EXPECT_EQ(s.codex, "codex mcp add corvelo -- \"/home/me/My \"Apps\"\\x/corvelo\" mcp");
}

TEST(ConnectSnippets, TheIdStandsInForAMissingPath) {
    auto s = connect::connect_snippets("corvelo", "corvelo", "");
    EXPECT_THAT(s.claude_code, testing::EndsWith("-- \"corvelo\" mcp"));
}

// The home folder is shortened only if it is an absolute path other than the root, and only at a
// folder boundary: /home/meg does not lie in /home/me. Slashes at its end don't matter. A byte
// that is not valid UTF-8 shows as U+FFFD, and without a known file the label falls back to the
// usual place.
TEST(ConnectSnippets, TheConfigFileIsNamedWithATildeForTheHomeFolderOnly) {
    const std::string file = "/home/me/.config/Claude/claude_desktop_config.json";
    const struct {
        std::optional<std::string> file, home;
        std::string label;
    } cases[] = {
        {file, "/home/me", "~/.config/Claude/claude_desktop_config.json"},
        {file, "/home/me//", "~/.config/Claude/claude_desktop_config.json"},
        {"/home/me/cfg/Claude/claude_desktop_config.json", "/home/me", "~/cfg/Claude/claude_desktop_config.json"},
        {"/srv/cfg/Claude/claude_desktop_config.json", "/home/me", "/srv/cfg/Claude/claude_desktop_config.json"},
        {"/home/meg/.config/Claude/claude_desktop_config.json", "/home/me", "/home/meg/.config/Claude/claude_desktop_config.json"},
        {file, std::nullopt, file},
        {file, "", file},
        {file, "home/me", file},
        {file, "/", file},
        {"/home/me/\xff/Claude/claude_desktop_config.json", "/home/me", "~/\xEF\xBF\xBD/Claude/claude_desktop_config.json"},
        {"/x\xff/Claude/claude_desktop_config.json", "/home/me", "/x\xEF\xBF\xBD/Claude/claude_desktop_config.json"},
        {std::nullopt, "/home/me", "~/.config/Claude/claude_desktop_config.json"},
    };
    for (const auto& c : cases) {
        // The path keeps the raw 0xff byte, so replacing it is left to config_file_label.
        const auto path = c.file ? std::optional<std::filesystem::path>(*c.file) : std::nullopt;
        EXPECT_EQ(connect::config_file_label(path, c.home), c.label) << c.file.value_or("(none)") << " in " << c.home.value_or("(none)");
    }
}

TEST(ConnectSnippets, TheRunningAppImageIsTheCommandInItsDisplayForm) {
    const std::string image = (testsupport::process_root() / "My Apps" / "Corvelo\xff.AppImage").string();
    ::setenv("APPIMAGE", image.c_str(), 1);
    // Only the image this program runs from counts: the running program lies inside $APPDIR.
    ::setenv("APPDIR", std::filesystem::read_symlink("/proc/self/exe").parent_path().c_str(), 1);
    // APPDIR is the folder of this test program, so APPIMAGE counts as its own image.
    auto s = connect::snippets_for_current_exe("corvelo");
    ::setenv("APPDIR", "/tmp/.mount_Other", 1);
    // Now APPDIR is a folder that does not hold the running program. APPIMAGE is then taken as
    // inherited from some other program, and the path of the executable is used.
    auto inherited = connect::snippets_for_current_exe("corvelo");
    ::unsetenv("APPIMAGE");
    ::unsetenv("APPDIR");
    // The ending is the name of the test's executable, so renaming the build target means changing
    // it here and below.
    EXPECT_THAT(inherited.command, testing::EndsWith("/test_appdeck_ui_connect"));
    EXPECT_EQ(s.command, (testsupport::process_root() / "My Apps" / "Corvelo\xEF\xBF\xBD.AppImage").string());
    auto self = connect::snippets_for_current_exe("corvelo");
    EXPECT_THAT(self.command, testing::EndsWith("/test_appdeck_ui_connect"));
}

// Gives every test an empty config folder of its own, in which neither the Claude folder nor its
// file exists.
class ConfigFile : public testing::Test {
protected:
    void SetUp() override {
        // Must come before the variable changes: the first call lets GLib remember the fake
        // desktop's folders. It also empties the record of opened files.
        desktop().clear();
        ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    }
    // Goes back to the fake desktop's folder, because dir is deleted after this and later tests
    // share the environment.
    void TearDown() override { ::setenv("XDG_CONFIG_HOME", (testsupport::process_root() / "fake-desktop" / "config").c_str(), 1); }
    testsupport::TempDir dir;
    std::filesystem::path file() const { return dir.path() / "Claude" / "claude_desktop_config.json"; }
};

TEST_F(ConfigFile, AMissingFileAndFolderAreMadeThenOpenedAsText) {
    // Stops the test if the path is another one, before open_claude_config can create a file
    // there.
    ASSERT_EQ(connect::claude_config_path(), file());
    const auto opened = connect::open_claude_config();
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(testsupport::read_file(file()), "{\n  \"mcpServers\": {}\n}\n");
    // Counts 2 bytes for the first line, 19 for the second and 2 for the last, line breaks
    // included.
    EXPECT_EQ(testsupport::read_file(file()).size(), 23u);
    EXPECT_THAT(desktop().recorded("text"), testing::Contains(file().string()));
}

TEST_F(ConfigFile, AnExistingFileIsOpenedUntouched) {
    testsupport::write_file(file(), "{\"mine\": true}");
    ASSERT_TRUE(connect::open_claude_config());
    // The content differs from the default text, so a rewrite would show.
    EXPECT_EQ(testsupport::read_file(file()), "{\"mine\": true}");
    EXPECT_THAT(desktop().recorded("text"), testing::Contains(file().string()));
}

TEST_F(ConfigFile, EachFailureHasItsSentence) {
    // No roaming folder at all.
    ::unsetenv("XDG_CONFIG_HOME");
    // Copied into a string, because the pointer from getenv need not stay valid once the variable
    // is unset. HOME is put back before the next step.
    const std::string home = ::getenv("HOME");
    ::unsetenv("HOME");
    EXPECT_EQ(connect::open_claude_config().error(), "Couldn't find your home folder.");
    ::setenv("HOME", home.c_str(), 1);

    // The roaming folder is a file, so its Claude folder can't be made.
    testsupport::write_file(dir / "plain", "x");
    ::setenv("XDG_CONFIG_HOME", (dir / "plain").c_str(), 1);
    // The system's words and number are part of the sentence; 20 is ENOTDIR on Linux.
    EXPECT_EQ(connect::open_claude_config().error(),
              "Couldn't make " + (dir / "plain" / "Claude").string() + ": Not a directory (os error 20)");

    // A folder path that fits the system's limit but whose file name takes it over.
    std::filesystem::path deep = dir.path();
    while (deep.native().size() < 4096 - 30) deep /= std::string(std::min<std::size_t>(200, 4096 - 30 - deep.native().size()), 'd');
    ::setenv("XDG_CONFIG_HOME", deep.c_str(), 1);
    // The loop ends with a path of 4066 or 4067 bytes, made of names of at most 200. With
    // "/Claude" that is at most 4074 and fits the limit of 4096, but the 27 bytes of
    // "/claude_desktop_config.json" take it to 4100 or more. So the folder can be made and the
    // file can't.
    const auto made = connect::open_claude_config();
    ASSERT_FALSE(made);
    EXPECT_THAT(made.error(), testing::StartsWith("Couldn't make " + (deep / "Claude" / "claude_desktop_config.json").string() + ": "));
    // Number 36 is ENAMETOOLONG on Linux. The system's wording before it is not compared.
    EXPECT_THAT(made.error(), testing::EndsWith("(os error 36)"));
}

// Copies share one signal, so a test that keeps its own Owner sees what the window's close
// callback sets.
struct Owner {
    Signal<bool> open{true};
};

// Renders the window only while the signal is true. Closing removes the component with its state,
// and opening again builds a new one.
Node Root(Scope& cx) {
    auto& o = use_context<Owner>(cx);
    // A copy, so that the close callback can hold it by value and does not depend on a reference
    // from this render.
    Owner owner = o;
    if (!owner.open.read()) return empty();
    return component(connect::ConnectWindow,
                     connect::ConnectWindowProps{"Intro text.", std::nullopt, "“Who next?”", "Stays here.",
                                                 [owner] { owner.open.set(false); }});
}

// The label and the button have to agree on one file. The cases place the config folder outside
// the home folder, where the full path shows, and inside it, where the tilde does.
TEST_F(ConfigFile, TheWindowNamesTheFileItsButtonOpens) {
    const std::string home = ::getenv("HOME");
    const struct {
        std::filesystem::path home, config;
        std::string label;
    } cases[] = {
        {dir / "home", dir / "elsewhere", (dir / "elsewhere" / "Claude" / "claude_desktop_config.json").string()},
        {dir / "home", dir / "home" / "settings", "~/settings/Claude/claude_desktop_config.json"},
    };
    for (const auto& c : cases) {
        ::setenv("HOME", c.home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", c.config.c_str(), 1);
        desktop().clear();
        Owner owner;
        // Created after both variables are set, so that the label is made from this case's
        // folders.
        TestHost host(component(Root), [&](Session& s) { s.provide_root(owner); });
        // The expected text ends with the button's caption, because the button sits inside the
        // hint.
        EXPECT_EQ(host.text(".deck-connect-step:nth-child(2) > .deck-modal-hint:nth-child(4)"),
                  "The file: " + c.label + " Open config file");
        host.click(".deck-modal-hint > .deck-connect-copy");
        EXPECT_THAT(desktop().recorded("text"), testing::ElementsAre((c.config / "Claude" / "claude_desktop_config.json").string()));
    }
    ::setenv("HOME", home.c_str(), 1);
}

class Window : public testing::Test {
protected:
    Owner owner;
    // Members are set up in the order they are declared, and this one hands owner to the session,
    // so owner has to stay above it.
    TestHost host{component(Root), [this](Session& s) { s.provide_root(owner); }};
    void SetUp() override { host.settle(); }
};

TEST_F(Window, ShowsTheFourStepsAndTheNote) {
    EXPECT_EQ(host.text(".deck-modal-head h2"), "Use Corvelo from Claude or Codex");
    EXPECT_EQ(host.text(".deck-modal-body > p:first-child"), "Intro text.");
    auto heads = host.find_all(".deck-connect-step h3");
    ASSERT_EQ(heads.size(), 4u);
    // The number and the title run together because the text of an element joins its children
    // without a space.
    EXPECT_EQ(heads[0]->text(), "1Claude Desktop – Chat");
    EXPECT_EQ(heads[3]->text(), "4Try it");
    EXPECT_EQ(host.count(".deck-connect-snippet"), 3u);
    // The intro paragraph is the first child of the body, so step four is child 5 and step one is
    // child 2.
    EXPECT_EQ(host.text(".deck-connect-step:nth-child(5) .deck-modal-hint"), "Ask: “Who next?”");
    const std::string note = host.text(".deck-connect-note");
    EXPECT_THAT(note, testing::StartsWith("Stays here. Claude in the browser ("));
    EXPECT_THAT(note, testing::HasSubstr("and Corvelo runs on your computer."));
    EXPECT_EQ(host.text(".deck-connect-note code"), connect::snippets_for_current_exe("corvelo").command + " mcp");
    EXPECT_EQ(host.text(".deck-connect-step:nth-child(2) > .deck-modal-hint:nth-child(2) code:nth-child(2)"), "corvelo");
}

TEST_F(Window, CopyPutsTheSnippetInTheScriptAndEachButtonChangesOnItsOwn) {
    auto copies = host.find_all(".deck-connect-snippet .deck-connect-copy");
    ASSERT_EQ(copies.size(), 3u);
    host.click(*copies[1]);
    // Copying works through a script sent to the page. The snippet must be in it as a JavaScript
    // literal, so that quotes in the path don't end the string.
    EXPECT_THAT(host.scripts().back(), testing::HasSubstr(js_literal(connect::snippets_for_current_exe("corvelo").claude_code)));
    // A second click must leave "Copied ✓" in place and not switch it back.
    host.click(*copies[1]);
    // Looked up again, because rendering after a click may have replaced the elements.
    copies = host.find_all(".deck-connect-snippet .deck-connect-copy");
    EXPECT_EQ(copies[0]->text(), "Copy");
    EXPECT_EQ(copies[1]->text(), "Copied ✓");
    EXPECT_EQ(copies[2]->text(), "Copy");
}

TEST_F(Window, ClicksInsideStayInsideAndTheThreeWaysOutClose) {
    // The window lies inside the backdrop, and a click on the backdrop closes. These clicks must
    // not get through to it.
    for (const char* where : {".deck-modal-window", ".deck-connect-snippet pre", ".deck-connect-step", ".deck-modal-body"}) {
        host.click(where);
        EXPECT_TRUE(owner.open.peek()) << where;
    }
    for (const char* how : {".deck-modal-backdrop", ".deck-modal-close", "escape"}) {
        // Each way out closes the window, so it is opened again and settled first; otherwise there
        // would be nothing to click.
        owner.open.set(true);
        host.settle();
        // The key press is reported by a script over a channel, so the test sends the message
        // itself. The last channel in the list is the one of the window just opened.
        if (std::string(how) == "escape") host.send(host.channels().back().id, true);
        else host.click(how);
        host.settle();
        EXPECT_FALSE(owner.open.peek()) << how;
    }
}

TEST_F(Window, EachOpeningStartsFresh) {
    host.click(".deck-connect-snippet .deck-connect-copy");
    ASSERT_EQ(host.text(".deck-connect-snippet .deck-connect-copy"), "Copied ✓");
    host.click(".deck-modal-close");
    owner.open.set(true);
    host.settle();
    // The "Copied" state belongs to the closed window, so no button of the new one may show it.
    for (DomNode* b : host.find_all(".deck-connect-snippet .deck-connect-copy")) EXPECT_EQ(b->text(), "Copy");
}

TEST_F(Window, AFailedOpenShowsItsSentenceUntilALaterOneSucceeds) {
    // Also makes sure that GLib has seen the fake desktop's folders before the variable changes
    // below; this fixture's SetUp does not do that.
    desktop().clear();
    testsupport::TempDir dir;
    testsupport::write_file(dir / "plain", "x");
    ::setenv("XDG_CONFIG_HOME", (dir / "plain").c_str(), 1);
    host.click(".deck-modal-hint > .deck-connect-copy");
    // The sentence becomes the fifth child, right after the hint that holds the button.
    EXPECT_THAT(host.text(".deck-connect-step:nth-child(2) > p:nth-child(5)"), testing::StartsWith("Couldn't make "));
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    // The same window is used again, so this shows that the folder is looked up at each click and
    // not once when the window is built.
    host.click(".deck-modal-hint > .deck-connect-copy");
    // Only the two hints remain: success removes the sentence and puts nothing in its place.
    EXPECT_EQ(host.count(".deck-connect-step:nth-child(2) > p"), 2u);
    EXPECT_THAT(desktop().recorded("text"), testing::Contains((dir / "Claude" / "claude_desktop_config.json").string()));
    ::setenv("XDG_CONFIG_HOME", (testsupport::process_root() / "fake-desktop" / "config").c_str(), 1);
}

}  // namespace
