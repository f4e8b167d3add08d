// Links that carry a program: its text compressed (deflate-raw) and written
// as base64url in the address's fragment, so nothing is sent anywhere.
async function pipe(bytes, stream) {
  const out = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(out).arrayBuffer());
}

export async function packProgram(text) {
  const bytes = await pipe(new TextEncoder().encode(text), new CompressionStream('deflate-raw'));
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// A link comes from anyone: its text is read up to a limit far above any
// program's (500 operations and their comments), never inflated without end.
const kMaxProgramBytes = 1 << 20;

export async function unpackProgram(packed) {
  const binary = atob(packed.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = Uint8Array.from(binary, c => c.charCodeAt(0));
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'))
    .getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    size += value.length;
    if (size > kMaxProgramBytes) {
      await reader.cancel();
      throw new Error('the program in the link is larger than 1 MiB');
    }
    chunks.push(value);
  }
  return new TextDecoder('utf-8', {fatal: true}).decode(await new Blob(chunks).arrayBuffer());
}
