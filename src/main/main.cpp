// The program's one entry: registers the application's identity, then runs either the
// assistant server ("corvelo mcp") or the window.
#include <cstdio>
#include <cstring>
#include <exception>

#include "src/main/server.hpp"
#include "src/main/shell.hpp"
#include "src/main/window.hpp"
#include "src/model/storage.hpp"

namespace {

int run(int argc, char** argv) {
    corvelo::main::register_app_info();
    // Byte for byte: "MCP", " mcp" or "--mcp" open the window.
    if (argc >= 2 && std::strcmp(argv[1], "mcp") == 0) {
        // However the input ends (its end, a failed read, a line that is not UTF-8), the
        // server stops quietly and the process exits 0: the client owns the session.
        corvelo::main::serve_stdio(corvelo::main::kMcpServer);
        return 0;
    }
    return corvelo::main::launch_window(
        corvelo::main::window_settings(corvelo::model::data_folder(), corvelo::main::app_css()));
}

}  // namespace

int main(int argc, char** argv) {
    // A failure nothing else caught ends the process with 101, its sentence on standard error.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvelo: %s\n", e.what());
    } catch (...) {
        std::fputs("corvelo: unknown failure\n", stderr);
    }
    return 101;
}
