// web-page-times.mjs - how soon the page answers a viewer, in headless
// Chromium against a local server (scripts/web-bench.sh runs it):
//   dialog    from navigation to the frame that first shows the dialog
//   Go! at once    from a Go! clicked as the dialog shows to the first show frame
//   Go! later      the same with Go! clicked two seconds after (data and track in)
// Each is the median of RUNS fresh browser contexts (an empty cache each).
//   node scripts/web-page-times.mjs BUILD_WEB_DIR [RUNS]
// playwright-core comes from tests/web/node_modules (tests/web/run_page_test.sh
// installs it).
import {createRequire} from 'node:module';
import {spawn} from 'node:child_process';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../tests/web/package.json'));
const {chromium} = require('playwright-core');
const [buildDir, runs = '5'] = process.argv.slice(2);

const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                 '--directory', buildDir], {stdio: ['ignore', 'pipe', 'pipe']});
const url = await new Promise((resolve) => server.stdout.on('data', (chunk) => {
  const match = /port (\d+)/.exec(String(chunk));
  if (match) resolve(`http://127.0.0.1:${match[1]}/index.html`);
}));
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});

async function Run(waitMs) {
  const context = await browser.newContext({viewport: {width: 1400, height: 1100}});
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.dialogAt, null, {polling: 10});
  if (waitMs) await page.waitForTimeout(waitMs);
  await page.uncheck('#kestrel-dialog label:has-text("Fullscreen") input');
  await page.click('#kestrel-dialog button:text("Go!")');
  await page.waitForFunction(() => document.body.dataset.goToFrame, null,
                             {polling: 10, timeout: 60000});
  const times = await page.evaluate(() => [Number(document.body.dataset.dialogAt),
                                           Number(document.body.dataset.goToFrame)]);
  await context.close();
  return times;
}

function Median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

const atOnce = [], later = [];
for (let i = 0; i < Number(runs); ++i) {
  atOnce.push(await Run(0));
  later.push(await Run(2000));
}
const dialog = Median(atOnce.concat(later).map((t) => t[0]));
console.log(`page (median of ${runs}):  dialog shown ${dialog} ms after navigation; ` +
            `first show frame ${Median(atOnce.map((t) => t[1]))} ms after Go! at once, ` +
            `${Median(later.map((t) => t[1]))} ms after Go! 2 s later`);
await browser.close();
server.kill();
