// GST vocabularies and the bill calculation: rates, units, payment modes,
// state codes, the GSTIN pattern, `calcBill` and how a bill was paid.

import { num, r2, clamp, inr } from './money.js';

/** GST rates offered wherever a rate is picked. */
export const GST_RATES = Object.freeze([0, 0.25, 3, 5, 12, 18, 28, 40]);
/** Rate of a new product and of an item typed into a bill. */
export const DEFAULT_GST = 18;

export const UNITS = Object.freeze(['pcs', 'kg', 'g', 'ltr', 'ml', 'box', 'dozen', 'pack', 'mtr', 'bag',
  'set', 'pair', 'bottle', 'strip']);
export const DEFAULT_UNIT = 'pcs';

/** Payment modes of a bill; `Split` (several of SPLIT_MODES) comes on top. */
export const PAYMODES = Object.freeze(['Cash', 'UPI', 'Card', 'Credit']);
export const SPLIT = 'Split';
export const SPLIT_MODES = Object.freeze(['Cash', 'UPI', 'Card']);
/** Modes of money received from customers against dues. */
export const RECEIPT_MODES = Object.freeze(['Cash', 'UPI', 'Card', 'Bank transfer', 'Cheque']);
/** Modes of purchases and supplier payments. */
export const PURCHASE_MODES = Object.freeze(['Cash', 'UPI', 'Bank transfer', 'Cheque', 'Card']);
export const EXPENSE_MODES = Object.freeze(['Cash', 'UPI', 'Bank transfer', 'Card']);

/** GST state code → state name. There is no code 25. */
export const STATES = Object.freeze({
  '01': 'Jammu & Kashmir', '02': 'Himachal Pradesh', '03': 'Punjab', '04': 'Chandigarh',
  '05': 'Uttarakhand', '06': 'Haryana', '07': 'Delhi', '08': 'Rajasthan', '09': 'Uttar Pradesh',
  '10': 'Bihar', '11': 'Sikkim', '12': 'Arunachal Pradesh', '13': 'Nagaland', '14': 'Manipur',
  '15': 'Mizoram', '16': 'Tripura', '17': 'Meghalaya', '18': 'Assam', '19': 'West Bengal',
  '20': 'Jharkhand', '21': 'Odisha', '22': 'Chhattisgarh', '23': 'Madhya Pradesh', '24': 'Gujarat',
  '26': 'Dadra & Nagar Haveli and Daman & Diu', '27': 'Maharashtra', '29': 'Karnataka', '30': 'Goa',
  '31': 'Lakshadweep', '32': 'Kerala', '33': 'Tamil Nadu', '34': 'Puducherry',
  '35': 'Andaman & Nicobar Islands', '36': 'Telangana', '37': 'Andhra Pradesh', '38': 'Ladakh',
  '97': 'Other Territory',
});
export const DEFAULT_STATE = '24';

/** Drop-down text of a state: "24 · Gujarat"; the code alone when unknown. */
export function stateLabel(code) {
  const c = String(code ?? '');
  return Object.hasOwn(STATES, c) ? `${c} · ${STATES[c]}` : c;
}

/**
 * 15 characters: 2 digits, 5 letters, 4 digits, a letter, 1-9 or A-Z, Z,
 * 0-9 or A-Z. A GSTIN that does not match is only warned about.
 */
export const GSTIN_RE = /^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$/;

/** The state code a typed GSTIN starts with, or null when it is not a known code. */
export function gstinState(gstin) {
  const code = String(gstin ?? '').trim().slice(0, 2);
  return code.length === 2 && Object.hasOwn(STATES, code) ? code : null;
}

// ---------------------------------------------------------------------------
// Exact arithmetic for calcBill. Every input number is taken as the decimal
// it is written as (0.1 is one tenth, not the double next to it) and all
// intermediate values are exact fractions of BigInts, so the one rounding
// that happens is the stated one, halves toward +infinity, to the paisa.

/** Greatest common divisor of two non-negative BigInts. */
const gcd = (a, b) => {
  while (b) [a, b] = [b, a % b];
  return a;
};

/** A fraction [numerator, denominator] in lowest terms, denominator > 0. */
function frac(p, q = 1n) {
  if (q < 0n) [p, q] = [-p, -q];
  const g = gcd(q, p < 0n ? -p : p) || 1n;
  return [p / g, q / g];
}

/** The exact decimal a finite number is written as, e.g. 0.25 → [1n, 4n]. */
function exact(n) {
  const m = /^(-?)(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(String(n));
  if (!m) return [0n, 1n];
  const fracDigits = m[3] ?? '';
  const exp = Number(m[4] ?? 0) - fracDigits.length;
  let p = BigInt(m[2] + fracDigits);
  if (m[1]) p = -p;
  return exp >= 0 ? frac(p * 10n ** BigInt(exp)) : frac(p, 10n ** BigInt(-exp));
}

const add = ([a, b], [c, d]) => frac(a * d + c * b, b * d);
const sub = ([a, b], [c, d]) => frac(a * d - c * b, b * d);
const mul = ([a, b], [c, d]) => frac(a * c, b * d);
const div = ([a, b], [c, d]) => frac(a * d, b * c);
const cmp = ([a, b], [c, d]) => (a * d > c * b ? 1 : a * d < c * b ? -1 : 0);
const ZERO = frac(0n);
const HUNDRED = frac(100n);

/** Floor division of BigInts, b > 0. */
function floorDiv(a, b) {
  const q = a / b;
  return a % b !== 0n && a < 0n ? q - 1n : q;
}

/** A rupee fraction rounded to whole paise, halves toward +infinity. */
const toPaise = ([p, q]) => floorDiv(200n * p + q, 2n * q);
/** Whole paise as a rupee number (the double nearest the two-decimal value). */
const rupees = (paise) => Number(paise) / 100;

/**
 * @typedef {object} BillOptions
 * @property {boolean} [inclusive=false] entered rates include GST
 * @property {unknown} [billDisc=0] bill-level reduction in rupees
 * @property {boolean} [interstate=false] charge IGST instead of CGST + SGST
 * @property {boolean} [roundOff=false] round the total to a whole rupee
 * @property {boolean} [gstOn=true] charge GST at all; false counts every rate as 0
 */

/**
 * @typedef {object} RateSums
 * @property {number} rate
 * @property {number} taxable
 * @property {number} cgst
 * @property {number} sgst
 * @property {number} igst
 */

/**
 * @typedef {object} BillCalc
 * @property {Array<object>} lines input lines with qty, rate, disc, gst cleaned and
 *   taxable, tax, cgst, sgst, igst, total added
 * @property {number} gross    sum of line values after line discounts
 * @property {number} billDisc bill discount actually used (0 … gross)
 * @property {number} taxable
 * @property {number} tax
 * @property {number} cgst
 * @property {number} sgst
 * @property {number} igst
 * @property {number} preRound taxable + tax
 * @property {number} roundOff total − preRound, signed
 * @property {number} total
 * @property {Record<string, RateSums>} byRate sums per GST rate, keyed by the rate as text ("0.25", "18")
 */

/**
 * Line and bill amounts with GST, exact to the paisa: on every line and on
 * the bill CGST + SGST equals the tax (CGST takes the half paisa), and the
 * bill sums are sums of the rounded line amounts. The bill discount is
 * spread over all lines in proportion to their value, GST-free lines too.
 * The bill total is built from the bill sums, so the line totals may add up
 * to a few paise more or less than it.
 * @param {Array<object>} lines bill lines with qty, rate, disc (percent), gst (percent)
 * @param {BillOptions} [options]
 * @returns {BillCalc}
 */
export function calcBill(lines, options) {
  const { inclusive = false, billDisc = 0, interstate = false, roundOff = false, gstOn = true } = options ?? {};

  const rows = (Array.isArray(lines) ? lines : []).map((line) => {
    const src = line && typeof line === 'object' ? line : {};
    const qty = num(src.qty);
    const rate = num(src.rate);
    const disc = clamp(num(src.disc), 0, 100);
    const g = gstOn ? Math.max(0, num(src.gst)) : 0;
    const base = mul(mul(exact(qty), exact(rate)), div(sub(HUNDRED, exact(disc)), HUNDRED));
    return { src, qty, rate, disc, g, base };
  });

  const sumBase = rows.reduce((s, row) => add(s, row.base), ZERO);
  const positive = cmp(sumBase, ZERO) > 0;
  let used = ZERO;
  if (positive) {
    const asked = exact(num(billDisc));
    used = cmp(asked, ZERO) < 0 ? ZERO : cmp(asked, sumBase) > 0 ? sumBase : asked;
  }
  const factor = positive ? div(sub(sumBase, used), sumBase) : frac(1n);

  const sums = { taxable: 0n, tax: 0n, cgst: 0n, sgst: 0n, igst: 0n };
  const groups = new Map();
  const out = rows.map(({ src, qty, rate, disc, g, base }) => {
    const b = mul(base, factor);
    const rateFrac = exact(g);
    let taxable, tax;
    if (inclusive) {
      taxable = toPaise(div(mul(b, HUNDRED), add(HUNDRED, rateFrac)));
      tax = toPaise(b) - taxable;
    } else {
      taxable = toPaise(b);
      tax = toPaise(mul(frac(taxable, 100n), div(rateFrac, HUNDRED)));
    }
    // Half the tax rounded to the paisa, halves up: CGST takes the odd paisa.
    const cgst = interstate ? 0n : floorDiv(tax + 1n, 2n);
    const sgst = interstate ? 0n : tax - cgst;
    const igst = interstate ? tax : 0n;
    const amounts = { taxable, tax, cgst, sgst, igst };
    for (const k in amounts) sums[k] += amounts[k];

    const key = String(g);
    const group = groups.get(key) ?? { rate: g, taxable: 0n, cgst: 0n, sgst: 0n, igst: 0n };
    group.taxable += taxable;
    group.cgst += cgst;
    group.sgst += sgst;
    group.igst += igst;
    groups.set(key, group);

    return {
      ...src, qty, rate, disc, gst: g,
      taxable: rupees(taxable), tax: rupees(tax), cgst: rupees(cgst), sgst: rupees(sgst), igst: rupees(igst),
      total: rupees(taxable + tax),
    };
  });

  const preRound = sums.taxable + sums.tax;
  const total = roundOff ? floorDiv(preRound + 50n, 100n) * 100n : preRound;
  const byRate = {};
  for (const [key, gr] of [...groups].sort((x, y) => x[1].rate - y[1].rate)) {
    byRate[key] = {
      rate: gr.rate, taxable: rupees(gr.taxable), cgst: rupees(gr.cgst), sgst: rupees(gr.sgst), igst: rupees(gr.igst),
    };
  }
  return {
    lines: out,
    gross: rupees(toPaise(sumBase)),
    billDisc: rupees(toPaise(used)),
    taxable: rupees(sums.taxable),
    tax: rupees(sums.tax),
    cgst: rupees(sums.cgst),
    sgst: rupees(sums.sgst),
    igst: rupees(sums.igst),
    preRound: rupees(preRound),
    roundOff: rupees(total - preRound),
    total: rupees(total),
    byRate,
  };
}

// ---------------------------------------------------------------------------
// How a bill was paid.

/**
 * How the money received on a bill splits by mode, as [mode, amount] pairs.
 * Money taken now on a credit bill is cash; a split part marked Credit or
 * without a mode counts as Cash.
 * @param {object} bill
 * @returns {Array<[string, number]>}
 */
export function paidBy(bill) {
  const b = bill ?? {};
  const paid = num(b.paid);
  if (paid <= 0) return [];
  if (b.payMode === SPLIT && Array.isArray(b.splits)) {
    const parts = [];
    for (const part of b.splits) {
      const amt = num(part?.amt);
      if (amt > 0) parts.push([!part.mode || part.mode === 'Credit' ? 'Cash' : String(part.mode), r2(amt)]);
    }
    if (parts.length) return parts;
  }
  const mode = !b.payMode || b.payMode === 'Credit' || b.payMode === SPLIT ? 'Cash' : String(b.payMode);
  return [[mode, r2(paid)]];
}

/**
 * The payment text printed on a bill: "exchange CN/25-26/0003 · " first for
 * an exchange bill; for Split the parts ("Cash 600.00 + UPI 400.00", with
 * " + Credit" when something is due), else the bill's mode.
 * @param {object} bill
 * @returns {string}
 */
export function payLabel(bill) {
  const b = bill ?? {};
  const head = b.exchange ? `exchange ${b.exchange.cn ?? ''} · ` : '';
  if (b.payMode !== SPLIT) return head + (b.payMode ?? '');
  const parts = (Array.isArray(b.splits) ? b.splits : [])
    .filter((part) => num(part?.amt) > 0)
    .map((part) => `${part.mode || 'Cash'} ${inr.format(part.amt)}`);
  if (num(b.due) > 0) parts.push('Credit');
  return head + parts.join(' + ');
}

/**
 * The part of a bill paid by returned goods: the smaller of the credit
 * note's value and the bill total, for a bill that carries an exchange.
 * @param {object} bill with `exchange.amt`
 * @param {{total: number}} [calc] the bill's calculation; the bill's own total when absent
 * @returns {number}
 */
export function exchangeCredit(bill, calc) {
  if (!bill?.exchange) return 0;
  const total = num(calc ? calc.total : bill.total);
  return Math.max(0, r2(Math.min(num(bill.exchange.amt), total)));
}
