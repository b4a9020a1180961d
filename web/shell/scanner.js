// Barcode scanners on every screen. A scanner types very fast and ends with
// Enter or Tab; a person does not. The detector tells the two apart from
// the gaps between keys; the page hands a scan to the field that reads
// scans itself, to the open dialog's code field, or to the current screen.

import { S } from './state.js';
import { dialogOpen, toast } from './ui.js';

/** A new buffer starts after this gap; a scan needs an average gap under FAST and the last key within LAST. */
export const GAP_MS = 80;
export const FAST_MS = 40;
export const LAST_MS = 120;
export const MIN_LEN = 4;

/**
 * The detector as a small state machine over key events, so it runs under
 * node too. `key` returns `{code, field, before}` for a scan ended by this
 * key, else null.
 */
export function makeScanDetector() {
  let buf = '';
  let times = [];
  let field = null;
  let before = '';
  const reset = () => {
    buf = '';
    times = [];
    field = null;
  };
  return {
    reset,
    /**
     * @param {{key: string, ctrlKey?: boolean, altKey?: boolean, metaKey?: boolean, isComposing?: boolean}} e
     * @param {number} now
     * @param {{target?: any, secret?: boolean}} [at] the field the key goes into; `secret` for a password field or the login gate
     */
    key(e, now, at = {}) {
      if (e.ctrlKey || e.altKey || e.metaKey || e.isComposing || at.secret) {
        reset();
        return null;
      }
      if (e.key === 'Shift' || e.key === 'CapsLock') return null;
      if (e.key.length === 1) {
        const last = times[times.length - 1];
        if (last === undefined || now - last > GAP_MS) {
          buf = '';
          times = [];
          field = at.target ?? null;
          before = field && 'value' in field ? String(field.value ?? '') : '';
        }
        buf += e.key;
        times.push(now);
        return null;
      }
      if ((e.key === 'Enter' || e.key === 'Tab') && buf.length >= MIN_LEN) {
        const gaps = (times[times.length - 1] - times[0]) / (times.length - 1);
        const fresh = now - times[times.length - 1] < LAST_MS;
        const scan = gaps < FAST_MS && fresh ? { code: buf, field, before } : null;
        reset();
        return scan;
      }
      reset();
      return null;
    },
  };
}

/**
 * What the current screen does with a scan, set by the screens: `bill`
 * (the bill screen adds it), `products`, `inventory`, `invoices`; any
 * other screen uses `other` (a toast with the product, or the unknown-code
 * dialog).
 * @type {Record<string, (code: string) => void>}
 */
export const scanHooks = {};

/** Hands a scan to the page: the open dialog's code field, else the current screen. */
export function takeScan(code) {
  if (dialogOpen()) {
    const field = /** @type {HTMLInputElement|null} */ (document.querySelector('.modal-back:last-of-type [data-scan-code]'));
    if (field) {
      field.value = code;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      toast(`Scanned ${code}`);
    } else {
      toast('Close this window first, then scan', true);
    }
    return;
  }
  (scanHooks[S.view] ?? scanHooks.other)?.(code);
}

/**
 * Listens on the whole page. A field marked `data-scan-self` (the bill and
 * inventory search boxes, barcode fields) keeps an Enter scan when it has
 * the focus; elsewhere the keys are taken back out of the field they
 * landed in and the scan goes to `takeScan`.
 * @param {{gateOpen: () => boolean}} o
 */
export function installScanner({ gateOpen }) {
  const det = makeScanDetector();
  window.addEventListener('keydown', (e) => {
    const t = /** @type {HTMLElement|null} */ (e.target instanceof HTMLElement ? e.target : null);
    const secret = gateOpen() || (t instanceof HTMLInputElement && t.type === 'password');
    const scan = det.key(e, performance.now(), { target: t, secret });
    if (!scan) return;
    const f = /** @type {any} */ (scan.field);
    if (f?.closest?.('[data-scan-self]') && e.key === 'Enter' && document.activeElement === f) return;
    e.preventDefault();
    e.stopPropagation();
    if (f && 'value' in f) f.value = scan.before;
    takeScan(scan.code);
  }, true);
}
