// show_page_test.mjs - the web build's page as a viewer uses it, in headless
// Chromium: the "Config" form and its defaults, Go! (canvas size, Web Audio
// started by the click, the show's clock following the track, the silent
// clock with music off), full screen, Escape ending the show, and Cancel.
//
//   WEB_BUILD_DIR=build-web CHROMIUM=/usr/bin/chromium node --test show_page_test.mjs
//   (SHOT_DIR=dir also keeps screenshots of the dialog and of a show frame)
//
// The page marks the show's time on <body data-show-ms> each frame and sets
// data-ended when the show is over; every wait polls those with a generous
// timeout, since a software rasteriser draws the first frames slowly.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import path from 'node:path';
import {chromium} from 'playwright-core';

const buildDir = process.env.WEB_BUILD_DIR;
const shotDir = process.env.SHOT_DIR;
const kTimeout = 240000;  // loading (TexGen, HWL, GL warm-up) under SwiftShader

let server;
let baseUrl;
let browser;

function Serve(dir) {
  return new Promise((resolve, reject) => {
    const child = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                    '--directory', dir], {stdio: ['ignore', 'pipe', 'pipe']});
    child.on('error', reject);
    child.stdout.on('data', (chunk) => {
      const match = /port (\d+)/.exec(String(chunk));
      if (match) resolve({child, url: `http://127.0.0.1:${match[1]}/index.html`});
    });
  });
}

before(async () => {
  assert.ok(buildDir && process.env.CHROMIUM, 'WEB_BUILD_DIR and CHROMIUM must be set');
  const served = await Serve(buildDir);
  server = served.child;
  baseUrl = served.url;
  // launch() gives the browser a fresh profile of its own and removes it after.
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

// A fresh page with its dialog open; page errors fail the test that meets them.
async function OpenDialog() {
  const page = await browser.newPage({viewport: {width: 1400, height: 1100}});
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(baseUrl);
  await page.waitForSelector('#kestrel-dialog', {timeout: kTimeout});
  return {page, errors};
}

function Checkbox(page, label) {
  return page.locator('#kestrel-dialog label', {hasText: label}).locator('input');
}

async function WaitShowTime(page, ms) {
  await page.waitForFunction((t) => Number(document.body.dataset.showMs) >= t, ms,
                             {timeout: kTimeout, polling: 50});
  return Number(await page.evaluate(() => document.body.dataset.showMs));
}

// The track's play position (ms) beside the show's time, read in one task.
function Positions(page) {
  return page.evaluate(() => {
    const music = Module.kestrelMusic;
    return {
      state: music.context.state,
      playing: music.source !== null,
      contextTime: music.context.currentTime,
      trackMs: (music.offset + music.context.currentTime - music.startedAt) * 1000,
      showMs: Number(document.body.dataset.showMs),
    };
  });
}

async function EndWithEscape(page) {
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.body.dataset.ended === '1', null,
                             {timeout: kTimeout, polling: 50});
  assert.match(await page.textContent('#message'), /The show has ended/);
}

test('the dialog opens with the desktop defaults', async () => {
  const {page, errors} = await OpenDialog();
  assert.equal(await page.textContent('#kestrel-dialog .caption'), 'Config');
  const select = page.locator('#kestrel-dialog select');
  assert.deepEqual(await select.locator('option').allTextContents(),
                   ['640 x 480', '800 x 600', '1024 x 768', '1280 x 960']);
  assert.equal(await select.evaluate((s) => s.selectedIndex), 0);
  for (const label of ['Fullscreen', 'True Color', 'Music'])
    assert.equal(await Checkbox(page, label).isChecked(), true, label);
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Go!');
  if (shotDir) await page.screenshot({path: path.join(shotDir, 'dialog.png')});
  assert.deepEqual(errors, []);
  await page.close();
});

test('Go! with music: the click starts Web Audio and the clock follows the track', async () => {
  const {page, errors} = await OpenDialog();
  await Checkbox(page, 'Fullscreen').uncheck();
  await page.click('#kestrel-dialog button:text("Go!")');
  assert.equal(await page.locator('#kestrel-dialog').count(), 0);
  await WaitShowTime(page, 1);
  assert.deepEqual(await page.evaluate(() => [Module.canvas.width, Module.canvas.height]),
                   [640, 480]);
  // The track joins once the browser has decoded it.
  await page.waitForFunction(() => Module.kestrelMusic.source !== null, null,
                             {timeout: kTimeout, polling: 50});
  const first = await Positions(page);
  const shownAt = await WaitShowTime(page, first.showMs + 2000);
  const later = await Positions(page);
  assert.equal(later.state, 'running');
  assert.ok(later.contextTime > first.contextTime, 'the audio context plays');
  assert.ok(shownAt > first.showMs, 'the show clock moves');
  // Smoothed, the show's time stays near the track's (a frame or two apart).
  assert.ok(Math.abs(later.showMs - later.trackMs) < 1500,
            `show ${later.showMs} ms, track ${later.trackMs.toFixed(0)} ms`);
  if (shotDir) await page.screenshot({path: path.join(shotDir, 'show.png')});
  await EndWithEscape(page);
  assert.equal(await page.evaluate(() => Module.kestrelMusic.source), null, 'the music stopped');
  assert.deepEqual(errors, []);
  await page.close();
});

test('Go! with music off at 800 x 600: the steady clock, no sound', async () => {
  const {page, errors} = await OpenDialog();
  await page.selectOption('#kestrel-dialog select', {label: '800 x 600'});
  await Checkbox(page, 'Fullscreen').uncheck();
  await Checkbox(page, 'Music').uncheck();
  await page.click('#kestrel-dialog button:text("Go!")');
  const start = await WaitShowTime(page, 1);
  assert.deepEqual(await page.evaluate(() => [Module.canvas.width, Module.canvas.height]),
                   [800, 600]);
  await WaitShowTime(page, start + 2000);
  assert.equal(await page.evaluate(() => Module.kestrelMusic.source), null);
  await EndWithEscape(page);
  assert.deepEqual(errors, []);
  await page.close();
});

test('Go! with Fullscreen marked asks the browser for full screen', async (t) => {
  const {page, errors} = await OpenDialog();
  await Checkbox(page, 'Music').uncheck();
  await page.click('#kestrel-dialog button:text("Go!")');
  await WaitShowTime(page, 1);
  const element = await page.evaluate(() => document.fullscreenElement?.id ?? null);
  if (element === null) {
    t.skip('this browser refused full screen');
  } else {
    assert.equal(element, 'canvas');
    // Leaving full screen by the browser's own means ends the show, as Escape does.
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => document.body.dataset.ended === '1', null,
                               {timeout: kTimeout, polling: 50});
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('Cancel closes the dialog and starts nothing', async () => {
  const {page, errors} = await OpenDialog();
  await page.click('#kestrel-dialog button:text("Cancel")');
  assert.equal(await page.locator('#kestrel-dialog').count(), 0);
  assert.match(await page.textContent('#message'), /Cancelled/);
  assert.equal(await page.evaluate(() => document.body.dataset.showMs), undefined);
  assert.equal(await page.evaluate(() => Module.canvas.width), 0);
  assert.deepEqual(errors, []);
  await page.close();
});
