// Helpers for the whole-process tests of `corvelo mcp`: a fresh home for every process, the
// official SDK client over stdio, and raw runs that feed bytes and collect what came out.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

export const BIN = process.env.CORVELO_BIN;
if (!BIN) throw new Error("CORVELO_BIN must name the corvelo executable");

// A temporary HOME with its XDG folders and an empty media library; remove() deletes it.
export function tempHome() {
  const root = mkdtempSync(join(tmpdir(), "corvelo-e2e-"));
  const env = {
    PATH: process.env.PATH ?? "/usr/bin:/bin",
    HOME: join(root, "home"),
    XDG_DATA_HOME: join(root, "home/.local/share"),
    XDG_CONFIG_HOME: join(root, "home/.config"),
    XDG_CACHE_HOME: join(root, "home/.cache"),
    VELMORA_LIBRARY: join(root, "library"),
    TZ: process.env.TZ ?? "UTC",
  };
  for (const k of ["HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "VELMORA_LIBRARY"]) {
    mkdirSync(env[k], { recursive: true });
  }
  const dataDir = join(env.XDG_DATA_HOME, "corvelo");
  return {
    root, env, dataDir,
    cockpit: join(dataDir, "cockpit.json"),
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
}

// An SDK client connected to a fresh `corvelo mcp` process.
export async function connect(home, args = ["mcp"]) {
  const transport = new StdioClientTransport({ command: BIN, args, env: home.env, stderr: "pipe" });
  let stderr = "";
  transport.stderr?.on("data", (d) => (stderr += d));
  const client = new Client({ name: "corvelo-e2e", version: "1.0.0" });
  await client.connect(transport);
  return { client, transport, stderr: () => stderr };
}

// Starts the program with the arguments, writes the bytes to its input and closes it; gives its
// output, error output and exit code (or the signal that ended it).
export function rawRun(home, input, args = ["mcp"], { timeoutMs = 20000 } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(BIN, args, { env: home.env, stdio: ["pipe", "pipe", "pipe"] });
    const out = [], err = [];
    child.stdout.on("data", (d) => out.push(d));
    child.stderr.on("data", (d) => err.push(d));
    const timer = setTimeout(() => { child.kill("SIGKILL"); reject(new Error("timed out")); }, timeoutMs);
    child.on("error", reject);
    child.on("close", (code, signal) => {
      clearTimeout(timer);
      resolve({ stdout: Buffer.concat(out).toString("utf8"), stdoutBytes: Buffer.concat(out),
                stderr: Buffer.concat(err).toString("utf8"), code, signal });
    });
    child.stdin.on("error", () => {});  // the process may end before it read everything
    child.stdin.end(Buffer.isBuffer(input) ? input : Buffer.from(input, "utf8"));
  });
}

// The reply lines of a raw run, parsed.
export function replies(run) {
  return run.stdout.split("\n").filter((l) => l !== "").map((l) => JSON.parse(l));
}
