// serve.mjs - a folder over HTTP on a free loopback port for the page tests:
// Python's http.server, so the browser loads the page as from a real server.
import {spawn} from 'node:child_process';

// Resolves to {child, url}: the server's process and the URL of `page` in it.
export function Serve(dir, page = '') {
  return new Promise((resolve, reject) => {
    const child = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                    '--directory', dir], {stdio: ['ignore', 'pipe', 'pipe']});
    child.on('error', reject);
    child.stdout.on('data', (chunk) => {
      const match = /port (\d+)/.exec(String(chunk));
      if (match) resolve({child, url: `http://127.0.0.1:${match[1]}/${page}`});
    });
  });
}
