// How close the browser's book is to the runner's: scene dumps node by node (numbers within a
// tolerance), and pictures by their pixels (decoded by the browser itself).

// Every place where two dumps differ, as "path: browser vs runner" lines.
export function dumpDifferences(web, native, tolerance = 1e-3, at = '', out = []) {
  if (typeof web === 'number' && typeof native === 'number') {
    if (!(Math.abs(web - native) <= tolerance)) out.push(`${at}: ${web} vs ${native}`);
  } else if (Array.isArray(web) && Array.isArray(native)) {
    if (web.length !== native.length) out.push(`${at}: ${web.length} items vs ${native.length}`);
    else web.forEach((item, i) => dumpDifferences(item, native[i], tolerance, `${at}[${i}]${item?.name ? `(${item.name})` : ''}`, out));
  } else if (web && native && typeof web === 'object' && typeof native === 'object') {
    const keys = new Set([...Object.keys(web), ...Object.keys(native)]);
    for (const key of keys) {
      const label = `${at}.${key}`;
      if (!(key in web) || !(key in native)) out.push(`${label}: only in the ${key in web ? 'browser' : 'runner'}`);
      else dumpDifferences(web[key], native[key], tolerance, label, out);
    }
  } else if (web !== native) {
    out.push(`${at}: ${JSON.stringify(web)} vs ${JSON.stringify(native)}`);
  }
  return out;
}

// In a page of the browser: the two PNGs' sizes, their mean difference per channel (0-255) and
// how many pixels differ by more than `strong` in a channel.
export async function pictureDifference(page, webPng, nativePng, strong = 64) {
  return page.evaluate(async (a, b, strongDiff) => {
    const pixels = async (url) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d', { colorSpace: 'srgb' });
      context.drawImage(image, 0, 0);
      return context.getImageData(0, 0, image.width, image.height);
    };
    const [pa, pb] = await Promise.all([pixels(a), pixels(b)]);
    if (pa.width !== pb.width || pa.height !== pb.height)
      return { sizes: [[pa.width, pa.height], [pb.width, pb.height]], mean: Infinity, strongPixels: Infinity };
    let sum = 0;
    let strongPixels = 0;
    let worst = 0;
    for (let i = 0; i < pa.data.length; i += 4) {
      let most = 0;
      for (let c = 0; c < 3; c++) {
        const d = Math.abs(pa.data[i + c] - pb.data[i + c]);
        sum += d;
        most = Math.max(most, d);
      }
      worst = Math.max(worst, most);
      if (most > strongDiff) strongPixels++;
    }
    return { sizes: [[pa.width, pa.height]], mean: sum / ((pa.data.length / 4) * 3), strongPixels, worst };
  }, webPng, nativePng, strong);
}

// In a page of the browser: the brightest channel value and the mean of all channels within a
// rectangle [x, y, w, h] (pixels from the upper left) of a PNG.
export async function regionBrightness(page, png, rect) {
  return page.evaluate(async (url, [x, y, w, h]) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const data = context.getImageData(x, y, w, h).data;
    let sum = 0;
    let brightest = 0;
    for (let i = 0; i < data.length; i += 4)
      for (let c = 0; c < 3; c++) {
        sum += data[i + c];
        brightest = Math.max(brightest, data[i + c]);
      }
    return { mean: sum / ((data.length / 4) * 3), brightest };
  }, png, rect);
}
