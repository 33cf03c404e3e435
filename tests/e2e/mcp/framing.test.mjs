// Raw lines on the wire: what `corvelo mcp` answers, byte for byte, and how it ends.
import { test } from "node:test";
import assert from "node:assert/strict";
import { rawRun, tempHome } from "./lib.mjs";

const ping = (id) => `{"jsonrpc":"2.0","id":${id},"method":"ping"}`;
const pong = (id) => `{"id":${id},"jsonrpc":"2.0","result":{}}\n`;
const NOT_JSON = `{"error":{"code":-32700,"message":"not JSON"},"id":null,"jsonrpc":"2.0"}\n`;

async function run(input, args) {
  const home = tempHome();
  try {
    return await rawRun(home, input, args);
  } finally {
    home.remove();
  }
}

test("each line gets its answer, in order, one compact line each", async () => {
  const cases = [
    // [name, input, expected output]
    ["LF and CRLF line ends", `${ping(1)}\n${ping(2)}\r\n`, pong(1) + pong(2)],
    ["blank lines get nothing", `\n   \n\t\r\n${ping(3)}\n`, pong(3)],
    ["a byte-order mark is not JSON", `\ufeff${ping(4)}\n${ping(5)}\n`, NOT_JSON + pong(5)],
    ["trailing text is not JSON", `${ping(6)} x\n${ping(7)}\n`, NOT_JSON + pong(7)],
    ["two values on a line are not JSON", `${ping(8)}${ping(9)}\n`, NOT_JSON],
    ["a last line without a line end is answered", ping(10), pong(10)],
    ["a lone final CR is white space after the value", `${ping(11)}\r`, pong(11)],
    ["a notification gets nothing", `{"jsonrpc":"2.0","method":"notifications/initialized"}\n${ping(12)}\n`, pong(12)],
    ["a batch gets nothing", `[${ping(13)},${ping(14)}]\n${ping(15)}\n`, pong(15)],
    ["a call without an id runs nothing and gets nothing",
     `{"jsonrpc":"2.0","method":"tools/call","params":{"name":"overview"}}\n${ping(16)}\n`, pong(16)],
    ["ids come back exactly as sent",
     `${ping('"7"')}\n${ping("null")}\n${ping("1.50")}\n${ping("1e3")}\n${ping("18446744073709551616")}\n${ping('{"a":[1,"x"]}')}\n`,
     pong('"7"') + pong("null") + pong("1.50") + pong("1e3") + pong("18446744073709551616") + pong('{"a":[1,"x"]}')],
    ["an unknown method", `{"jsonrpc":"2.0","id":"m","method":"resources/list"}\n{"id":2}\n`,
     `{"error":{"code":-32601,"message":"no method resources/list"},"id":"m","jsonrpc":"2.0"}\n` +
     `{"error":{"code":-32601,"message":"no method "},"id":2,"jsonrpc":"2.0"}\n`],
    ["127 levels of nesting are read, 128 are not",
     `{"id":1,"method":"ping","p":${"[".repeat(126)}${"]".repeat(126)}}\n` +
     `{"id":2,"method":"ping","p":${"[".repeat(127)}${"]".repeat(127)}}\n` +
     `${"[".repeat(128)}${"]".repeat(128)}\n`,
     pong(1) + NOT_JSON + NOT_JSON],
    ["no input at all", "", ""],
  ];
  for (const [name, input, want] of cases) {
    const r = await run(input);
    assert.equal(r.stdout, want, name);
    assert.equal(r.code, 0, `${name}: exit code`);
  }
});

test("a line that is not UTF-8 ends the server silently with code 0", async () => {
  const input = Buffer.concat([
    Buffer.from(`${ping(1)}\n{"id":2,"method":"ping","x":"`),
    Buffer.from([0xc3, 0x28]),
    Buffer.from(`"}\n${ping(3)}\n`),
  ]);
  const r = await run(input);
  assert.equal(r.stdout, pong(1));
  assert.equal(r.stderr, "");
  assert.equal(r.code, 0);
});

test("initialize negotiates the version and keeps the key order", async () => {
  const init = (id, params) => `{"jsonrpc":"2.0","id":${id},"method":"initialize"${params === undefined ? "" : `,"params":${params}`}}`;
  const r = await run([
    init(1, `{"protocolVersion":"2024-11-05"}`),
    init(2, `{"protocolVersion":"2025-11-25"}`),
    init(3),
    init(4, `{"protocolVersion":20250618}`),
    init(5, `{"protocolVersion":""}`),
  ].join("\n") + "\n");
  const lines = r.stdout.split("\n").filter(Boolean);
  assert.equal(lines.length, 5);
  const versions = lines.map((l) => JSON.parse(l).result.protocolVersion);
  assert.deepEqual(versions, ["2024-11-05", "2025-06-18", "2025-06-18", "2025-06-18", ""]);
  assert.match(lines[0], /^\{"id":1,"jsonrpc":"2\.0","result":\{"capabilities":\{"tools":\{\}\},"instructions":"Corvelo is a solo founder's weekly cockpit: .*","protocolVersion":"2024-11-05","serverInfo":\{"name":"corvelo","version":"0\.1\.5"\}\}\}$/);
});

test("tools/list needs no initialize", async () => {
  const r = await run(`{"jsonrpc":"2.0","id":1,"method":"tools/list"}\n`);
  const reply = JSON.parse(r.stdout);
  assert.equal(reply.result.tools.length, 10);
});

test("standard output closed: requests are still read and the process ends with 0", async () => {
  const { spawn } = await import("node:child_process");
  const home = tempHome();
  try {
    const child = spawn(process.env.CORVELO_BIN, ["mcp"], { env: home.env, stdio: ["pipe", "pipe", "pipe"] });
    child.stdout.destroy();
    let err = "";
    child.stderr.on("data", (d) => (err += d));
    const lines = [];
    for (let i = 0; i < 200; i++) lines.push(ping(i));
    child.stdin.on("error", () => {});
    child.stdin.end(lines.join("\n") + "\n");
    const [code, signal] = await new Promise((res) => child.on("close", (c, s) => res([c, s])));
    assert.equal(signal, null);
    assert.equal(code, 0);
    assert.equal(err, "");
  } finally {
    home.remove();
  }
});

test("the first argument chooses the mode byte for byte", async () => {
  const input = `${ping(1)}\n`;
  for (const args of [["mcp"], ["mcp", "--other", "x"]]) {
    const r = await run(input, args);
    assert.equal(r.stdout, pong(1), args.join(" "));
    assert.equal(r.code, 0);
  }
  for (const args of [[], ["MCP"], ["Mcp"], [" mcp"], ["mcp "], ["--mcp"], ["x", "mcp"]]) {
    const r = await run(input, args);
    assert.equal(r.stdout, "", JSON.stringify(args));
    assert.notEqual(r.code, 0, JSON.stringify(args));
    assert.match(r.stderr, /window/, JSON.stringify(args));
  }
});

test("the assistant mode loads no window, image or HTTP library", async () => {
  const { execFileSync } = await import("node:child_process");
  const libs = execFileSync("ldd", [process.env.CORVELO_BIN], { encoding: "utf8" });
  for (const lib of ["libgtk", "libgdk", "libwebkit", "libjavascriptcore", "libgdk_pixbuf", "libpixman", "libcurl", "libglib", "libgio"]) {
    assert.ok(!libs.includes(lib), `${lib} is linked:\n${libs}`);
  }
});

test("an input that cannot be read ends the server with code 0 and no output", async () => {
  const { spawn } = await import("node:child_process");
  const { openSync, closeSync } = await import("node:fs");
  const home = tempHome();
  const writeOnly = openSync("/dev/null", "w");
  try {
    const child = spawn(process.env.CORVELO_BIN, ["mcp"], { env: home.env, stdio: [writeOnly, "pipe", "pipe"] });
    let out = "";
    child.stdout.on("data", (d) => (out += d));
    const code = await new Promise((res) => child.on("close", res));
    assert.equal(out, "");
    assert.equal(code, 0);
  } finally {
    closeSync(writeOnly);
    home.remove();
  }
});

test("the server runs on one thread and maps no window or image library, after a tool call too", async () => {
  const { spawn } = await import("node:child_process");
  const { readFileSync } = await import("node:fs");
  const home = tempHome();
  const child = spawn(process.env.CORVELO_BIN, ["mcp"], { env: home.env, stdio: ["pipe", "pipe", "pipe"] });
  try {
    let out = "";
    const replyCount = (n) => new Promise((res) => {
      const check = () => { if (out.split("\n").length > n) { child.stdout.off("data", onData); res(); } };
      const onData = (d) => { out += d; check(); };
      child.stdout.on("data", onData);
      check();
    });
    child.stdin.write(`${ping(1)}\n{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"overview","arguments":{}}}\n`);
    await replyCount(2);
    const status = readFileSync(`/proc/${child.pid}/status`, "utf8");
    assert.match(status, /^Threads:\s+1$/m);
    const maps = readFileSync(`/proc/${child.pid}/maps`, "utf8");
    for (const lib of ["libgtk", "libwebkit", "libgdk_pixbuf", "libpixman", "libcurl", "libglib"]) {
      assert.ok(!maps.includes(lib), `${lib} is mapped`);
    }
    child.stdin.end();
    assert.equal(await new Promise((res) => child.on("close", res)), 0);
  } finally {
    child.kill();
    home.remove();
  }
});
