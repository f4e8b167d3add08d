// jump_page_test.mjs - the page's jumps land on the show at their time: the
// frame drawn after a #t= link, a click on the seek bar and one on a scene's
// mark, read the way the page's P download reads it, against the desktop's
// --screenshot of the same time, size and seed, in headless Chromium.
//
//   WEB_BUILD_DIR=build-web CHROMIUM=/usr/bin/chromium KESTREL=build/kestrel \
//     KESTREL_DATA=data node --test jump_page_test.mjs
//   (SHOT_DIR=dir also keeps both frames of each time)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFile} from 'node:child_process';
import {copyFileSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {promisify} from 'node:util';
import {chromium} from 'playwright-core';
import {LaunchShowBrowser, Serve} from './serve.mjs';

const buildDir = process.env.WEB_BUILD_DIR;
const kTimeout = 240000;  // loading and replaying under SwiftShader
const kShowEnd = 145400;
const kWidth = 320, kHeight = 240;  // small, for the software rasteriser
const kSeed = 7;
// Mean absolute difference per channel the two rasterisers may leave, 0.004
// of full scale (WebFrames measures 0.0007 to 0.0038 over the scenes).
const kMaxMeanDifference = 0.004 * 255;

let server;
let baseUrl;
let browser;
let folder;


before(async () => {
  for (const name of ['WEB_BUILD_DIR', 'CHROMIUM', 'KESTREL', 'KESTREL_DATA'])
    assert.ok(process.env[name], `${name} must be set`);
  folder = mkdtempSync(path.join(tmpdir(), 'kestrel_jumps_'));
  symlinkSync(path.resolve(process.env.KESTREL_DATA), path.join(folder, 'data'));
  const served = await Serve(buildDir, 'index.html');
  server = served.child;
  baseUrl = served.url;
  browser = await LaunchShowBrowser(chromium);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  if (folder) rmSync(folder, {recursive: true, force: true});
});

// The desktop's frames of `times`, headless (no display: it picks its own
// offscreen drivers, as on a CI machine), as PNG bytes by time.
async function DesktopFrames(times) {
  const env = {...process.env};
  for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'SDL_VIDEODRIVER', 'SDL_AUDIODRIVER',
                      'KESTREL_DATA'])
    delete env[name];
  await promisify(execFile)(path.resolve(process.env.KESTREL),
                            ['--screenshot', times.join(','), '--out', folder, '--size',
                             `${kWidth}x${kHeight}`, '--seed', String(kSeed)],
                            {cwd: folder, env, timeout: kTimeout});
  return Object.fromEntries(times.map((t) => [t, readFileSync(path.join(folder, `frame_${t}.png`))]));
}

// The player at `hash` with no dialog, silent, at the test size and seed. The
// first frame's picture is taken as it is drawn, the way P takes it.
async function OpenPlayer(hash) {
  const context = await browser.newContext({viewport: {width: 800, height: 640},
                                            acceptDownloads: true});
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.addInitScript(() => {
    document.addEventListener('DOMContentLoaded', () => {
      new MutationObserver((changes, observer) => {
        observer.disconnect();
        Module.kestrelPlayer.downloadFrame(Number(document.body.dataset.firstShowMs));
      }).observe(document.body, {attributeFilter: ['data-first-show-ms']});
    });
  });
  const firstFrame = page.waitForEvent('download', {timeout: kTimeout});
  await page.goto(`${baseUrl}?seed=${kSeed}&size=${kWidth}x${kHeight}&no-dialog&mute${hash}`);
  const first = await firstFrame;
  return {context, page, errors, first};
}

async function Bytes(download) {
  return readFileSync(await download.path());
}

async function WaitHeldAt(page, ms) {
  await page.waitForFunction((t) => document.body.dataset.paused === '1' &&
                                    Number(document.body.dataset.showMs) === t,
                             ms, {timeout: kTimeout, polling: 50});
}

// P while paused at `ms`: the frame on screen, as its download.
async function HeldFrame(page, ms) {
  await WaitHeldAt(page, ms);
  const download = page.waitForEvent('download', {timeout: kTimeout});
  await page.keyboard.press('KeyP');
  const frame = await download;
  assert.equal(frame.suggestedFilename(), `frame_${ms}.png`);
  return Bytes(frame);
}

// Both PNGs decoded by the browser: their size, the mean absolute difference
// per channel (0..255) and the page frame's spread of grey levels (0: flat).
function Compare(page, web, desktop) {
  return page.evaluate(async ([web, desktop]) => {
    async function Pixels(base64) {
      const blob = new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))],
                            {type: 'image/png'});
      const bitmap = await createImageBitmap(blob, {colorSpaceConversion: 'none',
                                                    premultiplyAlpha: 'none'});
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return context.getImageData(0, 0, bitmap.width, bitmap.height);
    }
    const a = await Pixels(web), b = await Pixels(desktop);
    if (a.width !== b.width || a.height !== b.height)
      return {size: `${a.width}x${a.height} against ${b.width}x${b.height}`};
    let sum = 0, low = 255, high = 0;
    for (let i = 0; i < a.data.length; i += 4) {
      for (let c = 0; c < 3; ++c) sum += Math.abs(a.data[i + c] - b.data[i + c]);
      const grey = (a.data[i] + a.data[i + 1] + a.data[i + 2]) / 3;
      low = Math.min(low, grey);
      high = Math.max(high, grey);
    }
    return {size: `${a.width}x${a.height}`, mean: sum / (a.width * a.height * 3),
            spread: high - low};
  }, [web.toString('base64'), desktop.toString('base64')]);
}

test('a link, the seek bar and a scene mark land on the desktop\'s frame of their time',
     async () => {
  // 1:10.5 lies inside S4's first block, past its set-up.
  const {context, page, errors, first} = await OpenPlayer('#t=1:10.5');
  const frames = [];
  try {
    const linked = Number(/frame_(\d+)\.png/.exec(first.suggestedFilename())[1]);
    assert.ok(linked >= 70500 && linked < 70700, `the link's first frame at ${linked} ms`);
    frames.push({how: '#t=1:10.5', ms: linked, web: await Bytes(first)});

    await page.keyboard.press('Space');
    await page.waitForFunction(() => document.body.dataset.paused === '1', null,
                               {timeout: kTimeout, polling: 50});
    await page.mouse.move(400, 300);
    const bar = await page.locator('#seek').boundingBox();
    // A sixth along: in S2, whose particles carry every pass before.
    const x = Math.round(bar.width * 0.17);
    await page.mouse.click(bar.x + x, bar.y + bar.height / 2);
    const asked = Math.round(x / bar.width * kShowEnd);
    frames.push({how: 'seek bar', ms: asked, web: await HeldFrame(page, asked)});

    // A press a few pixels beside S6's mark lands on the mark's own time.
    const mark = page.locator('#seek .mark[data-name^="S6 "]');
    const markMs = Number(await mark.getAttribute('data-ms'));
    const box = await mark.boundingBox();
    await page.mouse.click(box.x + box.width / 2 + 4, bar.y + bar.height / 2);
    frames.push({how: 'S6 mark', ms: markMs, web: await HeldFrame(page, markMs)});
    assert.equal(await page.evaluate(() => Number(document.body.dataset.currentScene)), 50,
                 'S6 set up');

    const desktop = await DesktopFrames(frames.map((f) => f.ms));
    for (const {how, ms, web} of frames) {
      const {size, mean, spread} = await Compare(page, web, desktop[ms]);
      console.log(`${how}: ${ms} ms, mean difference ${mean?.toFixed(3)} of 255`);
      if (process.env.SHOT_DIR) {
        copyFileSync(path.join(folder, `frame_${ms}.png`),
                     path.join(process.env.SHOT_DIR, `desktop_${ms}.png`));
        writeFileSync(path.join(process.env.SHOT_DIR, `web_${ms}.png`), web);
      }
      assert.equal(size, `${kWidth}x${kHeight}`, how);
      assert.ok(spread > 16, `${how}: a black or flat frame`);
      assert.ok(mean <= kMaxMeanDifference,
                `${how} at ${ms} ms: mean difference ${mean.toFixed(3)} of 255`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
