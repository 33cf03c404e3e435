#pragma once
// Starting processes: always a program given by absolute path and a vector of arguments.
// No shell, no PATH search, never the current folder: each argument reaches the program as
// exactly one argument, whatever characters it holds.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::os {

struct SpawnOptions {
    // Variables set (or replaced) in the child on top of this process's environment.
    std::vector<std::pair<std::string, std::string>> env;
    // The child's working folder; this process's own when none.
    std::optional<std::filesystem::path> cwd;
    // Standard input, output and error of the child go to /dev/null.
    bool null_stdio = false;
    // Standard error goes to this file instead, created or emptied with mode 0600.
    std::optional<std::filesystem::path> stderr_file;
    // The child starts a session of its own: no terminal, and nothing sent to our session or
    // process group reaches it.
    bool new_session = false;
    // The child is killed (SIGKILL) when this process ends, however it ends: a helper such as
    // a download must not run on without us. Linux ties this to the thread that starts the
    // child, so start such a child from a thread that lives as long as the child is wanted.
    bool die_with_parent = false;
};

// Starts the program and returns its process id, or the errno that kept it from starting:
// EINVAL for a relative program path or a NUL inside an argument or variable, else what
// posix_spawn reports (ENOENT, EACCES, ENOEXEC, ...). The caller must wait_child it.
std::expected<pid_t, int> spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
                                const SpawnOptions& options = {});

// Starts the program in a process group of its own (it outlives this program and a Ctrl-C
// in our terminal does not reach it) and reaps it in the background; nothing waits for it.
std::expected<void, int> spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                                        const SpawnOptions& options = {});

// Asks, without waiting, whether a child started by spawn has ended: its exit code (as
// wait_child gives it) once it has, none while it runs, or the errno of waitpid.
std::expected<std::optional<int>, int> try_wait_child(pid_t pid);

// Waits for a child started by spawn. Its exit code, 128 + the signal number when a signal
// ended it, or the errno of waitpid.
std::expected<int, int> wait_child(pid_t pid);

}  // namespace platform::os
