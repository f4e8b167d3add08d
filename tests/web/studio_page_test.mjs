// studio_page_test.mjs - the TexGen studio page in headless Chromium against
// the desktop texgen tool: a program typed into the editor renders to the
// tool's bytes, an error is marked on its line, a .tex opened comes back as
// source that compiles to the same bytes, a copied link reopens the program,
// and bad input gives the tool's message, never a blank page.
//
//   WEB_BUILD_DIR=build-web CHROMIUM=/usr/bin/chromium TEXGEN=build/texgen \
//     KESTREL_DATA=data node --test studio_page_test.mjs   (SHOT_DIR=dir: a screenshot)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {chromium} from 'playwright-core';
import {Serve} from './serve.mjs';

const buildDir = process.env.WEB_BUILD_DIR;
const texgen = process.env.TEXGEN;
const dataDir = process.env.KESTREL_DATA;
const kTimeout = 60000;

let server, baseUrl, browser, work;


before(async () => {
  assert.ok(buildDir && process.env.CHROMIUM && texgen && dataDir,
            'WEB_BUILD_DIR, CHROMIUM, TEXGEN and KESTREL_DATA must be set');
  work = mkdtempSync(path.join(tmpdir(), 'studio-test-'));
  const served = await Serve(buildDir, 'studio.html');
  server = served.child;
  baseUrl = served.url;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM, headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  if (work) rmSync(work, {recursive: true, force: true});
});

// The tool's picture of a program text at size n, as RGB bytes.
function ToolPicture(text, n) {
  const source = path.join(work, 'p.txt'), tex = path.join(work, 'p.tex');
  const ppm = path.join(work, 'p.ppm');
  writeFileSync(source, text);
  execFileSync(texgen, ['compile', source, tex]);
  execFileSync(texgen, ['render', tex, ppm, '--size', String(n)]);
  const bytes = readFileSync(ppm);
  // "P6\n<w> <h>\n255\n" then the pixels.
  let newlines = 0, at = 0;
  while (newlines < 3) if (bytes[at++] === 0x0a) ++newlines;
  return bytes.subarray(at);
}

async function WithStudio(hash, body) {
  const context = await browser.newContext({viewport: {width: 1400, height: 1000}});
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(String(e)));
  try {
    await page.goto(baseUrl + hash);
    await page.waitForSelector('body[data-ready="1"][data-renders]', {timeout: kTimeout});
    await body(page);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
}

// Waits for the render after the next edit: the count of renders moves on.
async function Edited(page, edit) {
  const before = Number(await page.getAttribute('body', 'data-renders'));
  await edit();
  await page.waitForFunction(n => Number(document.body.dataset.renders) > n, before,
                             {timeout: kTimeout});
  // Edits within the pause give one render; a second may follow a busy worker.
  await page.waitForTimeout(400);
}

// Types into the editor as a person does: the completion list closed before
// each new line, so Enter never picks from it.
async function TypeProgram(page, text) {
  await page.click('.cm-content');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Delete');
  for (const [i, line] of text.split('\n').entries()) {
    if (i > 0) await page.keyboard.press('Enter');
    await page.keyboard.type(line);
    await page.keyboard.press('Escape');
  }
}

async function Layer(page, k) {
  return Buffer.from(await page.evaluate(k => window.studio.layer(k), k));
}

const kSmall = 'stack 0\nsubPlasma(0,16,5,255,true);\nstack 4\ntwirlLayer(0,4,2.5,1);\nblurLayer(4,4);';

test('opens with the show\'s texture, rendered as texgen renders it', async () => {
  await WithStudio('', async page => {
    const bwOne = readFileSync(path.join(dataDir, '..', 'assets', 'bw_one.txt'), 'utf8');
    assert.equal(await page.evaluate(() => window.studio.text()), bwOne);
    assert.ok((await Layer(page, 4)).equals(ToolPicture(bwOne, 256)));
    assert.equal(await page.locator('#thumbs canvas').count(), 6);
    assert.ok(await page.locator('#timings tbody tr').count() >= 14);
    if (process.env.SHOT_DIR) await page.screenshot({path: path.join(process.env.SHOT_DIR, 'studio.png')});
  });
});

test('a typed program renders to the tool\'s bytes; an error is marked on its line', async () => {
  await WithStudio('', async page => {
    await Edited(page, () => TypeProgram(page, kSmall));
    assert.equal(await page.evaluate(() => window.studio.text()), kSmall);
    assert.equal(await page.getAttribute('body', 'data-status'), 'ok');
    assert.ok((await Layer(page, 4)).equals(ToolPicture(kSmall, 256)));

    await Edited(page, async () => {
      await page.click('.cm-line >> nth=3');
      await page.keyboard.press('End');
      await page.keyboard.press('Enter');
      await page.keyboard.type('blurLayer(4,9);');
      await page.keyboard.press('Escape');
    });
    assert.equal(await page.getAttribute('body', 'data-status'), 'error');
    assert.equal(await page.getAttribute('body', 'data-error-line'), '5');
    assert.equal(await page.getAttribute('body', 'data-error-column'), '13');
    assert.match(await page.textContent('#status'),
                 /line 5: slot 1 is layer 9; a layer must be 0 to 5/);
    await page.waitForSelector('.cm-lintRange-error', {timeout: kTimeout});
    const marked = await page.evaluate(() => {
      const range = document.querySelector('.cm-lintRange-error');
      return [range.textContent, range.closest('.cm-line') === document.querySelectorAll('.cm-line')[4]];
    });
    assert.deepEqual(marked, ['9', true]);
    // The last good picture stays, dimmed.
    assert.ok(await page.locator('#picture.stale').count() === 1);
    assert.ok((await Layer(page, 4)).equals(ToolPicture(kSmall, 256)));
  });
});

test('every example renders to the tool\'s bytes, at a size of its own too', async () => {
  await WithStudio('', async page => {
    const names = await page.$$eval('#examples option', options => options.map(o => o.value));
    assert.ok(names.length >= 4);
    for (const [name, n] of names.map((name, i) => [name, i % 2 ? 64 : 128])) {
      await Edited(page, async () => {
        await page.fill('#size', String(n));
        await page.selectOption('#examples', name);
      });
      assert.equal(await page.getAttribute('body', 'data-status'), 'ok', name);
      const text = await page.evaluate(() => window.studio.text());
      assert.ok((await Layer(page, 4)).equals(ToolPicture(text, n)), name);
    }
  });
});

test('a .tex opens as source that compiles to the same bytes; .tex and source save', async () => {
  await WithStudio('', async page => {
    const tex = path.join(dataDir, 'bw_one.tex');
    await Edited(page, () => page.setInputFiles('#open', tex));
    const text = await page.evaluate(() => window.studio.text());
    assert.equal(text, execFileSync(texgen, ['export', tex], {encoding: 'utf8'}));
    const saved = page.waitForEvent('download');
    await page.click('#save-tex');
    const file = path.join(work, 'saved.tex');
    await (await saved).saveAs(file);
    assert.ok(readFileSync(file).equals(readFileSync(tex)));

    // A cut .tex: the tool's message, the program left as it was.
    const cut = path.join(work, 'cut.tex');
    writeFileSync(cut, readFileSync(tex).subarray(0, 1000));
    await page.setInputFiles('#open', cut);
    await page.waitForFunction(() => /shorter than 22020/.test(document.getElementById('status').textContent));
    assert.match(await page.textContent('#status'), /cut\.tex: program is 1000 bytes, shorter than 22020/);
    assert.equal(await page.evaluate(() => window.studio.text()), text);
  });
});

test('a copied link reopens the same program at the same size', async () => {
  let link;
  await WithStudio('', async page => {
    await Edited(page, async () => {
      await page.fill('#size', '64');
      await page.dispatchEvent('#size', 'change');
    });
    await page.evaluate(t => window.studio.setText(t), kSmall + '\n# a comment: ünïcode');
    await page.click('#copy-link');
    await page.waitForSelector('body[data-link]');
    link = await page.getAttribute('body', 'data-link');
  });
  assert.match(link, /#s=64&p=[A-Za-z0-9_-]+$/);
  await WithStudio(link.slice(link.indexOf('#')), async page => {
    assert.equal(await page.evaluate(() => window.studio.text()), kSmall + '\n# a comment: ünïcode');
    assert.ok((await Layer(page, 4)).equals(ToolPicture(kSmall, 64)));
  });
});

test('a damaged link, or one that inflates past 1 MiB, opens the show\'s texture and says why',
     async () => {
  const huge = await new Response(new Blob(['#'.repeat(2 << 20)]).stream()
    .pipeThrough(new CompressionStream('deflate-raw'))).arrayBuffer();
  const cases = [['#p=AAAA', /the link's program is damaged/],
                 [`#p=${Buffer.from(huge).toString('base64url')}`, /larger than 1 MiB/]];
  const bwOne = readFileSync(path.join(dataDir, '..', 'assets', 'bw_one.txt'), 'utf8');
  for (const [hash, why] of cases) {
    await WithStudio(hash, async page => {
      assert.match(await page.getAttribute('body', 'data-notice'), why);
      assert.match(await page.textContent('#status'), why);
      assert.equal(await page.evaluate(() => window.studio.text()), bwOne);
    });
  }
});

test('bad input gives the tool\'s message and the page stays alive', async () => {
  await WithStudio('', async page => {
    await Edited(page, async () => {
      await page.fill('#size', '8192');
      await page.dispatchEvent('#size', 'change');
    });
    assert.match(await page.textContent('#status'),
                 /size 8192 x 8192: each side must be a power of two from 2 to 4096/);
    let full = 'stack 0\n';
    for (let i = 0; i < 101; ++i) full += 'invertLayer(0,0);\n';
    await page.fill('#size', '32');
    await Edited(page, () => page.evaluate(t => window.studio.setText(t), full));
    assert.match(await page.textContent('#status'), /line 102: stack 0 has more than 100 operations/);
    assert.equal(await page.getAttribute('body', 'data-error-line'), '102');
    await Edited(page, () => page.evaluate(t => window.studio.setText(t), kSmall));
    assert.equal(await page.getAttribute('body', 'data-status'), 'ok');
    assert.ok((await Layer(page, 4)).equals(ToolPicture(kSmall, 32)));
  });
});
