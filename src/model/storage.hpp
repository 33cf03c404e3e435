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
//   runs (it died before its rename).
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "src/model/cockpit.hpp"

namespace corvelo::model {

// $XDG_DATA_HOME/corvelo, else $HOME/.local/share/corvelo, else the relative "corvelo".
std::filesystem::path data_folder();

// data_folder() / "cockpit.json".
std::filesystem::path cockpit_path();

// The document of cockpit.json; the sample week of today when there is no usable file.
Cockpit load_cockpit();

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

// Replaces cockpit.json with these bytes (a temporary file of this process's own, synced,
// then a rename and a sync of the folder), or says why not: "Couldn't save {path}: {system
// error}". It neither remembers the bytes nor looks at the protection of a file that could not
// be read: the caller has read the file it replaces (the tool cycle never runs on one it
// failed to read).
std::expected<void, std::string> write_cockpit_bytes(std::string_view bytes);

// The document of cockpit.json when its bytes differ from those this process last saved,
// loaded or adopted and it reads as a document; none otherwise.
std::optional<Cockpit> reload_if_changed();

// Remembers the printed form of the document as this process's own bytes.
void remember_saved_bytes(const Cockpit& c);

}  // namespace corvelo::model
