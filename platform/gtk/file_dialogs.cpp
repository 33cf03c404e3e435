/*
 * Serves file dialog requests with GTK's native choosers. Each request builds a chooser and a heap
 * record that ties it to the Answer it owes. The record is freed either when the user responds or
 * when the waiting task is dropped. With CORVELO_AUTOMATION defined, an environment variable can
 * select a back end that takes its answers from a file instead; the choice is made once, when the
 * dialogs are installed.
 */
#include "platform/gtk/file_dialogs.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform::gtk {

namespace {

namespace d = platform::dialogs;

// "csv" as the glob "*.[cC][sS][vV]", so that any letter case matches.
std::string any_case_pattern(const std::string& extension) {
    std::string p = "*.";
    // Only ASCII letters get a bracket pair; other characters have equal lower and upper forms and
    // go in as they are, so "mp3" becomes "*.[mM][pP]3".
    for (char c : extension) {
        const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        const char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (lower == upper) p += c;
        else p += std::string("[") + lower + upper + "]";
    }
    return p;
}

// The new filter has a floating reference, which the chooser takes over when the filter is added,
// so callers do not free it.
GtkFileFilter* make_filter(const d::FileFilter& f) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& e : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(e).c_str());
    return filter;
}

// One dialog on screen and the answer it owes.
struct Shown {
    GtkFileChooserNative* dialog = nullptr;
    std::shared_ptr<d::Answer> answer;
    gulong handler = 0;

    // Closes and frees the dialog and this record.
    void dispose() {
        // Disconnected first, so that no response can reach on_response with a record that is
        // about to be freed.
        g_signal_handler_disconnect(dialog, handler);
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
        // Destroying a native dialog does not release the reference its creator holds, so that is
        // dropped separately.
        g_object_unref(dialog);
        delete this;
    }
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* shown = static_cast<Shown*>(data);
    // Stays empty for any response but accept, and also when GTK has no file name to give; the
    // task then sees a cancel.
    d::Choice choice;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            choice = std::filesystem::path(file);
            g_free(file);
        }
    }
    // dispose() deletes the record along with its pointer to the Answer, so a copy is taken first.
    // give() then also discards the abandon function, which still holds the address of the freed
    // record.
    auto answer = shown->answer;
    shown->dispose();
    answer->give(std::move(choice));
}

void show(GtkFileChooserNative* dialog, std::shared_ptr<d::Answer> answer) {
    auto* shown = new Shown{dialog, answer, 0};
    // Connected after the record exists, because the handler receives it as its data; dispose()
    // needs the returned id.
    shown->handler = g_signal_connect(dialog, "response", G_CALLBACK(on_response), shown);
    // The task that waits went away: the dialog must not stay open for a choice nobody takes.
    answer->on_abandon([shown] { shown->dispose(); });
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

class NativeDialogs final : public d::FileDialogs {
public:
    void open_file(const d::OpenRequest& r, std::shared_ptr<d::Answer> answer) override {
        GtkFileChooserNative* dialog =
            gtk_file_chooser_native_new(r.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), make_filter(r.filter));
        show(dialog, std::move(answer));
    }
    void save_file(const d::SaveRequest& r, std::shared_ptr<d::Answer> answer) override {
        GtkFileChooserNative* dialog =
            gtk_file_chooser_native_new(r.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
        // GTK itself asks before an existing file is chosen, so an accepted path already has the
        // user's consent to overwrite.
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), make_filter(r.filter));
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), r.proposed_name.c_str());
        show(dialog, std::move(answer));
    }
};

#ifdef CORVELO_AUTOMATION
// Whole-window tests answer the dialogs from a file instead of a person.
class ScriptedDialogs final : public d::FileDialogs {
public:
    explicit ScriptedDialogs(std::string file) : file_(std::move(file)) {}
    void open_file(const d::OpenRequest& r, std::shared_ptr<d::Answer> answer) override {
        note("open\t" + r.title + "\t" + describe(r.filter));
        // The answer is given before this call returns, so the awaiter finds it ready and the task
        // does not suspend.
        answer->give(next());
    }
    void save_file(const d::SaveRequest& r, std::shared_ptr<d::Answer> answer) override {
        note("save\t" + r.title + "\t" + r.proposed_name + "\t" + describe(r.filter));
        answer->give(next());
    }

private:
    static std::string describe(const d::FileFilter& f) {
        std::string s = f.name;
        for (const auto& e : f.extensions) s += " " + any_case_pattern(e);
        return s;
    }
    void note(const std::string& line) {
        std::ofstream(file_ + ".asked", std::ios::app) << line << "\n";
    }
    // Takes the first line as the answer and writes the rest back, so each dialog uses up one
    // line. With "/tmp/a.csv" and "cancel" in the file, the first dialog gets the path and the
    // second a cancel. An empty line, or no lines left, also cancels.
    d::Choice next() {
        std::ifstream in(file_);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        in.close();
        if (lines.empty()) return std::nullopt;
        std::ofstream out(file_, std::ios::trunc);
        for (std::size_t i = 1; i < lines.size(); ++i) out << lines[i] << "\n";
        if (lines[0].empty() || lines[0] == "cancel") return std::nullopt;
        return std::filesystem::path(lines[0]);
    }
    std::string file_;
};
#endif

}  // namespace

std::shared_ptr<d::FileDialogs> native_file_dialogs() { return std::make_shared<NativeDialogs>(); }

void install_file_dialogs() {
#ifdef CORVELO_AUTOMATION
    // An unset or empty variable falls through to the native dialogs.
    if (const char* answers = std::getenv("CORVELO_TEST_DIALOGS"); answers && *answers) {
        d::set_file_dialogs(std::make_shared<ScriptedDialogs>(answers));
        return;
    }
#endif
    d::set_file_dialogs(native_file_dialogs());
}

}  // namespace platform::gtk
