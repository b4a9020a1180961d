// Lays a two-copies box out off screen to tell whether it overflows.
import { INVOICE_CSS } from '../lib/layouts/invoice-css.js';
import { fontFaces } from '../lib/layouts/fonts.js';

let frame = null;
let fontsReady = false;

// The copy must be measured in the fonts it prints in; until they have
// loaded in the measuring frame, the size cannot be told.
function measuringFrame() {
  if (frame?.isConnected) return frame;
  fontsReady = false;
  frame = document.createElement('iframe');
  frame.setAttribute('aria-hidden', 'true');
  frame.tabIndex = -1;
  frame.style.cssText = 'position:fixed;left:-10000px;top:0;width:760px;height:600px;visibility:hidden;border:0';
  document.body.append(frame);
  const d = frame.contentDocument;
  d.open();
  d.write(`<!doctype html><html><head><style>${fontFaces(`${location.origin}/`)}${INVOICE_CSS}</style></head><body><div id="m" style="width:740px"></div></body></html>`);
  d.close();
  const faces = ['400 10px Montserrat', '600 10px Montserrat', '700 10px Montserrat', '700 10px Cinzel', '400 10px IBM Plex Mono', '600 10px IBM Plex Mono'];
  Promise.all(faces.map((f) => d.fonts.load(f))).then(() => (fontsReady = true), () => {});
  return frame;
}

/**
 * Whether a two-copies box fits its 136 mm height, laid out 740 px wide in
 * a hidden frame with the invoice style sheet and fonts; null when it cannot
 * tell yet (the fonts are still loading) or at all.
 * @param {object} box `html` markup of one copy box
 * @returns {boolean|null}
 */
export function measureCopy(box) {
  try {
    const d = measuringFrame().contentDocument;
    if (!d || !fontsReady) return null;
    const holder = d.getElementById('m');
    holder.innerHTML = String(box);
    const copy = holder.querySelector('.copy');
    if (!copy || !copy.clientHeight) return null;
    return copy.scrollHeight <= copy.clientHeight + 1;
  } catch {
    return null;
  }
}
