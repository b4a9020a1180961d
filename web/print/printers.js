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

/** The name of a network receipt printer found by the scan (`ip:<address>`). */
export const networkName = (address) => `ip:${address}`;

/** Whether a printer name is a network address rather than a print queue. */
export const isNetworkName = (name) => String(name ?? '').startsWith('ip:');

/** What each kind the server reports is called on the card. */
export const PRINTER_KINDS = Object.freeze({
  thermal: 'Thermal receipt',
  a4: 'A4 / normal',
  label: 'Label',
  pdf: 'Saves a file',
  other: 'Printer',
});

export const kindLabel = (kind) => PRINTER_KINDS[kind] ?? PRINTER_KINDS.other;

/** "● Ready", "● Offline", or "Not checked" for anything else. */
export function statusLabel(status) {
  if (status === 'ready') return '● Ready';
  if (status === 'offline') return '● Offline';
  return 'Not checked';
}

export const A4_NETWORK_REFUSED = 'For A4, add the network printer in Windows first, then choose it by name';
export const DRAWER_NEEDS_RECEIPT = 'Choose the receipt printer for the drawer';

/**
 * @typedef {object} CardPrinter one row of the printers card
 * @property {string} name the printer name as the print routes take it
 * @property {string} kind thermal, a4, label, pdf, other; `network` for a device found by the scan
 * @property {string} [port]
 * @property {string} [status]
 * @property {boolean} [network]
 * @property {boolean} [isDefault]
 */

/** Why a printer may not print A4 invoices, or "" when it may: A4 pages go through a print queue only. */
export function a4Refusal(name) {
  return isNetworkName(name) ? A4_NETWORK_REFUSED : '';
}

/**
 * The printers offered for one use: the found ones that may serve it, then
 * names remembered from earlier searches, then the current choice.
 * @param {'receipt'|'a4'|'label'} use
 * @param {CardPrinter[]} found
 * @param {PrinterChoices} choices
 * @returns {string[]}
 */
export function offeredFor(use, found, choices) {
  const out = [];
  const add = (name) => {
    if (name && !out.includes(name)) out.push(name);
  };
  for (const p of found) if (use === 'a4' ? !(p.kind === 'thermal' || p.kind === 'label') : p.kind !== 'pdf') add(p.name);
  const foundNames = new Set(found.map((p) => p.name));
  for (const name of choices.known) if (!foundNames.has(name)) add(name);
  add(choices[use]);
  return out;
}

/** What a printer is used for on this computer: "Counter bills", "A4 invoices", "Labels". */
export function usesOf(name, choices) {
  const uses = [];
  if (choices.receipt === name) uses.push('Counter bills');
  if (choices.a4 === name) uses.push('A4 invoices');
  if (choices.label === name) uses.push('Labels');
  return uses;
}

/** Adds printer names to those already seen, so the printer watch does not offer them again. */
export function rememberPrinters(names, store = prefs) {
  const choices = printerChoices(store);
  const known = [...choices.known];
  for (const n of names) if (typeof n === 'string' && n && !known.includes(n)) known.push(n);
  return known.length === choices.known.length ? choices : savePrinterChoices({ known }, store);
}

/** The test text for a label printer in its command language (TSPL: 50 × 25 mm label, 2 mm gap). */
export function labelTestCommands(lang) {
  if (lang === 'zpl') return '^XA\n^FO40,40^A0N,40,40^FDVantorel test^FS\n^XZ\n';
  return ['SIZE 50 mm,25 mm', 'GAP 2 mm,0 mm', 'CLS', 'TEXT 30,60,"3",0,1,1,"Vantorel test"', 'PRINT 1', ''].join('\r\n');
}

/** ESC p 0 25 250: a pulse on pin 2 of the cash drawer socket. */
export const DRAWER_PULSE = Object.freeze([0x1b, 0x70, 0x00, 0x19, 0xfa]);
