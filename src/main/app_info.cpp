/*
 * Hands the identity record and the fetch hook to appdeck.
 */
#include "appdeck/src/app/app_info.hpp"
#include "src/http/fetch.hpp"
#include "src/main/identity.hpp"
#include "src/main/server.hpp"

namespace corvelo::main {

// Main calls this before choosing server or window.
void register_app_info() {
    appdeck::app::set_app_info(
        {std::string(kIdentity.id), std::string(kIdentity.name), std::string(kIdentity.version), &corvelo::http::fetch});
}

}  // namespace corvelo::main
