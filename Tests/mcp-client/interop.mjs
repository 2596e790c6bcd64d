// Drives LumaroMCP with the official MCP client SDK over stdio against a fake application socket.
// Usage: node interop.mjs <path to LumaroMCP>. Exit 0 on success, 1 on a failed check, 77 without the SDK.
import assert from "node:assert/strict";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { Client, StdioClientTransport } from "./mcp-sdk.mjs";

const connector = process.argv[2];
const home = fs.mkdtempSync(path.join(os.tmpdir(), "lumaro-interop-"));
const support = path.join(home, "Library", "Application Support", "Lumaro");
fs.mkdirSync(support, { recursive: true, mode: 0o700 });

const appReply = { ok: true, agent: "codex", display: "", ready: true, ownWindow: false, mode: "offscreen" };
const requests = [];
const server = net.createServer((socket) => {
  let line = "";
  socket.on("data", (chunk) => {
    line += chunk.toString("utf8");
    if (line.endsWith("\n")) {
      requests.push(JSON.parse(line));
      socket.end(JSON.stringify(appReply) + "\n");
    }
  });
});
await new Promise((resolve) => server.listen(path.join(support, "check.sock"), resolve));

let stderr = "";
const transport = new StdioClientTransport({
  command: connector,
  args: ["--agent", "codex", "--check"],
  env: { ...process.env, HOME: home },
  stderr: "pipe",
});
transport.stderr?.on("data", (chunk) => (stderr += chunk));
const client = new Client({ name: "lumaro-interop", version: "1.0.0" });

try {
  await client.connect(transport);
  assert.deepEqual(client.getServerVersion(), { name: "lumaro", version: "0.7.0" });
  assert.match(client.getInstructions(), /^For visible work use Lumaro\./);
  assert.deepEqual(client.getServerCapabilities().tools, { listChanged: false });

  const { tools, nextCursor } = await client.listTools();
  assert.equal(nextCursor, undefined);
  assert.deepEqual(
    tools.map((tool) => tool.name),
    ["status", "show_text", "preview_local", "close", "open_safari", "open_chrome", "open_devicehub",
     "create_numbers", "start_playwright", "stop_playwright"],
  );
  assert.deepEqual(tools[1].inputSchema.required, ["title", "text"]);

  const status = await client.callTool({ name: "status", arguments: {} });
  assert.equal(status.isError, false);
  assert.deepEqual(JSON.parse(status.content[0].text), appReply);
  assert.equal(requests.length, 1);
  assert.equal(requests[0].operation, "status");
  assert.equal(requests[0].agent, "codex");
  assert.match(requests[0].session, /^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$/);

  const refused = await client.callTool({ name: "show_text", arguments: { title: "T" } });
  assert.equal(refused.isError, true);
  assert.deepEqual(refused.content, [{ type: "text", text: "Missing or invalid argument." }]);

  await client.ping();
  await client.close();
  assert.equal(stderr, "");
  console.log("ok: initialize, tools/list, tools/call status, error result, ping");
} catch (error) {
  console.error(error);
  process.exitCode = 1;
} finally {
  await client.close().catch(() => {});
  server.close();
  fs.rmSync(home, { recursive: true, force: true });
}
