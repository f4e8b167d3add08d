// The layers as pictures: a thumbnail each, one large (nearest-neighbour
// zoom, optionally 3 x 3 tiled to show its seams), and PNG files.
const kNames = ['layer 0', 'layer 1', 'layer 2', 'layer 3', 'layer 4: out', 'layer 5: scratch'];

function imageOf(render, k) {
  const n = render.size, rgb = render.layers[k];
  const image = new ImageData(n, n);
  for (let i = 0, j = 0; i < n * n; ++i, j += 3) {
    image.data[4 * i] = rgb[j];
    image.data[4 * i + 1] = rgb[j + 1];
    image.data[4 * i + 2] = rgb[j + 2];
    image.data[4 * i + 3] = 255;
  }
  return image;
}

export function drawLayers(render, chosen, choose) {
  const thumbs = document.getElementById('thumbs');
  const figures = render.layers.map((_, k) => {
    const figure = document.createElement('figure');
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = render.size;
    canvas.getContext('2d').putImageData(imageOf(render, k), 0, 0);
    const caption = document.createElement('figcaption');
    caption.textContent = kNames[k];
    figure.append(canvas, caption);
    figure.classList.toggle('chosen', k === chosen);
    figure.dataset.layer = String(k);
    figure.onclick = () => choose(k);
    return figure;
  });
  thumbs.replaceChildren(...figures);
}

export function showLarge(canvas, render, k, zoom, tiled) {
  const n = render.size, copies = tiled ? 3 : 1;
  canvas.width = canvas.height = n * copies;
  const context = canvas.getContext('2d');
  const image = imageOf(render, k);
  for (let y = 0; y < copies; ++y)
    for (let x = 0; x < copies; ++x) context.putImageData(image, x * n, y * n);
  canvas.style.width = canvas.style.height = `${n * copies * zoom}px`;
}

export function pngOf(render, k) {
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = render.size;
  canvas.getContext('2d').putImageData(imageOf(render, k), 0, 0);
  return new Promise(resolve => canvas.toBlob(resolve, 'image/png'));
}
