/*
 * Builds a throwaway desktop below process_root() out of desktop entries, a mimeapps.list and
 * recorder scripts, then points the XDG variables at it, so a launch through GIO ends in a file a
 * test can read. A test calls clear(), triggers the launch and reads recorded(), which polls for
 * that file. For calls over D-Bus, start_bus() has to succeed first, because FileManager connects
 * to the address that bus_address() returns. FileManager serves its calls on a thread and main
 * context of its own, and the test sees the results through a mutex.
 */
#pragma once
// A desktop made of recorders, for tests of what GIO starts: default applications for plain
// text, folders, video files and web addresses, each a script that records its arguments in
// <root>/<kind>/record.out, and optionally a private session bus with a stand-in file
// manager that records the files it was asked to show. Set up once per process, before the
// first GIO call, since GIO keeps what it read.
#include <gio/gio.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/recorder.hpp"
#include "tests/support/temp_env.hpp"

namespace testsupport {

class FakeDesktop {
public:
    static FakeDesktop& get() {
        static FakeDesktop d;
        return d;
    }

    std::filesystem::path record(const std::string& kind) const { return root_ / kind / "record.out"; }
    void clear() {
        // recorded() returns as soon as the file exists, so a record left from an earlier launch
        // would pass for the new one.
        for (auto k : {"text", "dir", "web", "file"}) std::filesystem::remove(record(k));
    }
    std::vector<std::string> recorded(const std::string& kind) {
        // The recorder renames a finished temporary file into place, so a file that exists is also
        // complete. The placeholder tells "never started" apart from "started without arguments",
        // which gives an empty vector.
        if (!wait_for_file(record(kind))) return {"(nothing started)"};
        return split_nul(read_file(record(kind)));
    }

    // Starts a private session bus (once) and points this process at it.
    bool start_bus() {
        if (!bus_address_.empty()) return true;
        auto conf = root_ / "bus.conf";
        // The unix:dir= address lets the daemon choose a socket name below root_, so the real
        // address is known only from what it prints.
        write_file(conf,
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                   "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=" + root_.string() + "</listen>"
                   "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        // With --fork the launched command ends while the daemon lives on. The address is printed
        // before the pid, and the two reads below depend on that order.
        std::string cmd = "/usr/bin/dbus-daemon --config-file=" + conf.string() + " --fork --print-address=1 --print-pid=1";
        FILE* f = ::popen(cmd.c_str(), "r");
        if (!f) return false;
        char line[1024];
        std::string addr, pid;
        if (std::fgets(line, sizeof line, f)) addr = line;
        if (std::fgets(line, sizeof line, f)) pid = line;
        ::pclose(f);
        while (!addr.empty() && addr.back() == '\n') addr.pop_back();
        // Nothing has been stored yet at this point, so after a failure bus_address_ stays empty
        // and a later call tries again.
        if (addr.empty() || pid.empty()) return false;
        // std::stol stops at the newline, so "4711\n" gives 4711 and only the address needs
        // trimming.
        bus_pid_ = std::stol(pid);
        bus_address_ = addr;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", addr.c_str(), 1);
        return true;
    }

    // A file manager on the private bus for as long as the object lives.
    class FileManager {
    public:
        explicit FileManager(const std::string& address) {
            // The thread starts in the body, not in the initializer list: thread_ is declared
            // first, and run() uses members that are initialized after it.
            thread_ = std::thread([this, address] { run(address); });
            std::unique_lock lock(m_);
            // Blocks until run() reports success or failure. The predicate also covers a
            // notification sent before this wait begins.
            cv_.wait(lock, [this] { return state_ != 0; });
        }
        ~FileManager() {
            stop_ = true;
            if (ctx_) g_main_context_wakeup(ctx_);
            thread_.join();
        }
        // Reads without the lock because state_ changes only once, before the constructor returns.
        bool ready() const { return state_ == 1; }
        std::vector<std::string> shown() {
            std::lock_guard lock(m_);
            return shown_;
        }

    private:
        // Runs on the FileManager thread, since the object is registered while ctx_ is that
        // thread's default context.
        static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                            GVariant* params, GDBusMethodInvocation* inv, gpointer self_ptr) {
            auto* self = static_cast<FileManager*>(self_ptr);
            if (std::string(method) == "ShowItems") {
                GVariantIter* it = nullptr;
                const char* startup = nullptr;
                // The iterator is allocated here and must be freed, while "&s" only borrows text
                // from params; push_back copies each address.
                g_variant_get(params, "(as&s)", &it, &startup);
                const char* uri = nullptr;
                std::lock_guard lock(self->m_);
                while (g_variant_iter_next(it, "&s", &uri)) self->shown_.push_back(uri);
                g_variant_iter_free(it);
            }
            // The reply goes out after the addresses are stored, so a caller that waited for it
            // finds them in shown().
            g_dbus_method_invocation_return_value(inv, nullptr);
        }
        void run(const std::string& address) {
            ctx_ = g_main_context_new();
            // Has to come before the object is registered, because GIO delivers method calls to
            // the context that is the default at that moment.
            g_main_context_push_thread_default(ctx_);
            GError* err = nullptr;
            // A connection separate from the shared session one makes the file manager its own
            // peer on the bus.
            GDBusConnection* c = g_dbus_connection_new_for_address_sync(
                address.c_str(),
                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &err);
            GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(
                "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
                "<arg type='as' name='uris' direction='in'/><arg type='s' name='startup' direction='in'/>"
                "</method></interface></node>",
                nullptr);
            static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
            // The object is registered before the name is requested, so a client that sees the
            // name can already call it.
            bool ok = c && g_dbus_connection_register_object(c, "/org/freedesktop/FileManager1", info->interfaces[0],
                                                             &vtable, this, nullptr, nullptr) > 0;
            if (ok) {
                GVariant* r = g_dbus_connection_call_sync(
                    c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                    g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), G_VARIANT_TYPE("(u)"),
                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
                ok = r != nullptr;
                if (r) g_variant_unref(r);
            }
            {
                std::lock_guard lock(m_);
                state_ = ok ? 1 : 2;
            }
            cv_.notify_all();
            while (!stop_) g_main_context_iteration(ctx_, TRUE);
            if (c) {
                // Closing the connection makes the bus give up the name, which frees it for a
                // later FileManager.
                g_dbus_connection_close_sync(c, nullptr, nullptr);
                g_object_unref(c);
            }
            if (info) g_dbus_node_info_unref(info);
            if (err) g_error_free(err);
            g_main_context_pop_thread_default(ctx_);
            g_main_context_unref(ctx_);
        }
        std::thread thread_;
        GMainContext* ctx_ = nullptr;
        std::atomic<bool> stop_{false};
        std::mutex m_;
        std::condition_variable cv_;
        // 0 while starting, 1 when serving, 2 when the connection, the registration or the name
        // request failed.
        int state_ = 0;
        std::vector<std::string> shown_;
    };

    const std::string& bus_address() const { return bus_address_; }

    ~FakeDesktop() {
        // Stays 0 unless start_bus() succeeded; kill() with pid 0 would signal this whole process
        // group.
        if (bus_pid_ > 0) {
            // The shared session connection would end this process when the bus goes away.
            if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
                g_dbus_connection_set_exit_on_close(bus, FALSE);
                g_object_unref(bus);
            }
            ::kill(static_cast<pid_t>(bus_pid_), SIGTERM);
        }
    }

private:
    FakeDesktop() {
        // process_root() may set the XDG variables itself, so it has to run before the setenv
        // calls below for theirs to last.
        root_ = process_root() / "fake-desktop";
        auto apps = root_ / "data" / "applications";
        std::filesystem::create_directories(apps);
        std::filesystem::create_directories(root_ / "config");
        std::string defaults = "[Default Applications]\n";
        const std::pair<const char*, const char*> kinds[] = {
            {"text", "text/plain;"}, {"dir", "inode/directory;"}, {"file", "video/mp4;"},
            {"web", "x-scheme-handler/http;x-scheme-handler/https;"},
            // An application that needs a terminal, for the error of a desktop without one.
            {"terminal", "x-scheme-handler/corvelo-needs-terminal;"}};
        for (auto [kind, mimes] : kinds) {
            std::filesystem::create_directories(root_ / kind);
            // Each kind has its own copy, which writes beside itself while RECORD_OUT is unset.
            auto rec = write_recorder(root_ / kind);
            const bool uri = std::string(kind) == "web" || std::string(kind) == "terminal";
            write_file(apps / ("corvelo-test-" + std::string(kind) + ".desktop"),
                       "[Desktop Entry]\nType=Application\nName=Recorder " + std::string(kind) + "\nExec=" +
                           rec.string() + (uri ? " %u" : " %f") + "\nMimeType=" + mimes + "\nNoDisplay=true\n" +
                           (std::string(kind) == "terminal" ? "Terminal=true\n" : ""));
            std::string m = mimes;
            // Each round takes the text before the first ';' and erases through it, so "web"
            // yields one line for http and one for https. A list without a final ';' would lose
            // its last type.
            for (std::size_t p; (p = m.find(';')) != std::string::npos; m.erase(0, p + 1))
                defaults += m.substr(0, p) + "=corvelo-test-" + kind + ".desktop\n";
        }
        write_file(root_ / "config" / "mimeapps.list", defaults);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("GIO_USE_VFS", "local", 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
        ::unsetenv("RECORD_OUT");
        // No session bus unless a test starts the private one.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_ / "no-bus").string()).c_str(), 1);
    }
    std::filesystem::path root_;
    std::string bus_address_;
    long bus_pid_ = 0;
};

}  // namespace testsupport
