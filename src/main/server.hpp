#pragma once
// The program's assistant server: its one description and the loop on standard input and
// output.
#include "appdeck/src/mcp/mcp.hpp"

namespace corvelo::main {

extern const appdeck::mcp::McpServer kMcpServer;

// Builds the application identity and registers it, once, before anything else runs.
void register_app_info();

// Serves requests from standard input until it ends, a read fails or a line is not UTF-8;
// gives why it ended.
appdeck::mcp::LoopEnd serve_stdio(const appdeck::mcp::McpServer& server);

}  // namespace corvelo::main
