// The shop's records: collection names, ids and numbering series, the party
// and shop snapshots copied into documents, counter fields, and the rules
// every writer keeps, as functions that check them. The fields of each
// collection are written down in types.js.

import { r2, num } from './money.js';
import { fyOf, parseYmd, ymd } from './dates.js';
import { SPLIT, SPLIT_MODES } from './gst.js';

/** @typedef {import('./types.js').Invoice} Invoice */
/** @typedef {import('./types.js').Product} Product */
/** @typedef {import('./types.js').Party} Party */
/** @typedef {import('./types.js').ShopSnapshot} ShopSnapshot */
/** @typedef {import('./types.js').Stamp} Stamp */
/** @typedef {import('./dates.js').FinancialYear} FinancialYear */

export const DAY_MS = 86_400_000;

/** Every collection the client reads or writes. */
export const COLLECTIONS = Object.freeze([
  'invoices', 'returns', 'quotes', 'challans', 'payments', 'customers', 'products', 'batches',
  'adjustments', 'transfers', 'purchases', 'purchaseReturns', 'suppliers', 'supplierPayments', 'pos',
  'expenses', 'closings', 'offers', 'alerts', 'ledgers', 'vouchers', 'bankrec', 'bankstmt', 'counters',
  'meta', 'users', 'orders', 'paylinks', 'audit', 'b_invoices', 'b_payments', 'b_returns',
]);

/** Collections the server writes; the client only reads them (it patches the bill reference of `orders`). */
export const SERVER_COLLECTIONS = Object.freeze(['orders', 'paylinks', 'audit', 'b_invoices', 'b_payments', 'b_returns']);

// ---------------------------------------------------------------------------
// Ids

const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';

/** `count` random base-36 characters from the cryptographic random source. */
function randomBase36(count) {
  let out = '';
  const bytes = new Uint8Array(count * 2);
  while (out.length < count) {
    globalThis.crypto.getRandomValues(bytes);
    for (const b of bytes) {
      // 252 = 7 × 36: dropping 252..255 keeps every character equally likely.
      if (b < 252 && out.length < count) out += BASE36[b % 36];
    }
  }
  return out;
}

/**
 * A new document id body: the current time in milliseconds in base 36 and
 * six random base-36 characters ("m1x2y3z4" + "k9q0aa"). Time first keeps
 * ids roughly in creation order, which only helps reading.
 * @param {number} [now]
 */
export function uid(now = Date.now()) {
  return Math.floor(now).toString(36) + randomBase36(6);
}

/** Id prefix of each collection whose ids are prefix + uid(). */
export const ID_PREFIX = Object.freeze({
  products: 'p', customers: 'c', suppliers: 'sup', payments: 'pay', supplierPayments: 'sp', expenses: 'ex',
  purchases: 'pur', adjustments: 'adj', transfers: 'tr', offers: 'of', pos: 'po', vouchers: 'v', ledgers: 'l',
  bankrec: 'br', bankstmt: 'bs', users: 'u',
});

/**
 * A new id for a document of a collection in ID_PREFIX; null for the
 * collections numbered otherwise (bills, notes, closings, counters, …).
 * @param {string} collection
 * @returns {string|null}
 */
export function newId(collection) {
  return Object.hasOwn(ID_PREFIX, collection) ? ID_PREFIX[collection] + uid() : null;
}

/** Id of a new alert: "al", the time in base 36, the last 4 characters of a uid. */
export function alertId(now = Date.now()) {
  return 'al' + Math.floor(now).toString(36) + uid(now).slice(-4);
}

/** Id of a batch: product id, "_", batch number, with characters outside A-Z a-z 0-9 _ . - made "-". */
export function batchId(pid, batchNo) {
  return `${pid ?? ''}_${batchNo ?? ''}`.replace(/[^A-Za-z0-9_.-]/g, '-');
}

// ---------------------------------------------------------------------------
// Numbering series

/**
 * The numbered series. `counter` is the counter key's lead before the
 * financial-year key (a series with `yearly` false has a fixed key), `id`
 * the lead of the document id, `code` the printed lead.
 */
export const SERIES = Object.freeze({
  invoice: { counter: '', id: '', code: null, yearly: true },
  credit: { counter: 'cn', id: 'cn', code: 'CN', yearly: true },
  quote: { counter: 'qt', id: 'qt', code: 'QT', yearly: true },
  order: { counter: 'so', id: 'so', code: 'SO', yearly: true },
  challan: { counter: 'dc', id: 'dc', code: 'DC', yearly: true },
  debit: { counter: 'dn', id: 'dn', code: 'DN', yearly: true },
  voucher: { counter: 'vch', id: null, code: null, yearly: true },
  po: { counter: 'po', id: null, code: 'PO', yearly: false },
  barcode: { counter: 'barcodeSeq', id: null, code: null, yearly: false },
});

/** Voucher type → printed code. */
export const VOUCHER_CODES = Object.freeze({ receipt: 'RV', payment: 'PV', contra: 'CV', journal: 'JV' });

/** A financial year from a FinancialYear or an instant (Date or ms). */
function yearOf(when) {
  if (when && typeof when === 'object' && typeof when.key === 'string' && typeof when.label === 'string') return when;
  return fyOf(when);
}

function seriesOf(kind) {
  if (!Object.hasOwn(SERIES, kind)) throw new TypeError(`unknown number series: ${kind}`);
  return SERIES[kind];
}

/**
 * The counter key of a series: "fy2526" for bills of April 2025 - March
 * 2026, "cnfy2526", "qtfy2526", "sofy2526", "dcfy2526", "dnfy2526",
 * "vch<type>fy2526", "po", "barcodeSeq". A document's year is that of its
 * own date, so a back-dated bill takes its own year's series.
 * @param {keyof typeof SERIES} kind
 * @param {FinancialYear|Date|number} [when] the document's date (or its year); now by default
 * @param {{type?: string}} [opts] `type` of a voucher: receipt, payment, contra, journal
 * @returns {string}
 */
export function counterKey(kind, when = Date.now(), opts = {}) {
  const s = seriesOf(kind);
  if (!s.yearly) return s.counter;
  const fy = yearOf(when);
  if (!fy) throw new TypeError('counterKey needs a valid date');
  if (kind === 'voucher') {
    if (!Object.hasOwn(VOUCHER_CODES, opts.type)) throw new TypeError(`unknown voucher type: ${opts.type}`);
    return `vch${opts.type}${fy.key}`;
  }
  return s.counter + fy.key;
}

/**
 * The id of a numbered document: "fy2526-000148", "cnfy2526-000003", …
 * (n with at least 6 digits). Null for series whose documents take a uid.
 * @param {keyof typeof SERIES} kind
 * @param {FinancialYear|Date|number} when
 * @param {number} n the counter value
 * @returns {string|null}
 */
export function numberedId(kind, when, n) {
  const s = seriesOf(kind);
  if (s.id === null) return null;
  const fy = yearOf(when);
  if (!fy) throw new TypeError('numberedId needs a valid date');
  return `${s.id}${fy.key}-${String(n).padStart(6, '0')}`;
}

/**
 * The printed number: "INV/25-26/0148" (an empty prefix gives "25-26/0148"),
 * "CN/25-26/0003", "QT/…", "SO/…", "DC/…", "DN/…", "RV/…" … "JV/…",
 * "PO-0012"; at least 4 digits, more print in full. For the in-store
 * barcode series use `inStoreBarcode`.
 * @param {keyof typeof SERIES} kind
 * @param {FinancialYear|Date|number} when
 * @param {number} n
 * @param {{prefix?: string, type?: string}} [opts] bill prefix (setting `prefix`); voucher type
 * @returns {string}
 */
export function printedNo(kind, when, n, opts = {}) {
  const s = seriesOf(kind);
  const digits = String(n).padStart(4, '0');
  if (kind === 'po') return `PO-${digits}`;
  if (kind === 'barcode') throw new TypeError('in-store barcodes are made by inStoreBarcode');
  const fy = yearOf(when);
  if (!fy) throw new TypeError('printedNo needs a valid date');
  let code = s.code;
  if (kind === 'invoice') code = String(opts.prefix ?? 'INV').replace(/[/\\]/g, '');
  if (kind === 'voucher') code = VOUCHER_CODES[opts.type];
  if (code === undefined) throw new TypeError(`unknown voucher type: ${opts.type}`);
  return code ? `${code}/${fy.label}/${digits}` : `${fy.label}/${digits}`;
}

/** EAN-13 check digit of 12 digits. */
export function ean13CheckDigit(twelve) {
  let sum = 0;
  for (let i = 0; i < 12; i++) sum += Number(twelve[i]) * (i % 2 ? 3 : 1);
  return String((10 - (sum % 10)) % 10);
}

/**
 * The n-th in-store barcode: "200", n in 9 digits, EAN-13 check digit.
 * Null when n is not a whole number from 1 to 999,999,999.
 */
export function inStoreBarcode(n) {
  if (!Number.isInteger(n) || n < 1 || n > 999_999_999) return null;
  const twelve = '200' + String(n).padStart(9, '0');
  return twelve + ean13CheckDigit(twelve);
}

// ---------------------------------------------------------------------------
// Dates of documents

/**
 * `createdAt` and `day` of a document the user dates: the chosen calendar
 * day at the current local clock time, so documents of one day keep their
 * order. A missing or invalid day means today.
 * @param {string} [day] YYYY-MM-DD
 * @param {number} [now]
 * @returns {{createdAt: number, day: string}}
 */
export function datedNow(day, now = Date.now()) {
  const d = new Date(now);
  const midnight = parseYmd(day);
  if (midnight !== null) {
    const chosen = new Date(midnight);
    d.setFullYear(chosen.getFullYear(), chosen.getMonth(), chosen.getDate());
  }
  return { createdAt: d.getTime(), day: ymd(d) };
}

/** When a credit bill falls due: bill time + credit days. */
export function dueDateOf(createdAt, creditDays) {
  return createdAt + Math.max(0, Math.round(num(creditDays))) * DAY_MS;
}

/** Until when a quotation holds: saving time + days (at least 1, 7 when not given). */
export function validTillOf(now, days) {
  return now + Math.max(1, Math.round(num(days)) || 7) * DAY_MS;
}

// ---------------------------------------------------------------------------
// Snapshots and stamps

export const WALK_IN_NAME = 'Walk-in customer';

/** The party of a walk-in sale; it carries the shop's own state, so it is never interstate. */
export function walkInParty(shopState) {
  return { name: WALK_IN_NAME, phone: '', gstin: '', state: String(shopState ?? ''), address: '' };
}

/**
 * The customer as copied into a sales document when it is saved; the
 * walk-in party when there is no customer. Later edits of the customer do
 * not reach the copy.
 * @param {object|null|undefined} customer
 * @param {string} shopState
 * @returns {Party}
 */
export function partySnapshot(customer, shopState) {
  if (!customer) return walkInParty(shopState);
  const t = (v) => (v == null ? '' : String(v));
  return {
    name: t(customer.name), phone: t(customer.phone), gstin: t(customer.gstin).toUpperCase(),
    state: t(customer.state), address: t(customer.address),
  };
}

/**
 * The shop as copied into a document: bills and credit notes take every
 * field, quotations and orders leave out the UPI id, delivery challans
 * carry empty terms and thank-you lines.
 * @param {object} settings the shop settings
 * @param {'invoice'|'quote'|'challan'} [kind]
 * @returns {ShopSnapshot}
 */
export function shopSnapshot(settings, kind = 'invoice') {
  const s = settings ?? {};
  const t = (v) => (v == null ? '' : String(v));
  const snap = {
    name: t(s.shopName), address: t(s.address), phone: t(s.phone), email: t(s.email), gstin: t(s.gstin),
    state: t(s.state), upiId: t(s.upiId), bankDetails: t(s.bankDetails), terms: t(s.terms),
    thankYou: t(s.thankYou), paper: t(s.paper),
  };
  if (kind === 'quote') delete snap.upiId;
  if (kind === 'challan') {
    snap.terms = '';
    snap.thankYou = '';
  }
  return snap;
}

/** The stamp of the logged-in user, `{id, name}`, or null when nobody is logged in. */
export function stamp(user) {
  return user ? { id: String(user.id ?? ''), name: String(user.name ?? '') } : null;
}

/**
 * Whether a sale charges IGST: GST on, both the customer and the shop have
 * a state, and they differ.
 */
export function isInterstate(partyState, shopState, gstOn = true) {
  return !!gstOn && !!partyState && !!shopState && String(partyState) !== String(shopState);
}

/** Most remembered rates per customer. */
export const LAST_RATES_MAX = 400;

/**
 * A customer's `lastRates` with the rate of one product and selling unit
 * remembered, the oldest entries dropped beyond 400 keys.
 * @param {Record<string, {r: number, t: number}>|undefined} lastRates
 * @returns {Record<string, {r: number, t: number}>}
 */
export function rememberRate(lastRates, pid, factor, rate, at = Date.now()) {
  const entries = Object.entries(lastRates ?? {}).filter(([, v]) => v && typeof v === 'object');
  const key = `${pid}|${factor || 1}`;
  const kept = entries.filter(([k]) => k !== key).sort((a, b) => num(b[1].t) - num(a[1].t));
  kept.unshift([key, { r: r2(rate), t: at }]);
  return Object.fromEntries(kept.slice(0, LAST_RATES_MAX));
}

// ---------------------------------------------------------------------------
// Counter fields

/**
 * Fields changed only by atomic increments (`bump`), never by writing a
 * computed value. `stockAt.*` stands for every place.
 */
export const COUNTER_FIELDS = Object.freeze({
  products: Object.freeze(['stock', 'stockAt.*']),
  customers: Object.freeze(['balance', 'points']),
  suppliers: Object.freeze(['balance']),
  offers: Object.freeze(['used']),
  batches: Object.freeze(['qty']),
});

/** Whether a dotted field path of a collection is a counter field. */
export function isCounterField(collection, path) {
  const fields = COUNTER_FIELDS[collection];
  if (!fields || typeof path !== 'string') return false;
  return fields.some((f) => f === path || (f.endsWith('.*') && path.startsWith(f.slice(0, -1)) &&
    path.length > f.length - 1 && !path.slice(f.length - 1).includes('.')));
}

/**
 * The dotted path of a product's stock at a place ("stockAt.Godown"); null
 * for a place name that would not be one key (empty or containing ".").
 */
export function stockAtPath(place) {
  const name = String(place ?? '');
  return name && !name.includes('.') ? `stockAt.${name}` : null;
}

// ---------------------------------------------------------------------------
// States and their moves

/** Allowed status moves per collection: from → the statuses it may become. */
export const STATUS_MOVES = Object.freeze({
  invoices: { active: ['cancelled'] },
  quotes: { open: ['billed', 'cancelled'] },
  challans: { open: ['billed', 'cancelled'] },
  pos: { open: ['part', 'done', 'cancelled'], part: ['done', 'cancelled'] },
  transfers: { sent: ['received'] },
});

/** Whether a document of a collection may move from one status to another. */
export function canMove(collection, from, to) {
  return !!STATUS_MOVES[collection]?.[from]?.includes(to);
}

/** A sale bill can be cancelled only while it is active and nothing on it was returned. */
export function canCancelInvoice(inv) {
  return inv?.status === 'active' && !returnedAny(inv);
}

function returnedAny(inv) {
  return num(inv.returnedTotal) > 0 || (Array.isArray(inv.retQty) && inv.retQty.some((q) => num(q) > 0));
}

// ---------------------------------------------------------------------------
// Invariants as checks. Each returns a list of problems; empty when it holds.

const paise = (v) => Math.round(r2(v) * 100);

/**
 * With two or more places a product's `stock` equals the sum of its
 * `stockAt`. A product without `stockAt` counts its whole stock at the first
 * place, so it agrees by definition.
 * @param {Product} product
 * @param {string[]} places the setting `locations`
 * @returns {string[]}
 */
export function stockProblems(product, places) {
  if (!Array.isArray(places) || places.length < 2 || !product?.stockAt) return [];
  const sum = Object.values(product.stockAt).reduce((s, v) => s + num(v), 0);
  return paise(sum) === paise(product.stock)
    ? []
    : [`stock ${r2(product.stock)} differs from the places' sum ${r2(sum)}`];
}

/**
 * Returned quantities never exceed what the line sold (bills) or bought
 * (purchases). `retQty` runs parallel to `lines`.
 * @param {{lines?: Array<{qty?: number}>, retQty?: number[]}} doc
 * @returns {string[]}
 */
export function returnProblems(doc) {
  const lines = Array.isArray(doc?.lines) ? doc.lines : [];
  const ret = Array.isArray(doc?.retQty) ? doc.retQty : [];
  const problems = [];
  ret.forEach((q, i) => {
    if (num(q) < 0) problems.push(`line ${i + 1}: returned quantity is negative`);
    else if (i >= lines.length) problems.push(`line ${i + 1}: returned quantity without a line`);
    else if (paise(q) > paise(lines[i].qty)) problems.push(`line ${i + 1}: returned ${num(q)} of ${num(lines[i].qty)}`);
  });
  return problems;
}

/**
 * The amounts and states a saved sale bill must agree with: due = total −
 * paid with paid at most the total, taxes adding up, the total built from
 * taxable + tax + round-off, `interstate` meaning IGST was charged, Split
 * parts by Cash, UPI and Card above 0, CGST of each line half its tax
 * (taking the odd paisa), returns within what was sold, and a
 * cancelled bill having nothing returned.
 * @param {Invoice} inv
 * @returns {string[]}
 */
export function invoiceProblems(inv) {
  if (!inv || typeof inv !== 'object') return ['not a document'];
  const problems = [];
  const p = (k) => paise(inv[k]);
  if (!['active', 'cancelled'].includes(inv.status)) problems.push(`status ${inv.status} is not active or cancelled`);
  if (p('paid') < 0) problems.push('paid is negative');
  if (p('paid') > p('total')) problems.push('paid is more than the total');
  if (p('due') !== p('total') - p('paid')) problems.push('due is not total − paid');
  if (p('cgst') + p('sgst') + p('igst') !== p('tax')) problems.push('CGST + SGST + IGST is not the tax');
  if (p('taxable') + p('tax') + p('roundOff') !== p('total')) problems.push('taxable + tax + round-off is not the total');
  if (!!inv.interstate !== p('igst') > 0) problems.push('interstate does not match the IGST charged');
  if (inv.payMode === SPLIT) {
    const splits = Array.isArray(inv.splits) ? inv.splits : [];
    if (!splits.length) problems.push('a Split bill without parts');
    for (const s of splits) {
      if (!SPLIT_MODES.includes(s?.mode)) problems.push(`split part by ${s?.mode}`);
      if (!(num(s?.amt) > 0)) problems.push('split part not above 0');
    }
  }
  if (Array.isArray(inv.lines)) {
    inv.lines.forEach((line, i) => {
      if (paise(line.cgst) + paise(line.sgst) + paise(line.igst) !== paise(line.tax)) {
        problems.push(`line ${i + 1}: CGST + SGST + IGST is not the tax`);
      }
      const odd = paise(line.cgst) - paise(line.sgst);
      if (odd !== 0 && odd !== 1) problems.push(`line ${i + 1}: CGST is not half the tax with the odd paisa`);
    });
  }
  problems.push(...returnProblems(inv));
  if (inv.status === 'cancelled' && returnedAny(inv)) problems.push('a cancelled bill has returns');
  if (p('returnedTotal') > p('total')) problems.push('returned more than the bill total');
  return problems;
}
