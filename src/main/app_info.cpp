#include "appdeck/src/app/app_info.hpp"
#include "src/http/fetch.hpp"
#include "src/main/server.hpp"

namespace corvelo::main {

void register_app_info() {
    appdeck::app::set_app_info({"corvelo", "Corvelo", "0.1.5", &corvelo::http::fetch});
}

}  // namespace corvelo::main
