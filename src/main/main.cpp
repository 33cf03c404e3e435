// The program's one entry: registers the application's identity, then runs either the
// assistant server ("corvelo mcp") or the window.
#include <cstring>

#include "src/main/server.hpp"
#include "src/main/window.hpp"
#include "src/model/storage.hpp"
#include "src/main/shell.hpp"

int main(int argc, char** argv) {
    corvelo::main::register_app_info();
    // Byte for byte: "MCP", " mcp" or "--mcp" open the window.
    if (argc >= 2 && std::strcmp(argv[1], "mcp") == 0) {
        corvelo::main::serve_stdio(corvelo::main::MCP_SERVER);
        return 0;
    }
    return corvelo::main::launch_window(
        corvelo::main::window_settings(corvelo::model::data_folder(), corvelo::main::APP_CSS));
}
