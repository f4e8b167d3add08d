// video_colour_test.mjs - a 1440x1080 capture played in headless Chromium's
// <video>, a frame drawn to a canvas and compared with the PNG the capture
// writes of the same frame: the colours must survive a real player.
//
//   VIDEO_DIR=dir CHROMIUM=/usr/bin/chromium node --test video_colour_test.mjs
//   (dir holds v.mp4 and png/frame_00000N.png of the same frames)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {readdirSync} from 'node:fs';
import {chromium} from 'playwright-core';
import {Serve} from './serve.mjs';

const dir = process.env.VIDEO_DIR;
let server;
let baseUrl;
let browser;


before(async () => {
  assert.ok(dir && process.env.CHROMIUM, 'VIDEO_DIR and CHROMIUM must be set');
  const served = await Serve(dir);
  server = served.child;
  baseUrl = served.url;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM,
    headless: true,
    // The GPU path (SwiftShader's GL here) converts the video as a browser
    // on a graphics card does. --disable-gpu would take Chromium's CPU
    // conversion, which reads this green 3/255 too blue whatever the file.
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--no-first-run', '--disable-background-networking', '--disable-component-update',
           '--disable-sync'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

test('a frame of the MP4 in <video> has the PNG\'s colours', {timeout: 180000}, async () => {
  const pngs = readdirSync(`${dir}/png`).filter((name) => name.endsWith('.png')).sort();
  assert.ok(pngs.length >= 2, 'the capture wrote its PNG frames');
  const page = await browser.newPage();
  await page.goto(`${baseUrl}png/`);
  const result = await page.evaluate(async ({pngs}) => {
    function Pixels(source, width, height) {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext('2d', {willReadFrequently: true});
      context.drawImage(source, 0, 0, width, height);
      return context.getImageData(0, 0, width, height).data;
    }
    const video = document.createElement('video');
    video.muted = true;
    video.preload = 'auto';
    video.src = '../v.mp4';
    await new Promise((resolve, reject) => {
      video.onloadeddata = resolve;
      video.onerror = () => reject(new Error('the video does not play: ' +
                                             (video.error && video.error.message)));
    });
    // Into the middle of the second frame; the best match below covers a
    // seek that lands a frame off.
    video.currentTime = 1.5 / 30;
    await new Promise((resolve) => { video.onseeked = resolve; });
    const width = video.videoWidth, height = video.videoHeight;
    const shown = Pixels(video, width, height);
    let best = null;
    for (const name of pngs) {
      const image = new Image();
      image.src = name;
      await image.decode();
      const png = Pixels(image, width, height);
      const sums = [0, 0, 0], saturatedSums = [0, 0, 0];
      let saturated = 0, absolute = 0;
      for (let i = 0; i < png.length; i += 4) {
        const r = png[i], g = png[i + 1], b = png[i + 2];
        const isSaturated = Math.max(r, g, b) - Math.min(r, g, b) >= 48;
        saturated += isSaturated;
        for (let c = 0; c < 3; ++c) {
          const d = shown[i + c] - png[i + c];
          sums[c] += d;
          absolute += Math.abs(d);
          if (isSaturated) saturatedSums[c] += d;
        }
      }
      const pixels = png.length / 4;
      const match = {
        name, width, height, absolute: absolute / pixels, saturated,
        bias: sums.map((s) => s / pixels),
        saturatedBias: saturatedSums.map((s) => s / Math.max(saturated, 1)),
      };
      if (!best || match.absolute < best.absolute) best = match;
    }
    return best;
  }, {pngs});
  assert.equal(result.width, 1440);
  assert.equal(result.height, 1080);
  assert.ok(result.saturated > 1440 * 1080 / 4, `saturated pixels: ${result.saturated}`);
  for (let c = 0; c < 3; ++c) {
    assert.ok(Math.abs(result.bias[c]) <= 2, `${result.name}: bias ${result.bias}`);
    assert.ok(Math.abs(result.saturatedBias[c]) <= 2,
              `${result.name}: bias on saturated pixels ${result.saturatedBias}`);
  }
  console.log(`best match ${result.name}: bias ${result.bias.map((b) => b.toFixed(2))}, ` +
              `saturated ${result.saturatedBias.map((b) => b.toFixed(2))}`);
});
