// serve.mjs - what the page tests share: a folder over HTTP on a free loopback
// port (Python's http.server, so the browser loads the page as from a real
// server), and the way the show's page tests start chromium.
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

// How the show's page tests start Debian's chromium: headless, WebGL 2 on
// SwiftShader, nothing fetched from outside; a fresh profile each launch.
export function LaunchShowBrowser(chromium) {
  return chromium.launch({
    executablePath: process.env.CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
}
