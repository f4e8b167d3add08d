// show_page_test.mjs - the web build's page as a viewer and a maker use it,
// in headless Chromium: the "Config" form, Go! (canvas size and layout, Web
// Audio started by the click, the show's clock following the track, the
// silent clock with music off), full screen, the player's seek bar, keys,
// pause, links to a moment, a hidden page, the end and playing again,
// Escape, Cancel, and the page's faults (data, track, sound, WebGL 2).
//
//   WEB_BUILD_DIR=build-web CHROMIUM=/usr/bin/chromium node --test show_page_test.mjs
//   (SHOT_DIR=dir also keeps screenshots of the dialog and of show frames)
//
// The page marks the show's time on <body data-show-ms> each frame (with
// data-paused, data-current-scene: the scene whose set-up ran last, and
// data-frame-ms: the time between frames), the first frame's time and scene
// after Go! (data-first-show-ms, data-first-scene), and sets data-ended when
// the show is over; every wait polls those with a generous timeout, since a
// software rasteriser draws the first frames slowly.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import path from 'node:path';
import {chromium} from 'playwright-core';
import {LaunchShowBrowser, Serve} from './serve.mjs';

const buildDir = process.env.WEB_BUILD_DIR;
const shotDir = process.env.SHOT_DIR;
const kTimeout = 240000;  // loading (TexGen, HWL, GL set-up) under SwiftShader
const kShowEnd = 145400;
// Scene codes as the set-ups store them (src/scenes/scenes.h).
const kScene = {S1: 1, S2: 10, S3: 20, S4: 30, S5: 40, S6: 50, S7: 990};
// The audio's play position moves in steps of the browser's audio callback.
const kAudioStepMs = 25;

let server;
let baseUrl;
let browser;


before(async () => {
  assert.ok(buildDir && process.env.CHROMIUM, 'WEB_BUILD_DIR and CHROMIUM must be set');
  const served = await Serve(buildDir, 'index.html');
  server = served.child;
  baseUrl = served.url;
  browser = await LaunchShowBrowser(chromium);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

// Runs body(page) on a fresh page (in a browser context of its own) at
// `hash`, with the dialog open unless `dialog` is false, and closes it
// whatever happens; errors thrown in the page fail the test unless
// `pageErrors` allows them. `prepare(page)` runs before the page loads.
async function WithPage({viewport = {width: 1400, height: 1100}, deviceScaleFactor = 1, hash = '',
                         prepare, permissions = [], dialog = true, pageErrors = false}, body) {
  const context = await browser.newContext({viewport, deviceScaleFactor, permissions,
                                            acceptDownloads: true});
  try {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    if (prepare) await prepare(page);
    await page.goto(baseUrl + hash);
    if (dialog) await page.waitForSelector('#kestrel-dialog', {timeout: kTimeout});
    await body(page);
    if (!pageErrors) assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
}

function Checkbox(page, label) {
  return page.locator('#kestrel-dialog label', {hasText: label}).locator('input');
}

// Go! with the given marks; the show's first frame is drawn when it returns.
async function Go(page, {fullscreen = false, music = true, resolution} = {}) {
  if (resolution) await page.selectOption('#kestrel-dialog select', {label: resolution});
  await Checkbox(page, 'Fullscreen').setChecked(fullscreen);
  await Checkbox(page, 'Music').setChecked(music);
  await page.click('#kestrel-dialog button:text("Go!")');
  return WaitShowTime(page, 0);
}

async function WaitShowTime(page, ms) {
  await page.waitForFunction((t) => Number(document.body.dataset.showMs) >= t, ms,
                             {timeout: kTimeout, polling: 50});
  return Number(await page.evaluate(() => document.body.dataset.showMs));
}

function Body(page) {
  return page.evaluate(() => ({
    showMs: Number(document.body.dataset.showMs),
    paused: document.body.dataset.paused === '1',
    scene: Number(document.body.dataset.currentScene),
    frameMs: Number(document.body.dataset.frameMs),
  }));
}

// The show time of the first frame after Go! (the page's own record: a
// software rasteriser may draw the next ones before a poll comes round).
async function FirstFrame(page) {
  return Number(await page.evaluate(() => document.body.dataset.firstShowMs));
}

// Waits for the frame drawn after a jump made while paused: it shows exactly `ms`.
async function WaitHeldAt(page, ms) {
  await page.waitForFunction((t) => document.body.dataset.paused === '1' &&
                                    Number(document.body.dataset.showMs) === t,
                             ms, {timeout: kTimeout, polling: 50});
  return Body(page);
}

// The track's play position (ms) beside the show's time, read in one task.
function Positions(page) {
  return page.evaluate(() => {
    const music = Module.kestrelMusic;
    return {
      state: music.context.state,
      playing: music.source !== null,
      contextTime: music.context.currentTime,
      offsetMs: music.offset * 1000,
      rate: music.buffer ? music.buffer.sampleRate : 0,
      trackMs: music.position(),
      showMs: Number(document.body.dataset.showMs),
      frameMs: Number(document.body.dataset.frameMs),
    };
  });
}

async function WaitTrackPlaying(page) {
  await page.waitForFunction(() => Module.kestrelMusic.source !== null, null,
                             {timeout: kTimeout, polling: 50});
}

async function Press(page, key) {
  await page.keyboard.press(key);
}

async function EndWithEscape(page) {
  await page.keyboard.press('Escape');
  await WaitEnded(page);
}

async function WaitEnded(page) {
  await page.waitForFunction(() => document.body.dataset.ended === '1', null,
                             {timeout: kTimeout, polling: 50});
  assert.match(await page.textContent('#message'), /The show has ended/);
}

async function Shot(page, name) {
  if (shotDir) await page.screenshot({path: path.join(shotDir, name)});
}

// The canvas's box against the viewport: centred, 4:3, filling one side, on
// whole device pixels (as near as layout's 1/64 of a CSS pixel gets).
async function ExpectFitted(page, viewport) {
  const box = await page.evaluate(() => Module.canvas.getBoundingClientRect().toJSON());
  const ratio = await page.evaluate(() => devicePixelRatio);
  const name = `${viewport.width}x${viewport.height}`;
  for (const side of ['x', 'y', 'width', 'height']) {
    const device = box[side] * ratio;
    assert.ok(Math.abs(device - Math.round(device)) <= ratio / 64,
              `${name}: ${side} at ${device} device px`);
  }
  assert.ok(Math.abs(box.x - (viewport.width - box.x - box.width)) <= 1, `${name}: centred across`);
  assert.ok(Math.abs(box.y - (viewport.height - box.y - box.height)) <= 1, `${name}: centred down`);
  assert.ok(Math.abs(box.width * 3 - box.height * 4) <= 4, `${name}: 4:3, got ${box.width}x${box.height}`);
  assert.ok(Math.abs(box.width - viewport.width) <= 1 || Math.abs(box.height - viewport.height) <= 1,
            `${name}: fills the window one way`);
  return box;
}

test('the dialog opens at once, centred, with the desktop defaults', async () => {
  await WithPage({}, async (page) => {
    assert.equal(await page.textContent('#kestrel-dialog .caption'), 'Config');
    const select = page.locator('#kestrel-dialog select');
    assert.deepEqual(await select.locator('option').allTextContents(),
                     ['640 x 480', '800 x 600', '1024 x 768', '1280 x 960']);
    assert.equal(await select.evaluate((s) => s.selectedIndex), 0);
    for (const label of ['Fullscreen', 'True Color', 'Music'])
      assert.equal(await Checkbox(page, label).isChecked(), true, label);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Go!');
    const box = await page.locator('#kestrel-dialog').boundingBox();
    assert.ok(Math.abs(box.x + box.width / 2 - 700) <= 1 &&
              Math.abs(box.y + box.height / 2 - 550) <= 1, 'the dialog is centred');
    await Shot(page, 'dialog.png');
  });
});

test('Go! with music: the click starts Web Audio and the clock follows the track', async () => {
  await WithPage({}, async (page) => {
    await Go(page);
    assert.equal(await page.locator('#kestrel-dialog').count(), 0);
    assert.deepEqual(await page.evaluate(() => [Module.canvas.width, Module.canvas.height]),
                     [640, 480]);
    await WaitTrackPlaying(page);
    const first = await Positions(page);
    const shownAt = await WaitShowTime(page, first.showMs + 2000);
    const later = await Positions(page);
    assert.equal(later.state, 'running');
    assert.ok(later.contextTime > first.contextTime, 'the audio context plays');
    assert.ok(shownAt > first.showMs, 'the show clock moves');
    // Smoothed, the show's time stays near the track's (a frame or two apart).
    assert.ok(Math.abs(later.showMs - later.trackMs) < 1500,
              `show ${later.showMs} ms, track ${later.trackMs.toFixed(0)} ms`);
    await EndWithEscape(page);
    assert.equal(await page.evaluate(() => Module.kestrelMusic.source), null, 'the music stopped');
  });
});

test('Go! with music off at 800 x 600: the steady clock, no sound', async () => {
  await WithPage({}, async (page) => {
    const start = await Go(page, {music: false, resolution: '800 x 600'});
    assert.deepEqual(await page.evaluate(() => [Module.canvas.width, Module.canvas.height]),
                     [800, 600]);
    await WaitShowTime(page, start + 2000);
    assert.equal(await page.evaluate(() => Module.kestrelMusic.source), null);
    await EndWithEscape(page);
  });
});

test('the show fits a desktop and a phone window, 4:3 and centred, controls over it', async () => {
  for (const [viewport, deviceScaleFactor] of [[{width: 1400, height: 1100}, 1],
                                               [{width: 390, height: 844}, 3]]) {
    await WithPage({viewport, deviceScaleFactor}, async (page) => {
      const name = `${viewport.width}x${viewport.height}`;
      const dialog = await page.locator('#kestrel-dialog').boundingBox();
      assert.ok(dialog.x >= 0 && dialog.x + dialog.width <= viewport.width, `${name}: dialog inside`);
      await Shot(page, `dialog-${name}.png`);
      await Go(page, {music: false});
      await WaitShowTime(page, 1000);
      const box = await ExpectFitted(page, viewport);
      // The controls come with a movement and lie over the show's bottom.
      await page.mouse.move(viewport.width / 2, viewport.height / 2);
      await page.mouse.move(viewport.width / 2 + 5, viewport.height / 2);
      const controls = await page.locator('#controls').boundingBox();
      assert.equal(await page.evaluate(() => document.getElementById('controls').classList.contains('away')), false);
      assert.ok(Math.abs(controls.x - box.x) <= 1 && Math.abs(controls.width - box.width) <= 1,
                `${name}: controls as wide as the show`);
      assert.ok(Math.abs(controls.y + controls.height - (box.y + box.height)) <= 1,
                `${name}: controls at the show's bottom`);
      await Shot(page, `show-${name}.png`);
      // Still for two seconds: they go, and the pointer with them.
      await page.waitForSelector('#controls.away', {state: 'attached', timeout: 10000});
      assert.equal(await page.getAttribute('#stage', 'class'), 'idle');
      await EndWithEscape(page);
    });
  }
});

test('Go! before the data shows the loading screen, then the show', async () => {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const prepare = (page) => page.route('**/index.data', async (route) => {
    await held;
    await route.continue();
  });
  await WithPage({prepare}, async (page) => {
    await Checkbox(page, 'Fullscreen').uncheck();
    await page.click('#kestrel-dialog button:text("Go!")');
    await page.waitForSelector('#loading', {state: 'visible', timeout: kTimeout});
    assert.match(await page.textContent('#loading'), /Loading the show/);
    await Shot(page, 'loading.png');
    release();
    await WaitShowTime(page, 0);
    assert.equal(await page.isVisible('#loading'), false);
    await EndWithEscape(page);
  });
});

test('the seek bar lands on the time asked, sets the scene up and moves the music there',
     async () => {
  await WithPage({}, async (page) => {
    await Go(page);
    await WaitTrackPlaying(page);
    await Press(page, 'Space');
    await page.waitForFunction(() => Module.kestrelMusic.source === null, null,
                               {timeout: kTimeout});
    const bar = await page.locator('#seek').boundingBox();
    // The seven scenes' first starts are marked and named on the bar.
    assert.equal(await page.locator('#seek .mark').count(), 7);
    const mark = await page.locator('#seek .mark[data-name="S4 light rings"]').boundingBox();
    await page.mouse.move(mark.x + mark.width / 2, bar.y + bar.height / 2);
    assert.equal(await page.textContent('#tip'), 'S4 light rings · 1:08.511');
    // Half way: 72.7 s, inside S4's first block, far from its set-up window.
    const x = bar.width / 2;
    await page.mouse.click(bar.x + x, bar.y + bar.height / 2);
    const asked = Math.round(x / bar.width * kShowEnd);
    const held = await WaitHeldAt(page, asked);
    assert.equal(held.scene, kScene.S4, 'the set-up of the scene that owns the time ran');
    await Shot(page, 'seek.png');
    await Press(page, 'Space');
    await WaitTrackPlaying(page);
    const playing = await Positions(page);
    assert.ok(Math.abs(playing.offsetMs - asked) <= 1000 / playing.rate,
              `the track starts at ${playing.offsetMs} ms, the show at ${asked} ms`);
    await EndWithEscape(page);
  });
});

test('the maker\'s keys move the show as on the desktop; P downloads the frame', async () => {
  await WithPage({}, async (page) => {
    await Go(page, {music: false});
    await Press(page, 'Space');
    const steps = [
      ['Digit4', 68511, kScene.S4], ['ArrowRight', 69511, kScene.S4],
      ['Shift+ArrowRight', 69611, kScene.S4], ['Shift+ArrowLeft', 69511, kScene.S4],
      ['PageDown', 79511, kScene.S4], ['PageUp', 69511, kScene.S4], ['Digit7', 140008, kScene.S7],
      ['ArrowLeft', 139008, kScene.S6], ['Home', 0, kScene.S1], ['Digit3', 49490, kScene.S3],
      ['ArrowLeft', 48490, kScene.S5],
    ];
    for (const [key, ms, scene] of steps) {
      await Press(page, key);
      const held = await WaitHeldAt(page, ms);
      assert.equal(held.scene, scene, `${key} to ${ms}: scene set up`);
    }
    await Press(page, 'KeyH');
    await page.waitForTimeout(300);
    await Shot(page, 'hud.png');
    const download = page.waitForEvent('download');
    await Press(page, 'KeyP');
    assert.equal((await download).suggestedFilename(), 'frame_48490.png');
    // A loop from here to one second on: playing, the show comes back to its start.
    await Press(page, 'BracketLeft');
    await Press(page, 'ArrowRight');
    await WaitHeldAt(page, 49490);
    await Press(page, 'BracketRight');
    await Press(page, 'KeyL');
    await page.waitForSelector('#loop[aria-pressed="true"]', {timeout: kTimeout});
    await Press(page, 'Space');
    await page.waitForFunction(() => {
      const ms = Number(document.body.dataset.showMs);
      window.kestrelSeen = Math.max(window.kestrelSeen || 0, ms);
      return window.kestrelSeen > 49000 && ms < 49000;
    }, null, {timeout: kTimeout, polling: 20});
    await EndWithEscape(page);
  });
});

test('pause holds the show and the track together, and play starts both from there', async () => {
  await WithPage({}, async (page) => {
    await Go(page);
    await WaitTrackPlaying(page);
    await WaitShowTime(page, 1000);
    await Press(page, 'Space');
    await page.waitForFunction(() => document.body.dataset.paused === '1' &&
                                     Module.kestrelMusic.source === null, null,
                               {timeout: kTimeout, polling: 20});
    const at = await Body(page);
    await page.waitForTimeout(1000);
    assert.equal((await Body(page)).showMs, at.showMs, 'the time holds');
    assert.equal(await page.evaluate(() => Module.kestrelMusic.source), null, 'the track is still');
    await Press(page, 'Space');
    await WaitTrackPlaying(page);
    const resumed = await Positions(page);
    assert.ok(Math.abs(resumed.offsetMs - at.showMs) <= 1000 / resumed.rate,
              `the track plays on from ${resumed.offsetMs} ms, the show held ${at.showMs} ms`);
    await EndWithEscape(page);
  });
});

test('a hidden page pauses show and music together and resumes them in step', async () => {
  await WithPage({}, async (page) => {
    await Go(page);
    await WaitTrackPlaying(page);
    await WaitShowTime(page, 1000);
    const SetHidden = (hidden) => page.evaluate((hidden) => {
      Object.defineProperty(document, 'visibilityState',
                            {value: hidden ? 'hidden' : 'visible', configurable: true});
      Object.defineProperty(document, 'hidden', {value: hidden, configurable: true});
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await SetHidden(true);
    assert.equal(await page.evaluate(() => Module.kestrelMusic.source), null, 'the music paused');
    await page.waitForFunction(() => document.body.dataset.paused === '1', null,
                               {timeout: kTimeout});
    const hiddenAt = (await Body(page)).showMs;
    await page.waitForTimeout(1500);
    assert.equal((await Body(page)).showMs, hiddenAt, 'the show waits while hidden');
    await SetHidden(false);
    await WaitTrackPlaying(page);
    const resumed = await Positions(page);
    assert.ok(Math.abs(resumed.offsetMs - hiddenAt) <= 1000 / resumed.rate,
              `the track resumes at ${resumed.offsetMs} ms, where the show stopped (${hiddenAt})`);
    await WaitShowTime(page, hiddenAt + 1500);
    // Read in one task: the last frame drawn is at most a frame behind the
    // track, and ahead of it by no more than the audio's own step.
    for (let i = 0; i < 5; ++i) {
      const p = await Positions(page);
      const behind = p.trackMs - p.showMs;
      assert.ok(behind >= -kAudioStepMs && behind <= p.frameMs + kAudioStepMs,
                `show ${p.showMs} ms, track ${p.trackMs.toFixed(1)} ms, frames ${p.frameMs} ms apart`);
      await page.waitForTimeout(200);
    }
    await EndWithEscape(page);
  });
});

test('a #t= link starts the show at its time, the music with it', async () => {
  // 1:08.5 lies 11 ms before S4's first start; the others inside S4's block.
  for (const [hash, ms, music] of [['#t=1:08.5', 68500, true], ['#t=70500ms', 70500, false],
                                   ['#t=70.5', 70500, false], ['#t=70.5s', 70500, false],
                                   ['#t=1%3A10.5', 70500, false]]) {
    await WithPage({hash}, async (page) => {
      await Go(page, {music});
      const first = await FirstFrame(page);
      assert.ok(first >= ms && first < ms + 200, `${hash}: first frame at ${first} ms`);
      const scene = first < 68511 ? kScene.S3 : kScene.S4;
      assert.equal(await page.evaluate(() => Number(document.body.dataset.firstScene)), scene,
                   `${hash}: the set-up of the scene that owns the first frame ran`);
      if (music) {
        await WaitTrackPlaying(page);
        const p = await Positions(page);
        assert.ok(Math.abs(p.trackMs - p.showMs) < 1500,
                  `${hash}: track ${p.trackMs} ms, show ${p.showMs} ms`);
      }
      assert.equal(await page.textContent('#note'), '');
      await EndWithEscape(page);
    });
  }
});

test('a #t= link that is no time, or past the end, starts at 0 and says why', async () => {
  for (const [hash, why] of [['#t=abc', /"abc" is not a time/],
                             ['#t=3:00', /3:00 lies past the end/],
                             ['#t=145400ms', /past the end of the show \(2:25\.400\)/]]) {
    await WithPage({hash}, async (page) => {
      await Go(page, {music: false});
      assert.ok(await FirstFrame(page) < 200, hash);
      assert.match(await page.textContent('#note'), why);
      assert.match(await page.textContent('#note'), /starts at 0:00/);
      await EndWithEscape(page);
    });
  }
});

test('"copy a link" gives the moment on screen, and that link opens there', async () => {
  let link;
  await WithPage({permissions: ['clipboard-read', 'clipboard-write']}, async (page) => {
    await Go(page, {music: false});
    await Press(page, 'Space');
    await Press(page, 'Digit6');
    await WaitHeldAt(page, 98883);
    await page.mouse.move(700, 500);
    await page.click('#link');
    await page.waitForFunction(() => /copied/.test(document.getElementById('note').textContent));
    link = await page.evaluate(() => navigator.clipboard.readText());
  });
  assert.match(link, /index\.html#t=1:38\.883$/);
  await WithPage({hash: link.slice(link.indexOf('#'))}, async (page) => {
    await Go(page, {music: false});
    const opensAt = await FirstFrame(page);
    assert.ok(opensAt >= 98883 && opensAt < 98883 + 200, `opens at ${opensAt}`);
    assert.equal((await Body(page)).scene, kScene.S6);
  });
});

test('at its end the show offers to play again, and plays again without a reload', async () => {
  await WithPage({hash: '#t=2:25'}, async (page) => {
    await Go(page, {music: false});
    await WaitEnded(page);
    assert.ok(Number(await page.evaluate(() => document.body.dataset.showMs)) >= kShowEnd);
    await Shot(page, 'ended.png');
    await page.click('#message button:text("Play again")');
    await page.waitForFunction(() => document.body.dataset.ended === undefined &&
                                     Number(document.body.dataset.showMs) < 5000, null,
                               {timeout: kTimeout, polling: 50});
    const again = Number(await page.evaluate(() => document.body.dataset.showMs));
    await WaitShowTime(page, again + 500);
    assert.equal((await Body(page)).scene, kScene.S1);
    await EndWithEscape(page);
  });
});

test('Go! with Fullscreen marked asks the browser for full screen', async (t) => {
  await WithPage({}, async (page) => {
    await Go(page, {fullscreen: true, music: false});
    const element = await page.evaluate(() => document.fullscreenElement?.id ?? null);
    if (element === null) return t.skip('this browser refused full screen');
    assert.equal(element, 'stage');
    await ExpectFitted(page, await page.evaluate(() => ({width: innerWidth, height: innerHeight})));
    // Leaving full screen by the browser's own means ends the show, as Escape does.
    await page.evaluate(() => document.exitFullscreen());
    await WaitEnded(page);
  });
});

test('Cancel closes the dialog and starts nothing', async () => {
  await WithPage({}, async (page) => {
    await page.click('#kestrel-dialog button:text("Cancel")');
    assert.equal(await page.locator('#kestrel-dialog').count(), 0);
    assert.match(await page.textContent('#message'), /Cancelled/);
    assert.equal(await page.evaluate(() => document.body.dataset.showMs), undefined);
    assert.equal(await page.evaluate(() => Module.canvas.width), 0);
  });
});

// One message on the page, and no dialog to start a show that cannot play.
async function ExpectFault(page, message) {
  await page.waitForFunction(() => document.body.dataset.fault === '1', null,
                             {timeout: kTimeout, polling: 50});
  assert.match(await page.textContent('#message'), message);
  assert.equal(await page.isVisible('#message'), true);
  assert.equal(await page.locator('#kestrel-dialog:visible').count(), 0);
}

test('data that fails to load says so on the page', async () => {
  const data = readFileSync(path.join(buildDir, 'index.data'));
  // A damaged file of the right size fails where the desktop's would: in loading, after Go!.
  const cases = [
    ['missing', {status: 404, body: 'no'}, /could not be loaded: index\.data: 404/],
    ['cut', {status: 200, body: data.subarray(0, data.length >> 1)}, /index\.data is cut short/],
    ['foreign', {status: 200, body: Buffer.concat([data, data])}, /index\.data is not this page's/],
    ['damaged', {status: 200, body: Buffer.alloc(data.length)}, /The show stopped: kestrel: emkTexture: Could not load Texture/, true],
  ];
  for (const [name, response, message, go] of cases) {
    const prepare = (page) => page.route('**/index.data', (route) => route.fulfill(response));
    await WithPage({prepare, dialog: !!go, pageErrors: true}, async (page) => {
      if (go) await page.click('#kestrel-dialog button:text("Go!")');
      await ExpectFault(page, message);
      await Shot(page, `fault-${name}.png`);
    });
  }
});

test('a track that cannot load: the show plays on the steady clock and says so', async () => {
  const prepare = (page) => page.route('**/diravuder.mp3', (route) => route.fulfill({status: 404}));
  await WithPage({prepare}, async (page) => {
    const start = await Go(page);
    await WaitShowTime(page, start + 1500);
    assert.match(await page.textContent('#note'),
                 /No sound: data\/diravuder\.mp3: 404.*The show runs on its own clock/);
    assert.equal(await page.evaluate(() => Module.kestrelMusic.source), null);
    assert.equal(await page.isDisabled('#mute'), true);
    await EndWithEscape(page);
  });
});

test('sound the browser does not start: the show plays on the steady clock and says so',
     async () => {
  const prepare = (page) => page.addInitScript(() => {
    const Original = window.AudioContext;
    window.AudioContext = function(...rest) {
      const context = new Original(...rest);
      context.suspend();
      context.resume = () => Promise.reject(new Error('not allowed'));
      return context;
    };
  });
  await WithPage({prepare}, async (page) => {
    const start = await Go(page);
    await page.waitForFunction(() => /No sound/.test(document.getElementById('note').textContent),
                               null, {timeout: kTimeout, polling: 50});
    assert.match(await page.textContent('#note'),
                 /No sound: the browser did not let the page start it\. The show runs on its own clock/);
    await WaitShowTime(page, start + 1500);
    assert.equal(await page.evaluate(() => Module.kestrelMusic.source), null);
    await EndWithEscape(page);
  });
});

test('a browser without WebGL 2 is told so, with no dialog', async () => {
  const prepare = (page) => page.addInitScript(() => {
    const original = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function(type, ...rest) {
      return type === 'webgl2' ? null : original.call(this, type, ...rest);
    };
  });
  await WithPage({prepare, dialog: false}, async (page) => {
    await page.waitForFunction(() => /WebGL 2/.test(document.getElementById('message').textContent),
                               null, {timeout: kTimeout, polling: 50});
    assert.equal(await page.isVisible('#message'), true);
    assert.equal(await page.locator('#kestrel-dialog').count(), 0);
  });
});
