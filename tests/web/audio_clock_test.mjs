// audio_clock_test.mjs - the page's clock against the sound it plays, as heard:
// the browser plays into a PulseAudio null sink whose monitor this test
// records (parec), and each moment's heard track position is found by
// matching the recording against the track decoded by ffmpeg. The show's
// clock (Module.kestrelMusic.clockRead, the page time of each read) must be
// within 20 ms of it half a second after the first frame, in steady play and
// half a second after a jump. Also: the track's first piece, decoded alone,
// is the whole decode's first seconds sample for sample.
//
//   BROWSER=chromium|firefox BROWSER_PROGRAM=... WEB_BUILD_DIR=build-web \
//     MONITOR=SINK.monitor node --test audio_clock_test.mjs
// (run_audio_test.sh starts the sound server and Xvfb and sets these.)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawn, execFileSync} from 'node:child_process';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import {Serve} from './serve.mjs';

const buildDir = process.env.WEB_BUILD_DIR;
const browserName = process.env.BROWSER;
const kTimeout = 240000;  // loading under a software rasteriser
const kRate = 48000;      // the sink's, the recording's and the reference's rate
const kToleranceMs = 20;
const kDecimate = 4;      // the coarse search runs at 12 kHz, then is refined at 48 kHz

let server;
let baseUrl;
let browser;
let reference;


// Mono float samples at kRate from a file, as ffmpeg decodes it (gapless, as the desktop).
function DecodeTrack(file) {
  const bytes = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-ac', '1', '-ar', String(kRate),
                                        '-f', 'f32le', '-'], {maxBuffer: 1 << 30});
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
}

before(async () => {
  assert.ok(buildDir && browserName && process.env.BROWSER_PROGRAM && process.env.MONITOR,
            'WEB_BUILD_DIR, BROWSER, BROWSER_PROGRAM and MONITOR must be set');
  reference = DecodeTrack(path.join(buildDir, 'data/diravuder.mp3'));
  const served = await Serve(buildDir, 'index.html');
  server = served.child;
  baseUrl = served.url;
  browser = browserName === 'firefox'
      ? await puppeteer.launch({browser: 'firefox', executablePath: process.env.BROWSER_PROGRAM,
                                headless: false, protocolTimeout: kTimeout})
      : await puppeteer.launch({executablePath: process.env.BROWSER_PROGRAM, headless: true,
                                protocolTimeout: kTimeout, ignoreDefaultArgs: ['--mute-audio'],
                                args: ['--no-sandbox', '--disable-gpu', '--no-first-run',
                                       '--use-angle=swiftshader', '--enable-unsafe-swiftshader']});
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

// The sink's monitor from now on, each chunk's arrival noted. The sound
// server may drop samples when busy, so a sample is dated by the chunks
// around it: the earliest arrival less the samples before it.
function Record() {
  const child = spawn('parec', ['-d', process.env.MONITOR, '--raw', '--format=float32le',
                                `--rate=${kRate}`, '--channels=1', '--latency-msec=5']);
  const recording = {chunks: [], bytes: 0, arrivals: []};
  child.stdout.on('data', (chunk) => {
    recording.chunks.push(chunk);
    recording.bytes += chunk.length;
    recording.arrivals.push({ms: performance.now(), samples: recording.bytes / 4});
  });
  recording.started = new Promise((resolve) => child.stdout.once('data', resolve));
  recording.stop = () => {
    child.kill();
    const all = Buffer.concat(recording.chunks);
    recording.samples = new Float32Array(all.buffer, all.byteOffset, Math.floor(all.length / 4));
  };
  // The sample heard at this process's time t.
  recording.sampleAt = (t) => {
    const near = recording.arrivals.filter((a) => Math.abs(a.ms - t) <= 300);
    assert.ok(near.length > 0, `no recording at ${t.toFixed(0)} ms`);
    const start = Math.min(...near.map((a) => a.ms - a.samples * 1000 / kRate));
    return Math.round((t - start) * kRate / 1000);
  };
  return recording;
}

// Page time (performance.now() in the page) to this process's: the offset
// from the quickest of a few round trips.
async function PageClockOffset(page) {
  let best = {trip: Infinity, offset: 0};
  for (let i = 0; i < 15; ++i) {
    const sent = performance.now();
    const pageNow = await page.evaluate(() => performance.now());
    const back = performance.now();
    if (back - sent < best.trip) best = {trip: back - sent, offset: (sent + back) / 2 - pageNow};
  }
  return best.offset;
}

function Decimated(samples, from, count) {
  const out = new Float32Array(count);
  for (let i = 0; i < count; ++i) {
    let sum = 0;
    for (let k = 0; k < kDecimate; ++k) sum += samples[from + i * kDecimate + k] || 0;
    out[i] = sum;
  }
  return out;
}

// The normalised correlation of `a` with `b` placed at `at` (b's index of a[0]).
function Match(a, b, at, step = 1) {
  let ab = 0, bb = 0;
  for (let i = 0; i < a.length; ++i) {
    const v = b[at + i * step] || 0;
    ab += a[i] * v;
    bb += v * v;
  }
  return bb > 0 ? ab / Math.sqrt(bb) : 0;
}

// Where a tenth of a second of the recording starting at sample `from` lies
// in the track, searched within 400 ms of `nearMs`: {ms, match}.
function Locate(recording, from, nearMs) {
  const window = kRate / 10;
  const piece = recording.samples.subarray(from, from + window);
  const coarse = Decimated(piece, 0, window / kDecimate);
  const near = Math.round(nearMs * kRate / 1000), span = 0.4 * kRate;
  const start = Math.max(0, near - span);
  const decimatedReference = Decimated(reference, start, (2 * span + window) / kDecimate);
  let best = {score: -Infinity, at: 0};
  for (let lag = 0; lag + coarse.length <= decimatedReference.length; ++lag) {
    const score = Match(coarse, decimatedReference, lag);
    if (score > best.score) best = {score, at: start + lag * kDecimate};
  }
  let fine = best;
  for (let at = Math.max(0, best.at - kDecimate); at <= best.at + kDecimate; ++at) {
    const score = Match(piece, reference, at);
    if (score > fine.score) fine = {score, at};
  }
  const energy = piece.reduce((sum, v) => sum + v * v, 0);
  return {ms: fine.at * 1000 / kRate, match: energy > 0 ? fine.score / Math.sqrt(energy) : 0};
}

// The track position (ms) heard at this process's time `t`. A browser short
// of processor time may drop a block of sound now and then; the nearest
// tenth of a second (within 150 ms) that is the track without a break tells.
function HeardAt(recording, t, nearMs) {
  const centre = recording.sampleAt(t);
  let best = {match: 0};
  for (const shift of [0, -50, 50, -100, 100, -150, 150]) {
    const from = centre + Math.round(shift * kRate / 1000) - kRate / 20;
    if (from < 0 || from + kRate / 10 > recording.samples.length) continue;
    const found = Locate(recording, from, nearMs + shift);
    if (found.match > 0.95) return found.ms + kRate / 20 * 1000 / kRate - shift;
    if (found.match > best.match) best = found;
  }
  assert.fail(`the sound at ${t.toFixed(0)} ms is not the track near ${nearMs.toFixed(0)} ms ` +
              `(best match ${best.match.toFixed(2)})`);
}

// The show's clock at this process's time `t`: its last read before, run on.
function ClockAt(reads, t) {
  const before = reads.filter((read) => read.t <= t).pop();
  assert.ok(before, `no clock read before ${t} ms`);
  return before.ms + (t - before.t);
}

async function WaitUntil(t) {
  const left = t - performance.now();
  if (left > 0) await new Promise((resolve) => setTimeout(resolve, left));
}

test(`${browserName}: the show's clock is the sound heard, after Go!, in play and after a jump`,
     async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  if (browserName === 'chromium') await page.setViewport({width: 1400, height: 1100});
  await page.goto(baseUrl);
  await page.waitForSelector('#kestrel-dialog', {timeout: kTimeout});
  // Every read of the show's clock (page times).
  await page.evaluate(() => {
    window.kestrelReads = [];
    setInterval(() => {
      const read = Module.kestrelMusic && Module.kestrelMusic.clockRead;
      const last = window.kestrelReads[window.kestrelReads.length - 1];
      if (read && (!last || last.at !== read.at)) window.kestrelReads.push(read);
    }, 5);
  });
  const recording = Record();
  await recording.started;
  const offsetBefore = await PageClockOffset(page);
  const fullscreen = await page.evaluateHandle(() => [...document.querySelectorAll(
      '#kestrel-dialog label')].find((label) => /Fullscreen/.test(label.textContent))
      .querySelector('input'));
  if (await fullscreen.evaluate((input) => input.checked)) await fullscreen.click();
  await page.evaluate(() => document.addEventListener('click', () => {
    window.kestrelGoAt = performance.now();
  }, {capture: true, once: true}));
  // Firefox sometimes leaves the click's own command unanswered: the page's state tells.
  page.click('#kestrel-dialog button::-p-text(Go!)').catch(() => {});
  await page.waitForFunction(() => document.body.dataset.firstShowMs !== undefined,
                             {timeout: kTimeout, polling: 20});
  const firstFrameAfterGo = Number(await page.evaluate(() => document.body.dataset.goToFrame));
  const goPage = await page.evaluate(() => window.kestrelGoAt);
  const firstFrame = goPage + offsetBefore + firstFrameAfterGo;
  await WaitUntil(firstFrame + 5000);
  const jumpAt = performance.now();
  await page.keyboard.press('Digit3');  // the spiral web, 0:49.490
  await WaitUntil(jumpAt + 1500);
  recording.stop();
  // Both clocks are monotonic; the offset is measured while the page is idle,
  // since a page busy drawing answers late.
  const offset = offsetBefore;
  const reads = (await page.evaluate(() => window.kestrelReads))
      .map((read) => ({t: read.at + offset, ms: read.ms}));
  await page.close();

  let firstSound = -1;
  for (let t = goPage + offset; firstSound < 0 && t < jumpAt; t += 1) {
    const i = recording.sampleAt(t);
    if (Math.abs(recording.samples[i]) > 0.01) firstSound = t - (goPage + offset);
  }
  console.log(`${browserName}: after Go!, the first frame in ${firstFrameAfterGo} ms and the ` +
              `first sound in ${firstSound.toFixed(0)} ms`);
  // Sound that starts late holds the picture until it is heard.
  const started = firstFrame + Math.max(0, firstSound - firstFrameAfterGo);
  const moments = [['0.5 s after the show and its sound started', started + 500],
                   ['1 s after they started', started + 1000],
                   ['in steady play', started + 2500],
                   ['0.5 s after a jump', jumpAt + 500], ['1 s after a jump', jumpAt + 1000]];
  const gaps = moments.map(([name, t]) => {
    const clock = ClockAt(reads, t);
    return {name, clock, gap: clock - HeardAt(recording, t, clock)};
  });
  console.log(gaps.map((g) => `${g.name}: clock ${g.clock.toFixed(0)} ms, ` +
                              `${g.gap >= 0 ? '+' : ''}${g.gap.toFixed(1)} ms from the sound`)
                  .join('\n'));
  for (const g of gaps) {
    assert.ok(Math.abs(g.gap) <= kToleranceMs,
              `${g.name}: the clock is ${g.gap.toFixed(1)} ms from the sound heard`);
  }
  assert.deepEqual(errors, []);
});

test(`${browserName}: the track's first piece is the whole decode's first seconds, sample for ` +
     'sample', async () => {
  const page = await browser.newPage();
  await page.goto(baseUrl);
  await page.waitForSelector('#kestrel-dialog', {timeout: kTimeout});
  const result = await page.evaluate(async () => {
    const music = Module.kestrelMusic;
    const bytes = new Uint8Array(await (await fetch('data/diravuder.mp3')).arrayBuffer());
    const size = music.firstPieceBytes(bytes);
    const first = await music.context.decodeAudioData(bytes.slice(0, size).buffer);
    const whole = await music.context.decodeAudioData(bytes.slice().buffer);
    const good = Math.round(music.firstPieceGoodSeconds(first) * first.sampleRate);
    let differing = 0, worst = 0;
    for (let c = 0; c < whole.numberOfChannels; ++c) {
      const a = first.getChannelData(c), b = whole.getChannelData(c);
      for (let i = 0; i < good; ++i) {
        const d = Math.abs(a[i] - b[i]);
        if (d > 0) ++differing;
        worst = Math.max(worst, d);
      }
    }
    return {size, total: bytes.length, good, seconds: good / first.sampleRate, differing, worst};
  });
  await page.close();
  console.log(`${browserName}: first piece ${result.size} of ${result.total} bytes, ` +
              `${result.seconds.toFixed(2)} s checked`);
  assert.ok(result.seconds >= 5, `the first piece holds ${result.seconds} s`);
  assert.equal(result.differing, 0, `${result.differing} samples differ, by up to ${result.worst}`);
});
