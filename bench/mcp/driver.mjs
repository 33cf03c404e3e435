// Drives `corvelo mcp` and @modelcontextprotocol/server-memory with the SDK client and prints
// one line per figure: name: value unit (baseline name: value unit, ratio r), where the
// ratio is our time over the baseline's (0.2: ours takes a fifth of the time).
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";
import { performance } from "node:perf_hooks";

const { values: opt } = parseArgs({
  options: {
    corvelo: { type: "string" }, gen: { type: "string" }, work: { type: "string" },
    modules: { type: "string" }, calls: { type: "string", default: "40" }, starts: { type: "string", default: "15" },
  },
});
const require = createRequire(join(resolve(opt.modules), "package.json"));
const load = (name) => import(pathToFileURL(require.resolve(name)).href);
const { Client } = await load("@modelcontextprotocol/sdk/client/index.js");
const { StdioClientTransport } = await load("@modelcontextprotocol/sdk/client/stdio.js");
const memoryServer = require.resolve("@modelcontextprotocol/server-memory/dist/index.js");

const CALLS = Number(opt.calls), STARTS = Number(opt.starts);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };

function homeEnv(dir) {
  const env = {
    PATH: process.env.PATH, HOME: join(dir, "home"), XDG_DATA_HOME: join(dir, "home/.local/share"),
    XDG_CONFIG_HOME: join(dir, "home/.config"), XDG_CACHE_HOME: join(dir, "home/.cache"),
    VELMORA_LIBRARY: join(dir, "library"), TZ: process.env.TZ ?? "UTC",
  };
  for (const k of ["HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "VELMORA_LIBRARY"]) mkdirSync(env[k], { recursive: true });
  return env;
}

async function start(command, args, env) {
  const transport = new StdioClientTransport({ command, args, env, stderr: "ignore" });
  const client = new Client({ name: "corvelo-bench", version: "1.0.0" });
  const t0 = performance.now();
  await client.connect(transport);  // resolves on the initialize reply
  return { client, ms: performance.now() - t0 };
}

async function startTimes(command, args, env) {
  const times = [];
  for (let i = 0; i < STARTS; i++) {
    const s = await start(command, args, env);
    times.push(s.ms);
    await s.client.close();
  }
  return median(times);
}

async function callTimes(client, makeCall, check) {
  const times = [];
  for (let i = 0; i < CALLS; i++) {
    const call = makeCall(i);
    const t0 = performance.now();
    const r = await client.callTool(call);
    times.push(performance.now() - t0);
    if (r.isError || !check(r)) throw new Error(`${call.name} failed: ${JSON.stringify(r.content).slice(0, 300)}`);
  }
  return median(times);
}

function line(name, ours, peerName, peer) {
  console.log(`${name}: ${ours.toFixed(2)} ms (baseline ${peerName}: ${peer.toFixed(2)} ms, ratio ${(ours / peer).toFixed(3)})`);
}

async function measure(contacts) {
  const dir = join(opt.work, `n${contacts}`);
  rmSync(dir, { recursive: true, force: true });
  const ourEnv = homeEnv(join(dir, "ours"));
  const peerEnv = homeEnv(join(dir, "peer"));

  // Our cockpit, from the shared generator; names of a spread of contacts to look up.
  const cockpit = join(ourEnv.XDG_DATA_HOME, "corvelo", "cockpit.json");
  mkdirSync(join(ourEnv.XDG_DATA_HOME, "corvelo"), { recursive: true });
  execFileSync(opt.gen, [String(contacts), "1000", cockpit]);
  const doc = JSON.parse(readFileSync(cockpit, "utf8"));
  const people = doc.contacts.filter((r) => r.cells.name).map((r) => ({ id: r.id, name: r.cells.name }));
  const pick = (i) => people[(i * 7919) % people.length];

  // The peer's graph: as many entities, five observations each.
  const memFile = join(dir, "peer", "memory.jsonl");
  const entities = [];
  for (let i = 0; i < contacts; i++) {
    entities.push(JSON.stringify({
      type: "entity", name: `Person ${i}#`, entityType: "contact",
      observations: [`Works at Company ${i % 997}`, `Met at event ${i % 113}`, `Stage lead ${i % 7}`,
                     `Prefers email over calls ${i}`, `Follow up in week ${i % 52}`],
    }));
  }
  writeFileSync(memFile, entities.join("\n"));
  peerEnv.MEMORY_FILE_PATH = memFile;

  const ourStart = await startTimes(opt.corvelo, ["mcp"], ourEnv);
  const peerStart = await startTimes(process.execPath, [memoryServer], peerEnv);

  const ours = (await start(opt.corvelo, ["mcp"], ourEnv)).client;
  const peer = (await start(process.execPath, [memoryServer], peerEnv)).client;
  const ourRead = await callTimes(ours, (i) => ({ name: "get_line", arguments: { table: "contacts", name: pick(i).name } }),
                                  (r) => r.content[0].text.includes("\"id\""));
  const peerRead = await callTimes(peer, (i) => ({ name: "search_nodes", arguments: { query: `Person ${(i * 7919) % contacts}#` } }),
                                   () => true);
  const ourWrite = await callTimes(ours, (i) => ({ name: "update_line", arguments: { table: "contacts", id: pick(i).id, cells: { next: `Call back ${i}` } } }),
                                   () => true);
  const peerWrite = await callTimes(peer, (i) => ({ name: "add_observations", arguments: { observations: [{ entityName: `Person ${(i * 7919) % contacts}#`, contents: [`Call back ${i}`] }] } }),
                                    () => true);
  await ours.close();
  await peer.close();

  const n = contacts.toLocaleString("en-US");
  line(`mcp start to initialize, ${n} contacts`, ourStart, "server-memory", peerStart);
  line(`mcp get_line by name, ${n} contacts`, ourRead, "server-memory search_nodes", peerRead);
  line(`mcp update_line one cell, ${n} contacts`, ourWrite, "server-memory add_observations", peerWrite);
  return { ourStart, peerStart, ourRead, peerRead, ourWrite, peerWrite };
}

const big = await measure(30000);
await measure(1000);
const bars = [["reads", big.peerRead / big.ourRead, 5], ["writes", big.peerWrite / big.ourWrite, 3],
              ["start to initialize", big.peerStart / big.ourStart, 20]];
// The bars are reported, never enforced: a benchmark is not a test.
for (const [what, ratio, bar] of bars) {
  console.log(`mcp bar at 30,000 contacts, ${what}: ${ratio.toFixed(1)} times faster than the peer, bar ${bar}: ${ratio >= bar ? "met" : "missed"}`);
}
