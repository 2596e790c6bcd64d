// A desk for staged-browser runs through LumaroMCP on a real X display: a temporary HOME whose Playwright
// cache holds Chromium hard-linked as Chrome for Testing, the AI display chosen, a local page, the user's
// own focused window, and MCP clients of the connector. Shared by staged-browser.mjs and bench-playwright.mjs.
import { execFileSync, spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/// True while the process runs (a zombie counts as ended).
export function alive(pid) {
  try {
    return !/\) [ZX] /.test(fs.readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return false;
  }
}

export async function eventually(check, seconds, what) {
  const end = Date.now() + seconds * 1000;
  while (!check()) {
    if (Date.now() > end) throw new Error(`not within ${seconds} s: ${what}`);
    await sleep(50);
  }
}

/// The name-based UUID (version 5, URL namespace, upper case) of "name:" + a monitor's name.
export function displayUuid(name) {
  const namespace = Buffer.from("6ba7b8119dad11d180b400c04fd430c8", "hex");
  const hash = crypto.createHash("sha1").update(namespace).update("name:" + name).digest();
  hash[6] = (hash[6] & 0x0f) | 0x50;
  hash[8] = (hash[8] & 0x3f) | 0x80;
  const hex = hash.subarray(0, 16).toString("hex").toUpperCase();
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/// One window of lumaro-testwindow; its program also answers "frame ID" for any window.
export class TestWindow {
  constructor(program, title, at) {
    this.child = spawn(program, ["--title", title, "--at", at], { stdio: ["pipe", "pipe", "inherit"] });
    this.waiting = [];
    readline.createInterface({ input: this.child.stdout }).on("line", (line) => this.waiting.shift()?.(line));
  }
  next() {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("the test window did not answer")), 10000);
      this.waiting.push((line) => {
        clearTimeout(timer);
        resolve(line);
      });
    });
  }
  async ready() {
    this.id = Number(await this.next());
    return this;
  }
  command(text) {
    const answer = this.next();
    this.child.stdin.write(text + "\n");
    return answer;
  }
  /// Asks the window manager for the focus twice, the second time once a new window has been managed.
  async focus() {
    await this.command(`activate ${this.id}`);
    await sleep(300);
    await this.command(`activate ${this.id}`);
  }
  stop() {
    this.child.stdin.end();
  }
}

export class Desk {
  /// `connector`: the built LumaroMCP; `testWindow`: the built lumaro-testwindow; `fakeBrowser`: a program
  /// copied in as `chrome` instead of Chromium.
  constructor(connector, testWindow, fakeBrowser) {
    this.connector = connector;
    this.testWindow = testWindow;
    this.bundle = path.resolve(connector, "../../..");
    this.aiDisplay = { x: 1920, y: 0, width: 1920, height: 1080 };
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), "lumaro-staged-"));
    this.tmp = path.join(this.root, "tmp");
    fs.mkdirSync(this.tmp, { recursive: true });
    const home = path.join(this.root, "home");
    const build = path.join(home, ".cache/ms-playwright/chromium-1200/chrome-linux64");
    fs.mkdirSync(build, { recursive: true });
    this.build = build;
    if (fakeBrowser) fs.copyFileSync(fakeBrowser, path.join(build, "chrome"));
    if (fakeBrowser) fs.chmodSync(path.join(build, "chrome"), 0o700);
    // Hard links: no symbolic link on the way, the resources beside the executable.
    for (const entry of fakeBrowser ? [] : fs.readdirSync("/usr/lib/chromium", { recursive: true })) {
      const source = path.join("/usr/lib/chromium", entry);
      const target = path.join(build, entry === "chromium" ? "chrome" : entry);
      if (fs.lstatSync(source).isDirectory()) fs.mkdirSync(target, { recursive: true });
      else fs.linkSync(source, target);
    }
    const config = path.join(this.root, "config");
    fs.mkdirSync(path.join(config, "Lumaro"), { recursive: true });
    fs.writeFileSync(
      path.join(config, "Lumaro", "app.lumaro.Lumaro.ini"),
      `[General]\nselectedDisplayUUID=${displayUuid("HDMI-1")}\nlaunchedBefore=true\n`,
    );
    this.env = { ...process.env, HOME: home, TMPDIR: this.tmp, XDG_CONFIG_HOME: config, LANGUAGE: "en" };
    delete this.env.XDG_CACHE_HOME;
    this.browsers = [];
    this.stderr = "";
  }

  async open() {
    this.server = http.createServer((request, response) => {
      response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      response.end("<!doctype html><title>Staged page</title><p>Staged</p>");
    });
    await new Promise((resolve) => this.server.listen(0, "127.0.0.1", resolve));
    this.site = `http://127.0.0.1:${this.server.address().port}/page`;
    this.user = await new TestWindow(this.testWindow, "Notes", "50,50").ready();
    await this.user.focus();
    return this;
  }

  async connect(agent, Client, StdioClientTransport) {
    const transport = new StdioClientTransport({
      command: this.connector,
      args: ["--agent", agent],
      env: this.env,
      stderr: "pipe",
    });
    transport.stderr?.on("data", (chunk) => (this.stderr += chunk));
    const client = new Client({ name: "lumaro-staged-check", version: "1.0.0" });
    await client.connect(transport);
    return { client, transport };
  }

  profiles() {
    return fs
      .readdirSync(this.tmp)
      .filter((name) => name.startsWith("Lumaro-"))
      .map((name) => path.join(this.tmp, name));
  }

  lumaroPids() {
    const program = path.join(this.bundle, "Contents/MacOS/Lumaro");
    return fs
      .readdirSync("/proc")
      .filter((name) => /^\d+$/.test(name))
      .filter((name) => {
        try {
          // Only this desk's instance: the same program, started with this desk's HOME.
          const environment = fs.readFileSync(`/proc/${name}/environ`, "utf8").split("\0");
          return fs.readlinkSync(`/proc/${name}/exe`) === program && environment.includes(`HOME=${this.env.HOME}`);
        } catch {
          return false;
        }
      })
      .map(Number);
  }

  /// The visible X windows of a process.
  static windowsOf(pid) {
    try {
      return execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], { encoding: "utf8" })
        .split("\n")
        .filter(Boolean)
        .map(Number);
    } catch {
      return [];
    }
  }

  close() {
    for (const pid of this.browsers) {
      try {
        process.kill(-pid, "SIGKILL");
      } catch {}
    }
    for (const pid of this.lumaroPids()) process.kill(pid, "SIGKILL");
    this.user?.stop();
    this.server?.close();
    fs.rmSync(this.root, { recursive: true, force: true });
  }
}

export async function call(client, name, args = {}) {
  const result = await client.callTool({ name, arguments: args }, undefined, { timeout: 60000 });
  return { error: result.isError === true, text: result.content[0].text };
}

export function activeWindow() {
  return execFileSync("xprop", ["-root", "_NET_ACTIVE_WINDOW"], { encoding: "utf8" });
}
