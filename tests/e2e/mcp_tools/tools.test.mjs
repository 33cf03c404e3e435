// The cockpit tools through the official SDK client, with what lies around the server: the
// shared media library on disk, and a save the file system refuses.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { BIN, connect, tempHome } from "../mcp/lib.mjs";

const text = (r) => r.content[0].text;
function ok(r) {
  assert.equal(r.isError, false, `unexpected tool error: ${text(r)}`);
  return JSON.parse(text(r));
}
const call = (client, name, args) => client.callTool({ name, arguments: args });
// The server takes today's local date; the tests run with TZ=UTC.
const today = () => new Date().toISOString().slice(0, 10);

function writeItem(home, item) {
  writeFileSync(join(home.env.VELMORA_LIBRARY, `${item.id}.json`), JSON.stringify(item, null, 2));
}

test("a post that went out is logged once, and media cells name library items", async () => {
  const home = tempHome();
  writeItem(home, { id: "post-1", app: "quillora", kind: "social", network: "linkedin", title: " Launch day ",
                    status: "published", date: `${today()}T09:30`, url: "https://example.org/p/1" });
  writeItem(home, { id: "idea-1", app: "library", kind: "video", title: "Demo for Ada", status: "planned",
                    date: today() });
  const s = await connect(home);
  try {
    const ov = ok(await call(s.client, "overview", {}));
    assert.deepEqual(ov.this_weeks_content.items.map((i) => i.media_id).sort(), ["idea-1", "post-1"]);
    let listed = ok(await call(s.client, "list_lines", { table: "actions", filter: "post" }));
    const logged = listed.lines.filter((l) => l.media && l.media.media_id === "post-1");
    assert.equal(logged.length, 1);
    assert.equal(logged[0].action, "Launch day");
    assert.equal(logged[0].target, "LinkedIn");
    assert.deepEqual(logged[0].media, { date: `${today()}T09:30`, media_id: "post-1", status: "published",
                                       title: " Launch day ", url: "https://example.org/p/1", what: "LinkedIn post" });
    const saved = JSON.parse(readFileSync(home.cockpit, "utf8"));
    assert.ok(saved.posts.logged.includes("post-1"));

    // Another call logs nothing twice, and leaves the file as it is.
    const bytes = readFileSync(home.cockpit);
    listed = ok(await call(s.client, "list_lines", { table: "actions", filter: "Post" }));
    assert.equal(listed.lines.filter((l) => l.media && l.media.media_id === "post-1").length, 1);
    assert.deepEqual(readFileSync(home.cockpit), bytes);

    // A media cell by title, in any letter case; a title no item has is refused.
    const goal = ok(await call(s.client, "add_line", { table: "goals", cells: { goal: "Demo", media: "demo FOR ada" } }));
    assert.equal(goal.media.media_id, "idea-1");
    assert.equal(goal.media.what, "Video");
    const gone = await call(s.client, "add_line", { table: "goals", cells: { media: "Nothing like it" } });
    assert.equal(gone.isError, true);
    assert.match(text(gone), /^nothing in the media library is called Nothing like it; /);
  } finally {
    await s.client.close();
    home.remove();
  }
});

test("a change whose save the file system refuses is a tool error, and the file stays", async () => {
  const home = tempHome();
  mkdirSync(home.dataDir, { recursive: true });
  const doc = { goals: [], actions: [], signals: [], questions: [],
                contacts: [{ id: 1, cells: { name: "Ada Quill", stage: "Lead" } }],
                posts: { since: "2000-01-03", logged: [] } };
  writeFileSync(home.cockpit, JSON.stringify(doc, null, 2));
  const before = readFileSync(home.cockpit);
  // Files of this process may not grow past 16 blocks of 512 bytes; the signal that would
  // end it is ignored, so the write fails with "File too large".
  const transport = new StdioClientTransport({
    command: "/bin/sh", args: ["-c", 'trap "" XFSZ; ulimit -f 16; exec "$0" mcp', BIN], env: home.env, stderr: "pipe",
  });
  const client = new Client({ name: "corvelo-e2e", version: "1.0.0" });
  await client.connect(transport);
  try {
    const got = ok(await call(client, "get_line", { table: "contacts", name: "ada quill" }));
    assert.equal(got.id, 1);
    const r = await call(client, "add_line", { table: "goals", cells: { goal: "x".repeat(20000) } });
    assert.equal(r.isError, true);
    assert.equal(text(r), `Couldn't save ${home.cockpit}: File too large (os error 27)`);
    assert.deepEqual(readFileSync(home.cockpit), before);
    // The next call reads the file as it is: no goal was kept.
    assert.equal(ok(await call(client, "list_lines", { table: "goals" })).matching, 0);
    const small = ok(await call(client, "update_line", { table: "contacts", id: 1, cells: { stage: "contacted" } }));
    assert.equal(small.stage, "Contacted");
  } finally {
    await client.close();
    home.remove();
  }
});
