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

// ---- the ten tools through the client ----

const text = (r) => r.content[0].text;
function ok(r) {
  assert.equal(r.isError, false, `unexpected tool error: ${text(r)}`);
  assert.equal(r.content.length, 1);
  assert.equal(r.content[0].type, "text");
  return JSON.parse(text(r));
}
function fails(r, want) {
  assert.equal(r.isError, true, `expected a tool error, got ${text(r)}`);
  if (want instanceof RegExp) assert.match(text(r), want);
  else assert.equal(text(r), want);
}
const call = (client, name, args) => client.callTool({ name, arguments: args });
const dayPlus = (n) => { const d = new Date(); d.setUTCDate(d.getUTCDate() + n); return d.toISOString().slice(0, 10); };

test("every tool: its main path and an error, and a failing call writes nothing", () =>
  withServer(async (client, home) => {
    const { existsSync, readFileSync, writeFileSync } = await import("node:fs");
    const { join } = await import("node:path");

    const ov = ok(await call(client, "overview", {}));
    assert.equal(ov.today, dayPlus(0));
    assert.match(ov.week, /^W\d\d$/);
    assert.deepEqual(ov.tables.map((t) => t.table), ["goals", "actions", "signals", "questions", "contacts"]);
    assert.ok(existsSync(home.cockpit), "the first call saves the sample week");

    const ada = ok(await call(client, "add_line", { table: "contacts", cells: { name: "Ada Quill", stage: "lead" } }));
    assert.equal(ada.name, "Ada Quill");
    assert.equal(ada.stage, "Lead");
    fails(await call(client, "add_line", { table: "contacts", cells: { name: "  ada quill " } }),
          `ada quill is already a contact, id ${ada.id}: update_line it instead`);
    fails(await call(client, "add_line", { table: "contacts", cells: { stage: "Lead" } }), "a contact needs a name: cells.name");

    const act = ok(await call(client, "add_line", { table: "Field progress", cells: { action: "Intro call", contact: "ADA QUILL" } }));
    assert.equal(act.contact, "Ada Quill");
    assert.equal(act.contact_id, ada.id);

    const got = ok(await call(client, "get_line", { table: "contacts", name: "ada quill" }));
    assert.equal(got.id, ada.id);
    assert.deepEqual(got.actions.map((a) => a.id), [act.id]);
    fails(await call(client, "get_line", { table: "deals", id: 1 }),
          "no table deals; the tables are goals, actions, signals, questions, contacts");
    fails(await call(client, "get_line", { table: "contacts", name: "Nobody Here" }),
          "no contact Nobody Here; add it with add_line table contacts first");

    const listed = ok(await call(client, "list_lines", { table: "actions", contact: String(ada.id) }));
    assert.equal(listed.table, "actions");
    assert.equal(listed.matching, 1);
    assert.equal(listed.lines[0].id, act.id);
    fails(await call(client, "list_lines", { table: "goals", contact: "Ada Quill" }), "contact filters the actions table only");

    const upd = ok(await call(client, "update_line", { table: "contacts", id: ada.id, cells: { next: "Send the deck" } }));
    assert.equal(upd.next, "Send the deck");
    assert.equal(upd.actions, undefined);
    fails(await call(client, "update_line", { table: "goals", id: 987654321, cells: {} }), "goals has no line 987654321");

    const fu = ok(await call(client, "set_follow_up", { table: "contacts", name: "Ada Quill", in_days: 3, what: "Call again" }));
    assert.equal(fu.follow_up, dayPlus(3));
    assert.equal(fu.next, "Call again");
    fails(await call(client, "set_follow_up", { table: "goals", id: 1, in_days: 1 }), "goals has no follow-up date; contacts and actions do");

    const due = ok(await call(client, "follow_ups", { days: 3 }));
    assert.equal(due.through, dayPlus(3));
    assert.ok(due.follow_ups.some((f) => f.table === "contacts" && f.id === ada.id && f.due === dayPlus(3)));
    fails(await call(client, "follow_ups", { days: -1 }), "days counts forward from today: 0 or more");

    const csv = join(home.root, "contacts.csv");
    const ex = ok(await call(client, "export_csv", { table: "contacts", path: ` ${csv} ` }));
    assert.equal(ex.path, csv);
    assert.equal(ex.table, "contacts");
    assert.match(readFileSync(csv, "utf8"), /Ada Quill/);
    fails(await call(client, "export_csv", { table: "contacts", path: csv }),
          `${csv} already exists. Ask the user, then call again with overwrite: true.`);

    const goalsCsv = join(home.root, "goals.csv");
    writeFileSync(goalsCsv, "Goal,Status\nShip the beta,In progress\n");
    const before = ok(await call(client, "list_lines", { table: "goals" })).matching;
    const im = ok(await call(client, "import_csv", { table: "goals", path: goalsCsv }));
    assert.deepEqual(im, { added: 1, lines_now: before + 1, skipped_existing_contacts: 0, table: "goals" });
    fails(await call(client, "import_csv", { table: "goals", path: join(home.root, "missing.csv") }),
          `Couldn't read ${join(home.root, "missing.csv")}: No such file or directory (os error 2)`);

    const del = ok(await call(client, "delete_line", { table: "contacts", id: ada.id }));
    assert.deepEqual(del, { deleted: ada.id, table: "contacts", was: "Ada Quill" });
    fails(await call(client, "delete_line", { table: "contacts", name: "Ada Quill" }),
          "no contact Ada Quill; add it with add_line table contacts first");
    const orphan = ok(await call(client, "get_line", { table: "actions", id: act.id }));
    assert.equal(orphan.contact, undefined);

    // Failing calls, a tool that is not there and a call far past the calendar leave the file alone.
    const bytes = readFileSync(home.cockpit);
    const goal = ok(await call(client, "list_lines", { table: "goals", limit: 1 })).lines[0];
    fails(await call(client, "update_line", { table: "goals", id: goal.id, cells: { status: "" } }),
          "status is one of To do, In progress, Done, Blocked");
    fails(await call(client, "overview ", {}), "no tool overview ");
    fails(await call(client, "follow_ups", { days: 1000000000000000 }), /^days 1000000000000000 reaches past/);
    fails(await call(client, "set_follow_up", { table: "actions", id: act.id, in_days: -9007199254740991 }),
          /^in_days -9007199254740991 reaches outside/);
    assert.deepEqual(readFileSync(home.cockpit), bytes);
    await client.ping();
  }));

test("a pipe, a device or the server's own output is refused at once, and the protocol stream stays clean", () =>
  withServer(async (client, home) => {
    const { execFileSync } = await import("node:child_process");
    const { join } = await import("node:path");
    const pipe = join(home.root, "pipe.csv");
    execFileSync("mkfifo", [pipe]);  // nobody reads it: opening it for writing would wait for good
    const notRegular = "it is not a regular file (a pipe, a device or a socket)";
    // Each answer within a second: a server that opened the pipe would never answer.
    const answered = (name, args) => Promise.race([
      call(client, name, args),
      new Promise((_, reject) => setTimeout(() => reject(new Error(`${name} ${args.path}: no answer within 1 s`)), 1000)),
    ]);
    fails(await answered("export_csv", { table: "goals", path: pipe, overwrite: true }), `Couldn't write ${pipe}: ${notRegular}`);
    fails(await answered("import_csv", { table: "goals", path: pipe }), `Couldn't read ${pipe}: ${notRegular}`);
    fails(await answered("export_csv", { table: "goals", path: "/dev/stdout", overwrite: true }),
          `Couldn't write /dev/stdout: ${notRegular}`);
    fails(await answered("import_csv", { table: "goals", path: "/dev/zero" }), `Couldn't read /dev/zero: ${notRegular}`);
    // The stream carried answers only: the next call is read as usual.
    const csv = join(home.root, "goals.csv");
    assert.equal(ok(await answered("export_csv", { table: "goals", path: csv })).path, csv);
  }));

test("a file another process put in place between two calls is the one the next call reads", () =>
  withServer(async (client, home) => {
    const { readFileSync, renameSync, writeFileSync } = await import("node:fs");
    const first = ok(await call(client, "add_line", { table: "contacts", cells: { name: "Bo Lind" } }));
    // The window saves its own document the way it always does: a whole new file renamed over.
    const doc = JSON.parse(readFileSync(home.cockpit, "utf8"));
    const bo = doc.contacts.find((r) => r.id === first.id);
    bo.cells.name = "Bo Lindqvist";
    writeFileSync(`${home.cockpit}.window-tmp`, JSON.stringify(doc, null, 2));
    renameSync(`${home.cockpit}.window-tmp`, home.cockpit);

    const seen = ok(await call(client, "get_line", { table: "contacts", id: first.id }));
    assert.equal(seen.name, "Bo Lindqvist");
    ok(await call(client, "update_line", { table: "contacts", id: first.id, cells: { next: "Lunch" } }));
    const after = JSON.parse(readFileSync(home.cockpit, "utf8")).contacts.find((r) => r.id === first.id);
    assert.equal(after.cells.name, "Bo Lindqvist");
    assert.equal(after.cells.next, "Lunch");
  }));

test("a cockpit.json that cannot be read: every tool answers an error naming it, nothing is written", async () => {
  const { mkdirSync, readdirSync } = await import("node:fs");
  const home = tempHome();
  mkdirSync(home.cockpit, { recursive: true });  // a folder where the file should be
  const s = await connect(home);
  try {
    for (const [name, args] of [["overview", {}], ["add_line", { table: "goals", cells: { goal: "x" } }],
                                ["list_lines", { table: "goals" }]]) {
      const r = await call(s.client, name, args);
      assert.equal(r.isError, true, name);
      assert.ok(text(r).includes(home.cockpit), `${name}: ${text(r)}`);
      assert.match(text(r), /\(os error \d+\)/, name);
    }
    assert.deepEqual(readdirSync(home.dataDir), ["cockpit.json"]);
  } finally {
    await s.client.close();
    home.remove();
  }
});
