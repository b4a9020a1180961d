// Reading a barcode or QR code from a camera photo: the browser's own
// barcode detector when it has one, else the ZXing reader that the program
// serves itself (loaded on first use, so it works without internet).

import { toast } from './ui.js';

const SIDES = [1400, 900, 2200];
let zxing = null;

function loadZxing() {
  if (globalThis.ZXing) return Promise.resolve(globalThis.ZXing);
  zxing ??= new Promise((resolve, reject) => {
    const s = document.createElement('script');
    s.src = '/vendor/zxing.js';
    s.onload = () => (globalThis.ZXing ? resolve(globalThis.ZXing) : reject(new Error('no reader')));
    s.onerror = () => {
      zxing = null;
      reject(new Error('Could not load the code reader. Check the internet connection.'));
    };
    document.head.append(s);
  });
  return zxing;
}

/** The image drawn with its longest side at `side` (never enlarged), upright or turned 90°. */
function canvasOf(img, side, turned) {
  const scale = Math.min(1, side / Math.max(img.width, img.height));
  const w = Math.max(1, Math.round(img.width * scale));
  const h = Math.max(1, Math.round(img.height * scale));
  const c = document.createElement('canvas');
  c.width = turned ? h : w;
  c.height = turned ? w : h;
  const g = c.getContext('2d');
  if (turned) {
    g.translate(h, 0);
    g.rotate(Math.PI / 2);
  }
  g.drawImage(img, 0, 0, w, h);
  return c;
}

/**
 * The first code text found in an image file, or "" when none.
 * @param {Blob} file
 * @returns {Promise<string>}
 */
export async function readCode(file) {
  const img = await createImageBitmap(file);
  const Detector = /** @type {any} */ (globalThis).BarcodeDetector;
  if (Detector) {
    const formats = await Detector.getSupportedFormats?.().catch(() => undefined);
    const found = await new Detector(formats?.length ? { formats } : undefined).detect(img);
    return found[0]?.rawValue ?? '';
  }
  const Z = await loadZxing();
  const reader = new Z.MultiFormatReader();
  reader.setHints(new Map([[Z.DecodeHintType.TRY_HARDER, true]]));
  for (const side of SIDES) {
    for (const turned of [false, true]) {
      try {
        const lum = new Z.HTMLCanvasElementLuminanceSource(canvasOf(img, side, turned));
        return reader.decode(new Z.BinaryBitmap(new Z.HybridBinarizer(lum))).getText();
      } catch {
        /* not found at this size and turn */
      }
    }
  }
  return '';
}

/**
 * Asks for a photo (or an image) and hands the code found to `onCode`.
 * @param {(code: string) => void} onCode
 */
export function scanPhoto(onCode) {
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = 'image/*';
  input.setAttribute('capture', 'environment');
  input.addEventListener('change', async () => {
    const file = input.files?.[0];
    if (!file) return;
    toast('Reading code…');
    try {
      const code = await readCode(file);
      if (code) onCode(code);
      else toast('No barcode or QR code found. Hold the camera closer and keep it steady.', true);
    } catch (e) {
      const m = String(e?.message ?? e);
      toast(m.startsWith('Could not load') ? m : `Could not read the photo: ${m}`, true);
    }
  });
  input.click();
}
