// Bundles the studio page into OUT_DIR: studio.js (CodeMirror and the page's
// code), studio.html, studio.css and studio_worker.js beside it.
//   node tools/studio/build.mjs OUT_DIR
import {build} from 'esbuild';
import {copyFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) {
  console.error('usage: node build.mjs OUT_DIR');
  process.exit(2);
}
await build({
  entryPoints: [join(here, 'src/main.js')],
  outfile: join(out, 'studio.js'),
  bundle: true,
  minify: true,
  format: 'iife',
  target: 'es2020',
  loader: {'.txt': 'text'},
  logLevel: 'warning',
});
for (const name of ['studio.html', 'studio.css', 'studio_worker.js'])
  copyFileSync(join(here, 'page', name), join(out, name));
