// The TexGen studio: edit a program, see every layer as it renders. The
// rendering is the texgen library in a worker (studio_worker.js); this side
// keeps the editor, the pictures and the files.
import bwOne from '../../../assets/bw_one.txt';
import mandelbrot from '../examples/mandelbrot.txt';
import marble from '../examples/marble.txt';
import plasma from '../examples/plasma.txt';
import twirl from '../examples/twirl.txt';
import {catalogOptions, createEditor} from './editor.js';
import {packProgram, unpackProgram} from './link.js';
import {drawLayers, pngOf, showLarge} from './view.js';

const examples = {bw_one: bwOne, plasma, marble, twirl, mandelbrot};
const kPause = 150;  // ms of stillness before a render
const kStuck = 2000; // a render this old is abandoned for a newer program
const $ = id => document.getElementById(id);
const body = document.body;

let editor, worker, catalog;
let busySince = 0, pending = false, timer = 0, nextId = 1, pauseEnd = 0, renders = 0;
let last = null;  // the last good render: {size, layers, timings}
let notice = '';  // said above the first render's line (a bad link)
let chosen = 4;
const waiting = new Map();  // request id -> resolve, for files

function status(text, isError) {
  $('status').textContent = text;
  body.dataset.status = isError ? 'error' : 'ok';
  $('picture').classList.toggle('stale', Boolean(isError) && last !== null);
}

let workerUp = false;  // the current worker has loaded the library

function startWorker() {
  workerUp = false;
  worker = new Worker('studio_worker.js');
  worker.onmessage = event => onReply(event.data);
  // A crash (out of memory at a large size) takes the worker with it: say
  // so, keep the last picture and start a fresh one for the next edit.
  worker.onerror = event => {
    event.preventDefault();
    crashed(event.message);
  };
}

function crashed(why) {
  busySince = 0;
  pending = false;
  status(`texgen: the renderer stopped (${why || 'a fault'}); the picture is the last good one`, true);
  body.dataset.renders = String(++renders);
  worker.terminate();
  // One that never loaded would fail again: the page says so and stops there.
  if (workerUp) startWorker();
}

function size() { return Number($('size').value); }

function request() {
  if (busySince && performance.now() - busySince > kStuck) {
    worker.terminate();
    startWorker();
    busySince = 0;
  }
  if (busySince) {
    pending = true;
    return;
  }
  busySince = performance.now();
  pauseEnd = performance.now();
  worker.postMessage({kind: 'compile', id: nextId++, text: editor.text(), size: size()});
}

function schedule() {
  notice = '';
  clearTimeout(timer);
  timer = setTimeout(request, kPause);
}

function onReply(reply) {
  if (reply.kind === 'catalog') {
    workerUp = true;
    return catalog ? undefined : onCatalog(reply.catalog);
  }
  if (reply.kind === 'crashed') return crashed(reply.message);
  if (waiting.has(reply.id)) {
    waiting.get(reply.id)(reply);
    waiting.delete(reply.id);
    return;
  }
  busySince = 0;
  if (reply.kind === 'compiled') {
    last = {size: reply.size, layers: reply.layers.map(b => new Uint8Array(b)), timings: reply.timings};
    editor.clearMark();
    status(`${notice}${reply.size} × ${reply.size}, ${reply.timings.length} operations`, false);
    drawLayers(last, chosen, choose);
    drawTimings(reply.timings);
    body.dataset.renderMs = (performance.now() - pauseEnd).toFixed(1);
    body.dataset.error = '';
    body.dataset.errorLine = body.dataset.errorColumn = '0';
  } else {
    const message = `texgen: ${reply.message}`;
    status(message, true);
    body.dataset.error = reply.message;
    body.dataset.errorLine = String(reply.line);
    body.dataset.errorColumn = String(reply.column);
    if (reply.line > 0) editor.mark(reply.line, reply.column, reply.message);
    else editor.clearMark();
  }
  body.dataset.renders = String(++renders);
  if (pending) {
    pending = false;
    request();
  }
}

function ask(message, transfer) {
  const id = nextId++;
  return new Promise(resolve => {
    waiting.set(id, resolve);
    worker.postMessage(Object.assign({id}, message), transfer || []);
  });
}

function choose(k) {
  chosen = k;
  body.dataset.layer = String(k);
  if (last) drawLayers(last, chosen, choose);
  redrawLarge();
}

function redrawLarge() {
  if (last) showLarge($('large'), last, chosen, Number($('zoom').value), $('tile').checked);
  $('layer-name').textContent = `layer ${chosen}${chosen === 4 ? ' (output)' : ''}`;
}

function drawTimings(timings) {
  const rows = timings.map(t => {
    const tr = document.createElement('tr');
    for (const cell of [t.stack, `${t.index}: ${t.name}`, t.ms.toFixed(2)]) {
      const td = document.createElement('td');
      td.textContent = cell;
      tr.append(td);
    }
    return tr;
  });
  const total = timings.reduce((sum, t) => sum + t.ms, 0);
  const tr = document.createElement('tr');
  tr.innerHTML = '<td></td><th>all</th><td></td>';
  tr.lastChild.textContent = total.toFixed(2);
  $('timings').tBodies[0].replaceChildren(...rows, tr);
  redrawLarge();
}

function download(name, blob) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

async function openFile(file) {
  const bytes = await file.arrayBuffer();
  if (!/\.tex$/i.test(file.name)) {
    editor.setText(new TextDecoder().decode(bytes));
    return;
  }
  const reply = await ask({kind: 'export', bytes}, [bytes]);
  if (reply.kind === 'exported') editor.setText(reply.text);
  else status(`texgen: ${file.name}: ${reply.message}`, true);
}

async function copyLink() {
  const packed = await packProgram(editor.text());
  const link = `${location.origin}${location.pathname}#s=${size()}&p=${packed}`;
  history.replaceState(null, '', link);
  $('link').hidden = false;
  $('link').value = link;
  body.dataset.link = link;
  try {
    await navigator.clipboard.writeText(link);
    status('link copied', false);
  } catch {
    status('the link is below (the clipboard was refused)', false);
  }
}

async function programFromAddress() {
  const fields = new URLSearchParams(location.hash.slice(1));
  if (fields.get('s')) $('size').value = fields.get('s');
  if (!fields.get('p')) return null;
  try {
    return await unpackProgram(fields.get('p'));
  } catch (error) {
    const why = /larger/.test(error.message) ? error.message : 'the link\'s program is damaged';
    notice = `texgen studio: ${why}; the show's texture is loaded instead\n`;
    body.dataset.notice = notice.trim();
    return null;
  }
}

async function onCatalog(list) {
  catalog = list;
  const text = (await programFromAddress()) ?? examples.bw_one;
  editor = createEditor($('editor'), text, catalogOptions(catalog), schedule);
  for (const name of Object.keys(examples)) $('examples').add(new Option(name, name));
  $('examples').onchange = () => editor.setText(examples[$('examples').value]);
  $('open').onchange = () => { if ($('open').files[0]) openFile($('open').files[0]); };
  $('save-source').onclick = () => download('program.txt', new Blob([editor.text()], {type: 'text/plain'}));
  $('save-tex').onclick = async () => {
    const reply = await ask({kind: 'tex'});
    download('program.tex', new Blob([reply.bytes], {type: 'application/octet-stream'}));
    if (body.dataset.status === 'error')
      status(`${$('status').textContent}\n(saved: the last program that compiled)`, true);
  };
  $('save-png').onclick = async () => { if (last) download(`layer${chosen}.png`, await pngOf(last, chosen)); };
  $('copy-link').onclick = copyLink;
  $('size').onchange = schedule;
  $('zoom').onchange = redrawLarge;
  $('tile').onchange = redrawLarge;
  window.studio = {
    text: () => editor.text(),
    setText: t => editor.setText(t),
    layer: k => last && Array.from(last.layers[k]),
    view: editor.view,
  };
  body.dataset.layer = String(chosen);
  body.dataset.ready = '1';
  request();
}

startWorker();
