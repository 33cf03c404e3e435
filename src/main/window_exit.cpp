#include "src/main/window_exit.hpp"

#include "appdeck/src/update_check/install.hpp"
#include "src/main/saving.hpp"

namespace corvelo::main {

void before_window_exit() {
    // The download first: it is ended in a moment, and saving may take longer.
    appdeck::update_check::abandon_install();
    finish_pending_saves();
}

}  // namespace corvelo::main
