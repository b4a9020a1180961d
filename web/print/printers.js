// This computer's printer choices (kept in this browser only).
import { prefs, KEYS } from '../shell/prefs.js';

/**
 * @typedef {object} PrinterChoices
 * @property {string} receipt printer for counter bills
 * @property {number} width receipt width, 80 or 58 mm
 * @property {string} a4 printer for A4 invoices
 * @property {number} copies A4 copies, 1-3
 * @property {string} label label printer
 * @property {'tspl'|'zpl'} labelLang
 * @property {boolean} direct print without the print window
 * @property {boolean} cut cut after each bill
 * @property {boolean} drawer open the cash drawer on cash bills
 * @property {string[]} known printer names already seen
 */

const DEFAULTS = Object.freeze({ receipt: '', width: 80, a4: '', copies: 1, label: '', labelLang: 'tspl', direct: true, cut: true, drawer: false, known: [] });

/** The choices with defaults for anything missing. @returns {PrinterChoices} */
export function printerChoices(store = prefs) {
  const v = store.get(KEYS.printers, {});
  const o = v && typeof v === 'object' ? v : {};
  return {
    ...DEFAULTS,
    ...o,
    width: Number(o.width) === 58 ? 58 : 80,
    copies: Math.min(3, Math.max(1, Math.round(Number(o.copies) || 1))),
    labelLang: o.labelLang === 'zpl' ? 'zpl' : 'tspl',
    direct: o.direct !== false,
    cut: o.cut !== false,
    drawer: !!o.drawer,
    known: Array.isArray(o.known) ? o.known.map(String) : [],
  };
}

/** Changes some choices and keeps them. */
export function savePrinterChoices(patch, store = prefs) {
  const next = { ...printerChoices(store), ...patch };
  store.set(KEYS.printers, next);
  return next;
}

/** The receipt paper name for the chosen width. */
export function receiptPaper(choices = printerChoices()) {
  return choices.width === 58 ? '58mm' : '80mm';
}
