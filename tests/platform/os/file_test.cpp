/*
 * Runs the file functions on real files in a temporary folder and compares contents, permissions
 * and exact error numbers. The helpers build what the functions have to cope with: pipes, sockets,
 * links and a folder that takes no new file. The reading tests cover the kind of file, the size
 * cap and the comparison with known bytes; the writing tests cover writes in full, in place and by
 * rename. Folder listings after a write show that no temporary file stays behind. Tests that close
 * a folder or lower a process limit undo that before they check results.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <vector>
#include <string>
#include <thread>

#include "platform/os/file.hpp"
#include "tests/support/temp_env.hpp"

namespace os = platform::os;
namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// Bytes that differ from each other at every position, longer than one read chunk.
std::string long_text(std::size_t n) {
    std::string s(n, '\0');
    // The letters a to w repeat every 23 bytes, which shares no factor with a power of two. Blocks
    // of 4096 bytes therefore start with different letters, 'a', 'c', 'e' and so on, and a block
    // lost or read twice shows.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
    return s;
}

// A listening Unix socket at a path, for as long as it lives.
class Socket {
public:
    explicit Socket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        // The chain stops at the first failure, so bind and listen never run on a bad descriptor.
        // The expectation reports a failure but lets the test go on.
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 1) == 0;
        EXPECT_TRUE(bound_) << path;
    }
    // Closing the descriptor does not remove the socket's name from the folder.
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

private:
    int fd_;
    bool bound_ = false;
};

// Makes a folder take no new file while the files in it stay writable: for root, which any
// mode lets through, by the immutable flag. False when this file system allows neither.
bool close_folder(const fs::path& folder, bool closed) {
    // Mode 0555 takes away the right to add or remove names, while the files keep their own modes
    // and can still be written.
    if (::geteuid() != 0) return ::chmod(folder.c_str(), closed ? 0555 : 0755) == 0;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // The present flags are read first so that the immutable bit alone changes and the folder's
    // other flags survive. If this fails, nothing is set, and the descriptor is closed in either
    // case.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = closed ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file type. Follows
    // links, and gives 0 when the file cannot be looked up.
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    // A folder is listed in no fixed order, so the names are sorted to compare with a literal
    // list.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(OsFile, ReadingTakesOnlyARegularFileAndNamesWhyNot) {
    TempDir dir;
    write_file(dir / "plain", "bytes\n");
    write_file(dir / "empty", "");
    fs::create_directories(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);  // must not wait for a writer
    Socket listening(dir / "socket");                       // opening it would fail with ENXIO
    fs::create_symlink(dir / "plain", dir / "link");
    fs::create_symlink("synced/not-yet", dir / "dangling");
    fs::create_symlink("/dev/zero", dir / "device");  // never ends
    struct Case {
        const char* name;
        std::expected<std::string, int> want;
    };
    // A link counts as what it points to: "link" reads like the plain file and "device" is refused
    // like the device itself. "plain/below" uses a file as if it were a folder.
    const Case cases[] = {
        {"plain", "bytes\n"},
        {"empty", ""},
        {"link", "bytes\n"},
        {"missing", std::unexpected(ENOENT)},
        {"dangling", std::unexpected(ENOENT)},
        {"plain/below", std::unexpected(ENOTDIR)},
        {"folder", std::unexpected(EISDIR)},
        {"pipe", std::unexpected(EINVAL)},
        {"socket", std::unexpected(EINVAL)},
        {"device", std::unexpected(EINVAL)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(os::read_file(dir / c.name), c.want);
    }
    // The kind of file decides before the cap does: an endless device gives EINVAL here, not
    // EFBIG.
    EXPECT_EQ(os::read_file("/dev/zero", {.max_bytes = 10}), std::unexpected(EINVAL));
}

TEST(OsFile, ASizeCapRefusesALargerFileWithoutReadingOrReservingIt) {
    TempDir dir;
    write_file(dir / "ten", "0123456789");
    // The cap is inclusive: ten bytes pass a cap of 10 and fail a cap of 9.
    EXPECT_EQ(os::read_file(dir / "ten", {.max_bytes = 10}), "0123456789");
    EXPECT_EQ(os::read_file(dir / "ten", {.max_bytes = 9}), std::unexpected(EFBIG));
    // A sparse file of a terabyte: refused at once, and no terabyte is asked of the allocator.
    {
        int fd = ::open((dir / "huge").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // The one is widened to off_t before the shift, since 1 << 40 does not fit in an int.
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0);
        ::close(fd);
    }
    EXPECT_EQ(os::read_file(dir / "huge", {.max_bytes = 4 << 20}), std::unexpected(EFBIG));
    EXPECT_EQ(os::read_file_unless(dir / "huge", "", {.max_bytes = 4 << 20}), std::unexpected(EFBIG));
}

TEST(OsFile, ReadingAgainstKnownBytesGivesNoneOnlyForExactlyThoseBytes) {
    TempDir dir;
    const std::string known = long_text(200000);
    std::string late = known;
    // '!' is not among the letters of long_text, so this byte surely differs.
    late[150000] = '!';
    struct Case {
        const char* what;
        std::string on_disk;
    };
    // The second case appends the known bytes from index 1 on, so it has the same length and
    // differs in its first byte alone. A comparison of sizes would not tell it from the known
    // text.
    const Case cases[] = {
        {"the same bytes", known},
        {"a difference at the first byte", std::string("!").append(known, 1)},
        {"a difference after the first chunks", late},
        {"a file that ends early", known.substr(0, 100000)},
        {"a file that goes on", known + "more"},
        {"an empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir / "f", c.on_disk);
        // There are three outcomes: an error, no value when the file holds exactly the known
        // bytes, or the file's whole content.
        auto got = os::read_file_unless(dir / "f", known);
        ASSERT_TRUE(got);
        if (c.on_disk == known) EXPECT_EQ(*got, std::nullopt);
        else EXPECT_EQ(*got, c.on_disk);
    }
    write_file(dir / "f", "");
    // An empty file against empty known bytes is a match, so it gives no value rather than an
    // empty string.
    auto empty = os::read_file_unless(dir / "f", "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, std::nullopt);
    EXPECT_EQ(os::read_file_unless(dir / "missing", known), std::unexpected(ENOENT));
}

TEST(OsFile, WritingAllGoesOnThroughPartialWritesToANonBlockingPipe) {
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    // Only the write end is non-blocking. Once the pipe is full, a write there returns short or
    // with EAGAIN, and write_all has to wait and carry on from where it stopped.
    ASSERT_EQ(::fcntl(p[1], F_SETFL, O_NONBLOCK), 0);
    const std::string bytes = long_text(1 << 20);  // far more than the pipe holds
    std::string got;
    // The pipe must be drained while write_all runs, or it could never finish. `got` needs no lock
    // because the main thread looks at it after the join.
    std::thread reader([&] {
        char buf[4096];
        for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    });
    EXPECT_TRUE(os::write_all(p[1], bytes));
    ::close(p[1]);
    // The write end has to be closed before this join: the reader's loop ends when read returns 0,
    // which happens once no write end is open.
    reader.join();
    ::close(p[0]);
    EXPECT_EQ(got, bytes);
}

TEST(OsFile, WritingAFileCreatesOrEmptiesIt) {
    TempDir dir;
    EXPECT_TRUE(os::write_file(dir / "f", "first, longer"));
    EXPECT_EQ(read_file(dir / "f"), "first, longer");
    // The second text is shorter than the first, so old bytes left after it would show.
    EXPECT_TRUE(os::write_file(dir / "f", "second"));
    EXPECT_EQ(read_file(dir / "f"), "second");
    EXPECT_EQ(os::write_file(dir / "no" / "f", "x"), std::unexpected(ENOENT));
}

TEST(OsFile, ReplacingLeavesTheWholeNewFileOrTheOldOneAndNoTemporaryFile) {
    TempDir dir;
    const fs::path target = dir / "doc.json";
    EXPECT_TRUE(os::replace_file(target, "new", dir / "doc.1.tmp"));
    EXPECT_EQ(read_file(target), "new");
    // The same temporary name works again because the first rename took it away.
    EXPECT_TRUE(os::replace_file(target, "newer", dir / "doc.1.tmp"));
    EXPECT_EQ(read_file(target), "newer");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.json"});

    // Someone else's file under the temporary name is never touched.
    write_file(dir / "doc.2.tmp", "theirs");
    // The temporary file must be a new one, so a name already in use stops the replace before the
    // target is touched.
    EXPECT_EQ(os::replace_file(target, "mine", dir / "doc.2.tmp"), std::unexpected(EEXIST));
    EXPECT_EQ(read_file(dir / "doc.2.tmp"), "theirs");
    EXPECT_EQ(read_file(target), "newer");
    fs::remove(dir / "doc.2.tmp");

    // A folder in the document's place: the rename fails and the temporary file goes.
    fs::create_directories(dir / "taken" / "inside");
    EXPECT_EQ(os::replace_file(dir / "taken", "x", dir / "taken.tmp"), std::unexpected(EISDIR));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"doc.json", "taken"}));

    EXPECT_EQ(os::replace_file(dir / "no" / "doc.json", "x", dir / "no" / "doc.tmp"), std::unexpected(ENOENT));
}

TEST(OsFile, AStampTellsAReplacedOrRewrittenFileFromTheSameOne) {
    TempDir dir;
    const fs::path target = dir / "doc.json";
    auto first = os::replace_file(target, "one", dir / "doc.1.tmp");
    ASSERT_TRUE(first);
    EXPECT_EQ(os::stamp_of(target), *first) << "the replace gives the stamp of the file it put in place";
    os::FileStamp read_stamp;
    // The empty braces keep the default limit. The last argument receives the stamp of the file
    // that was read.
    EXPECT_EQ(os::read_file(target, {}, &read_stamp), "one");
    EXPECT_EQ(read_stamp, *first);
    EXPECT_EQ(os::stamp_of(target), *first) << "reading changes nothing";

    auto second = os::replace_file(target, "two", dir / "doc.1.tmp");
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first) << "a rename brings another inode";
    // This is the test helper, not the function under test. The text has 15 bytes where "two" has
    // 3, so the change shows by size even if the clock has not moved on.
    write_file(target, "three, in place");
    EXPECT_NE(os::stamp_of(target), *second) << "a write in place another size";
    EXPECT_EQ(os::stamp_of(dir / "missing"), std::unexpected(ENOENT));
}

TEST(OsFile, WritingAtomicallyRefusesWhatIsNoRegularFileAtOnceAndFollowsALink) {
    TempDir dir;
    write_file(dir / "old.csv", "old bytes");
    write_file(dir / "private.csv", "contacts");
    ASSERT_EQ(::chmod((dir / "private.csv").c_str(), 0600), 0);
    fs::create_directories(dir / "folder");
    fs::create_directories(dir / "synced");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);  // nobody reads it: opening would wait
    Socket listening(dir / "socket");
    write_file(dir / "real.csv", "linked");
    fs::create_symlink(dir / "real.csv", dir / "link.csv");
    fs::create_symlink(dir / "pipe", dir / "link-to-pipe");
    fs::create_symlink("synced/not-yet.csv", dir / "dangling.csv");
    // The mask can be read only by setting another, so it is set to 0 and put back at once. With a
    // mask of 022 a new file gets 0666 & ~022 = 0644.
    const mode_t usual = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }();
    struct Case {
        const char* name;
        std::expected<void, int> want;
        const char* file;  // the file that holds the bytes afterwards
        mode_t mode;       // and its permissions
    };
    // An existing file passes its permissions on to the new content, so private.csv stays 0600
    // although a new file would get the usual mode. Writing through a link changes the file it
    // points to, and a dangling link has its target created.
    const Case cases[] = {
        {"new.csv", {}, "new.csv", usual},
        {"old.csv", {}, "old.csv", usual},
        {"private.csv", {}, "private.csv", 0600},
        {"link.csv", {}, "real.csv", usual},
        {"dangling.csv", {}, "synced/not-yet.csv", usual},
        {"pipe", std::unexpected(EINVAL), nullptr, 0},
        {"link-to-pipe", std::unexpected(EINVAL), nullptr, 0},
        {"socket", std::unexpected(EINVAL), nullptr, 0},
        {"folder", std::unexpected(EISDIR), nullptr, 0},
        {"missing/new.csv", std::unexpected(ENOENT), nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(os::write_file_atomically(dir / c.name, "x,y"), c.want);
        if (c.file) {
            EXPECT_EQ(read_file(dir / c.file), "x,y");
            EXPECT_EQ(mode_of(dir / c.file), c.mode);
        }
    }
    // A rename onto the name that was passed in would have put a plain file in place of the link,
    // so the links must still be links.
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.csv"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_TRUE(fs::is_socket(dir / "socket"));
    EXPECT_EQ(os::write_file_atomically("/dev/null", "x"), std::unexpected(EINVAL));
    // Every name here was made by the test or is new.csv, so a temporary file left by a failed or
    // finished write would show.
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"dangling.csv", "folder", "link-to-pipe", "link.csv", "new.csv", "old.csv",
                                        "pipe", "private.csv", "real.csv", "socket", "synced"}));
}

TEST(OsFile, AFolderThatTakesNoNewFileHasItsWritableFileWrittenInPlace) {
    TempDir dir;
    fs::create_directories(dir / "shared");
    write_file(dir / "shared" / "mine.csv", "a longer old text");
    ASSERT_EQ(::chmod((dir / "shared" / "mine.csv").c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat((dir / "shared" / "mine.csv").c_str(), &before), 0);
    if (!close_folder(dir / "shared", true)) GTEST_SKIP() << "this file system cannot close a folder";
    // Both results are kept and checked after the folder is open again. A fatal check in between
    // would leave the folder closed, and its contents could not be removed.
    const auto written = os::write_file_atomically(dir / "shared" / "mine.csv", "x,y");
    const auto made = os::write_file_atomically(dir / "shared" / "new.csv", "x,y");
    ASSERT_TRUE(close_folder(dir / "shared", false));
    EXPECT_TRUE(written);
    EXPECT_EQ(read_file(dir / "shared" / "mine.csv"), "x,y");
    EXPECT_EQ(mode_of(dir / "shared" / "mine.csv"), 0640u);
    struct stat after {};
    ASSERT_EQ(::stat((dir / "shared" / "mine.csv").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, not a new one
    // A file that is not there yet cannot be written in place.
    EXPECT_FALSE(made);
    EXPECT_EQ(names_in(dir / "shared"), std::vector<std::string>{"mine.csv"});
}

TEST(OsFile, FileErrorsReadAsTheEndOfASentence) {
    struct Case {
        int error;
        os::ReadLimit limit;
        std::string want;
    };
    // The limit matters for EFBIG alone: 256u << 20 is a whole number of MiB and is named as such,
    // 1000 is not and is given in bytes. With EACCES the same limit leaves no trace, and the
    // system's text and number are used.
    const Case cases[] = {
        {EINVAL, {}, "it is not a regular file (a pipe, a device or a socket)"},
        {EFBIG, {256u << 20}, "it is larger than 256 MiB"},
        {EFBIG, {1000}, "it is larger than 1000 bytes"},
        {EISDIR, {}, "Is a directory (os error 21)"},
        {EACCES, {256u << 20}, "Permission denied (os error 13)"},
    };
    for (const auto& c : cases) EXPECT_EQ(os::file_error_text(c.error, c.limit), c.want);
}

TEST(OsFile, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
    TempDir dir;
    write_file(dir / "out.csv", "old bytes");
    // A file size limit makes the write fail part way, whoever runs the test.
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default this signal ends the process. When it is ignored, the write returns EFBIG
    // instead.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Lowering just the soft limit allows it to be raised again without privileges. The write can
    // store four bytes before it fails.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto r = os::write_file_atomically(dir / "out.csv", long_text(100000));
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, old_handler);
    // Checked after the limit is lifted, since the test's own output may go to a file that the
    // limit would cut short too.
    EXPECT_EQ(r, std::unexpected(EFBIG));
    EXPECT_EQ(read_file(dir / "out.csv"), "old bytes");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.csv"});
}
