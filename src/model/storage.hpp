#pragma once
// cockpit.json in the data folder: loading (or the sample week), replacing it whole, and
// telling the file a writer last read or wrote from any other.
//
// Storage never loses the user's file:
// - a cockpit.json that exists but cannot be read (no access, an I/O error) is protected: no
//   save of this process replaces it until this process has read it again (a later reload that
//   adopts it) or it is gone;
// - an unparsable file is moved aside without ever replacing an earlier cockpit.unreadable.json
//   (the next free name cockpit.unreadable.N.json is taken instead); when it cannot be moved at
//   all it stays where it is and is protected as above;
// - every save writes its own uniquely named temporary file before the rename, so two
//   processes saving at once still leave one whole document;
// - a save is durable: the temporary file is synced before the rename and the folder after
//   it, so a power cut leaves the old document or the new one, never an empty or partial one;
//   once the rename happened the file is saved, whatever the folder's sync says;
// - a save removes the temporary files "cockpit.<pid>-<n>.json.tmp" whose process no longer
//   runs (it died before its rename);
// - a cockpit.json that is a symbolic link stays one: saves replace the file it points to (the
//   temporary file is made beside that file);
// - a file above 1 GiB is not read: it counts as one that cannot be read (EFBIG);
// - the window and the assistant server hold the data folder's lock from reading the file to
//   replacing it (replace_cockpit_checked), and replace it only while it is the file they last
//   read or wrote. A writer that cannot have the lock within kLockPatience writes nothing.
// - "the file last read or wrote" is never taken from the stamp alone: the writer keeps that
//   file open (so its inode cannot be given to another file), or else compares the bytes.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/file.hpp"
#include "platform/os/held_file.hpp"
#include "src/model/cockpit.hpp"

namespace corvelo::model {

// $XDG_DATA_HOME/corvelo, else $HOME/.local/share/corvelo, else the relative "corvelo".
std::filesystem::path data_folder();

// data_folder() / "cockpit.json".
std::filesystem::path cockpit_path();

// The file that saves replace: cockpit.json, or the file it links to (through every link).
std::filesystem::path cockpit_target();

// The largest cockpit.json that is read.
inline constexpr std::size_t kMaxCockpitBytes = std::size_t(1) << 30;

// What a writer last read of cockpit.json or wrote to it, as a view of bytes the writer keeps.
struct FileSeen {
    std::string_view bytes;
    // The stamp of the file those bytes were read from or written to; none when not known.
    std::optional<platform::os::FileStamp> stamp;
    // The bytes are not at hand: a file that is not the held one counts as changed.
    bool stamp_only = false;
    // That file, kept open: while it is held, a file with its stamp is that file.
    std::shared_ptr<const platform::os::HeldFile> held;
};

// The same, owned.
struct KnownFile {
    std::string bytes;
    std::optional<platform::os::FileStamp> stamp;
    std::shared_ptr<const platform::os::HeldFile> held;
    FileSeen seen() const { return {bytes, stamp, false, held}; }
    bool operator==(const KnownFile& o) const { return bytes == o.bytes && stamp == o.stamp; }
};

// The document of cockpit.json; the sample week of today when there is no usable file.
Cockpit load_cockpit();

// load_cockpit, with what the window needs besides the document.
struct LoadedCockpit {
    Cockpit document;
    // The file as read (and kept open), when the document is its content. The document is
    // not printed to be remembered: what was read is what is known.
    std::optional<KnownFile> known;
    // Where a file that did not read as a document was moved; none when nothing was moved.
    std::optional<std::filesystem::path> moved_to;
};
LoadedCockpit load_cockpit_file();

// How cockpit.json compares with what a writer knows of it. It is the same file when it is the
// held one with the stamp it had, or when its bytes are exactly the known ones; the bytes are
// read only when the held file does not answer (none held, or another stamp).
struct FileCheck {
    enum class Kind { Same, Missing, Changed, Unreadable };
    Kind kind = Kind::Same;
    // Changed: the file's bytes.
    std::string bytes;
    // Same and Changed: the file's stamp.
    platform::os::FileStamp stamp;
    // Unreadable: the errno.
    int error = 0;
};
// `known` none: the writer found no file.
FileCheck check_cockpit(const std::optional<FileSeen>& known);

// One check-and-replace, as one step for every writer that replaces cockpit.json: the data
// folder's lock is held around it. `decide` is given the check against `known` and gives the
// bytes to write (kept by the caller until the call returns), or none to leave the file as it
// is; it runs under the lock, so it must only compute (or move an unreadable file aside).
// A lock not had within kLockPatience (or a folder that cannot be opened to lock it) means
// nothing is read or written: `locked` is false and `written` says lock_not_had_text.
inline constexpr std::chrono::milliseconds kLockPatience{10'000};
struct Replaced {
    bool locked = true;
    FileCheck found;
    // Whether `decide` gave bytes; then the stamp of the file written or "Couldn't save {path}:
    // {error}".
    bool attempted = false;
    std::expected<platform::os::FileStamp, std::string> written;
    // The file written, kept open (none when it could not be opened again).
    std::shared_ptr<const platform::os::HeldFile> held;
};
// `lock` false: the caller holds the lock already.
Replaced replace_cockpit_checked(const std::optional<FileSeen>& known, bool lock,
                                 const std::function<std::optional<std::string_view>(const FileCheck&)>& decide);

// "Couldn't save {path}: another process holds the cockpit" for a lock another holder kept
// (EWOULDBLOCK), else "Couldn't save {path}: {system error}" for the folder's errno.
std::string lock_not_had_text(int error);

// Moves a cockpit.json that does not read as a document aside, as the load does (the next
// free cockpit.unreadable[.N].json, never replacing one); where it went, or none when it
// stays where it is.
std::optional<std::filesystem::path> move_cockpit_aside();

// What a save did, for a caller that tells the user.
struct SaveOutcome {
    enum class Kind { Written, HeldBack, Failed };
    Kind kind = Kind::Written;
    // HeldBack: held_back_reason(); Failed: "Couldn't save {path}: {error}".
    std::string text;
    bool operator==(const SaveOutcome&) const = default;
};

// While saves are held back, why: "Couldn't read {path}: {system error}"; none otherwise.
std::optional<std::string> held_back_reason();

// Whether saves are held back now: the file this process could not read is still there. Once
// it is gone the hold ends, since nothing is lost by writing.
std::optional<std::string> saves_held_back();

// The file is this process's document now (it read and adopted it): saves are not held back.
void release_hold();

// Replaces cockpit.json with these bytes (a temporary file of this process's own, synced,
// then a rename and a sync of the folder), or says why not: "Couldn't save {path}: {system
// error}". Once the rename happened the bytes are saved: a folder that then fails to sync is
// logged on standard error, not reported. It takes no lock and looks at no protection: the
// caller holds the lock and has read the file it replaces.
// The result is the stamp of the file written.
std::expected<platform::os::FileStamp, std::string> write_cockpit_bytes(std::string_view bytes);

}  // namespace corvelo::model
