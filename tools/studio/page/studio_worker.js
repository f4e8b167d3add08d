// The studio's renderer: the texgen library (studio_core.wasm) in a worker of
// its own, so a long render never holds the page. One request at a time:
//   {kind: 'compile', text, size}  -> compiled (layers, timings) or failed
//   {kind: 'export', name, bytes}  -> exported (text) or failed
//   {kind: 'tex'}                  -> tex (the last good program's bytes)
importScripts('studio_core.js');

const ready = StudioCore().then(core => {
  postMessage({kind: 'catalog', catalog: JSON.parse(core.UTF8ToString(core._studio_catalog()))});
  return core;
});

function failure(core, extra) {
  return Object.assign({kind: 'failed', message: core.UTF8ToString(core._studio_error()),
    line: core._studio_error_line(), column: core._studio_error_column()}, extra);
}

function compile(core, request) {
  // On the heap, not the stack: a pasted text may be large.
  const length = core.lengthBytesUTF8(request.text) + 1;
  const text = core._malloc(length);
  core.stringToUTF8(request.text, text, length);
  const compiled = core._studio_compile(text);
  core._free(text);
  if (!compiled) return [failure(core, {id: request.id, stage: 'compile'})];
  if (!core._studio_render(request.size))
    return [failure(core, {id: request.id, stage: 'render'})];
  const bytes = request.size * request.size * 3;
  const layers = [];
  for (let k = 0; k < 6; ++k) {
    const at = core._studio_layer(k);
    layers.push(core.HEAPU8.slice(at, at + bytes).buffer);
  }
  const timings = JSON.parse(core.UTF8ToString(core._studio_timings()));
  return [{kind: 'compiled', id: request.id, size: request.size, layers, timings}, layers];
}

function exportTex(core, request) {
  // The format reads the first 22020 bytes and ignores the rest.
  const bytes = new Uint8Array(request.bytes, 0, Math.min(request.bytes.byteLength, 22021));
  core.HEAPU8.set(bytes, core._studio_input(bytes.length));
  if (!core._studio_export()) return [failure(core, {id: request.id, stage: 'export'})];
  return [{kind: 'exported', id: request.id, text: core.UTF8ToString(core._studio_text())}];
}

function tex(core, request) {
  const at = core._studio_tex();
  const bytes = core.HEAPU8.slice(at, at + 22020).buffer;
  return [{kind: 'tex', id: request.id, bytes}, [bytes]];
}

// A fault in the library (memory exhausted at a large size) ends this
// worker's use: the page hears of it and starts another.
onmessage = event => {
  const request = event.data;
  ready.then(core => {
    const handler = {compile, export: exportTex, tex}[request.kind];
    const [reply, transfer] = handler(core, request);
    postMessage(reply, transfer || []);
  }).catch(error => postMessage({kind: 'crashed', id: request.id, message: String(error)}));
};
