// Staged browsers end to end on a real X desktop: an agent's MCP client drives LumaroMCP, which starts the
// built Lumaro; Chromium is hard-linked into a Playwright cache of a temporary HOME; playwright-core attaches.
// Usage (under Tests/x11-desktop): node staged-browser.mjs <LumaroMCP> <lumaro-testwindow>
// Exit 0 on success, 1 on a failed check, 77 without the npm packages.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { Client, StdioClientTransport } from "./mcp-sdk.mjs";
import { activeWindow, alive, call, Desk, eventually, sleep, TestWindow } from "./staged-desk.mjs";

let chromium;
try {
  ({ chromium } = await import("playwright-core"));
} catch {
  console.error("playwright-core is not installed (run scripts/setup)");
  process.exit(77);
}

const desk = new Desk(...process.argv.slice(2, 4));
const mode = (file) => fs.statSync(file).mode & 0o777;
let failed = false;
try {
  await desk.open();
  const { client } = await desk.connect("codex", Client, StdioClientTransport);
  const status = JSON.parse((await call(client, "status")).text);
  assert.equal(status.browserReady, true, JSON.stringify(status));

  // start_playwright: the exact reply, the connection file, and Playwright on the one page.
  const before = activeWindow();
  const started = await call(client, "start_playwright", { url: desk.site });
  assert.equal(started.error, false, started.text);
  const reply = JSON.parse(started.text);
  const file = reply.connectionFile;
  assert.deepEqual(reply, {
    ok: true,
    mode: "live",
    browserMode: "staged",
    result: "bounds-verified",
    focusChangedAtStart: false,
    native: "playwright",
    connectionFile: file,
  });
  assert.equal(path.dirname(path.dirname(file)), desk.tmp);
  assert.equal(mode(path.dirname(file)), 0o700);
  assert.equal(mode(file), 0o600);
  const connection = JSON.parse(fs.readFileSync(file, "utf8"));
  assert.deepEqual(Object.keys(connection).sort(), ["endpointURL", "pid", "targetId"]);
  desk.browsers.push(connection.pid);

  const attached = await chromium.connectOverCDP(connection.endpointURL, { timeout: 15000 });
  const contexts = attached.contexts();
  assert.equal(contexts.length, 1, "one browser context");
  const pages = contexts[0].pages();
  assert.equal(pages.length, 1, `one page: ${pages.map((p) => p.url())}`);
  await pages[0].waitForLoadState("load", { timeout: 15000 });
  assert.equal(pages[0].url(), desk.site);
  assert.equal(await pages[0].title(), "Staged page");
  await attached.close();

  const windows = Desk.windowsOf(connection.pid);
  assert.equal(windows.length, 1, "one visible browser window");
  const [x, y, width, height] = (await desk.user.command(`frame ${windows[0]}`)).split(" ").map(Number);
  const ai = desk.aiDisplay;
  assert.ok(
    x >= ai.x && y >= ai.y && x + width <= ai.x + ai.width && y + height <= ai.y + ai.height,
    `outer frame ${x},${y} ${width}x${height} inside the AI display`,
  );
  assert.equal(activeWindow(), before, "the focus never moved");
  assert.equal(JSON.parse((await call(client, "status")).text).ownPlaywright, true);

  // stop_playwright ends the browser; its folder is gone within 2 s.
  const stopped = await call(client, "stop_playwright");
  assert.equal(stopped.error, false, stopped.text);
  assert.equal(JSON.parse(stopped.text).result, "stopped");
  assert.equal(alive(connection.pid), false, "stopped means ended");
  await eventually(() => !fs.existsSync(path.dirname(file)), 2, "the stopped browser's folder goes");

  // Closing the browser's window frees the lease: the session may start again.
  const again = JSON.parse((await call(client, "start_playwright", { url: desk.site })).text);
  const second = JSON.parse(fs.readFileSync(again.connectionFile, "utf8"));
  desk.browsers.push(second.pid);
  const driver = await chromium.connectOverCDP(second.endpointURL, { timeout: 15000 });
  await driver.contexts()[0].pages()[0].close();
  await driver.close();
  await eventually(() => !alive(second.pid), 4, "a browser whose window was closed ends");
  await eventually(() => !fs.existsSync(path.dirname(again.connectionFile)), 2, "its folder goes");
  assert.equal(JSON.parse((await call(client, "status")).text).ownPlaywright, false);

  // A focus change during the start ends it.
  const other = await new TestWindow(desk.testWindow, "Other", "400,400").ready();
  await other.focus();
  await desk.user.focus();
  const switching = call(client, "start_playwright", { url: desk.site });
  await sleep(300);
  await other.command(`activate ${other.id}`);
  const switched = await switching;
  assert.equal(switched.error, true);
  assert.match(switched.text, /Focus changed\. Stopping test browser\./);
  await eventually(() => desk.profiles().length === 0, 6, "the browser of the failed start ends");
  other.stop();
  await desk.user.focus();

  // kill -9 of the connector ends its browser within 2 s.
  const victim = await desk.connect("claude-code", Client, StdioClientTransport);
  const leased = JSON.parse((await call(victim.client, "start_playwright", { url: desk.site })).text);
  const leasedPid = JSON.parse(fs.readFileSync(leased.connectionFile, "utf8")).pid;
  desk.browsers.push(leasedPid);
  process.kill(victim.transport.pid, "SIGKILL");
  await eventually(() => !alive(leasedPid), 2.5, "the killed connector's browser ends");

  // Quitting Lumaro ends a leased browser; open_chrome's browser outlives it.
  await eventually(() => desk.profiles().length === 0, 2, "the killed connector's folder goes");
  const chrome = await call(client, "open_chrome", { url: desk.site });
  assert.equal(chrome.error, false, chrome.text);
  assert.equal(JSON.parse(chrome.text).native, "chrome");
  const [unowned] = desk.profiles();
  const chromePid = Number(
    execFileSync("pgrep", ["-o", "-f", "--", `--user-data-dir=${unowned}`], { encoding: "utf8" }).trim(),
  );
  desk.browsers.push(chromePid);
  const last = JSON.parse((await call(client, "start_playwright", { url: desk.site })).text);
  const lastPid = JSON.parse(fs.readFileSync(last.connectionFile, "utf8")).pid;
  desk.browsers.push(lastPid);
  const apps = desk.lumaroPids();
  assert.equal(apps.length, 1, "one Lumaro of this desk");
  process.kill(apps[0], "SIGTERM");
  await eventually(() => !alive(apps[0]), 10, "Lumaro quits");
  await eventually(() => !alive(lastPid), 5, "the leased browser ends with Lumaro");
  assert.equal(fs.existsSync(path.dirname(last.connectionFile)), false, "the leased browser's folder goes with it");
  assert.ok(alive(chromePid), "the chrome browser keeps running");

  // kill -9 of Lumaro: the browser it leased ends all the same; open_chrome's still runs.
  const revived = await call(client, "start_playwright", { url: desk.site });
  assert.equal(revived.error, false, revived.text);
  const revivedPid = JSON.parse(fs.readFileSync(JSON.parse(revived.text).connectionFile, "utf8")).pid;
  desk.browsers.push(revivedPid);
  const [killed] = desk.lumaroPids();
  process.kill(killed, "SIGKILL");
  await eventually(() => !alive(revivedPid), 3, "the leased browser ends with a killed Lumaro");
  assert.ok(alive(chromePid), "the chrome browser keeps running");
  await client.close();
  console.log("staged browsers: all checks passed");
} catch (error) {
  failed = true;
  console.error(error);
  if (desk.stderr) console.error(`connector stderr: ${desk.stderr}`);
} finally {
  desk.close();
}
process.exit(failed ? 1 : 0);
