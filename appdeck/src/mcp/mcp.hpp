#pragma once
// The MCP server core: JSON-RPC 2.0 over lines of UTF-8 text. It knows nothing of the
// application's tools; a "tools/call" is handed back to the application as a ToolCall.
#include <cstdint>
#include <cstdio>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace appdeck::mcp {

// The newest protocol version this server speaks.
inline constexpr std::string_view kProtocolVersion = "2025-06-18";

// The fixed description of a server.
struct McpServer {
    std::string_view name;
    std::string_view version;
    std::string_view instructions;
    nlohmann::json (*tools)();  // the tool descriptors answered to "tools/list"
};

// The outcome of one tool: its JSON value (success) or an error text for the assistant.
using ToolResult = std::expected<nlohmann::json, std::string>;

// A "tools/call" request handed from the core back to the application.
struct ToolCall {
    std::string name;
    nlohmann::json id;              // as received
    nlohmann::json arguments;       // as received; null when absent
    nlohmann::json progress_token;  // carried along, never used
};

// The outcome of handle_message.
struct Reply {
    nlohmann::json message;  // a complete JSON-RPC message to write
};
struct Nothing {};
using Call = ToolCall;
using Handled = std::variant<Reply, Nothing, Call>;

// One input line (without its line end) to a reply, nothing, or a tool call.
Handled handle_message(const McpServer& server, std::string_view line);

nlohmann::json success_reply(const nlohmann::json& id, nlohmann::json result);
nlohmann::json error_reply(const nlohmann::json& id, std::int64_t code, std::string_view message);
nlohmann::json tool_result_reply(const McpServer& server, const ToolCall& call, const ToolResult& result);

// Writes the compact text of the message and "\n" to standard output in one go; failures
// are dropped.
void write_message(const nlohmann::json& message);

// The compact JSON text of a value, as written on the wire; empty if the writer fails.
// Messages are written with it, not with dump(): a request id that holds a number is carried
// in a form only this writer gives back exactly as it was received.
std::string compact_json(const nlohmann::json& value);

// Why the loop ended. Only the end of input is a normal end.
enum class LoopEnd { EndOfInput, ReadError, NotUtf8 };

// The server loop over two file descriptors: reads lines from `in` until end of input, a
// read error or a line that is not UTF-8; writes one reply line per answered request to
// `out`. `run` carries out each tool call. The application's serve_stdio is this loop on
// standard input and output.
using RunTool = std::function<ToolResult(const ToolCall&)>;
LoopEnd serve_lines(const McpServer& server, int in_fd, int out_fd, const RunTool& run);

}  // namespace appdeck::mcp
