/*
 * Hands appdeck one record made of owned copies of the identity strings and a pointer to this
 * program's fetch function.
 */
#include "appdeck/src/app/app_info.hpp"
#include "src/http/fetch.hpp"
#include "src/main/identity.hpp"
#include "src/main/server.hpp"

namespace corvelo::main {

void register_app_info() {
    appdeck::app::set_app_info(
        {std::string(IDENTITY.id), std::string(IDENTITY.name), std::string(IDENTITY.version), &corvelo::http::fetch});
}

}  // namespace corvelo::main
