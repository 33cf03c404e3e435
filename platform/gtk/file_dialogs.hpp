#pragma once
// The desktop's own open and save dialogs (GtkFileChooserNative: the desktop portal where one
// runs, GTK's dialog otherwise), shown without a parent window and answered through their
// response signal, so the window never blocks. Main thread only.
#include <memory>

#include "platform/dialogs/file_dialogs.hpp"

namespace platform::gtk {

std::shared_ptr<dialogs::FileDialogs> native_file_dialogs();

// Installs the dialogs the window uses: the native ones. A test build started with
// CORVELO_TEST_DIALOGS naming a file of answers uses that file instead: each dialog takes its
// first line (a path, or "cancel"), and the request is added to the file with ".asked" after
// its name.
void install_file_dialogs();

}  // namespace platform::gtk
