/*
 * Takes updates from the offer to the replaced program, against a local TLS server with
 * certificates and keys that openssl makes once for the suite. Before a test the fixture writes an
 * old app, points APPIMAGE and APPDIR at it and clears the cache and record folders. offer()
 * builds an update whose digest and signature match, and tests spoil one detail of it. Refusals
 * call install_update in this process; completed and interrupted installs run in a helper process,
 * because the hand-over waits for the program to end. The last tests feed tables of inputs to the
 * text and record functions.
 */
#include "appdeck/src/update_check/install.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "appdeck/src/app/app_info.hpp"
#include "appdeck/src/update_check/verify.hpp"
#include "platform/os/process.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_env.hpp"

namespace {

namespace fs = std::filesystem;
using namespace appdeck::update_check;
using testsupport::LocalHttpServer;
using testsupport::read_file;
using testsupport::write_file;
using namespace std::chrono_literals;

// Runs the openssl program; the test's keys and certificates are made with it.
void openssl(const std::vector<std::string>& args) {
    platform::os::SpawnOptions quiet;
    quiet.null_stdio = true;
    auto pid = platform::os::spawn("/usr/bin/openssl", args, quiet);
    // A failed ASSERT returns from this helper alone, so the caller carries on with the test
    // already marked as failed.
    ASSERT_TRUE(pid);
    ASSERT_EQ(platform::os::wait_child(*pid), 0) << args.at(0);
}

// Polls every 50 ms for things that happen in other processes, such as the script's work after the
// helper has exited. The condition is tried before the clock is looked at, so it runs at least
// once even with a zero limit.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

const std::string kVersion = "1.4.0";
// The opening of a .deb package, an ar archive: a plausible download that is no AppImage.
const std::string kNotAnAppimage = "!<arch>\ndebian-binary   1342177280  0     0     100644  4         `\n2.0\n";
const std::string kFileName = "Corvelo-1.4.0-x86_64.AppImage";
// A lowered largest download, for bodies of no stated size around it.
constexpr std::uint64_t kUnstatedCap = 256 * 1024;

// One CA, one server certificate for 127.0.0.1, two signing keys (the maker's and a stranger's),
// a stand-in AppImage and the new version it is to be replaced with.
class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        appdeck::app::set_app_info({"corvelo", "Corvelo", "0.1.5", nullptr});
        keys_ = new testsupport::TempDir;
        const fs::path k = keys_->path();
        auto p = [&](const char* name) { return (k / name).string(); };
        // The CA signs the server's certificate below. Two days of validity are plenty, since the
        // files are made anew for each run.
        openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 p("ca.key"), "-out", p("ca.pem"), "-days", "2", "-subj", "/CN=Test CA"});
        // The server is reached by its IP address, which curl looks for among the certificate's
        // alternative names, so the request has to carry one.
        openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 p("server.key"), "-out", p("server.csr"), "-subj", "/CN=127.0.0.1", "-addext",
                 "subjectAltName=IP:127.0.0.1"});
        // Without copy_extensions, openssl drops the request's extensions when it signs, and the
        // certificate would lack the address.
        openssl({"x509", "-req", "-in", p("server.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"), "-CAcreateserial",
                 "-out", p("server.pem"), "-days", "2", "-copy_extensions", "copy"});
        // Ed25519 pairs. The private PEM signs offers; the public half becomes DER and then base64
        // on a single line (-A), the form in which the install functions and the helper's command
        // line take a key.
        for (const char* who : {"maker", "stranger"}) {
            openssl({"genpkey", "-algorithm", "ed25519", "-out", p(who) + ".pem"});
            openssl({"pkey", "-in", p(who) + ".pem", "-pubout", "-outform", "DER", "-out", p(who) + ".der"});
            openssl({"base64", "-A", "-in", p(who) + ".der", "-out", p(who) + ".b64"});
        }
        // The curl started by the installer inherits this environment: it accepts the test CA, and
        // with the proxy variables gone it connects straight to 127.0.0.1.
        setenv("CURL_CA_BUNDLE", p("ca.pem").c_str(), 1);
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
    }
    static void TearDownTestSuite() { delete keys_; }

    void SetUp() override {
        apps_ = dir_.path() / "Applications";
        fs::create_directories(apps_);
        // Set outright, whatever the umask gave: a folder that others may write to makes the app
        // count as not updatable, and the tests would fail for that reason.
        fs::permissions(apps_, fs::perms::owner_all);
        appimage_ = apps_ / "Corvelo.AppImage";
        marker_ = dir_.path() / "started";
        // The old app would write "old" to the same marker in which the new one writes "new", so
        // the marker's text tells which of them was started.
        write_file(appimage_, "#!/bin/sh\necho old > '" + marker_.string() + "'\n");
        fs::permissions(appimage_, fs::perms::owner_all);
        // A real program marked as an AppImage of type 2 (bytes 8 to 10, which the loader
        // leaves alone).
        new_version_ = read_file(FAKE_APPIMAGE);
        // The length is given because the three bytes are replaced in place: the file keeps its
        // size and the offsets behind them stay right.
        new_version_.replace(8, 3, "AI\x02", 3);
        // Passed on by inheritance from this test to the helper, the script and finally the new
        // version, which returns 2 if it is missing.
        setenv("FAKE_APPIMAGE_MARKER", marker_.string().c_str(), 1);
        setenv("APPIMAGE", appimage_.string().c_str(), 1);
        // This test and its helper both run from inside the build: that stands for the mount.
        setenv("APPDIR", fs::path(INSTALL_HELPER).parent_path().parent_path().c_str(), 1);
        // The home folder belongs to the process and not to one test, so a leftover record or
        // download would leak into the next test. The error code keeps remove_all from throwing.
        std::error_code ec;
        fs::remove_all(testsupport::process_root() / "home/.cache/velmora", ec);
        fs::remove_all(testsupport::process_root() / "home/.local/share/velmora", ec);
    }

    static std::string key(const char* who) { return read_file(keys_->path() / (std::string(who) + ".b64")); }

    // The maker's signature over a text, base64.
    static std::string sign(const std::string& text, const char* who = "maker") {
        const fs::path k = keys_->path();
        write_file(k / "msg", text);
        // Ed25519 signs the message itself and not a digest made beforehand, hence -rawin.
        openssl({"pkeyutl", "-sign", "-inkey", (k / who).string() + ".pem", "-rawin", "-in", (k / "msg").string(),
                 "-out", (k / "sig").string()});
        openssl({"base64", "-A", "-in", (k / "sig").string(), "-out", (k / "sig.b64").string()});
        return read_file(k / "sig.b64");
    }

    std::string digest_of(const std::string& bytes) {
        write_file(dir_ / "digest-me", bytes);
        return hex_string(*sha256_file(dir_ / "digest-me"));
    }

    LocalHttpServer::Handler site() {
        // The new version is copied into the handler, so the server doesn't depend on the
        // fixture's string. Most addresses are matched up to the space after the query, which
        // makes a changed or missing query a 404.
        return [bytes = new_version_](const std::string& request) {
            if (request.starts_with("GET /" + kFileName + "?src=updater ")) {
                return std::vector<LocalHttpServer::Piece>{{LocalHttpServer::response(200, bytes)}};
            }
            if (request.starts_with("GET /Corvelo.deb.AppImage?src=updater ")) {
                return std::vector<LocalHttpServer::Piece>{{LocalHttpServer::response(200, kNotAnAppimage)}};
            }
            // States 2147483648 bytes but sends three. The error expected for it is curl's size
            // limit, so the refusal has to come from the header and not from a short body.
            if (request.starts_with("GET /Huge.AppImage?src=updater ")) {
                return std::vector<LocalHttpServer::Piece>{
                    {"HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\nConnection: close\r\n\r\nabc"}};
            }
            if (request.starts_with("GET /Unstated.AppImage?src=updater ") ||
                request.starts_with("GET /AtTheCap.AppImage?src=updater ")) {
                // No stated size, so curl cannot refuse it in advance; sent whole at once.
                const std::size_t n = kUnstatedCap + (request.starts_with("GET /Unstated") ? 1 : 0);
                return std::vector<LocalHttpServer::Piece>{
                    {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(n, 'x')}};
            }
            if (request.starts_with("GET /Slow.AppImage?src=updater&")) {
                // A start, then a trickle that outlasts the test unless the download is ended.
                std::vector<LocalHttpServer::Piece> pieces{
                    {"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n" +
                     std::string(4096, 'x')}};
                // 150 pieces at 100 ms make about 15 seconds, yet bring just 4096 + 15000 = 19096
                // of the 1000000 bytes stated. The download can't complete by itself.
                for (int i = 0; i < 150; ++i) pieces.push_back({std::string(100, 'x'), 100ms});
                return pieces;
            }
            return std::vector<LocalHttpServer::Piece>{{LocalHttpServer::response(404, "<p>not here</p>")}};
        };
    }

    LocalHttpServer::Tls tls() const {
        return {(keys_->path() / "server.pem").string(), (keys_->path() / "server.key").string()};
    }

    // A good offer for the new version from the server.
    UpdateInfo offer(const LocalHttpServer& server) {
        // The signature covers three lines: the app's id, the version and the digest. A change to
        // the version or the digest therefore needs a new signature, while the address can change
        // without one.
        std::string digest = digest_of(new_version_);
        return UpdateInfo(kVersion, "v1.4.0", server.url("/" + kFileName + "?src=updater"), digest,
                          sign("corvelo\n" + kVersion + "\n" + digest + "\n"));
    }

    // Must follow the installer's own layout. Its three levels below .cache are the ones whose
    // permissions are checked in the refusal test.
    fs::path download_dir(const std::string& version = kVersion) const {
        return testsupport::process_root() / "home/.cache/velmora/updates" / ("corvelo-update-" + version);
    }

    static testsupport::TempDir* keys_;
    testsupport::TempDir dir_;
    fs::path apps_, appimage_, marker_;
    std::string new_version_;
};

testsupport::TempDir* Install::keys_ = nullptr;

TEST_F(Install, ReplacesTheAppImageAndStartsItAgain) {
    LocalHttpServer server(site(), tls());
    UpdateInfo good = offer(server);
    EXPECT_TRUE(can_install_in_place(good, key("maker")));
    const fs::path log = dir_ / "helper.log";
    // A separate process is needed here: the script replaces the file once the program has ended,
    // and the test itself has to live on to see it.
    auto pid = platform::os::spawn(INSTALL_HELPER, {good.version, good.url, good.sha256, good.sig, key("maker"),
                                                    log.string()});
    ASSERT_TRUE(pid);
    EXPECT_EQ(platform::os::wait_child(*pid), 0) << read_file(log);
    std::string stages = read_file(log);
    // Only the first stage and the last ones are pinned. How many progress lines lie between them
    // depends on timing.
    EXPECT_TRUE(stages.starts_with("downloading 0\n")) << stages;
    EXPECT_TRUE(stages.ends_with("checking 0\ninstalling 0\nok\n")) << stages;

    // The script saw the helper end, put the new version in place and started it.
    ASSERT_TRUE(wait_for([&] { return fs::exists(marker_) && read_file(marker_) == "new \n"; })) << stages;
    // The marker held "new " and nothing more, so the new version was started without arguments.
    EXPECT_EQ(read_file(appimage_), new_version_);
    // The old file had mode 0700, so 0755 was set by the install and not carried over.
    EXPECT_EQ(fs::status(appimage_).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
    // Polled, because the script may still be clearing up after the new version has written its
    // marker.
    EXPECT_TRUE(wait_for([&] { return !fs::exists(download_dir()); }));
    EXPECT_FALSE(fs::exists(apps_ / ".Corvelo.AppImage.update"));
    EXPECT_EQ(read_file(*update_record_path()), "1.4.0\n");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].find("User-Agent: corvelo/0.1.5 (update)\r\n"), std::string::npos);
}

TEST_F(Install, RefusesWhatDoesNotCheckOutAndLeavesTheAppAlone) {
    LocalHttpServer server(site(), tls());
    const std::string before = read_file(appimage_);
    const UpdateInfo good = offer(server);
    // Changes a copy, so each row differs from the good offer in its own detail and nothing
    // carries over to the next.
    auto with = [&](auto change) {
        UpdateInfo o = good;
        change(o);
        return o;
    };
    // An empty error accepts any text that starts as a failed download, for the plain http row.
    // folder_made is false where the refusal must come before anything is written or a stage is
    // reported.
    struct Case {
        std::string what;
        UpdateInfo offer;
        std::string key;
        std::string error;
        bool folder_made;
        std::uint64_t cap = kMaxDownloadBytes;
    };
    // The rows also fix the order of the checks. With a wrong digest the signature no longer fits
    // either, but the digest's error is expected, so the digest is judged first. At the cap the
    // size passes, and the 262144 bytes then fail on the digest.
    const std::vector<Case> cases = {
        {"wrong digest", with([](UpdateInfo& o) { o.sha256 = std::string(64, 'a'); }), key("maker"),
         "the download doesn't match the published digest", true},
        {"no signature", with([](UpdateInfo& o) { o.sig = ""; }), key("maker"), "the new version isn't signed", true},
        {"not a signature", with([](UpdateInfo& o) { o.sig = "c2ln"; }), key("maker"), "the new version isn't signed",
         true},
        {"another signer", good, key("stranger"), "the new version is signed by someone else", true},
        {"signed for another version", with([&](UpdateInfo& o) { o.sig = sign("corvelo\n9.9.9\n" + o.sha256 + "\n"); }),
         key("maker"), "the new version is signed by someone else", true},
        {"not found", with([&](UpdateInfo& o) { o.url = server.url("/Corvelo-9.AppImage?src=updater"); }), key("maker"),
         "the download failed ((22) The requested URL returned error: 404)", true},
        {"plain http", with([&](UpdateInfo& o) { o.url = "http" + o.url.substr(5); }), key("maker"), "", true},
        {"signed but no AppImage", with([&](UpdateInfo& o) {
             // Digest and signature are redone for the bytes served, and the address ends in
             // .AppImage, so the content is all that is left to refuse.
             o.url = server.url("/Corvelo.deb.AppImage?src=updater");
             o.sha256 = digest_of(kNotAnAppimage);
             o.sig = sign("corvelo\n" + kVersion + "\n" + o.sha256 + "\n");
         }),
         key("maker"), "the download isn't an AppImage", true},
        {"larger than an update may be", with([&](UpdateInfo& o) { o.url = server.url("/Huge.AppImage?src=updater"); }),
         key("maker"), "the download failed ((63) Maximum file size exceeded)", true},
        {"of no stated size, just above a lowered cap",
         with([&](UpdateInfo& o) { o.url = server.url("/Unstated.AppImage?src=updater"); }), key("maker"),
         "the download failed ((63) Maximum file size exceeded)", true, kUnstatedCap},
        {"of no stated size, at a lowered cap", with([&](UpdateInfo& o) { o.url = server.url("/AtTheCap.AppImage?src=updater"); }),
         key("maker"), "the download doesn't match the published digest", true, kUnstatedCap},
        {"a slash in the version", with([](UpdateInfo& o) { o.version = "1.4/../../x"; }), key("maker"),
         "the version text can't name a folder", false},
        {"dot dot", with([](UpdateInfo& o) { o.version = ".."; }), key("maker"), "the version text can't name a folder",
         false},
        {"a build without a key", good, "", "this copy can't update itself", false},
        {"not an AppImage", with([](UpdateInfo& o) { o.url = "https://127.0.0.1:1/corvelo.deb?src=updater"; }),
         key("maker"), "this copy can't update itself", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Cleared for each row, so that a folder found afterwards was made by this one.
        fs::remove_all(testsupport::process_root() / "home/.cache/velmora", ec);
        std::vector<InstallStage> stages;
        std::vector<fs::perms> modes;  // of the download folder and the folders above it
        auto r = install_update(c.offer, [&](const InstallStage& s) {
            // Permissions are read at the first stage, while the folder exists; a failed install
            // removes it again. The walk goes from corvelo-update-<version> through updates to
            // velmora, which gives the three entries compared below.
            if (stages.empty()) {
                for (fs::path p = download_dir(c.offer.version); p != testsupport::process_root() / "home/.cache"; p = p.parent_path())
                    modes.push_back(fs::status(p).permissions() & fs::perms::all);
            }
            stages.push_back(s);
        }, c.key, c.cap);
        ASSERT_FALSE(r);
        if (c.error.empty()) {
            EXPECT_TRUE(r.error().starts_with("the download failed (")) << r.error();
        } else {
            EXPECT_EQ(r.error(), c.error);
        }
        EXPECT_EQ(read_file(appimage_), before);
        EXPECT_FALSE(fs::exists(apps_ / ".Corvelo.AppImage.update"));
        EXPECT_FALSE(fs::exists(download_dir()));
        // No path for the record counts as no record.
        EXPECT_FALSE(update_record_path() && fs::exists(*update_record_path()));
        EXPECT_EQ(!stages.empty(), c.folder_made);
        if (c.folder_made) {
            EXPECT_EQ(stages.front(), InstallStage::downloading(0));
            EXPECT_EQ(modes, std::vector<fs::perms>(3, fs::perms::owner_all));
        }
        if (!c.folder_made) {
            EXPECT_FALSE(fs::exists(testsupport::process_root() / "home/.cache/velmora"));
        }
    }
    // Neither version was started in any of the rows, as both would have left a marker.
    EXPECT_FALSE(fs::exists(marker_));
}

TEST_F(Install, OnlyAnAppImageTheUserMayReplaceUpdatesItself) {
    LocalHttpServer server(site(), tls());
    const UpdateInfo good = offer(server);
    const std::string maker = key("maker");
    // The good setup is confirmed first, so the refusals that follow come from the one thing
    // changed.
    EXPECT_TRUE(can_install_in_place(good, maker));
    EXPECT_EQ(installed_exe(good.url), appimage_);

    // $APPIMAGE inherited from another image's program names that program, not this one.
    const std::string mount = std::getenv("APPDIR");
    for (const char* elsewhere : {"/tmp/.mount_EditorQx1", "", "relative"}) {
        setenv("APPDIR", elsewhere, 1);
        EXPECT_FALSE(can_install_in_place(good, maker)) << elsewhere;
        EXPECT_EQ(install_update(good, {}, maker).error(), "this copy can't update itself") << elsewhere;
    }
    unsetenv("APPDIR");
    EXPECT_FALSE(installed_exe(good.url));
    // Put back before the next checks; otherwise they would be refused because of APPDIR whatever
    // the folder's permissions were.
    setenv("APPDIR", mount.c_str(), 1);

    // Someone else who may write to the folder could swap the file, so write permission for the
    // group, or for others, is enough for a refusal, even though the owner has full access.
    fs::permissions(apps_, fs::perms::owner_all | fs::perms::group_write);
    EXPECT_FALSE(can_install_in_place(good, maker));
    auto r = install_update(good, {}, maker);
    EXPECT_EQ(r.error(), "this copy can't update itself");
    fs::permissions(apps_, fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
    EXPECT_FALSE(installed_exe(good.url));
    fs::permissions(apps_, fs::perms::owner_all);

    // The link leads to the very file accepted above, so it is refused for being a link.
    fs::create_symlink(appimage_, apps_ / "link.AppImage");
    setenv("APPIMAGE", (apps_ / "link.AppImage").c_str(), 1);
    EXPECT_FALSE(installed_exe(good.url));
    for (const char* bad : {"relative/Corvelo.AppImage", "", "/nowhere/Corvelo.AppImage"}) {
        setenv("APPIMAGE", bad, 1);
        EXPECT_FALSE(installed_exe(good.url)) << bad;
    }
    unsetenv("APPIMAGE");
    EXPECT_FALSE(installed_exe(good.url));
    // An existing absolute path, but a folder and not a file.
    setenv("APPIMAGE", apps_.c_str(), 1);
    EXPECT_FALSE(installed_exe(good.url));
}

// The processes whose command line holds the text, other than this test's own.
std::vector<std::string> processes_naming(const std::string& text) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string pid = e.path().filename().string();
        // Entries of /proc with names made of digits alone are processes; the rest is skipped.
        // This test is left out too.
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == std::to_string(::getpid())) continue;
        std::string cmdline;
        // A process can end between the listing and the read. It then no longer counts as running,
        // so the failure is passed over.
        try {
            cmdline = read_file(e.path() / "cmdline");
        } catch (...) {
            continue;
        }
        if (cmdline.find(text) != std::string::npos) found.push_back(pid);
    }
    return found;
}

TEST_F(Install, AnInstallEndedMidDownloadTakesCurlAndItsFolderWithIt) {
    ::signal(SIGPIPE, SIG_IGN);  // the trickle meets a closed connection
    LocalHttpServer server(site(), tls());
    UpdateInfo slow = offer(server);
    for (const char* mode : {"abandon", "die"}) {
        SCOPED_TRACE(mode);
        // The mode at the end makes the address differ between rounds, so the search for processes
        // further down can't find the other round's curl.
        slow.url = server.url(std::string("/Slow.AppImage?src=updater&") + mode);
        const fs::path log = dir_ / (std::string(mode) + ".log");
        const auto started = std::chrono::steady_clock::now();
        auto pid = platform::os::spawn(INSTALL_HELPER, {slow.version, slow.url, slow.sha256, slow.sig, key("maker"),
                                                        log.string(), mode});
        ASSERT_TRUE(pid);
        auto code = platform::os::wait_child(*pid);
        // The trickle alone would last about 15 seconds, so an end within 10 shows that the
        // download was cut off.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        if (std::string(mode) == "abandon") {
            // The helper returns 1 when the install reports an error, after writing that error to
            // its log.
            EXPECT_EQ(code, 1);
            EXPECT_TRUE(read_file(log).ends_with("error the install was abandoned\n")) << read_file(log);
            EXPECT_FALSE(fs::exists(download_dir()));
        } else {
            // wait_child reports an end by signal as 128 plus its number: 143 for SIGTERM. The
            // download folder is checked in the abandon round alone.
            EXPECT_EQ(code, 128 + SIGTERM);
        }
        // curl went with the install, whichever way it ended.
        EXPECT_TRUE(wait_for([&] { return processes_naming(slow.url).empty(); }, 5s)) << processes_naming(slow.url).size();
        EXPECT_EQ(read_file(appimage_).substr(0, 9), "#!/bin/sh");
        EXPECT_FALSE(fs::exists(apps_ / ".Corvelo.AppImage.update"));
    }
}

TEST(AppImageMagic, OnlyType2BytesAtEightToTen) {
    // The heads hold zero bytes, so their lengths are given: 4 + 4 + 3 = 11 reaches just past the
    // mark. The literals are split because E and A are hex digits and would otherwise be read as
    // part of the escape before them.
    struct Case { std::string head; bool appimage; };
    const std::vector<Case> cases = {
        {std::string("\x7f" "ELF\x02\x01\x01\x00" "AI\x02", 11), true},
        {std::string("\x7f" "ELF\x02\x01\x01\x00" "AI\x02\x00\x00\x00\x00\x00", 16), true},
        {std::string("\x7f" "ELF\x02\x01\x01\x00" "AI\x01", 11), false},  // type 1
        {std::string("\x7f" "ELF\x02\x01\x01\x00\x00\x00\x00", 11), false},  // a plain program
        {std::string("\x7f" "ELF\x02\x01\x01\x00" "AI", 10), false},  // cut short
        {"!<arch>\ndebian-binary", false},
        {"PK\x03\x04 a zip archive", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(has_appimage_magic(c.head), c.appimage) << testing::PrintToString(c.head);
    testsupport::TempDir dir;
    write_file(dir / "image", cases[1].head + "rest of the image");
    // Has the right three bytes, but at offset 0 and with nothing at 8. The missing file below has
    // to give false as well, not an exception.
    write_file(dir / "short", "AI\x02");
    EXPECT_TRUE(is_appimage_file(dir / "image"));
    EXPECT_FALSE(is_appimage_file(dir / "short"));
    EXPECT_FALSE(is_appimage_file(dir / "missing"));
}

// Uses the fixture for its valid APPIMAGE and APPDIR, so the offer alone decides. No row carries a
// signature and "ab" is no full digest, yet the first two pass: those are judged later, during the
// install. Scheme and file ending are matched without regard to case.
TEST_F(Install, AnOfferIsInstallableOnlyWithADigestASafeHttpsAddressAndAnAppImage) {
    const std::string k = "a2V5";
    struct Case { std::string url, sha256; bool ok; };
    const std::vector<Case> cases = {
        {"https://d.example/Corvelo.AppImage?src=updater", "ab", true},
        {"HTTPS://d.example/Corvelo.APPIMAGE?src=updater", "ab", true},
        {"https://d.example/Corvelo.AppImage?src=updater", "", false},
        {"http://d.example/Corvelo.AppImage?src=updater", "ab", false},
        {"https://d.example/Corvelo.msi?src=updater", "ab", false},
        {"https://d.example/corvelo_1.4.0_amd64.deb?src=updater", "ab", false},
        {"https://d.example/Corvelo.tar.gz?src=updater", "ab", false},
        {"https://d.example/a b.AppImage", "ab", false},
        {"https://d.example/a\".AppImage", "ab", false},
        {"https://velmora.app/en/apps/corvelo", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(can_install_in_place(UpdateInfo("1.4.0", "", c.url, c.sha256), k), c.ok) << c.url;
    }
    // The first row's offer again, refused now because the build has no key.
    EXPECT_FALSE(can_install_in_place(UpdateInfo("1.4.0", "", cases[0].url, "ab"), ""));
}

// Query and fragment are cut off before the last part is taken. A name that is empty, starts with
// a dot or holds a colon or backslash becomes "update"; percent escapes stay as they are.
TEST(DownloadFileName, IsTheAddressesLastPart) {
    struct Case { std::string url, want; };
    const std::vector<Case> cases = {
        {"https://d.example/dir/", "update"},
        {"https://d.example/Corvelo-1.4.0.AppImage?src=updater#top", "Corvelo-1.4.0.AppImage"},
        {"https://d.example/.hidden", "update"},
        {"https://d.example/My%20App.AppImage", "My%20App.AppImage"},
        {"https://d.example/a:b", "update"},
        {"https://d.example/a\\b", "update"},
        {"plain", "plain"},
        {"", "update"},
    };
    for (const auto& c : cases) EXPECT_EQ(download_file_name(c.url), c.want) << c.url;
}

// A repeated prefix goes as a whole, and other text is kept with its outer white space trimmed. A
// byte that isn't valid UTF-8 drops curl's words altogether and leaves the bare sentence.
TEST(DownloadFailureText, IsWhatCurlSaidWithoutItsPrefix) {
    struct Case { std::string said, want; };
    const std::vector<Case> cases = {
        {"curl: (6) Could not resolve host: d.example\n", "the download failed ((6) Could not resolve host: d.example)"},
        {"curl: curl: twice", "the download failed (twice)"},
        {"Warning: something\n", "the download failed (Warning: something)"},
        {"", "the download failed"},
        {" \n curl: \n", "the download failed (curl:)"},
        {"curl: (22) \xff", "the download failed"},
    };
    for (const auto& c : cases) EXPECT_EQ(download_failure_text(c.said), c.want) << c.said;
}

TEST(VersionNamesFolder, TakesOnlyPlainVersionTexts) {
    // Three dots pass because only "." and ".." have a meaning as folder names.
    for (const char* ok : {"1.4.0", "v1.4.0-rc.1+b7", "..."}) EXPECT_TRUE(version_names_folder(ok)) << ok;
    for (const char* bad : {"", ".", "..", "1/2", "1\\2", "1 2", "1.4.0\n", "é"}) EXPECT_FALSE(version_names_folder(bad)) << bad;
}

TEST_F(Install, TheRecordTellsOfAnUpdateThatDidNotTakeEffect) {
    const fs::path record = *update_record_path();
    EXPECT_EQ(record, testsupport::process_root() / "home/.local/share/velmora/updates/corvelo.txt");
    struct Case { std::string text; std::optional<std::string> want; };
    // Line one is the version being installed, line two the reason it failed. The app runs as
    // 0.1.5, so 1.4.0 means the update didn't take effect, while 0.1.5 or 0.1.4 leaves nothing to
    // tell. An empty second line gives an empty text, which differs from no result.
    const std::vector<Case> cases = {
        {"1.4.0\n", "the update didn't finish after the app quit"},
        {"1.4.0", "the update didn't finish after the app quit"},
        {"1.4.0\r\nthe setup stopped with code 2\n", "the setup stopped with code 2"},
        {"1.4.0\n\nmore\n", ""},
        {"0.1.5\n", std::nullopt},
        {"0.1.4\nfailed\n", std::nullopt},
        {"not a version\nfailed\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        write_file(record, c.text);
        EXPECT_EQ(take_update_record(), c.want) << c.text;
        // Reading uses the record up, even when it had nothing to tell, so a message appears once.
        EXPECT_FALSE(fs::exists(record)) << c.text;
    }
    // Bytes that aren't valid UTF-8 give no result and leave the file in place, so it is removed
    // by hand before the case of a missing record.
    write_file(record, "1.4.0\n\xff\n");
    EXPECT_EQ(take_update_record(), std::nullopt);
    EXPECT_TRUE(fs::exists(record));
    fs::remove(record);
    EXPECT_EQ(take_update_record(), std::nullopt);
}

}  // namespace
