#pragma once
// cockpit.json in the data folder: loading (or the sample week), saving by whole-file
// replacement, and noticing a file that another process wrote.
//
// Beyond the plain load/save/reload cycle, storage never loses the user's file:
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
// - a save removes the temporary files "cockpit.<pid>-<n>.json.tmp" whose process no longer
//   runs (it died before its rename);
// - a cockpit.json that is a symbolic link stays one: saves replace the file it points to (the
//   temporary file is made beside that file);
// - a file above 1 GiB is not read: it counts as one that cannot be read (EFBIG);
// - the window and the assistant server replace the file only against what they last read or
//   wrote of it (replace_cockpit_checked), so neither replaces a change it has not seen.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/file.hpp"
#include "src/model/cockpit.hpp"

namespace corvelo::model {

// $XDG_DATA_HOME/corvelo, else $HOME/.local/share/corvelo, else the relative "corvelo".
std::filesystem::path data_folder();

// data_folder() / "cockpit.json".
std::filesystem::path cockpit_path();

// The file that saves replace: cockpit.json, or the file it links to (through every link).
std::filesystem::path cockpit_target();

// The largest cockpit.json that is read.
inline constexpr std::size_t MAX_COCKPIT_BYTES = std::size_t(1) << 30;

// What a writer last read of cockpit.json or wrote to it, as a view of bytes the writer keeps.
struct FileSeen {
    std::string_view bytes;
    // The stamp of the file those bytes were read from or written to; none when not known.
    std::optional<platform::os::FileStamp> stamp;
    // The bytes are not at hand: a file with another stamp counts as changed without reading.
    bool stamp_only = false;
};

// The same, owned.
struct KnownFile {
    std::string bytes;
    std::optional<platform::os::FileStamp> stamp;
    FileSeen seen() const { return {bytes, stamp}; }
    bool operator==(const KnownFile&) const = default;
};

// The document of cockpit.json; the sample week of today when there is no usable file.
Cockpit load_cockpit();

// load_cockpit, with what the window needs besides the document.
struct LoadedCockpit {
    Cockpit document;
    // The file as read, when the document is its content.
    std::optional<KnownFile> known;
    // Where a file that did not read as a document was moved; none when nothing was moved.
    std::optional<std::filesystem::path> moved_to;
};
LoadedCockpit load_cockpit_file();

// How cockpit.json compares with what a writer knows of it. The stamp is looked at first;
// the bytes are read only when it differs (or is not known), and compared with the known ones.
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

// One check-and-replace, as one step for every writer that replaces cockpit.json this way: an
// advisory lock on the data folder is held around it (waited for up to LOCK_PATIENCE, then
// done without it). `decide` is given the check against `known` and gives the bytes to write
// (kept by the caller until the call returns), or none to leave the file as it is; it runs
// under the lock, so it must only compute.
inline constexpr std::chrono::milliseconds LOCK_PATIENCE{1000};
struct Replaced {
    FileCheck found;
    // Whether `decide` gave bytes; then the stamp of the file written or "Couldn't save {path}:
    // {error}".
    bool attempted = false;
    std::expected<platform::os::FileStamp, std::string> written;
};
// `lock` false: the caller holds the lock already.
Replaced replace_cockpit_checked(const std::optional<FileSeen>& known, bool lock,
                                 const std::function<std::optional<std::string_view>(const FileCheck&)>& decide);

// Replaces cockpit.json with the printed document. Failures are quiet.
void save_cockpit(const Cockpit& c);

// What a save did, for a caller that tells the user.
struct SaveOutcome {
    enum class Kind { Written, HeldBack, Failed };
    Kind kind = Kind::Written;
    // HeldBack: held_back_reason(); Failed: "Couldn't save {path}: {system error}".
    std::string text;
    bool operator==(const SaveOutcome&) const = default;
};

// save_cockpit, saying whether the file was written, held back (a cockpit.json this process
// could not read is still there) or not written.
SaveOutcome save_cockpit_checked(const Cockpit& c);

// While saves are held back, why: "Couldn't read {path}: {system error}"; none otherwise.
std::optional<std::string> held_back_reason();

// Whether saves are held back now: the file this process could not read is still there. Once
// it is gone the hold ends, since nothing is lost by writing.
std::optional<std::string> saves_held_back();

// The file is this process's document now (it read and adopted it): saves are not held back.
void release_hold();

// Replaces cockpit.json with these bytes (a temporary file of this process's own, synced,
// then a rename and a sync of the folder), or says why not: "Couldn't save {path}: {system
// error}". It neither remembers the bytes nor looks at the protection of a file that could not
// be read: the caller has read the file it replaces (the tool cycle never runs on one it
// failed to read).
// The result is the stamp of the file written.
std::expected<platform::os::FileStamp, std::string> write_cockpit_bytes(std::string_view bytes);

// The document of cockpit.json when its bytes differ from those this process last saved,
// loaded or adopted and it reads as a document; none otherwise.
std::optional<Cockpit> reload_if_changed();

// Remembers the printed form of the document as this process's own bytes.
void remember_saved_bytes(const Cockpit& c);

}  // namespace corvelo::model
