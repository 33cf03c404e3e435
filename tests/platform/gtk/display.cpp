/*
 * Runs one Xvfb child per process and points the environment at it. The first call starts the
 * server, reads the display number it chose from a pipe and registers the cleanup for exit; later
 * calls return the stored result, even a failure.
 */
#include "tests/platform/gtk/display.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {
namespace {

pid_t xvfb_pid = 0;

// The guard matters because kill with pid 0 would signal the whole process group. Waiting
// afterwards reaps the child.
void stop_display() {
    if (xvfb_pid > 0) {
        kill(xvfb_pid, SIGTERM);
        waitpid(xvfb_pid, nullptr, 0);
        xvfb_pid = 0;
    }
}

}  // namespace

bool start_private_display() {
    static const bool started = [] {
        int fds[2];
        if (pipe(fds) != 0) return false;
        // The child inherits the writing end under the same number, so that number can go on its
        // command line.
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1400x900x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent's copy must be closed, or the read below would block forever if Xvfb died
        // without writing.
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            return false;
        }
        xvfb_pid = pid;
        std::atexit(stop_display);
        setenv("DISPLAY", (":" + number).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        return true;
    }();
    return started;
}

}  // namespace testsupport
