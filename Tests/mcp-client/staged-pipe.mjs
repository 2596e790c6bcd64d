// A browser whose DevToolsActivePort is a named pipe, through LumaroMCP and the built app on a real X
// desktop: the start fails within its bounds while another session's show_text is answered at once, and the
// app still quits promptly.
// Usage (under Tests/x11-desktop): node staged-pipe.mjs <LumaroMCP> <lumaro-testwindow> <FakeBrowser>
// Exit 0 on success, 1 on a failed check, 77 without the npm packages.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { Client, StdioClientTransport } from "./mcp-sdk.mjs";
import { alive, call, Desk, eventually, sleep } from "./staged-desk.mjs";

const desk = new Desk(...process.argv.slice(2, 5));
fs.writeFileSync(path.join(desk.build, "behaviour"), "fifo\n");
let failed = false;
try {
  await desk.open();
  const starter = (await desk.connect("codex", Client, StdioClientTransport)).client;
  const other = (await desk.connect("claude-code", Client, StdioClientTransport)).client;
  assert.equal(JSON.parse((await call(other, "status")).text).browserReady, true);

  const begin = Date.now();
  const starting = call(starter, "start_playwright", { url: desk.site });
  await eventually(() => fs.existsSync(path.join(desk.build, "pid")), 10, "the browser starts");
  const browser = Number(fs.readFileSync(path.join(desk.build, "pid"), "utf8"));
  desk.browsers.push(browser);
  await sleep(500);
  const asked = Date.now();
  const shown = await call(other, "show_text", { title: "Meanwhile", text: "another session" });
  const answered = Date.now() - asked;
  assert.equal(shown.error, false, shown.text);
  assert.ok(answered < 1000, `show_text answered after ${answered} ms`);

  const started = await starting;
  assert.equal(started.error, true);
  assert.match(started.text, /No private browser connection\./);
  assert.ok(Date.now() - begin < 15000, `the start ended after ${Date.now() - begin} ms`);
  await eventually(() => !alive(browser), 8, "the browser of the failed start ends");
  await eventually(() => desk.profiles().length === 0, 2, "its folder goes");

  const [app] = desk.lumaroPids();
  process.kill(app, "SIGTERM");
  await eventually(() => !alive(app), 5, "Lumaro quits");
  await starter.close();
  await other.close();
  console.log("a named pipe as port file: all checks passed");
} catch (error) {
  failed = true;
  console.error(error);
  if (desk.stderr) console.error(`connector stderr: ${desk.stderr}`);
} finally {
  desk.close();
}
process.exit(failed ? 1 : 0);
