#pragma once
// The program's assistant server: its one description and the loop on standard input and
// output.
#include "appdeck/src/mcp/mcp.hpp"

namespace corvelo::main {

extern const appdeck::mcp::McpServer MCP_SERVER;

// Serves requests from standard input until it ends, a read fails or a line is not UTF-8.
// Builds the application identity and registers it, once, before anything else runs.
void register_app_info();

void serve_stdio(const appdeck::mcp::McpServer& server);

}  // namespace corvelo::main
