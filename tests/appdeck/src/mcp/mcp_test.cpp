/*
 * Checks a line-based JSON-RPC tool server at two levels. handle_message takes one line and gives
 * nothing, a finished reply or a tool call for the caller to run; the tests compare its replies as
 * exact wire text. serve_lines is the loop around it: it reads lines from one descriptor, runs
 * calls through a callback and writes replies to another descriptor. The loop tests feed it
 * through pipes and check the output, the calls made and the reason for ending.
 */
#include "appdeck/src/mcp/mcp.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using appdeck::mcp::Call;
using appdeck::mcp::compact_json;
using appdeck::mcp::handle_message;
using appdeck::mcp::McpServer;
using appdeck::mcp::Nothing;
using appdeck::mcp::Reply;
using appdeck::mcp::ToolCall;
using appdeck::mcp::ToolResult;
using nlohmann::json;

// Handed to kServer as a function, from which tools/list gets its array.
json two_tools() { return json::array({json{{"name", "a"}}, json{{"name", "b"}}}); }

const McpServer kServer{"srv", "1.2.3", "Use the tools.", two_tools};

// The wire text of what handle_message answers, or "-" for nothing, or "call" for a call.
std::string answer(std::string_view line) {
    // The three outcomes exclude each other, so after the first two checks std::get<Reply> cannot
    // throw.
    auto h = handle_message(kServer, line);
    if (std::holds_alternative<Nothing>(h)) return "-";
    if (std::holds_alternative<Call>(h)) return "call";
    return compact_json(std::get<Reply>(h).message);
}

TEST(HandleMessage, AnswersByTable) {
    const std::string not_json = R"({"error":{"code":-32700,"message":"not JSON"},"id":null,"jsonrpc":"2.0"})";
    struct Case { std::string line, want; };
    // The depth limit is 127: as many nested arrays parse, one more does not. An outer object
    // counts as a level too, so inside it 126 arrays pass and 127 fail.
    std::string deep_ok = std::string(127, '[') + std::string(127, ']');
    std::string deep_bad = std::string(128, '[') + std::string(128, ']');
    std::string deep_obj = R"({"id":1,"x":)" + std::string(126, '[') + std::string(126, ']') + "}";
    std::string deep_obj_bad = R"({"id":1,"x":)" + std::string(127, '[') + std::string(127, ']') + "}";
    // A line that is no valid JSON is answered with a null id, since no id could be read from it.
    // Valid JSON that is no object, or has no id, gets no answer, and even a tools/call without an
    // id is not handed back. Numbers in an id keep their spelling (1e3, 1.50, -0, and
    // 18446744073709551616, which is beyond 64 bits), while the keys of an object used as id come
    // out sorted. Of two equal keys the last one counts. A missing or non-text method is reported
    // with an empty name.
    const std::vector<Case> cases = {
        {"", "-"},
        {" \t ", "-"},
        {"\xc2\xa0\xe3\x80\x80", "-"},  // no-break space, ideographic space
        {"\xef\xbb\xbf{\"id\":1,\"method\":\"ping\"}", not_json},
        {R"({"id":1,"method":"ping"} x)", not_json},
        {R"({"id":1,"method":"ping"}{})", not_json},
        {"{\"id\":1,\"method\":\"ping\"} \t\r", R"({"id":1,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":1,"method":"ping")", not_json},
        {"nul", not_json},
        {R"({"id":"\ud800","method":"ping"})", not_json},
        {"{\"id\":\"a\x01\",\"method\":\"ping\"}", not_json},
        {"{\"id\":\"\xff\",\"method\":\"ping\"}", not_json},
        {R"({"id":01,"method":"ping"})", not_json},
        {R"({"id":1.,"method":"ping"})", not_json},
        {R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":"7","method":"ping"})", R"({"id":"7","jsonrpc":"2.0","result":{}})"},
        {R"({"id":7,"method":"ping"})", R"({"id":7,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":-3,"method":"ping"})", R"({"id":-3,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":1e3,"method":"ping"})", R"({"id":1e3,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":1.50,"method":"ping"})", R"({"id":1.50,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":-0,"method":"ping"})", R"({"id":-0,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":18446744073709551616,"method":"ping"})",
         R"({"id":18446744073709551616,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":18446744073709551615,"method":"ping"})",
         R"({"id":18446744073709551615,"jsonrpc":"2.0","result":{}})"},
        {R"({"id": {"b" : [1.0, 2E1]}, "method":"ping"})",
         R"({"id":{"b":[1.0,2E1]},"jsonrpc":"2.0","result":{}})"},
        {R"({"id":{"z":1,"a":"\u00e9"},"method":"ping"})",
         "{\"id\":{\"a\":\"\xc3\xa9\",\"z\":1},\"jsonrpc\":\"2.0\",\"result\":{}}"},
        {R"({"id":1,"id":2,"method":"ping"})", R"({"id":2,"jsonrpc":"2.0","result":{}})"},
        {R"([{"id":1,"method":"ping"}])", "-"},
        {R"({"method":"tools/call","params":{"name":"a"}})", "-"},
        {R"("ping")", "-"},
        {R"({"id":4})", R"({"error":{"code":-32601,"message":"no method "},"id":4,"jsonrpc":"2.0"})"},
        {R"({"id":4,"method":7})", R"({"error":{"code":-32601,"message":"no method "},"id":4,"jsonrpc":"2.0"})"},
        {R"({"id":4,"method":"Ping"})",
         R"({"error":{"code":-32601,"message":"no method Ping"},"id":4,"jsonrpc":"2.0"})"},
        {R"({"id":4,"method":"resources/list"})",
         R"({"error":{"code":-32601,"message":"no method resources/list"},"id":4,"jsonrpc":"2.0"})"},
        {R"({"id":5,"method":"tools/list","params":{"cursor":"x"}})",
         R"({"id":5,"jsonrpc":"2.0","result":{"tools":[{"name":"a"},{"name":"b"}]}})"},
        {R"({"id":5,"method":"tools/call","params":{"name":"a"}})", "call"},
        {deep_ok, "-"},
        {deep_bad, not_json},
        {deep_obj, R"({"error":{"code":-32601,"message":"no method "},"id":1,"jsonrpc":"2.0"})"},
        {deep_obj_bad, not_json},
    };
    for (const auto& c : cases) EXPECT_EQ(answer(c.line), c.want) << c.line;
}

TEST(HandleMessage, NegotiatesTheProtocolVersion) {
    struct Case { std::string params, want; };
    // The answer is the smaller of the asked version and "2025-06-18", compared as text. So
    // "2025-11-25" and "2025-06-18x" come down to "2025-06-18", while "2025-06" and "" are smaller
    // and go back as sent, without being checked against known versions. A version that is no
    // text, or params that are no object, count as not asked.
    const std::vector<Case> cases = {
        {R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
        {R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
        {R"({"protocolVersion":"2025-11-25"})", "2025-06-18"},
        {R"({"protocolVersion":"2025-06-18x"})", "2025-06-18"},
        {R"({"protocolVersion":"2025-06"})", "2025-06"},
        {R"({"protocolVersion":""})", ""},
        {R"({"protocolVersion":20250618})", "2025-06-18"},
        {R"({})", "2025-06-18"},
        {R"(null)", "2025-06-18"},
        {R"("x")", "2025-06-18"},
    };
    for (const auto& c : cases) {
        std::string got = answer(R"({"id":1,"method":"initialize","params":)" + c.params + "}");
        EXPECT_EQ(got, R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},)"
                       R"("instructions":"Use the tools.","protocolVersion":")" +
                           c.want + R"(","serverInfo":{"name":"srv","version":"1.2.3"}}})")
            << c.params;
    }
    // Leaving params out altogether gives the same default as null.
    EXPECT_NE(answer(R"({"id":1,"method":"initialize"})").find(R"("protocolVersion":"2025-06-18")"),
              std::string::npos);
}

TEST(HandleMessage, HandsToolCallsBack) {
    auto h = handle_message(kServer,
        R"({"id":"x","method":"tools/call","params":{"name":"get","arguments":[1],"_meta":{"progressToken":9}}})");
    ASSERT_TRUE(std::holds_alternative<Call>(h));
    // Refers into h, so it must not be used after h is assigned again below.
    const ToolCall& c = std::get<Call>(h);
    EXPECT_EQ(c.name, "get");
    EXPECT_EQ(c.id, json("x"));
    // Arguments pass through as they came, even an array; checking them is left to whoever runs
    // the tool.
    EXPECT_EQ(c.arguments, json::array({1}));
    EXPECT_EQ(c.progress_token, json(9));

    // A name that is no text becomes "" and the call is still handed back, so an unknown tool is
    // reported by the one who runs it. Missing arguments and token arrive as null.
    h = handle_message(kServer, R"({"id":2,"method":"tools/call","params":{"name":5}})");
    ASSERT_TRUE(std::holds_alternative<Call>(h));
    EXPECT_EQ(std::get<Call>(h).name, "");
    EXPECT_TRUE(std::get<Call>(h).arguments.is_null());
    EXPECT_TRUE(std::get<Call>(h).progress_token.is_null());

    // Params that are no object are treated as if they held nothing.
    h = handle_message(kServer, R"({"id":2,"method":"tools/call","params":[1]})");
    ASSERT_TRUE(std::holds_alternative<Call>(h));
    EXPECT_EQ(std::get<Call>(h).name, "");
}

TEST(ToolResultReply, EscapesTheToolTextTwice) {
    ToolCall call{"t", json(3), nullptr, nullptr};
    // The value is first written as JSON text, and that text is then a string inside the reply, so
    // it is escaped again. A line break becomes \n and then \\n; a quote becomes \" and then \\\".
    // The é and the byte 0x7f need no escape and stay raw both times.
    json value = {{"note", "a\nb \"q\" \\ \xc3\xa9 \x7f \x01"}};
    EXPECT_EQ(compact_json(tool_result_reply(kServer, call, ToolResult(value))),
              "{\"id\":3,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":"
              "\"{\\\"note\\\":\\\"a\\\\nb \\\\\\\"q\\\\\\\" \\\\\\\\ \xc3\xa9 \x7f \\\\u0001\\\"}\","
              "\"type\":\"text\"}],\"isError\":false}}");
    // A failed tool is still a normal result, with isError true and no "error" member. Its message
    // is used as plain text, so it is escaped once and gets no quotes of its own.
    EXPECT_EQ(compact_json(tool_result_reply(kServer, call, ToolResult(std::unexpected("no tool x")))),
              R"({"id":3,"jsonrpc":"2.0","result":{"content":[{"text":"no tool x","type":"text"}],"isError":true}})");
}

TEST(CompactJson, WritesTheWireForm) {
    EXPECT_EQ(compact_json(json("\b\t\n\f\r\x1f\x7f/")), "\"\\b\\t\\n\\f\\r\\u001f\x7f/\"");
    EXPECT_EQ(compact_json(json{{"b", 1}, {"a", json::array({true, nullptr, -2, 2.5})}}),
              R"({"a":[true,null,-2,2.5],"b":1})");
}

// Runs the loop over a pipe fed with `input`; gives what it wrote and the tool names run.
struct LoopRun { std::string out; std::vector<std::string> calls; appdeck::mcp::LoopEnd end; };
// All input is written before the loop starts, and the output is read only after it ends, on one
// thread. Both must therefore fit into a pipe's buffer, or a write would wait for ever.
LoopRun run_loop(const std::string& input) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // The loop sees the end of input only once the writing end is closed.
    close(in[1]);
    LoopRun r;
    r.end = appdeck::mcp::serve_lines(kServer, in[0], out[1], [&](const ToolCall& c) -> ToolResult {
        r.calls.push_back(c.name);
        return json{{"ran", c.name}};
    });
    close(in[0]);
    // Without this close the read loop below would not get its end of file and would hang.
    close(out[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    return r;
}

// Covers "\r\n", blank lines, and a last line without a line break, which is still answered. The
// id 2.50 keeps its spelling on the longer way through the tool callback as well.
TEST(ServeLines, FramesLines) {
    auto r = run_loop("{\"id\":1,\"method\":\"ping\"}\r\n\n  \n"
                      "{\"method\":\"tools/call\",\"params\":{\"name\":\"silent\"}}\n"
                      "{\"id\":2.50,\"method\":\"tools/call\",\"params\":{\"name\":\"x\"}}\n"
                      "{\"id\":3,\"method\":\"ping\"}\r");
    EXPECT_EQ(r.out,
              "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
              "{\"id\":2.50,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"{\\\"ran\\\":\\\"x\\\"}\","
              "\"type\":\"text\"}],\"isError\":false}}\n"
              // a last line without "\n" keeps its "\r", which is white space after the value
              "{\"id\":3,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    // "silent" came without an id, so it is not merely left unanswered: its tool is not run
    // either.
    EXPECT_EQ(r.calls, std::vector<std::string>{"x"});
    EXPECT_EQ(r.end, appdeck::mcp::LoopEnd::EndOfInput);
}

// The byte 0xC3 opens a two-byte character, but a quote follows. handle_message alone answers such
// bytes with "not JSON"; the loop ends instead, so the valid line after it gets no answer, while
// the reply already written stays.
TEST(ServeLines, StopsSilentlyAtALineThatIsNotUtf8) {
    auto r = run_loop("{\"id\":1,\"method\":\"ping\"}\n"
                      "{\"id\":2,\"method\":\"ping\",\"x\":\"\xc3\"}\n"
                      "{\"id\":3,\"method\":\"ping\"}\n");
    EXPECT_EQ(r.out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    EXPECT_EQ(r.end, appdeck::mcp::LoopEnd::NotUtf8);
}

TEST(ServeLines, EndsOnAReadError) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // A descriptor opened for writing only cannot be read.
    int in = open("/dev/null", O_WRONLY);
    // No callback is needed, because the first read fails before any line exists. A read error
    // must be told apart from the normal end of input.
    EXPECT_EQ(appdeck::mcp::serve_lines(kServer, in, out[1], nullptr), appdeck::mcp::LoopEnd::ReadError);
    close(in);
    close(out[0]);
    close(out[1]);
}

TEST(ServeLines, KeepsRunningWhenTheOutputIsClosed) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    // With no reader left, every write to out[1] fails. It also raises SIGPIPE, which by default
    // ends the process, so getting past the loop shows that the signal did not do so.
    close(out[0]);
    std::string input = "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"a\"}}\n"
                        "{\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"b\"}}\n";
    ASSERT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
    std::vector<std::string> calls;
    appdeck::mcp::serve_lines(kServer, in[0], out[1], [&](const ToolCall& c) -> ToolResult {
        calls.push_back(c.name);
        return json::object();
    });
    close(in[0]);
    close(out[1]);
    // The second tool runs although the reply to the first could not be delivered.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
