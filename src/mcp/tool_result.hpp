#pragma once
// The outcome of one cockpit tool, as the server core defines it.
#include "appdeck/src/mcp/mcp.hpp"

namespace corvelo::mcp {
using appdeck::mcp::ToolResult;
}  // namespace corvelo::mcp
