// `corvelo mcp` driven by the official TypeScript SDK client over stdio, each test in a fresh
// temporary home.
import { test } from "node:test";
import assert from "node:assert/strict";
import Ajv from "ajv";
import { connect, tempHome } from "./lib.mjs";

async function withServer(fn) {
  const home = tempHome();
  const s = await connect(home);
  try {
    await fn(s.client, home, s);
  } finally {
    await s.client.close();
    home.remove();
  }
}

test("initialize: server info, capabilities, instructions", () =>
  withServer(async (client) => {
    assert.deepEqual(client.getServerVersion(), { name: "corvelo", version: "0.1.5" });
    assert.deepEqual(client.getServerCapabilities(), { tools: {} });
    const text = client.getInstructions();
    assert.match(text, /^Corvelo is a solo founder's weekly cockpit: /);
    assert.match(text, /before export_csv writes over a file\.$/);
    assert.ok(!text.includes("\n"));
    await client.ping();
  }));

test("tools/list: the ten tools, each input schema a valid JSON Schema object", () =>
  withServer(async (client) => {
    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((t) => t.name), [
      "overview", "list_lines", "get_line", "add_line", "update_line",
      "delete_line", "follow_ups", "set_follow_up", "import_csv", "export_csv",
    ]);
    const ajv = new Ajv({ strict: false });
    for (const t of tools) {
      assert.equal(t.inputSchema.type, "object", t.name);
      assert.ok(ajv.validateSchema(t.inputSchema), `${t.name}: ${ajv.errorsText()}`);
      assert.doesNotThrow(() => ajv.compile(t.inputSchema), t.name);
      assert.equal(typeof t.description, "string");
    }
  }));

test("a tool name that is not offered is a tool error", () =>
  withServer(async (client) => {
    const r = await client.callTool({ name: "Overview", arguments: {} });
    assert.equal(r.isError, true);
    assert.deepEqual(r.content, [{ type: "text", text: "no tool Overview" }]);
  }));
