// Offer records: whether an offer is in force, coupon look-up, the texts of
// the Offers table, and the checks of the offer form. Pure functions.

import { num, r2, qfmt, money, clamp } from './money.js';
import { ymd, dmy, parseYmd } from './dates.js';

/** @typedef {import('./types.js').Offer} Offer */
/** @typedef {import('./types.js').Product} Product */

/** Offer type → the name shown in the Offers table and form. */
export const OFFER_TYPES = Object.freeze({
  category: 'Category discount',
  brand: 'Brand discount',
  combo: 'Combo price',
  coupon: 'Coupon code',
});

/** Offer type → the name a new offer gets when none is typed. */
export const OFFER_NAMES = Object.freeze({
  category: 'Category offer',
  brand: 'Brand offer',
  combo: 'Combo',
  coupon: 'Coupon',
});

/** For whom an offer is: every bill, retail bills or wholesale bills. */
export const OFFER_MODES = Object.freeze(['both', 'retail', 'wholesale']);

/** Discount percent a new category or brand offer starts with. */
export const DEFAULT_OFFER_PCT = 10;

/** A coupon code as stored: upper case, no spaces. */
export function couponCode(code) {
  return String(code ?? '').replace(/\s+/g, '').toUpperCase();
}

/**
 * Whether an offer applies now to a bill of this mode: it exists, is not
 * switched off, today is within its dates (each when set) and it is for
 * both kinds of bill or for this one.
 * @param {Offer|null|undefined} offer
 * @param {'retail'|'wholesale'} mode the bill's mode
 * @param {string} [today] local date YYYY-MM-DD
 */
export function offerActive(offer, mode, today = ymd(Date.now())) {
  if (!offer || offer.active === false) return false;
  if (offer.from && today < offer.from) return false;
  if (offer.to && today > offer.to) return false;
  return !offer.mode || offer.mode === 'both' || offer.mode === mode;
}

/**
 * The coupon offer with this code (any letter case, spaces ignored), or
 * null. Among several with one code, one in force for `mode` comes first.
 * @param {string} code
 * @param {Offer[]} offers
 * @param {'retail'|'wholesale'} [mode]
 * @param {string} [today]
 * @returns {Offer|null}
 */
export function findCoupon(code, offers, mode = 'retail', today = ymd(Date.now())) {
  const c = couponCode(code);
  if (!c || !Array.isArray(offers)) return null;
  const same = offers.filter((o) => o?.type === 'coupon' && couponCode(o.code) === c);
  return same.find((o) => offerActive(o, mode, today)) ?? same[0] ?? null;
}

/**
 * Whether the Offers table shows an offer as "Running": in force today for
 * retail bills, or for wholesale bills when it is a wholesale-only offer.
 */
export function offerRunning(offer, today = ymd(Date.now())) {
  return offerActive(offer, offer?.mode === 'wholesale' ? 'wholesale' : 'retail', today);
}

/**
 * The details column of the Offers table: "10% off Snacks";
 * "2 × Tea 250g + 1 × Rusk for ₹150.00"; "DIWALI · 10% off on ₹500.00+ · used 3/100".
 * @param {Offer} offer
 * @param {Product[]} products
 */
export function offerDetails(offer, products) {
  const o = offer ?? {};
  if (o.type === 'category' || o.type === 'brand') return `${qfmt(o.pct)}% off ${o.target ?? ''}`;
  if (o.type === 'combo') {
    const productOf = (pid) => (products ?? []).find((p) => p.id === pid);
    const items = (Array.isArray(o.items) ? o.items : [])
      .map((it) => `${qfmt(num(it.qty) || 1)} × ${productOf(it.pid)?.name ?? '(removed item)'}`);
    return `${items.join(' + ')} for ${money(o.price)}`;
  }
  if (o.type === 'coupon') {
    let text = `${o.code ?? ''} · ${num(o.flat) > 0 ? money(o.flat) : qfmt(o.pct) + '%'} off`;
    if (num(o.minBill) > 0) text += ` on ${money(o.minBill)}+`;
    if (num(o.maxUses) > 0) text += ` · used ${num(o.used)}/${num(o.maxUses)}`;
    return text;
  }
  return '';
}

/** The dates column: "now → no end", "01-10-2025 → 31-10-2025". */
export function offerDates(offer) {
  const show = (d) => (parseYmd(d) === null ? '' : dmy(parseYmd(d)));
  return `${show(offer?.from) || 'now'} → ${show(offer?.to) || 'no end'}`;
}

/**
 * @typedef {object} OfferDraft what the offer form holds, as typed
 * @property {string} type
 * @property {string} [name]
 * @property {string} [mode]
 * @property {string} [from]
 * @property {string} [to]
 * @property {boolean} [active]
 * @property {string} [target] category or brand
 * @property {unknown} [pct]
 * @property {string} [code]
 * @property {unknown} [flat]
 * @property {unknown} [minBill]
 * @property {unknown} [maxOff]
 * @property {unknown} [maxUses]
 * @property {Array<{pid: string, qty: unknown}>} [items] combo items already picked
 * @property {unknown} [price] combo price
 */

/**
 * The offer fields to store from the form, or the reason it cannot be
 * saved. The counter `used` is never part of the result: a new offer starts
 * it at 0 and an edit leaves it to the store, so uses counted meanwhile by
 * other counters are kept.
 * @param {OfferDraft} draft
 * @param {{offers?: Offer[], id?: string, now?: number}} [ctx] all offers (for
 *   repeated coupon codes) and the id of the offer being edited
 * @returns {{offer: object, error: null} | {offer: null, error: string}}
 */
export function checkOffer(draft, ctx = {}) {
  const d = draft ?? {};
  const fail = (error) => ({ offer: null, error });
  const type = d.type;
  if (!Object.hasOwn(OFFER_TYPES, type)) return fail('Choose the type of offer');
  const from = String(d.from ?? '').trim();
  const to = String(d.to ?? '').trim();
  if ((from && parseYmd(from) === null) || (to && parseYmd(to) === null)) return fail('Check the dates');
  if (from && to && to < from) return fail('The offer ends before it starts — check the dates');
  const offer = {
    type,
    name: String(d.name ?? '').trim() || OFFER_NAMES[type],
    mode: OFFER_MODES.includes(d.mode) ? d.mode : 'both',
    from,
    to,
    active: d.active !== false,
    updatedAt: ctx.now ?? Date.now(),
    // Fields of the other types are cleared, so an offer whose type was changed keeps nothing stale.
    target: '', pct: 0, items: [], price: 0, code: '', flat: 0, minBill: 0, maxOff: 0, maxUses: 0,
  };
  if (type === 'category' || type === 'brand') {
    offer.target = String(d.target ?? '').trim();
    offer.pct = r2(num(d.pct));
    if (!offer.target || offer.pct < 1 || offer.pct > 100) {
      return fail(`Enter the ${type} and a discount between 1 and 100%`);
    }
  } else if (type === 'coupon') {
    offer.code = couponCode(d.code);
    offer.flat = Math.max(0, r2(num(d.flat)));
    offer.pct = offer.flat > 0 ? 0 : clamp(r2(num(d.pct)), 0, 100);
    if (!offer.code || (offer.flat <= 0 && offer.pct <= 0)) return fail('Enter the code and % or ₹ off');
    const taken = (ctx.offers ?? []).some((o) => o?.type === 'coupon' && o.id !== ctx.id && couponCode(o.code) === offer.code);
    if (taken) return fail('That code is already used');
    offer.minBill = Math.max(0, r2(num(d.minBill)));
    offer.maxOff = Math.max(0, r2(num(d.maxOff)));
    offer.maxUses = Math.max(0, Math.floor(num(d.maxUses)));
  } else {
    offer.items = (Array.isArray(d.items) ? d.items : [])
      .filter((it) => it && it.pid)
      .map((it) => ({ pid: String(it.pid), qty: r2(num(it.qty)) > 0 ? r2(num(it.qty)) : 1 }));
    offer.price = Math.max(0, r2(num(d.price)));
    if (!offer.items.length || offer.price <= 0) return fail('Add items and a combo price');
  }
  return { offer, error: null };
}

/**
 * The product a combo item is picked by: the one whose name is exactly the
 * typed text (surrounding spaces ignored), or null ("Pick an item from the list").
 * @param {string} name
 * @param {Product[]} products
 */
export function productByName(name, products) {
  const n = String(name ?? '').trim();
  return (n && (products ?? []).find((p) => p?.name === n)) || null;
}
