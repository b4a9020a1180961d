// Owner alerts: documents in `alerts` that the owner sees until marked
// seen, and the two alerts a saved bill can raise (a big discount, goods
// sold below cost). Alerts are kept only with the `team` feature on.

import { num, r2, money } from './money.js';
import { alertId } from './records.js';
import { featOn } from '../shell/features.js';

/** @typedef {import('./types.js').Alert} Alert */
/** @typedef {import('./types.js').Invoice} Invoice */

/**
 * The alerts a saved bill raises, as `{type, text, ref}`:
 * - `discount` when line discounts and the bill discount, without the value
 *   of redeemed points, reach the setting `alertDisc` percent of Σ rate × qty;
 * - `belowcost` when paid lines sold for less than their cost per base unit
 *   (by more than ₹0.01, after discounts, before GST).
 * @param {Invoice} bill
 * @param {{alertDisc?: number}} settings
 * @returns {Array<{type: 'discount'|'belowcost', text: string, ref: string}>}
 */
export function billAlerts(bill, settings) {
  const lines = Array.isArray(bill?.lines) ? bill.lines : [];
  const ref = String(bill?.no ?? '');
  const out = [];
  let base = 0;
  let lineDisc = 0;
  for (const l of lines) {
    base += num(l.rate) * num(l.qty);
    lineDisc += (num(l.rate) * num(l.qty) * num(l.disc)) / 100;
  }
  const discount = r2(lineDisc + num(bill?.billDisc) - num(bill?.pointsValue));
  const limit = num(settings?.alertDisc) || 15;
  if (base > 0 && (discount / base) * 100 >= limit - 1e-9) {
    const pct = Math.round((discount / base) * 100);
    out.push({ type: 'discount', text: `${ref}: discount ${money(discount)} (${pct}%) by ${bill?.by?.name || '—'}`, ref });
  }
  const below = [];
  for (const l of lines) {
    const qtyBase = num(l.qty) * (num(l.factor) > 0 ? num(l.factor) : 1);
    if (l.free || !(num(l.cost) > 0) || !(qtyBase > 0)) continue;
    // The tolerance keeps a shortfall of exactly one paisa (binary noise aside) out.
    if (num(l.cost) - num(l.taxable) / qtyBase > 0.01 + 1e-9) below.push(String(l.name ?? ''));
  }
  if (below.length) {
    out.push({ type: 'belowcost', text: `${ref}: sold below cost — ${[...new Set(below)].join(', ')}`, ref });
  }
  return out;
}

/**
 * Writes an owner alert `{at, type, text, ref, by, seen: false}` when the
 * `team` feature is on. A failure to write is ignored: an alert must never
 * stop the work that raised it. Returns the alert id, or null when none was kept.
 * @param {{put: (c: string, id: string, d: object) => Promise<unknown>}} store
 * @param {{off?: string[]}} settings
 * @param {{type: string, text: string, ref?: string}} alert
 * @param {{id: string, name: string}|null} by
 * @param {number} [now]
 */
export async function raiseAlert(store, settings, alert, by, now = Date.now()) {
  if (!featOn(settings, 'team')) return null;
  const id = alertId(now);
  try {
    await store.put('alerts', id, { at: now, type: alert.type, text: alert.text, ref: alert.ref ?? '', by: by ?? null, seen: false });
    return id;
  } catch {
    return null;
  }
}

/**
 * Raises the alerts of a bill just saved (see billAlerts), stamped with who billed.
 * @param {Parameters<typeof raiseAlert>[0]} store
 * @param {Invoice} bill
 * @param {{off?: string[], alertDisc?: number}} settings
 * @param {number} [now]
 */
export async function checkBillAlerts(store, bill, settings, now = Date.now()) {
  const ids = [];
  for (const a of billAlerts(bill, settings)) ids.push(await raiseAlert(store, settings, a, bill?.by ?? null, now));
  return ids.filter(Boolean);
}
