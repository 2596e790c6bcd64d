// Benchmark: the median time from a start_playwright request to its reply over N runs (5 by default),
// through LumaroMCP and the built Lumaro, with a real Chromium (see staged-desk.mjs). Each run stops its
// browser before the next. scripts/bench runs it once a round; by hand (under Tests/x11-desktop):
// node bench-playwright.mjs <LumaroMCP> <lumaro-testwindow> [runs]
import { Client, StdioClientTransport } from "./mcp-sdk.mjs";
import { call, Desk } from "./staged-desk.mjs";

const [connector, testWindow, count = "5"] = process.argv.slice(2);
const desk = new Desk(connector, testWindow);
let failed = false;
try {
  await desk.open();
  const { client } = await desk.connect("codex", Client, StdioClientTransport);
  // The first call starts the app; it is not part of the figure.
  await call(client, "status");
  const times = [];
  for (let run = 0; run < Number(count); ++run) {
    const begin = process.hrtime.bigint();
    const started = await call(client, "start_playwright", { url: desk.site });
    times.push(Number(process.hrtime.bigint() - begin) / 1e6);
    if (started.error) throw new Error(`start_playwright failed: ${started.text}`);
    const stopped = await call(client, "stop_playwright");
    if (stopped.error) throw new Error(`stop_playwright failed: ${stopped.text}`);
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  console.log(`start_playwright_median_ms=${median.toFixed(0)}`);
  console.log(`start_playwright_runs_ms=${times.map((t) => t.toFixed(0)).join(",")}`);
  await client.close();
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  desk.close();
}
process.exit(failed ? 1 : 0);
