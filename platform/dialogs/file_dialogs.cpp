/*
 * Connects a task awaiting a file dialog with the installed back end. An ask function creates an
 * Answer, hands it to the back end and returns an awaiter on it. Giving a choice wakes the task;
 * destroying the awaiter before that closes the dialog instead.
 */
#include "platform/dialogs/file_dialogs.hpp"

#include <glib.h>

namespace platform::dialogs {

namespace {

std::shared_ptr<FileDialogs>& installed() {
    static std::shared_ptr<FileDialogs> d;
    return d;
}

std::string display_form(const std::string& raw) {
    gchar* shown = g_filename_display_name(raw.c_str());
    std::string out(shown ? shown : raw.c_str());
    g_free(shown);
    return out;
}

}  // namespace

void Answer::give(Choice choice) {
    if (choice_) return;
    choice_ = std::move(choice);
    abandon_ = nullptr;
    // The wake-up goes through the waiting task's executor instead of being fired directly from
    // the back end's call.
    if (waiter_ && waiter_ex_) waiter_ex_->post([w = waiter_] { w->fire(); });
    waiter_.reset();
    waiter_ex_ = nullptr;
}

AnswerAwaiter::~AnswerAwaiter() {
    if (a_->waiter_) a_->waiter_->armed = false;
    a_->waiter_.reset();
    a_->waiter_ex_ = nullptr;
    if (!a_->answered() && a_->abandon_) {
        // Moved out and cleared before the call, so the close function cannot run a second time.
        auto close = std::move(a_->abandon_);
        a_->abandon_ = nullptr;
        close();
    }
}

void set_file_dialogs(std::shared_ptr<FileDialogs> dialogs) { installed() = std::move(dialogs); }
std::shared_ptr<FileDialogs> file_dialogs() { return installed(); }

AnswerAwaiter ask_open_file(const OpenRequest& request) {
    auto a = std::make_shared<Answer>();
    if (auto d = installed()) d->open_file(request, a);
    else a->give(std::nullopt);
    return AnswerAwaiter(a);
}

AnswerAwaiter ask_save_file(const SaveRequest& request) {
    auto a = std::make_shared<Answer>();
    if (auto d = installed()) d->save_file(request, a);
    else a->give(std::nullopt);
    return AnswerAwaiter(a);
}

std::string display_path(const std::filesystem::path& path) { return display_form(path.string()); }
std::string display_name(const std::filesystem::path& path) { return display_form(path.filename().string()); }

}  // namespace platform::dialogs
