/*
 * Answers JSON-RPC requests read one per line from a file descriptor. serve_lines cuts the input
 * into lines and gives each to handle_message, which answers, stays silent or hands back a tool
 * call; the loop runs that call and wraps its outcome with tool_result_reply. Requests are handled
 * one at a time, so replies leave in the order of the requests and a slow tool holds up the next
 * line. Output goes through write_line and compact_json, which an id kept as raw text depends on.
 */
#include "appdeck/src/mcp/mcp.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include "appdeck/src/mcp/json_line.hpp"
#include "platform/json/print.hpp"
#include "platform/os/file.hpp"
#include "platform/text/utf8.hpp"

namespace appdeck::mcp {
namespace {

using nlohmann::json;

// A missing key and a parent that is no object both give the shared null, so lookups can be
// nested: member(member(params, "_meta"), "progressToken") is null whichever level is absent. The
// reference points into obj, which must outlive it.
const json& member(const json& obj, const char* key) {
    static const json null_value;
    if (!obj.is_object()) return null_value;
    auto it = obj.find(key);
    return it == obj.end() ? null_value : *it;
}

json initialize_result(const McpServer& server, const json& params) {
    const json& asked = member(params, "protocolVersion");
    std::string version(kProtocolVersion);
    // Versions are dates written year first, so comparing them as strings orders them by time: a
    // client asking for "2024-11-05" gets that back, one asking for "2025-11-25" gets
    // kProtocolVersion.
    if (asked.is_string()) {
        const std::string& client = asked.get_ref<const std::string&>();
        if (client <= kProtocolVersion) version = client;
    }
    json result = json::object();
    result["capabilities"] = json{{"tools", json::object()}};
    result["instructions"] = std::string(server.instructions);
    result["protocolVersion"] = std::move(version);
    result["serverInfo"] = json{{"name", std::string(server.name)}, {"version", std::string(server.version)}};
    return result;
}

// For a descriptor some parent left non-blocking: waits until it can be read again.
bool wait_for(int fd, short events) {
    // The timeout of -1 waits without limit. A hang-up or error on the descriptor also makes poll
    // return above 0; the caller's next read then reports it.
    pollfd p{fd, events, 0};
    for (;;) {
        int r = ::poll(&p, 1, -1);
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

void write_line(int fd, const json& message) {
    std::string text = compact_json(message);
    text += '\n';
    // A closed or failing output gives up quietly: there is no one left to tell.
    (void)platform::os::write_all(fd, text);
}

// A closed output must never end the process: its writes fail with EPIPE instead.
void ignore_sigpipe() {
    // A static's initializer runs once, so later calls change nothing. The setting holds for the
    // whole process.
    static const bool done = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

}  // namespace

Handled handle_message(const McpServer& server, std::string_view line) {
    if (is_blank(line)) return Nothing{};
    auto parsed = parse_line(line);
    if (!parsed) return Reply{error_reply(nullptr, -32700, "not JSON")};
    const json& msg = parsed->value;
    if (!msg.is_object()) return Nothing{};
    auto id_it = msg.find("id");
    // A message without an id is a notification and gets no answer, whatever its method. An id
    // that is present but null still counts as a request.
    if (id_it == msg.end()) return Nothing{};
    // The raw text wins over the parsed number: an id sent as 1.50 parses to 1.5 and would
    // otherwise come back changed, so the client might not match it to its request.
    json id = parsed->raw_id ? raw_json(std::move(*parsed->raw_id)) : *id_it;

    const json& method_value = member(msg, "method");
    // A missing method, or one that is no string, becomes the empty name and ends at the "no
    // method" error below.
    std::string method = method_value.is_string() ? method_value.get<std::string>() : std::string();
    const json& params = member(msg, "params");

    if (method == "ping") return Reply{success_reply(id, json::object())};
    if (method == "initialize") return Reply{success_reply(id, initialize_result(server, params))};
    if (method == "tools/list") {
        json result = json::object();
        result["tools"] = server.tools ? server.tools() : json::array();
        return Reply{success_reply(id, std::move(result))};
    }
    if (method == "tools/call") {
        ToolCall call;
        const json& name = member(params, "name");
        if (name.is_string()) call.name = name.get<std::string>();
        call.id = std::move(id);
        call.arguments = member(params, "arguments");
        call.progress_token = member(member(params, "_meta"), "progressToken");
        return call;
    }
    return Reply{error_reply(id, -32601, fmt::format("no method {}", method))};
}

json success_reply(const json& id, json result) {
    json reply = json::object();
    reply["id"] = id;
    reply["jsonrpc"] = "2.0";
    reply["result"] = std::move(result);
    return reply;
}

json error_reply(const json& id, std::int64_t code, std::string_view message) {
    json error = json::object();
    error["code"] = code;
    error["message"] = std::string(message);
    json reply = json::object();
    reply["error"] = std::move(error);
    reply["id"] = id;
    reply["jsonrpc"] = "2.0";
    return reply;
}

// A failed tool is still a successful JSON-RPC reply: the error text goes into the content and
// isError is true. A successful value is sent as JSON text inside a string, so it is escaped again
// when the whole message is written.
json tool_result_reply(const McpServer&, const ToolCall& call, const ToolResult& result) {
    json item = json::object();
    item["text"] = result ? compact_json(*result) : result.error();
    item["type"] = "text";
    json body = json::object();
    body["content"] = json::array({std::move(item)});
    body["isError"] = !result.has_value();
    return success_reply(call.id, std::move(body));
}

std::string compact_json(const json& value) {
    try {
        if (is_raw_json(value)) {
            const auto& bytes = value.get_binary();
            return std::string(bytes.begin(), bytes.end());
        }
        // A raw value only ever stands as a direct member of a message (its id).
        if (value.is_object()) {
            bool has_raw = false;
            for (const auto& [k, v] : value.items()) {
                if (is_raw_json(v)) { has_raw = true; break; }
            }
            // The object is put together by hand so that the raw member goes in unquoted, as in
            // {"id":1.50,"jsonrpc":"2.0"}; keys still pass through to_compact for their quotes and
            // escapes.
            if (has_raw) {
                std::string out = "{";
                bool first = true;
                for (const auto& [k, v] : value.items()) {
                    if (!first) out += ',';
                    first = false;
                    out += platform::json::to_compact(json(k));
                    out += ':';
                    out += compact_json(v);
                }
                out += '}';
                return out;
            }
        }
        return platform::json::to_compact(value);
    } catch (...) {
        // Only running out of memory gets here (text that is no UTF-8 is replaced, not
        // thrown). The one message is dropped so that the server goes on with the next.
        return {};
    }
}

void write_message(const json& message) {
    ignore_sigpipe();
    write_line(STDOUT_FILENO, message);
}

LoopEnd serve_lines(const McpServer& server, int in_fd, int out_fd, const RunTool& run) {
    ignore_sigpipe();
    std::string buf;
    std::size_t start = 0;  // first byte of the next line in buf
    std::size_t scan = 0;   // where the search for "\n" goes on
    bool eof = false;
    char chunk[65536];
    for (;;) {
        std::size_t nl = buf.find('\n', scan);
        if (nl == std::string::npos && !eof) {
            // Used lines are dropped only before a read, so many lines from one chunk cost a
            // single erase. What remains holds no line end, hence the search resumes at its end.
            if (start > 0) {
                buf.erase(0, start);
                start = 0;
            }
            scan = buf.size();
            ssize_t n = ::read(in_fd, chunk, sizeof chunk);
            if (n < 0) {
                if (errno == EINTR) continue;
                if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(in_fd, POLLIN)) continue;
                return LoopEnd::ReadError;
            }
            if (n == 0) eof = true;
            else buf.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        // At the end of input the rest of the buffer counts as a line: "a\nb" gives "a", then "b"
        // once read returns 0. The pass after that finds end equal to start and stops.
        std::size_t end = nl == std::string::npos ? buf.size() : nl + 1;
        if (end == start) return LoopEnd::EndOfInput;
        // The view points into buf, which stays unchanged until the line has been handled.
        std::string_view line(buf.data() + start, end - start);
        start = scan = end;
        if (!platform::text::is_valid_utf8(line)) return LoopEnd::NotUtf8;
        if (line.ends_with('\n')) {
            line.remove_suffix(1);
            if (line.ends_with('\r')) line.remove_suffix(1);
        }
        Handled handled = handle_message(server, line);
        if (auto* reply = std::get_if<Reply>(&handled)) {
            write_line(out_fd, reply->message);
        } else if (auto* call = std::get_if<Call>(&handled)) {
            // Without a run function the call still gets an answer, as a tool result with isError
            // set.
            ToolResult result = run ? run(*call) : ToolResult(std::unexpected(std::string("no tool ") + call->name));
            write_line(out_fd, tool_result_reply(server, *call, result));
        }
    }
}

}  // namespace appdeck::mcp
