/*
 * Starts child processes and collects their exit codes. Both ways of starting go through one
 * function that checks the input, builds the argument and environment arrays, and then uses
 * posix_spawn, or fork and exec when the child must die with its parent. The two routes apply the
 * same options in the same order, so a change to one needs its match in the other. A plain spawn
 * leaves the caller to wait for the pid; a detached one is reaped by a background thread.
 */
#include "platform/os/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace platform::os {

namespace {

// A std::string may hold a NUL, but the C string given to exec ends there: "ab\0cd" would arrive
// as "ab".
bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// Ties the attributes and file actions to a scope, so they are destroyed on each way out of the
// function that uses them.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawnattr_init(&attr_);
        posix_spawn_file_actions_init(&actions_);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attr_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
};

// Opens `path` on descriptor `fd` in the child; false when that fails.
bool open_as(int fd, const char* path, int flags, mode_t mode) {
    int got = ::open(path, flags, mode);
    if (got < 0) return false;
    // When fd was closed, open may return that very number; closing it as a spare would undo the
    // work.
    if (got == fd) return true;
    bool ok = ::dup2(got, fd) == fd;
    ::close(got);
    return ok;
}

// posix_spawn cannot ask for the parent-death signal, so this start forks and sets it up in the
// child itself. Between fork and exec the child only makes system calls (no allocation, no
// locks); an exec that fails sends its errno back through a close-on-exec pipe.
std::expected<pid_t, int> fork_exec(const std::string& prog, std::vector<char*>& argv, std::vector<char*>& envp,
                                    const SpawnOptions& options, bool own_group) {
    // Copied to strings before the fork, because the child must not allocate.
    const std::string err_path = options.stderr_file ? options.stderr_file->string() : std::string();
    const std::string cwd = options.cwd ? options.cwd->string() : std::string();
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return std::unexpected(errno);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return std::unexpected(e);
    }
    if (pid == 0) {
        ::close(report[0]);
        int e = 0;
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) e = errno;
        // A parent that died before prctl took effect sends no signal any more; the changed parent
        // pid gives that away. The signal is tied to the thread that forked, so the child is also
        // killed when that thread ends.
        if (e == 0 && ::getppid() != parent) ::_exit(127);  // we are already gone
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        // Ignored signals and the blocked mask would both survive exec. Actions are reset before
        // the mask is cleared, so a signal let through then meets the default action and not a
        // handler of the parent. Numbers that libc keeps for itself are refused, hence the dropped
        // result.
        for (int sig = 1; e == 0 && sig < NSIG; ++sig)
            if (sig != SIGKILL && sig != SIGSTOP) (void)::sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        if (e == 0) ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (e == 0 && options.new_session && ::setsid() < 0) e = errno;
        // Skipped after setsid: a session leader already leads its group, and setpgid on it fails
        // with EPERM.
        if (e == 0 && !options.new_session && own_group && ::setpgid(0, 0) != 0) e = errno;
        if (e == 0 && options.null_stdio &&
            !(open_as(0, "/dev/null", O_RDONLY, 0) && open_as(1, "/dev/null", O_WRONLY, 0) &&
              open_as(2, "/dev/null", O_WRONLY, 0)))
            e = errno;
        // Comes after the null descriptors so that the file wins for descriptor 2, and before
        // chdir so that a relative name is taken against the parent's directory.
        if (e == 0 && !err_path.empty() && !open_as(2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)) e = errno;
        if (e == 0 && !cwd.empty() && ::chdir(cwd.c_str()) != 0) e = errno;
        if (e == 0) {
            ::execve(prog.c_str(), argv.data(), envp.data());
            e = errno;
        }
        (void)!::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(report[1]);
    // The parent's write end must be closed by now, or this read would never end. A successful
    // exec closes the child's end and gives 0 bytes; a failed step gives a whole errno.
    int e = 0;
    ssize_t n;
    do n = ::read(report[0], &e, sizeof e);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof e)) {
        int status = 0;
        // The failed child is reaped here, since the caller gets no pid to wait for.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return std::unexpected(e);
    }
    return pid;
}

std::expected<pid_t, int> start(const std::filesystem::path& program, const std::vector<std::string>& args,
                                const SpawnOptions& options, bool own_group) {
    const std::string prog = program.string();
    // There is no PATH search, and an absolute program is not affected by a change of directory in
    // the child.
    if (prog.empty() || !program.is_absolute() || has_nul(prog)) return std::unexpected(EINVAL);
    for (const auto& a : args)
        if (has_nul(a)) return std::unexpected(EINVAL);
    for (const auto& [k, v] : options.env)
        if (k.empty() || k.find('=') != std::string::npos || has_nul(k) || has_nul(v)) return std::unexpected(EINVAL);
    if (options.cwd && has_nul(options.cwd->string())) return std::unexpected(EINVAL);
    if (options.stderr_file && (options.stderr_file->empty() || has_nul(options.stderr_file->string())))
        return std::unexpected(EINVAL);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(prog.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The environment: ours, minus the replaced names, plus the given ones.
    std::vector<std::string> extra;
    // Filled completely before envp takes pointers into it; a later push_back could move the
    // strings and leave those pointers dangling.
    for (const auto& [k, v] : options.env) extra.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        bool replaced = false;
        // The name must be followed by '=': "PATH" replaces "PATH=/bin" but not "PATHS=x", whose
        // character at index 4 is 'S'. The size test keeps that index in range.
        for (const auto& [k, v] : options.env)
            if (entry.size() > k.size() && entry.starts_with(k) && entry[k.size()] == '=') replaced = true;
        if (!replaced) envp.push_back(*e);
    }
    for (auto& x : extra) envp.push_back(x.data());
    envp.push_back(nullptr);

    if (options.die_with_parent) return fork_exec(prog, argv, envp, options, own_group);

    SpawnSetup s;
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The actions of these two signals cannot be changed.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&s.attr_, &none);
    posix_spawnattr_setsigdefault(&s.attr_, &all);
    if (options.new_session) {
        flags |= POSIX_SPAWN_SETSID;  // a session leader leads its own group too
    } else if (own_group) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 stands for the child's own pid, making it the leader of a new group.
        posix_spawnattr_setpgroup(&s.attr_, 0);
    }
    // The attributes set above take effect only through their flags, so this follows the last
    // change to flags.
    posix_spawnattr_setflags(&s.attr_, flags);
    // File actions run in the child in the order they are added, so the stderr file replaces
    // /dev/null on descriptor 2 and is opened before the directory changes.
    if (options.null_stdio) {
        posix_spawn_file_actions_addopen(&s.actions_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&s.actions_, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&s.actions_, 2, "/dev/null", O_WRONLY, 0);
    }
    std::string err_path;
    if (options.stderr_file) {
        err_path = options.stderr_file->string();
        posix_spawn_file_actions_addopen(&s.actions_, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    std::string cwd;
    if (options.cwd) {
        cwd = options.cwd->string();
        posix_spawn_file_actions_addchdir_np(&s.actions_, cwd.c_str());
    }

    pid_t pid = 0;
    int rc = posix_spawn(&pid, prog.c_str(), &s.actions_, &s.attr_, argv.data(), envp.data());
    // posix_spawn returns the error number itself; errno is not the place to look.
    if (rc != 0) return std::unexpected(rc);
    return pid;
}

}  // namespace

std::expected<pid_t, int> spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
                                const SpawnOptions& options) {
    return start(program, args, options, false);
}

std::expected<void, int> spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                                        const SpawnOptions& options) {
    // With a group of its own the child is not hit by signals sent to ours, such as Ctrl-C in a
    // terminal.
    auto pid = start(program, args, options, true);
    if (!pid) return std::unexpected(pid.error());
    // Reap the child whenever it ends so that it leaves no zombie behind.
    try {
        std::thread([p = *pid] { (void)wait_child(p); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child still runs; it stays a zombie until we exit.
    }
    return {};
}

namespace {

// Follows the shell's convention: exit(3) gives 3, and death by SIGKILL (9) gives 128 + 9 = 137,
// which a plain exit(137) would give as well.
int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

}  // namespace

// An empty optional means still running. Once a code is returned the child is reaped, so the pid
// must not be waited for again: the system may give it to another process.
std::expected<std::optional<int>, int> try_wait_child(pid_t pid) {
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == 0) return std::optional<int>();
        if (r == pid) return std::optional<int>(exit_code_of(status));
        if (r < 0 && errno == EINTR) continue;
        return std::unexpected(errno);
    }
}

// Blocks until the child ends, going back to waiting when a signal interrupts. A pid that is no
// child of ours, or was already reaped, gives ECHILD.
std::expected<int, int> wait_child(pid_t pid) {
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, 0);
        if (r == pid) break;
        if (r < 0 && errno == EINTR) continue;
        return std::unexpected(errno);
    }
    return exit_code_of(status);
}

}  // namespace platform::os
