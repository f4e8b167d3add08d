// The studio page's time for the show's texture (bw_one at 256 x 256) from
// the end of the pause after an edit to the picture drawn, in headless
// Chromium, beside the desktop texgen tool's render of the same program.
// Medians of 15 runs each, with the load average before and after.
//   node scripts/studio-bench.mjs BUILD_WEB_DIR TEXGEN DATA_DIR [CHROMIUM]
// (make bench-studio). playwright-core comes from tests/web (npm ci there).
import {execFileSync, spawn} from 'node:child_process';
import {createRequire} from 'node:module';
import {loadavg, tmpdir} from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {mkdtempSync, rmSync} from 'node:fs';

const [buildDir, texgen, dataDir, chromiumPath = '/usr/bin/chromium'] = process.argv.slice(2);
if (!buildDir || !texgen || !dataDir) {
  console.error('usage: node scripts/studio-bench.mjs BUILD_WEB_DIR TEXGEN DATA_DIR [CHROMIUM]');
  process.exit(2);
}
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const {chromium} = createRequire(path.join(repo, 'tests/web/package.json'))('playwright-core');
const kRuns = 15;
const median = xs => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const load = () => loadavg().map(x => x.toFixed(2)).join(' ');

const loadBefore = load();
const work = mkdtempSync(path.join(tmpdir(), 'studio-bench-'));
const desktop = [];
for (let i = 0; i < kRuns; ++i) {
  const start = process.hrtime.bigint();
  execFileSync(texgen, ['render', path.join(dataDir, 'bw_one.tex'), path.join(work, 'bw_one.ppm')]);
  desktop.push(Number(process.hrtime.bigint() - start) / 1e6);
}
rmSync(work, {recursive: true, force: true});

const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory',
                                 path.resolve(buildDir)], {stdio: ['ignore', 'pipe', 'ignore']});
const port = await new Promise(resolve => server.stdout.on('data', chunk => {
  const match = /port (\d+)/.exec(String(chunk));
  if (match) resolve(match[1]);
}));
const browser = await chromium.launch({executablePath: chromiumPath, headless: true,
                                       args: ['--no-sandbox', '--disable-gpu']});
const page = [];
try {
  const tab = await (await browser.newContext()).newPage();
  await tab.goto(`http://127.0.0.1:${port}/studio.html`);
  await tab.waitForSelector('body[data-ready="1"][data-renders]', {timeout: 60000});
  for (let i = 0; i <= kRuns; ++i) {
    const count = Number(await tab.getAttribute('body', 'data-renders'));
    // An edit that changes no operation: a space at the end of the first line.
    await tab.evaluate(odd => {
      const view = window.studio.view, line = view.state.doc.line(1);
      view.dispatch(odd ? {changes: {from: line.to, insert: ' '}}
                        : {changes: {from: line.to - 1, to: line.to}});
    }, i % 2 === 0);
    await tab.waitForFunction(n => Number(document.body.dataset.renders) > n, count);
    if (i > 0) page.push(Number(await tab.getAttribute('body', 'data-render-ms')));  // first warms up
  }
} finally {
  await browser.close();
  server.kill();
}
console.log(`bw_one at 256 x 256, medians of ${kRuns} runs (load average before: ${loadBefore}; after: ${load()})`);
console.log(`  studio page, pause to picture:      ${median(page).toFixed(1)} ms  (max ${Math.max(...page).toFixed(1)} ms; goal 100 ms)`);
console.log(`  texgen render, whole process:       ${median(desktop).toFixed(1)} ms`);
console.log(`  page / tool:                        ${(median(page) / median(desktop)).toFixed(2)}`);
