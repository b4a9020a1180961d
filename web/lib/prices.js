// From a product and a quantity to a rate on the bill, and from a bill to
// its discounts: selling units, quantity slabs, buy-X-get-Y-free lines,
// weighing-scale labels, category and brand offers, combos, coupons,
// loyalty points, and `billCalc`, which puts them through `calcBill`.
// Pure functions over plain records: products, offers and settings are
// passed in, nothing is read from the page or the store.

import { num, r2, roundDec, money, qfmt } from './money.js';
import { ymd } from './dates.js';
import { calcBill, DEFAULT_GST, DEFAULT_UNIT } from './gst.js';
import { isInterstate } from './records.js';
import { featOn } from '../shell/features.js';
import { offerActive, findCoupon, couponCode } from './offers.js';

/** @typedef {import('./types.js').Product} Product */
/** @typedef {import('./types.js').Offer} Offer */
/** @typedef {import('./settings.js').ShopSettings} ShopSettings */
/** @typedef {'retail'|'wholesale'} BillMode */

/**
 * @typedef {object} WorkLine a line of the bill on screen
 * @property {string} pid product id, "" for an item not in the product list
 * @property {string} name
 * @property {string} [hsn]
 * @property {string} unit selling unit's name
 * @property {number} factor base units in one selling unit
 * @property {number} gst
 * @property {number|string} rate
 * @property {number|string} [cost]
 * @property {number|string} qty in selling units
 * @property {number|string} [disc] line discount percent as typed
 * @property {boolean} [rateEdited] the rate was typed or fixed by its source: never re-priced
 * @property {boolean} [free] a scheme's free line
 * @property {string} [fromChallan]
 */

/**
 * A product look-up from a Map, a list of products with `id`, or a function.
 * @param {Map<string, Product>|Product[]|((id: string) => Product|null|undefined)} products
 * @returns {(id: string) => Product|null}
 */
export function productLookup(products) {
  if (typeof products === 'function') return (id) => products(id) ?? null;
  if (products instanceof Map) return (id) => products.get(id) ?? null;
  const map = new Map((Array.isArray(products) ? products : []).map((p) => [p.id, p]));
  return (id) => map.get(id) ?? null;
}

const factorOf = (line) => (num(line?.factor) > 0 ? num(line.factor) : 1);
/** A line's quantity in base units. */
export const baseQty = (line) => num(line?.qty) * factorOf(line);
/** Whether the cashier typed a discount on a line (an offer then leaves it alone). */
const typedDisc = (line) => num(line?.disc) > 0;

// ---------------------------------------------------------------------------
// Prices and selling units

/**
 * The price per base unit for a bill of this mode: the wholesale price on a
 * wholesale bill when it is above 0, else the retail price.
 * @param {Product} p
 * @param {BillMode} mode
 */
export function priceFor(p, mode) {
  if (mode === 'wholesale' && num(p?.wholesale) > 0) return num(p.wholesale);
  return num(p?.retail);
}

/** The product's bigger selling unit, when it has one with a name and a factor above 1. */
function bigUnit(p) {
  const alt = p?.alt;
  return alt && String(alt.name ?? '').trim() && num(alt.factor) > 1 ? alt : null;
}

/**
 * The selling units of a product: the base unit (factor 1) and the bigger
 * unit when it has one.
 * @param {Product} p
 * @returns {Array<{name: string, factor: number}>}
 */
export function unitsOf(p) {
  const units = [{ name: String(p?.unit || DEFAULT_UNIT), factor: 1 }];
  const alt = bigUnit(p);
  if (alt) units.push({ name: String(alt.name).trim(), factor: num(alt.factor) });
  return units;
}

/**
 * The quantity slab a line reaches: of the slabs for this mode with `min`
 * and `rate` above 0, the one with the highest `min` at or below the line's
 * base quantity. Only this line counts, not other lines of the product.
 */
function slabFor(p, mode, qtyBase) {
  let best = null;
  for (const s of Array.isArray(p?.slabs) ? p.slabs : []) {
    const min = num(s?.min);
    if (!(min > 0 && num(s.rate) > 0)) continue;
    if (s.mode && s.mode !== 'both' && s.mode !== mode) continue;
    if (r2(qtyBase) >= min && (!best || min > num(best.min))) best = s;
  }
  return best;
}

/**
 * The rate of one selling unit: a reached slab's rate × factor; else, for
 * the bigger unit, its own price for the mode when above 0; else the
 * product's price for the mode × factor.
 * @param {Product} p
 * @param {BillMode} mode
 * @param {number} factor base units in the selling unit
 * @param {number} qtyBase the line's quantity in base units
 */
export function unitPrice(p, mode, factor, qtyBase) {
  const f = num(factor) > 0 ? num(factor) : 1;
  const slab = slabFor(p, mode, num(qtyBase));
  if (slab) return r2(num(slab.rate) * f);
  const alt = bigUnit(p);
  if (f > 1 && alt) {
    const own = mode === 'wholesale' && num(alt.wholesale) > 0 ? num(alt.wholesale) : num(alt.retail);
    if (own > 0) return r2(own);
  }
  return r2(priceFor(p, mode) * f);
}

/**
 * The line with its rate set from `unitPrice`, unless it has no product,
 * its rate was typed or it is a free line (then it comes back unchanged).
 * @param {WorkLine} line
 * @param {BillMode} mode
 * @param {Product|null|undefined} product the line's product
 * @returns {WorkLine}
 */
export function repriceLine(line, mode, product) {
  if (!line?.pid || line.rateEdited || line.free || !product) return line;
  return { ...line, rate: unitPrice(product, mode, factorOf(line), baseQty(line)) };
}

// ---------------------------------------------------------------------------
// Buy-X-get-Y-free

/**
 * The lines with the free lines made again: every old free line goes; for
 * each product with a scheme (`buy` and `free` above 0), floor(base quantity
 * on its paid lines ÷ buy) × free items come as one free line right after
 * the last paid line of that product.
 * @param {WorkLine[]} lines
 * @param {Parameters<typeof productLookup>[0]} products
 * @returns {WorkLine[]}
 */
export function syncFree(lines, products) {
  const productOf = productLookup(products);
  const paid = (Array.isArray(lines) ? lines : []).filter((l) => !l?.free);
  const totals = new Map();
  const last = new Map();
  paid.forEach((l, i) => {
    if (!l.pid) return;
    totals.set(l.pid, (totals.get(l.pid) ?? 0) + baseQty(l));
    last.set(l.pid, i);
  });
  const out = [];
  paid.forEach((l, i) => {
    out.push(l);
    if (!l.pid || last.get(l.pid) !== i) return;
    const p = productOf(l.pid);
    const buy = num(p?.scheme?.buy);
    const free = num(p?.scheme?.free);
    if (!(buy > 0 && free > 0)) return;
    // The small tolerance keeps 0.3 ÷ 0.1 at 3 sets, not 2.
    const qty = r2(Math.floor(r2(totals.get(l.pid)) / buy + 1e-9) * free);
    if (qty > 0) {
      out.push({
        pid: l.pid, name: String(p.name ?? l.name ?? ''), hsn: String(p.hsn ?? ''), unit: String(p.unit || DEFAULT_UNIT),
        factor: 1, gst: p.gst ?? DEFAULT_GST, cost: num(p.cost), rate: 0, qty, disc: 0, free: true,
      });
    }
  });
  return out;
}

/**
 * Every line re-priced for the mode and the free lines made again: what
 * the bill screen does after a change of mode, quantity, unit or lines.
 * @param {WorkLine[]} lines
 * @param {BillMode} mode
 * @param {Parameters<typeof productLookup>[0]} products
 */
export function priceLines(lines, mode, products) {
  const productOf = productLookup(products);
  const repriced = (Array.isArray(lines) ? lines : []).map((l) => repriceLine(l, mode, l?.pid ? productOf(l.pid) : null));
  return syncFree(repriced, productOf);
}

// ---------------------------------------------------------------------------
// Weighing-scale labels

/**
 * The product and quantity a weighing-scale label stands for, or null when
 * the code is not one: scale labels read only with the `scale` feature and
 * the setting `scale.on`; the code is 13 digits starting with the prefix,
 * then the item code (`len` digits) and the value up to the 12th digit (the
 * check digit is not verified). A weight label holds grams (quantity in kg);
 * a price label holds paise (quantity = rupees ÷ the price for the mode).
 * @param {string} code
 * @param {ShopSettings} settings
 * @param {Product[]} products
 * @param {BillMode} [mode]
 * @returns {{product: Product, qty: number}|null}
 */
export function parseScale(code, settings, products, mode = 'retail') {
  const scale = settings?.scale;
  if (!featOn(settings, 'scale') || !scale?.on) return null;
  const text = String(code ?? '').trim();
  const prefix = String(scale.prefix ?? '') || '21';
  const len = [4, 5, 6].includes(num(scale.len)) ? num(scale.len) : 5;
  if (!/^\d{13}$/.test(text) || !text.startsWith(prefix)) return null;
  const plu = text.slice(prefix.length, prefix.length + len);
  const value = Number(text.slice(prefix.length + len, 12) || '0');
  if (plu.length !== len || !value) return null;
  const product = (products ?? []).find((p) => {
    const sc = String(p?.scaleCode ?? '').trim();
    return sc !== '' && sc.padStart(len, '0') === plu;
  });
  if (!product) return null;
  let qty;
  if (scale.kind === 'price') {
    const price = priceFor(product, mode) || 1;
    qty = roundDec(value / 100 / price, 3);
  } else {
    qty = value / 1000;
  }
  return { product, qty: roundDec(qty, 3) };
}

/** The message shown when a scale label is added: "Loose sugar · 1.25 kg". */
export function scaleToast({ product, qty }) {
  return `${product?.name ?? ''} · ${roundDec(qty, 3)} ${product?.unit || DEFAULT_UNIT}`;
}

// ---------------------------------------------------------------------------
// Offers on a bill

/**
 * @typedef {object} AppliedOffer
 * @property {string} id offer id
 * @property {string} name
 * @property {number} amount rupees saved; 0 for offers that work as line discounts
 */

/**
 * The offers a bill earns.
 * - `lineDisc[i]`: the automatic discount percent of line i (0 for none). Lines
 *   with a product that are not free, not rate-edited and have no typed
 *   discount take the highest `pct` among the category offers for the
 *   product's category and the brand offers for its brand.
 * - `combo`: the savings of the combos completed by the paid lines, each set
 *   priced at the combo price instead of its items' prices for the mode.
 * - `applied`: each offer used, once.
 * @param {{mode?: BillMode, lines: WorkLine[]}} bill
 * @param {{products: Parameters<typeof productLookup>[0], offers: Offer[], today?: string}} ctx
 * @returns {{lineDisc: number[], combo: number, applied: AppliedOffer[]}}
 */
export function billOffers(bill, ctx) {
  const mode = bill?.mode === 'wholesale' ? 'wholesale' : 'retail';
  const today = ctx.today ?? ymd(Date.now());
  const productOf = productLookup(ctx.products);
  const lines = Array.isArray(bill?.lines) ? bill.lines : [];
  const inForce = (ctx.offers ?? []).filter((o) => offerActive(o, mode, today));
  const applied = [];
  const listed = new Set();

  const lineDisc = lines.map((l) => {
    if (!l?.pid || l.free || l.rateEdited || typedDisc(l)) return 0;
    const p = productOf(l.pid);
    if (!p) return 0;
    let best = null;
    for (const o of inForce) {
      const field = o.type === 'category' ? 'category' : o.type === 'brand' ? 'brand' : null;
      if (!field || !o.target || String(o.target) !== String(p[field] ?? '')) continue;
      if (num(o.pct) > 0 && (!best || num(o.pct) > num(best.pct))) best = o;
    }
    if (!best) return 0;
    if (!listed.has(best.id)) {
      listed.add(best.id);
      applied.push({ id: best.id, name: `${best.name} (${qfmt(best.pct)}% off)`, amount: 0 });
    }
    return Math.min(100, num(best.pct));
  });

  const onBill = new Map();
  for (const l of lines) {
    if (l?.pid && !l.free) onBill.set(l.pid, (onBill.get(l.pid) ?? 0) + baseQty(l));
  }
  let combo = 0;
  for (const o of inForce) {
    if (o.type !== 'combo' || !Array.isArray(o.items) || !o.items.length) continue;
    const sets = Math.min(...o.items.map((it) => Math.floor(r2(onBill.get(it.pid) ?? 0) / (num(it.qty) || 1) + 1e-9)));
    if (!(sets > 0)) continue;
    const normal = o.items.reduce((s, it) => {
      const p = productOf(it.pid);
      return s + (p ? priceFor(p, mode) * (num(it.qty) || 1) : 0);
    }, 0);
    const saving = r2((normal - num(o.price)) * sets);
    if (saving > 0) {
      combo += saving;
      applied.push({ id: o.id, name: `${o.name} × ${sets}`, amount: saving });
    }
  }
  return { lineDisc, combo: r2(combo), applied };
}

// ---------------------------------------------------------------------------
// Loyalty points

/** Points are in use: the `loyalty` feature and the setting `loyalty.on`. */
export function loyaltyOn(settings) {
  return featOn(settings, 'loyalty') && !!settings?.loyalty?.on;
}

const loyaltyOf = (settings) => {
  const L = settings?.loyalty ?? {};
  return { per: num(L.per) >= 1 ? num(L.per) : 100, value: Math.max(0, num(L.value ?? 1)), min: Math.max(0, num(L.min ?? 50)) };
};

/** Whether a customer with these points may redeem: at least `min` points (1 when `min` is 0). */
export function canRedeem(customerPoints, settings) {
  return loyaltyOn(settings) && num(customerPoints) >= (loyaltyOf(settings).min || 1);
}

/**
 * The points to redeem from what was typed into "Use": a whole number, at
 * least 0, at most the customer's points and at most what the bill can take:
 * floor((bill total + value of the points already entered) ÷ point value).
 * @param {unknown} typed
 * @param {number} customerPoints
 * @param {number} billTotal the bill total with the points already entered taken off
 * @param {number} enteredValue rupee value of the points already entered
 * @param {ShopSettings} settings
 */
export function pointsToUse(typed, customerPoints, billTotal, enteredValue, settings) {
  const { value } = loyaltyOf(settings);
  let pts = Math.max(0, Math.floor(num(typed)));
  pts = Math.min(pts, Math.max(0, Math.floor(num(customerPoints))));
  if (value > 0) pts = Math.min(pts, Math.max(0, Math.floor((num(billTotal) + num(enteredValue)) / value + 1e-9)));
  return pts;
}

/**
 * Rupee value of the points being redeemed on a bill: the bill's `points`
 * as a whole number, no more than the customer has, × the point value;
 * 0 without loyalty, without a customer or below the redeeming minimum.
 * @param {{points?: unknown}} bill
 * @param {{points?: number}|null} customer
 * @param {ShopSettings} settings
 */
export function pointsValue(bill, customer, settings) {
  if (!customer || !canRedeem(customer.points, settings)) return 0;
  const pts = Math.min(Math.max(0, Math.floor(num(bill?.points))), Math.floor(num(customer.points)));
  return r2(pts * loyaltyOf(settings).value);
}

/** Points a bill of this total earns: one for every ₹`per`. */
export function pointsEarned(total, settings) {
  if (!loyaltyOn(settings)) return 0;
  return Math.max(0, Math.floor(num(total) / loyaltyOf(settings).per + 1e-9));
}

/** Points a return takes back: min(points the bill earned, floor(returned value ÷ `per`)). */
export function pointsTakenBack(earnedOnBill, returnedValue, settings) {
  const back = Math.floor(Math.max(0, num(returnedValue)) / loyaltyOf(settings).per + 1e-9);
  return Math.min(Math.max(0, num(earnedOnBill)), back);
}

/**
 * The points fields a saved bill carries and how the customer's `points`
 * counter moves (earned − used). `pointsBalance` only when points moved.
 * @param {{total: number, pointsValue: number}} calc the bill worked out
 * @param {{points?: unknown}} bill
 * @param {{points?: number}|null} customer
 * @param {ShopSettings} settings
 */
export function pointsOnSave(calc, bill, customer, settings) {
  const used = customer && num(calc.pointsValue) > 0 ? Math.min(Math.max(0, Math.floor(num(bill?.points))), Math.floor(num(customer.points))) : 0;
  const earned = customer ? pointsEarned(calc.total, settings) : 0;
  const fields = { pointsUsed: used, pointsValue: used ? r2(calc.pointsValue) : 0, pointsEarned: earned };
  if (used || earned) fields.pointsBalance = r2(num(customer.points) + earned - used);
  return { fields, move: earned - used };
}

// ---------------------------------------------------------------------------
// The bill worked out

/**
 * @typedef {ReturnType<typeof calcBill> & {
 *   offers: AppliedOffer[], coupon: string, couponOff: number, couponErr: string,
 *   combo: number, pointsValue: number, extraDisc: number, lineDisc: number[],
 *   inclusive: boolean, interstate: boolean,
 * }} BillFigures
 */

/**
 * The bill on screen worked out: `calcBill` with the offers' line
 * discounts, and one bill discount made of the typed discount, the points
 * redeemed, the combo savings and the coupon, spread over the lines by value.
 * A coupon is worked out on the bill after every other discount; its
 * problem (`couponErr`) leaves it out of the figures.
 * @param {{mode?: BillMode, lines: WorkLine[], billDisc?: unknown, coupon?: string, points?: unknown}} bill
 * @param {{settings: ShopSettings, products: Parameters<typeof productLookup>[0], offers?: Offer[],
 *   customer?: {state?: string, points?: number}|null, today?: string}} ctx
 * @returns {BillFigures}
 */
export function billCalc(bill, ctx) {
  const s = ctx.settings;
  const mode = bill?.mode === 'wholesale' ? 'wholesale' : 'retail';
  const today = ctx.today ?? ymd(Date.now());
  const customer = ctx.customer ?? null;
  const interstate = isInterstate(customer?.state, s.state, s.gstOn);
  const inclusive = mode === 'wholesale' ? !!s.inclWholesale : !!s.inclRetail;
  const opts = { inclusive, interstate, roundOff: !!s.roundOff, gstOn: !!s.gstOn };

  const { lineDisc, combo, applied } = billOffers({ mode, lines: bill?.lines ?? [] }, { ...ctx, today });
  const lines = (bill?.lines ?? []).map((l, i) => (lineDisc[i] > 0 ? { ...l, disc: lineDisc[i] } : l));
  const pv = pointsValue(bill, customer, s);
  const extra = r2(Math.max(0, num(bill?.billDisc)) + pv + combo);

  let couponOff = 0;
  let couponErr = '';
  const code = couponCode(bill?.coupon);
  const offers = [...applied];
  if (code) {
    const c = findCoupon(code, ctx.offers ?? [], mode, today);
    if (!c || !offerActive(c, mode, today)) {
      couponErr = 'Coupon code not valid';
    } else {
      const first = calcBill(lines, { ...opts, billDisc: extra });
      const base = r2(first.gross - first.billDisc);
      if (num(c.minBill) > 0 && first.gross < num(c.minBill)) {
        couponErr = `Coupon needs a bill of ${money(c.minBill)}`;
      } else if (num(c.maxUses) > 0 && num(c.used) >= num(c.maxUses)) {
        couponErr = 'Coupon has been fully used';
      } else {
        let off = num(c.flat) > 0 ? Math.min(num(c.flat), base) : r2((base * num(c.pct)) / 100);
        if (num(c.maxOff) > 0) off = Math.min(off, num(c.maxOff));
        couponOff = r2(Math.max(0, off));
        offers.push({ id: c.id, name: `Coupon ${code}`, amount: couponOff });
      }
    }
  }
  const calc = calcBill(lines, { ...opts, billDisc: extra + couponOff });
  return {
    ...calc,
    offers,
    coupon: couponErr ? '' : code,
    couponOff,
    couponErr,
    combo,
    pointsValue: pv,
    extraDisc: extra,
    lineDisc,
    inclusive,
    interstate,
  };
}
