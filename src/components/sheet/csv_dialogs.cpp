/*
 * Moves a table between the cockpit and a CSV file the user picks. Both dialogs are coroutines
 * that wait for the file dialog and end quietly when it is cancelled. The import then reads the
 * file on the blocking pool, cleans up its encoding, changes the cockpit and resets the view, in
 * that order, so a failed read leaves the lines alone. The export writes text that its caller has
 * already prepared. The two file helpers return the system's error text, which ends up in the
 * notice.
 */
#include "src/components/sheet/csv_dialogs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <expected>
#include <fmt/format.h>

#include "platform/dialogs/file_dialogs.hpp"
#include "platform/os/error.hpp"
#include "platform/runtime/blocking.hpp"
#include "platform/text/utf8.hpp"
#include "src/model/csv_import.hpp"

namespace corvelo::components::sheet {

namespace dialogs = platform::dialogs;
using platform::runtime::Task;

namespace {

// The whole file, or the system's error text.
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
    // O_CLOEXEC keeps the descriptor from leaking into a program started while the file is open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(platform::os::last_os_error_text());
    std::string bytes;
    char buf[65536];
    // A read may return less than the buffer holds, so only a result of 0 means the end of the
    // file.
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the call before it read anything; trying again loses nothing.
            if (errno == EINTR) continue;
            // Taken before close, which may overwrite errno.
            auto error = platform::os::last_os_error_text();
            ::close(fd);
            return std::unexpected(error);
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// Creates the file or replaces its contents; the system's error text when that fails.
std::optional<std::string> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
    // The process's umask narrows 0666 for a new file; an existing file keeps its permissions.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return platform::os::last_os_error_text();
    std::size_t done = 0;
    // A write may accept only part of the data. Of 100000 bytes, a first write that takes 65536
    // leaves 34464 for the next round. Empty input skips the loop and leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            auto error = platform::os::last_os_error_text();
            ::close(fd);
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so success is claimed only after it.
    if (::close(fd) != 0) return platform::os::last_os_error_text();
    return std::nullopt;
}

}  // namespace

std::string export_file_name(model::TableKind table) {
    switch (table) {
        case model::TableKind::Goals: return "weekly-goals.csv";
        case model::TableKind::Actions: return "field-progress.csv";
        case model::TableKind::Signals: return "weak-signals.csv";
        case model::TableKind::Questions: return "open-questions.csv";
        case model::TableKind::Contacts: return "contacts.csv";
    }
    return "table.csv";
}

// The parameters are taken by value because the coroutine goes on after its caller has returned,
// when references could dangle.
Task<void> import_csv_dialog(CockpitSignal cockpit, TextSignal search, OptionalTextSignal filter,
                             OptionalTextSignal notice, platform::text::Day today, model::TableKind table) {
    const dialogs::OpenRequest request{fmt::format("Import into {}", model::table_title(table)),
                                       {"CSV", {"csv", "txt", "tsv"}}};
    // Awaited through locals: g++ 12 mishandles temporaries that live across a co_await.
    dialogs::AnswerAwaiter dialog = dialogs::ask_open_file(request);
    dialogs::Choice path = co_await dialog;
    if (!path) co_return;

    const std::string name = dialogs::display_name(*path);
    const std::filesystem::path chosen = *path;
    // The closure holds its own copy of the path, as it runs on another thread.
    auto job = platform::runtime::spawn_blocking([chosen] { return read_whole_file(chosen); });
    auto read = co_await job;
    if (read.cancelled()) co_return;
    // Two things can fail: the job itself, which then has no value but a message, or the reading
    // inside it, whose error text is in the value. The inner result may be looked at only once the
    // outer one is there.
    if (!read.has_value() || !read.value()) {
        const std::string error = read.has_value() ? read.value().error() : read.message();
        notice.set(fmt::format("Nothing imported from {}. The file could not be read: {}", name, error));
        co_return;
    }

    // Bytes that aren't valid UTF-8 are dealt with here, so the import and the cells it fills get
    // valid text.
    const std::string text = platform::text::to_valid_utf8(*read.value());
    model::ImportOutcome outcome;
    {
        // The block ends write access to the cockpit before the other signals are set.
        auto doc = cockpit.write();
        outcome = model::import_rows_from_csv(*doc, table, text, today);
    }
    filter.set(std::nullopt);
    search.set(std::string());
    notice.set(model::import_report_text(table, name, outcome));
}

// The line count serves only the notice, so it has to match the csv passed with it.
Task<void> export_csv_dialog(std::string csv, OptionalTextSignal notice, std::uint64_t lines, model::TableKind table) {
    const dialogs::SaveRequest request{fmt::format("Export {}", model::table_title(table)), export_file_name(table),
                                       {"CSV", {"csv"}}};
    // Named locals for the same reason as in import_csv_dialog.
    dialogs::AnswerAwaiter dialog = dialogs::ask_save_file(request);
    dialogs::Choice path = co_await dialog;
    if (!path) co_return;
    const std::string shown = dialogs::display_path(*path);
    if (auto error = write_whole_file(*path, csv)) notice.set(fmt::format("Could not save {}: {}", shown, *error));
    else notice.set(fmt::format("{} lines saved to {}", lines, shown));
}

}  // namespace corvelo::components::sheet
