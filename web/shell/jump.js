// Quick jump (Ctrl+K): which rows match what the user typed.

import { money } from '../lib/money.js';
import { dmy } from '../lib/dates.js';

const lower = (v) => String(v ?? '').toLowerCase();

/** Every word of the query appears (case-insensitive) in one of the texts. */
export function allWords(query, texts) {
  const words = lower(query).split(/\s+/).filter(Boolean);
  if (!words.length) return false;
  const hay = texts.map(lower).join('\n');
  return words.every((w) => hay.includes(w));
}

/**
 * @param {string} query
 * @param {object} src
 * @param {{id: string, label: string}[]} src.screens visible screens
 * @param {object[]} [src.products] only when an item can be opened
 * @param {object[]} [src.customers] only when a customer can be opened
 * @param {object[]} [src.bills] latest bills, newest first; only when the user may see bills
 * @returns {{kind: 'screen'|'item'|'customer'|'bill', id: string, label: string, sub?: string, doc?: object}[]}
 */
export function jumpResults(query, src) {
  const q = String(query ?? '').trim();
  if (!q) return [];
  const rows = [];
  for (const s of src.screens ?? []) {
    if (allWords(q, [s.label, s.id])) rows.push({ kind: 'screen', id: s.id, label: s.label });
  }
  const items = (src.products ?? [])
    .filter((p) => p.active !== false && allWords(q, [p.name, p.barcode, p.sku, ...(Array.isArray(p.altCodes) ? p.altCodes : [])]))
    .slice(0, 8);
  for (const p of items) {
    rows.push({ kind: 'item', id: p.id, label: p.name, sub: `${money(p.retail)} · stock ${p.stock ?? 0}`, doc: p });
  }
  const custs = (src.customers ?? []).filter((c) => allWords(q, [c.name, c.phone, c.gstin])).slice(0, 6);
  for (const c of custs) rows.push({ kind: 'customer', id: c.id, label: c.name, sub: `owes ${money(c.balance)}`, doc: c });
  if (/[0-9]/.test(q) && src.bills) {
    const ql = lower(q);
    const bills = src.bills.slice(0, 400).filter((b) => lower(b.no).includes(ql)).slice(0, 6);
    for (const b of bills) {
      rows.push({
        kind: 'bill', id: b.id, label: b.no,
        sub: `${dmy(b.createdAt)} · ${b.customer?.name ?? ''} · ${money(b.total)}`, doc: b,
      });
    }
  }
  return rows.slice(0, 24);
}
