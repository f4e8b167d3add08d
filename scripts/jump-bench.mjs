// The page's jumps in headless Chromium (SwiftShader) at 640x480, paused:
// from the request handed to the player (a seek, as the seek bar hands it
// in, or the Right key) to the end of the frame it draws at the new time,
// the rasteriser done (a one-pixel read waits for it), and the player's own
// pass that drew it (emscripten's main-loop hooks time it: replay and GL
// calls, not their rasterising). Beside them, a frame at the same time with
// no jump (the paused player draws one every animation frame): what the jump
// adds to it is the jump's own cost; the rest is drawing, which SwiftShader
// does on the CPU. The ten times are bench_dev's; each is jumped to from the
// one before.
//   jumps    the ten times, once the checkpoints are all made (medians of 3)
//   cold     the first jump after Go! at 0 and from a #t=1:10 link (S4,
//            slow frames here) to the show's end, at once and 2 s after the
//            first frame: the checkpoints past the start are made one per
//            frame as the show plays, and a jump before they are replays on
//            from the last one made
//   1 s      steps forward by the Right key over the whole show
//   node scripts/jump-bench.mjs BUILD_WEB_DIR [CHROMIUM]   (make bench-jumps)
// playwright-core comes from tests/web (npm ci there).
import {spawn} from 'node:child_process';
import {createRequire} from 'node:module';
import {loadavg} from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const [buildDir, chromiumPath = '/usr/bin/chromium'] = process.argv.slice(2);
if (!buildDir) {
  console.error('usage: node scripts/jump-bench.mjs BUILD_WEB_DIR [CHROMIUM]');
  process.exit(2);
}
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const {chromium} = createRequire(path.join(repo, 'tests/web/package.json'))('playwright-core');
const kShowEnd = 145400;
const kTimes = Array.from({length: 10}, (_, i) => 7000 + i * 15000 + i * 137);
const kRounds = 3;
const kTimeout = 240000;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const load = () => loadavg().map((x) => x.toFixed(2)).join(' ');

// In the page: makes the request, waits for the animation frame whose pass
// shows `ms`, then for the rasteriser: the milliseconds from the request,
// and those of that pass.
function Timed(page, request, ms) {
  return page.evaluate(async ([request, ms]) => {
    const gl = Module.canvas.getContext('webgl2');
    const begin = performance.now();
    if (request.seek !== undefined) {
      Module._KestrelPlayerSeek(request.seek);
    } else if (request.key) {
      document.dispatchEvent(new KeyboardEvent('keydown', {key: request.key, code: request.key}));
    }
    for (;;) {
      await new Promise(requestAnimationFrame);
      if (Number(document.body.dataset.showMs) === ms) break;
    }
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
    return {frame: performance.now() - begin, pass: window.kestrelPassMs};
  }, [request, ms]);
}

function Frames(page, count) {
  return page.evaluate(async (count) => {
    for (let i = 0; i < count; ++i) await new Promise(requestAnimationFrame);
  }, count);
}

const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory',
                                 path.resolve(buildDir)], {stdio: ['ignore', 'pipe', 'ignore']});
const port = await new Promise((resolve) => server.stdout.on('data', (chunk) => {
  const match = /port (\d+)/.exec(String(chunk));
  if (match) resolve(match[1]);
}));
const browser = await chromium.launch({
  executablePath: chromiumPath,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
// The player at `hash`, paused as soon as its first frame is drawn.
async function Open(hash) {
  const page = await (await browser.newContext({viewport: {width: 800, height: 640}})).newPage();
  await page.goto(`http://127.0.0.1:${port}/index.html?seed=1&size=640x480&no-dialog&mute${hash}`);
  await page.evaluate(() => {
    let begin = 0;
    Module.preMainLoop = () => { begin = performance.now(); };
    Module.postMainLoop = () => { window.kestrelPassMs = performance.now() - begin; };
  });
  await page.waitForFunction(() => document.body.dataset.firstShowMs !== undefined, null,
                             {timeout: kTimeout, polling: 20});
  await page.evaluate(() => document.dispatchEvent(new KeyboardEvent('keydown', {key: ' '})));
  await page.waitForFunction(() => document.body.dataset.paused === '1', null, {timeout: kTimeout});
  return page;
}

const loadBefore = load();
const jumps = kTimes.map(() => []), frames = kTimes.map(() => []);
const steps = [], stepFrames = [];
const last = kTimes[kTimes.length - 1];
const cold = [];
try {
  for (const hash of ['', '#t=1:10']) {
    for (const wait of [0, 2000]) {
      const page = await Open(hash);
      await page.waitForTimeout(wait);
      cold.push({hash, wait, jump: await Timed(page, {seek: last}, last),
                 frame: await Timed(page, {}, last)});
      await page.context().close();
    }
  }
  const page = await Open('');
  // Long enough for every checkpoint, however they come.
  await page.waitForTimeout(3000);
  await Frames(page, 160);
  for (let round = 0; round < kRounds; ++round) {
    for (let i = 0; i < kTimes.length; ++i) {
      jumps[i].push(await Timed(page, {seek: kTimes[i]}, kTimes[i]));
      frames[i].push(await Timed(page, {}, kTimes[i]));
    }
  }
  await Timed(page, {seek: 490}, 490);
  for (let t = 1490; t < kShowEnd; t += 1000) {
    steps.push(await Timed(page, {key: 'ArrowRight'}, t));
    stepFrames.push(await Timed(page, {}, t));
  }
} finally {
  await browser.close();
  server.kill();
}
const Ms = (x, width = 9) => `${x.toFixed(1).padStart(width)} ms`;
const Median = (xs, key) => median(xs.map((x) => x[key]));
console.log(`page jumps, 640x480 in headless Chromium (SwiftShader), paused; load average ${loadBefore} before`);
console.log(`  ${'show ms'.padStart(8)} ${'to its frame'.padStart(12)} ${'its pass'.padStart(12)}` +
            ` ${'no jump:'.padStart(12)} ${'frame'.padStart(12)} ${'pass'.padStart(12)}   (medians of ${kRounds}; goal 300 ms)`);
kTimes.forEach((t, i) => {
  console.log(`  ${String(t).padStart(8)} ${Ms(Median(jumps[i], 'frame'))} ${Ms(Median(jumps[i], 'pass'))}` +
              ` ${''.padStart(12)} ${Ms(Median(frames[i], 'frame'))} ${Ms(Median(frames[i], 'pass'))}`);
});
for (const {hash, wait, jump, frame} of cold) {
  console.log(`  first jump ${hash ? 'from a ' + hash + ' link' : 'after Go! at 0'}, ` +
              `${wait / 1000} s after the first frame, to ${last}: ` +
              `${Ms(jump.frame, 0)} to its frame, its pass ${Ms(jump.pass, 0)} ` +
              `(no jump: ${Ms(frame.frame, 0)}, its pass ${Ms(frame.pass, 0)})`);
}
console.log(`  1 s step forward, medians of ${steps.length}: ${Ms(Median(steps, 'frame'), 0)} to its frame, ` +
            `its pass ${Ms(Median(steps, 'pass'), 0)} (the slowest ${Ms(Math.max(...steps.map((s) => s.pass)), 0)}); ` +
            `no jump: ${Ms(Median(stepFrames, 'frame'), 0)}, its pass ${Ms(Median(stepFrames, 'pass'), 0)}`);
console.log(`  load average ${load()} after`);
