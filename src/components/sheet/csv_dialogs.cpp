#include "src/components/ui/edit.hpp"
#include "src/components/sheet/csv_dialogs.hpp"

#include <expected>
#include <fmt/format.h>

#include "platform/dialogs/file_dialogs.hpp"
#include "platform/os/error.hpp"
#include "platform/os/file.hpp"
#include "platform/runtime/blocking.hpp"
#include "platform/text/utf8.hpp"
#include "src/model/csv_import.hpp"

namespace corvelo::components::sheet {

namespace dialogs = platform::dialogs;
using platform::runtime::Task;

namespace {

// Why a file could not be read or written, as the end of a sentence.
std::string reason(int error, platform::os::ReadLimit limit = {}) {
    return platform::os::file_error_text(error, limit);
}

// What the reader thread makes of the chosen file: why it could not be read, or its lines (or
// the import's own failure sentence when no heading was found).
struct ReadCsv {
    std::optional<std::string> unreadable;
    std::expected<model::CsvLines, std::string> lines;
};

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
    // Reading, the UTF-8 pass and the parse run on the pool, so that a large file leaves the
    // window answering; only a regular file of a bounded size is read.
    auto job = platform::runtime::spawn_blocking([chosen, table] {
        const platform::os::ReadLimit limit{model::kMaxImportBytes};
        auto bytes = platform::os::read_file(chosen, limit);
        if (!bytes) return ReadCsv{reason(bytes.error(), limit), std::unexpected(std::string())};
        std::string text = platform::text::to_valid_utf8(*bytes);
        std::string().swap(*bytes);  // held no longer than needed: a large file is held twice at most
        return ReadCsv{std::nullopt, model::read_csv_lines(table, text)};
    });
    auto read = co_await job;
    if (read.cancelled()) co_return;
    if (!read.has_value() || read.value().unreadable) {
        const std::string error = read.has_value() ? *read.value().unreadable : read.message();
        notice.set(fmt::format("Nothing imported from {}. The file could not be read: {}.", name, error));
        co_return;
    }

    auto& lines = read.value().lines;
    const model::ImportOutcome outcome =
        lines ? edit(cockpit, {model::ImportLines{table, std::make_shared<const model::CsvLines>(std::move(*lines)), today}}).imported
              : model::ImportOutcome(std::unexpected(lines.error()));
    filter.set(std::nullopt);
    search.set(std::string());
    notice.set(model::import_report_text(table, name, outcome));
}

Task<void> export_csv_dialog(std::string csv, OptionalTextSignal notice, std::uint64_t lines, model::TableKind table) {
    const dialogs::SaveRequest request{fmt::format("Export {}", model::table_title(table)), export_file_name(table),
                                       {"CSV", {"csv"}}};
    dialogs::AnswerAwaiter dialog = dialogs::ask_save_file(request);
    dialogs::Choice path = co_await dialog;
    if (!path) co_return;
    const std::string shown = dialogs::display_path(*path);
    // Written off the main thread, beside the file and then renamed over it: a failed export
    // leaves the old file whole, and a pipe in its place is refused without being opened.
    const std::filesystem::path chosen = *path;
    auto job = platform::runtime::spawn_blocking(
        [chosen, csv = std::move(csv)] { return platform::os::write_file_atomically(chosen, csv); });
    auto written = co_await job;
    if (written.cancelled()) co_return;
    if (!written.has_value() || !written.value()) {
        const std::string error = written.has_value() ? reason(written.value().error()) : written.message();
        notice.set(fmt::format("Could not save {}: {}", shown, error));
        co_return;
    }
    notice.set(fmt::format("{} lines saved to {}", lines, shown));
}

}  // namespace corvelo::components::sheet
