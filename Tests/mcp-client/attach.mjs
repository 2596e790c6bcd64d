// Attaches Playwright to a staged browser as an agent would: node attach.mjs <connection.json> [inspect|close]
// Prints one JSON line: the contexts and pages it found, the first page's URL and title.
import { readFileSync } from 'node:fs';

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  console.error('playwright-core is not installed (run scripts/setup)');
  process.exit(2);
}

const [file, action = 'inspect'] = process.argv.slice(2);
const connection = JSON.parse(readFileSync(file, 'utf8'));
const browser = await chromium.connectOverCDP(connection.endpointURL, { timeout: 15000 });
const contexts = browser.contexts();
const pages = contexts.length ? contexts[0].pages() : [];
const report = { contexts: contexts.length, pages: pages.length };
if (pages.length) {
  const page = pages[0];
  await page.waitForLoadState('load', { timeout: 15000 }).catch(() => {});
  report.url = page.url();
  report.title = await page.title();
  if (action === 'close') await page.close();
}
console.log(JSON.stringify(report));
// Only the connection goes; the staged browser stays open.
await browser.close();
process.exit(0);
