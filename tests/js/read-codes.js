// Reads codes back with an independent decoder (@zxing/library): the
// modules are rasterised to a luminance bitmap, as a camera would see them.
import ZX from '@zxing/library';

const { RGBLuminanceSource, BinaryBitmap, HybridBinarizer, QRCodeReader, Code128Reader, EAN13Reader, DecodeHintType } = ZX;

function bitmap(lum, width, height) {
  return new BinaryBitmap(new HybridBinarizer(new RGBLuminanceSource(lum, width, height)));
}

/**
 * The text of a QR code given as rows of modules, or throws when it cannot be read.
 * @param {boolean[][]} modules
 */
export function readQr(modules, { scale = 4, quiet = 4 } = {}) {
  const side = (modules.length + 2 * quiet) * scale;
  const lum = new Uint8ClampedArray(side * side).fill(255);
  modules.forEach((row, y) => row.forEach((dark, x) => {
    if (!dark) return;
    for (let dy = 0; dy < scale; dy++) {
      const off = ((y + quiet) * scale + dy) * side + (x + quiet) * scale;
      lum.fill(0, off, off + scale);
    }
  }));
  const hints = new Map([[DecodeHintType.PURE_BARCODE, true], [DecodeHintType.CHARACTER_SET, 'UTF-8']]);
  return new QRCodeReader().decode(bitmap(lum, side, side), hints).getText();
}

/**
 * The text of a linear code given as module widths (bar first).
 * @param {number[]} widths
 * @param {'code128'|'ean13'} kind
 */
export function readLinear(widths, kind, { scale = 3, quiet = 10, height = 30 } = {}) {
  const modules = widths.reduce((a, b) => a + b, 0) + 2 * quiet;
  const width = modules * scale;
  const row = new Uint8ClampedArray(width).fill(255);
  let x = quiet;
  widths.forEach((w, i) => {
    if (i % 2 === 0) row.fill(0, x * scale, (x + w) * scale);
    x += w;
  });
  const lum = new Uint8ClampedArray(width * height);
  for (let y = 0; y < height; y++) lum.set(row, y * width);
  const reader = kind === 'ean13' ? new EAN13Reader() : new Code128Reader();
  return reader.decode(bitmap(lum, width, height), new Map([[DecodeHintType.TRY_HARDER, true]])).getText();
}
