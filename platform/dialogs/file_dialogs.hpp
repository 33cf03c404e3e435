#pragma once
// The desktop's open and save file dialogs, as something a task awaits without blocking the
// window:
//
//   auto path = co_await ask_open_file({"Import into Contacts", {"CSV", {"csv", "txt", "tsv"}}});
//   if (!path) co_return;   // cancelled
//
// The window installs the native dialogs; tests install their own. With none installed every
// dialog answers "cancelled". A task dropped while its dialog is open closes the dialog, so the
// user cannot pick a file that nobody reads or writes any more.
#include <coroutine>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/task.hpp"

namespace platform::dialogs {

// The records have written constructors on purpose: g++ 12 corrupts a brace-built aggregate
// handed straight to a coroutine (see platform/runtime/task.hpp).

// One file type: its name and the extensions it offers, without dots, matched in any case.
struct FileFilter {
    FileFilter() = default;
    FileFilter(std::string name, std::vector<std::string> extensions)
        : name(std::move(name)), extensions(std::move(extensions)) {}
    std::string name;
    std::vector<std::string> extensions;
};

struct OpenRequest {
    OpenRequest() = default;
    OpenRequest(std::string title, FileFilter filter) : title(std::move(title)), filter(std::move(filter)) {}
    std::string title;
    FileFilter filter;
};

struct SaveRequest {
    SaveRequest() = default;
    SaveRequest(std::string title, std::string proposed_name, FileFilter filter)
        : title(std::move(title)), proposed_name(std::move(proposed_name)), filter(std::move(filter)) {}
    std::string title;
    std::string proposed_name;
    FileFilter filter;
};

using Choice = std::optional<std::filesystem::path>;

// The answer of one dialog, shared by the dialog back end and the waiting task. Main thread only.
class Answer {
public:
    // The back end gives the chosen path, or none for a cancel; only the first answer counts.
    void give(Choice choice);
    // The back end's way to close its dialog when the waiting task goes before an answer.
    void on_abandon(std::function<void()> close) { abandon_ = std::move(close); }

    bool answered() const { return choice_.has_value(); }

private:
    friend class AnswerAwaiter;
    std::optional<Choice> choice_;
    std::function<void()> abandon_;
    runtime::Executor* waiter_ex_ = nullptr;
    std::shared_ptr<runtime::detail::Wakeup> waiter_;
};

// Shows the dialogs. Each call shows one dialog and answers it later through `answer`.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual void open_file(const OpenRequest& request, std::shared_ptr<Answer> answer) = 0;
    virtual void save_file(const SaveRequest& request, std::shared_ptr<Answer> answer) = 0;
};

// Installs the dialogs every later request goes to (null: everything is cancelled).
void set_file_dialogs(std::shared_ptr<FileDialogs> dialogs);
std::shared_ptr<FileDialogs> file_dialogs();

class AnswerAwaiter {
public:
    explicit AnswerAwaiter(std::shared_ptr<Answer> a) : a_(std::move(a)) {}
    AnswerAwaiter(const AnswerAwaiter&) = delete;
    AnswerAwaiter& operator=(const AnswerAwaiter&) = delete;
    ~AnswerAwaiter();
    bool await_ready() const { return a_->answered(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        a_->waiter_ex_ = &runtime::detail::executor_of(h);
        a_->waiter_ = std::make_shared<runtime::detail::Wakeup>();
        a_->waiter_->handle = h;
        a_->waiter_->armed = true;
    }
    Choice await_resume() { return a_->choice_ ? *a_->choice_ : Choice(); }

private:
    std::shared_ptr<Answer> a_;
};

// Shows the dialog now; awaiting the result gives the chosen path or none.
AnswerAwaiter ask_open_file(const OpenRequest& request);
AnswerAwaiter ask_save_file(const SaveRequest& request);

// A path as the user reads it (file names that are not UTF-8 shown readably).
std::string display_path(const std::filesystem::path& path);
std::string display_name(const std::filesystem::path& path);

}  // namespace platform::dialogs
