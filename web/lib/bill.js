// The bill on the counter as plain data: a new bill, what the cashier types
// (quantities, rates, "3*" before a scan), the product index the search box
// and the scanner use, adding a product, held bills, the payment checks and
// the saved document with every movement it makes as one list of storage
// operations. No DOM and no storage here: the billing screen does that.

import { num, r2, money, money0, clamp } from './money.js';
import { ymd } from './dates.js';
import { SPLIT, SPLIT_MODES, DEFAULT_GST, DEFAULT_UNIT, exchangeCredit } from './gst.js';
import { priceLines, unitsOf, baseQty } from './prices.js';
import {
  counterKey, numberedId, printedNo, datedNow, dueDateOf, partySnapshot, shopSnapshot, stamp, rememberRate, stockAtPath,
} from './records.js';

/** @typedef {import('./prices.js').WorkLine} WorkLine */
/** @typedef {import('./types.js').Product} Product */

/**
 * @typedef {object} BillDraft the bill on screen, kept in `billing.v1.draft`
 * @property {'retail'|'wholesale'} mode
 * @property {string} customerId "" for walk-in
 * @property {WorkLine[]} lines
 * @property {string} billDisc rupees as typed
 * @property {'Cash'|'UPI'|'Card'|'Credit'|'Split'} payMode
 * @property {Record<'Cash'|'UPI'|'Card', string>} splits amounts typed per mode
 * @property {string} paid received amount as typed
 * @property {boolean} paidTouched the cashier typed the received amount
 * @property {string} date YYYY-MM-DD
 * @property {string} note
 * @property {string} coupon upper case
 * @property {string|number} points points to redeem
 * @property {string} salesman user id
 * @property {{id: string, cn: string, amt: number}|null} exchange
 * @property {boolean} autoMode switched to wholesale by the customer
 * @property {string} [fromQuote] @property {string} [fromOrder] @property {string[]} [fromChallans]
 * @property {string} [onlineOrder] id of the online order this bill finishes
 * @property {string} [discApprovedBy] who allowed the cashier's rate or discount
 */

/** Largest quantity and rate a cashier may type: above them the typing was a slip (1e9). */
export const MAX_QTY = 100_000;
export const MAX_RATE = 10_000_000;
/** Held bills kept. */
export const HELD_MAX = 8;
export const PAY_MODES = Object.freeze(['Cash', 'UPI', 'Card', 'Credit', SPLIT]);
const PAISA = 0.004;

/** A new empty bill of this mode, dated today. */
export function newBill(mode = 'retail', now = Date.now()) {
  return {
    mode: mode === 'wholesale' ? 'wholesale' : 'retail', customerId: '', lines: [], billDisc: '', payMode: 'Cash',
    splits: { Cash: '', UPI: '', Card: '' }, paid: '', paidTouched: false, date: ymd(now), note: '', coupon: '',
    points: '', salesman: '', exchange: null, autoMode: false,
  };
}

/** A stored draft made whole: missing or broken fields take the new bill's values. */
export function restoreBill(draft, now = Date.now()) {
  const b = newBill(draft?.mode, now);
  if (!draft || typeof draft !== 'object') return b;
  const out = { ...b, ...draft };
  out.lines = Array.isArray(draft.lines) ? draft.lines.filter((l) => l && typeof l === 'object') : [];
  out.splits = { ...b.splits, ...(draft.splits && typeof draft.splits === 'object' ? draft.splits : {}) };
  if (!PAY_MODES.includes(out.payMode)) out.payMode = 'Cash';
  if (!/^\d{4}-\d{2}-\d{2}$/.test(String(out.date))) out.date = b.date;
  return out;
}

// ---------------------------------------------------------------------------
// What the cashier types

/**
 * A typed number: "₹ 50", "Rs.50", "1,250.50" and a decimal comma "2,5"
 * (one comma followed by one or two digits) all read; text without a
 * number is NaN, so the caller can tell "abc" from 0.
 * @param {unknown} v
 * @returns {number}
 */
export function readNumber(v) {
  if (typeof v === 'number') return Number.isFinite(v) ? v : NaN;
  let t = String(v ?? '').replace(/₹|rs\.?|inr/gi, '').replace(/\s+/g, '');
  if (/^[+-]?\d+,\d{1,2}$/.test(t)) t = t.replace(',', '.');
  t = t.replace(/,/g, '');
  if (!/^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(t)) return NaN;
  const n = Number(t);
  return Number.isFinite(n) ? n : NaN;
}

/**
 * A quantity left in a cell: 0, less, or no number become 1; above
 * MAX_QTY is refused (null, the old quantity stays); else rounded to three
 * decimals (weights).
 * @returns {number|null}
 */
export function cleanQty(text) {
  const n = readNumber(text);
  if (!(n > 0)) return 1;
  if (n > MAX_QTY) return null;
  return Math.round(n * 1000) / 1000;
}

/** A typed rate: no number is 0, above MAX_RATE refused (null); negatives kept for the save to refuse. */
export function cleanRate(text) {
  const n = readNumber(text);
  if (Number.isNaN(n)) return 0;
  if (Math.abs(n) > MAX_RATE) return null;
  return r2(n);
}

/** A typed discount percent, 0 to 100. */
export function cleanDisc(text) {
  const n = readNumber(text);
  return Number.isNaN(n) ? 0 : r2(clamp(n, 0, 100));
}

/**
 * "3*", "2.5 * sugar": the quantity for the next item and the rest of the
 * text; without a star the quantity is 1.
 * @returns {{qty: number, text: string}}
 */
export function splitQty(text) {
  const m = /^\s*(\d+(?:[.,]\d+)?)\s*\*\s*(.*)$/.exec(String(text ?? ''));
  if (!m) return { qty: 1, text: String(text ?? '').trim() };
  const q = cleanQty(m[1]);
  return { qty: q ?? 1, text: m[2].trim() };
}

// ---------------------------------------------------------------------------
// The product index

const low = (v) => String(v ?? '').trim().toLowerCase();

/**
 * Look-ups over the product list, built once per list: codes by Map, and
 * one lower-case text per product for the word search.
 * @param {Product[]} products
 */
export function makeIndex(products) {
  const list = Array.isArray(products) ? products : [];
  const byBarcode = new Map();
  const bySku = new Map();
  const byAlt = new Map();
  const byBig = new Map();
  const byId = new Map();
  const hay = [];
  const first = (m, k, p) => {
    if (k && !m.has(k)) m.set(k, p);
  };
  for (const p of list) {
    byId.set(p.id, p);
    first(byBarcode, low(p.barcode), p);
    first(bySku, low(p.sku), p);
    for (const c of Array.isArray(p.altCodes) ? p.altCodes : []) first(byAlt, low(c), p);
    if (p.alt && num(p.alt.factor) > 1) first(byBig, low(p.alt.barcode), p);
    if (p.active !== false) hay.push({ p, text: `${low(p.name)} ${low(p.sku)} ${low(p.barcode)}`, name: low(p.name) });
  }
  return {
    products: list,
    byId,
    /**
     * `findByCode`: barcode, else item code, else other barcodes, else the
     * bigger unit's barcode (factor > 1 then).
     * @returns {{product: Product, factor: number}|null}
     */
    findByCode(code) {
      const k = low(code);
      if (!k) return null;
      const p = byBarcode.get(k) ?? bySku.get(k) ?? byAlt.get(k);
      if (p) return { product: p, factor: 1 };
      const big = byBig.get(k);
      return big ? { product: big, factor: num(big.alt.factor) } : null;
    },
    /**
     * Active products holding every word of the text in name, item code or
     * barcode: 100 when the barcode or item code equals the text, 50 when
     * the name starts with it; best first, then by name; at most `max`.
     */
    search(text, max = 12) {
      const q = low(text);
      const words = q.split(/\s+/).filter(Boolean);
      if (!words.length) return [];
      const hits = [];
      for (const h of hay) {
        if (!words.every((w) => h.text.includes(w))) continue;
        const score = low(h.p.barcode) === q || low(h.p.sku) === q ? 100 : h.name.startsWith(q) ? 50 : 0;
        hits.push({ p: h.p, score, name: h.name });
      }
      hits.sort((a, b) => b.score - a.score || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
      return hits.slice(0, max).map((h) => h.p);
    },
  };
}

// ---------------------------------------------------------------------------
// Lines

/**
 * The bill with `qty` of a product added in the selling unit of `factor`:
 * onto a line of the same product and unit that is not free, not rate-edited
 * and has no typed discount, else as a new line; then priced and free lines
 * made again.
 * @param {BillDraft} bill
 * @param {Product} product
 * @param {number} qty
 * @param {number} factor
 * @param {Parameters<typeof priceLines>[2]} products
 * @returns {BillDraft}
 */
export function addToBill(bill, product, qty, factor, products) {
  const unit = unitsOf(product).find((u) => u.factor === factor) ?? unitsOf(product)[0];
  const lines = [...bill.lines];
  const i = lines.findIndex((l) => l.pid === product.id && num(l.factor || 1) === unit.factor && !l.free && !l.rateEdited &&
    !(num(l.disc) > 0) && !l.fromChallan);
  if (i >= 0) {
    lines[i] = { ...lines[i], qty: r2(num(lines[i].qty) + num(qty)) };
  } else {
    lines.push({
      pid: product.id, name: String(product.name ?? ''), hsn: String(product.hsn ?? ''), unit: unit.name, factor: unit.factor,
      gst: product.gst ?? DEFAULT_GST, rate: 0, cost: num(product.cost), qty: num(qty), disc: '',
    });
  }
  return { ...bill, lines: priceLines(lines, bill.mode, products) };
}

/** A line of an item not in the product list: fixed rate, no stock. */
export function looseLine(name, qty, rate, gst) {
  return { pid: '', name: String(name).trim(), hsn: '', unit: DEFAULT_UNIT, factor: 1, gst: num(gst), rate: r2(num(rate)), cost: 0,
    qty: num(qty) > 0 ? num(qty) : 1, disc: '', rateEdited: true };
}

/** A held bill: the label is the customer's name (or "Walk-in") · total in whole rupees; newest first, 8 kept. */
export function holdBill(held, bill, customerName, total) {
  const label = `${customerName || 'Walk-in'} · ${money0(total)}`;
  return [{ label, bill }, ...(Array.isArray(held) ? held : [])].slice(0, HELD_MAX);
}

/**
 * The discount the cashier typed, as a percentage of Σ rate × qty of the
 * paid lines: line discounts plus the typed bill discount. Offers, coupons
 * and points do not count.
 */
export function typedDiscPct(bill) {
  let base = 0;
  let off = 0;
  for (const l of bill.lines) {
    if (l.free) continue;
    const v = num(l.rate) * num(l.qty);
    base += v;
    off += (v * clamp(num(l.disc), 0, 100)) / 100;
  }
  off += Math.max(0, num(bill.billDisc));
  return base > 0 ? (off / base) * 100 : 0;
}

/** Cash note buttons: the exact total, then the total rounded up to 10, 50, 100, 500, 2,000 when above it; at most 5. */
export function cashNotes(total) {
  const t = r2(total);
  if (!(t > 0)) return [];
  const out = [t];
  for (const step of [10, 50, 100, 500, 2000]) {
    const v = Math.ceil(t / step) * step;
    if (v > t && !out.includes(v)) out.push(v);
  }
  return out.slice(0, 5);
}

/** What the cashier should collect: 0 on credit, else the total less the exchange credit. */
export function toCollect(bill, calc) {
  if (bill.payMode === 'Credit') return 0;
  return Math.max(0, r2(calc.total - exchangeCredit(bill, calc)));
}

/** The received amount: typed, or following the amount to collect; for Split the sum of the parts. */
export function receivedOf(bill, calc) {
  if (bill.payMode === SPLIT) return r2(SPLIT_MODES.reduce((s, m) => s + Math.max(0, num(bill.splits?.[m])), 0));
  return bill.paidTouched ? Math.max(0, r2(readNumber(bill.paid) || 0)) : toCollect(bill, calc);
}

/**
 * The payment of a bill being saved, checked: steps of the save that
 * refuse with a message, or the settled mode, splits, paid and due.
 * @returns {{err: string} | {payMode: string, splits?: Array<{mode: string, amt: number}>, paid: number, due: number, change: number, cashIn: boolean}}
 */
export function settlePayment(bill, calc) {
  const total = calc.total;
  let payMode = bill.payMode;
  let splits;
  let received = receivedOf(bill, calc);
  if (payMode === SPLIT) {
    const parts = SPLIT_MODES.map((mode) => ({ mode, amt: r2(readNumber(bill.splits?.[mode]) || 0) }));
    if (parts.some((p) => p.amt < 0)) return { err: 'Split amounts cannot be negative' };
    splits = parts.filter((p) => p.amt > 0);
    const sum = r2(splits.reduce((s, p) => s + p.amt, 0));
    if (sum > total + PAISA) return { err: `The parts add up to ${money(sum)} — more than the bill total ${money(total)}` };
    if (!splits.length) return { err: 'Enter how much came by each way (Cash, UPI, Card)' };
    if (splits.length === 1 && Math.abs(splits[0].amt - total) <= PAISA) {
      payMode = splits[0].mode;
      received = splits[0].amt;
      splits = undefined;
    }
  }
  const credit = exchangeCredit(bill, calc);
  let change = 0;
  if (bill.exchange) {
    const cnAmt = num(bill.exchange.amt);
    if (cnAmt > total) change = r2(cnAmt - total);
    const rest = r2(total - credit);
    if (payMode === 'Cash') {
      if (!change) change = Math.max(0, r2(received - rest));
      received = r2(Math.min(received, rest) + credit);
    } else {
      const taken = payMode === SPLIT ? splits : payMode === 'Credit' ? [] : [{ mode: payMode, amt: Math.min(received, rest) }];
      const cash = r2(credit + (taken.find((p) => p.mode === 'Cash')?.amt ?? 0));
      splits = [{ mode: 'Cash', amt: cash }, ...taken.filter((p) => p.mode !== 'Cash' && p.amt > 0)];
      received = r2(splits.reduce((s, p) => s + p.amt, 0));
      payMode = SPLIT;
    }
  } else if (payMode === 'Cash') {
    change = Math.max(0, r2(received - total));
  }
  const paid = r2(Math.min(Math.max(0, received), total));
  const due = r2(total - paid);
  const cashIn = (payMode === 'Cash' && paid > 0) || (payMode === SPLIT && !!splits?.some((p) => p.mode === 'Cash' && p.amt > 0));
  return { payMode, ...(splits ? { splits } : {}), paid, due: due > PAISA ? due : 0, change, cashIn };
}

// ---------------------------------------------------------------------------
// The saved bill and its movements

/**
 * @typedef {object} BatchOp one storage operation of a save
 * @property {'put'|'patch'|'inc'|'del'} op
 * @property {string} c collection
 * @property {string} i document id
 * @property {object} [d] document or fields
 * @property {string} [f] counter field of an inc
 * @property {number} [n] amount of an inc
 */

/**
 * The counter key, id, printed number and times of a bill dated `day`.
 * @param {string} day
 * @param {number} now
 */
export function billTime(day, now = Date.now()) {
  const { createdAt, day: d } = datedNow(day, now);
  return { createdAt, day: d, counter: counterKey('invoice', createdAt) };
}

/**
 * The saved bill and every movement it makes, as one list of operations
 * written together: the bill, stock out of this counter's place (free lines
 * too, challan lines not), batches, the customer's balance and points,
 * `balanceSince`, `lastRates`, the coupon's uses, and the documents it
 * finishes (quotation or order, challans, online order).
 * @param {object} a
 * @param {BillDraft} a.bill
 * @param {import('./prices.js').BillFigures} a.calc
 * @param {ReturnType<typeof settlePayment> & {payMode: string}} a.pay
 * @param {number} a.n the counter's number
 * @param {number} a.createdAt
 * @param {object} a.settings
 * @param {object|null} a.customer
 * @param {{id: string, name: string}|null} a.user
 * @param {string} a.loc this counter's place ("" with one place)
 * @param {string[]} a.places
 * @param {(pid: string) => Product|null} a.productOf
 * @param {{points: object, move: number}} a.points fields and move from pointsOnSave
 * @param {Map<number, import('./types.js').BatchTake[]>} [a.batches] batch takes per line index
 * @param {{id: string, name: string}|null} [a.salesman]
 * @returns {{doc: object, id: string, ops: BatchOp[]}}
 */
export function billOps(a) {
  const { bill, calc, pay, n, createdAt, settings, customer, user, loc, places, productOf } = a;
  const id = numberedId('invoice', createdAt, n);
  const no = printedNo('invoice', createdAt, n, { prefix: settings.prefix });
  const fy = /** @type {string} */ (no.split('/').slice(-2, -1)[0] ?? '');
  const lines = calc.lines.map((l, i) => {
    const out = {
      pid: String(l.pid ?? ''), name: String(l.name ?? ''), hsn: String(l.hsn ?? ''), unit: String(l.unit || DEFAULT_UNIT),
      factor: num(l.factor) > 0 ? num(l.factor) : 1, qty: l.qty, rate: l.rate, disc: l.disc, gst: l.gst,
      taxable: l.taxable, tax: l.tax, cgst: l.cgst, sgst: l.sgst, igst: l.igst, total: l.total, cost: num(l.cost),
    };
    if (l.free) out.free = true;
    if (l.fromChallan) out.fromChallan = String(l.fromChallan);
    const takes = a.batches?.get(i);
    if (takes?.length) out.batches = takes;
    return out;
  });
  const due = pay.due;
  const doc = {
    no, seq: n, fy, createdAt, day: ymd(createdAt), mode: bill.mode, status: 'active', docType: 'invoice',
    customerId: customer ? customer.id : '', customer: partySnapshot(customer, settings.state),
    inclusive: calc.inclusive, gstOn: !!settings.gstOn, interstate: calc.igst > 0, lines,
    gross: calc.gross, billDisc: calc.billDisc, taxable: calc.taxable, tax: calc.tax, cgst: calc.cgst, sgst: calc.sgst,
    igst: calc.igst, roundOff: calc.roundOff, total: calc.total,
    payMode: pay.payMode, ...(pay.splits ? { splits: pay.splits } : {}), paid: pay.paid, due,
    note: String(bill.note ?? ''), pids: [...new Set(lines.map((l) => l.pid).filter(Boolean))],
    ...a.points.fields,
    fromQuote: String(bill.fromQuote ?? ''), ...(bill.fromOrder ? { fromOrder: bill.fromOrder } : {}),
    ...(bill.fromChallans?.length ? { fromChallans: bill.fromChallans } : {}),
    by: stamp(user), loc: places.length >= 2 ? loc : '',
    ...(calc.offers.length ? { offers: calc.offers } : {}),
    ...(calc.coupon ? { coupon: calc.coupon, couponOff: calc.couponOff } : {}),
    ...(calc.combo ? { comboOff: calc.combo } : {}),
    ...(a.salesman ? { salesman: a.salesman } : {}),
    ...(bill.exchange ? { exchange: { cn: bill.exchange.cn, returnId: bill.exchange.id, amt: bill.exchange.amt } } : {}),
    ...(due > 0 ? { dueDate: dueDateOf(createdAt, customer?.creditDays !== '' && customer?.creditDays != null ? customer.creditDays : settings.creditDays) } : {}),
    ...(bill.discApprovedBy ? { discApprovedBy: bill.discApprovedBy } : {}),
    shop: shopSnapshot(settings, 'invoice'),
  };

  /** @type {BatchOp[]} */
  const ops = [{ op: 'put', c: 'invoices', i: id, d: doc }];
  const stockPath = places.length >= 2 ? stockAtPath(loc || places[0]) : null;
  const out = new Map();
  for (const l of lines) {
    if (!l.pid || l.fromChallan) continue;
    const p = productOf(l.pid);
    if (!p || p.trackStock === false) continue;
    out.set(l.pid, r2((out.get(l.pid) ?? 0) + baseQty(l)));
  }
  for (const [pid, q] of out) {
    if (!q) continue;
    ops.push({ op: 'inc', c: 'products', i: pid, f: 'stock', n: -q });
    if (stockPath) ops.push({ op: 'inc', c: 'products', i: pid, f: stockPath, n: -q });
  }
  for (const l of lines) for (const t of l.batches ?? []) ops.push({ op: 'inc', c: 'batches', i: t.id, f: 'qty', n: -t.q });
  for (const ch of bill.fromChallans ?? []) ops.push({ op: 'patch', c: 'challans', i: ch, d: { status: 'billed', invoiceId: id, invoiceNo: no } });
  if (calc.coupon) {
    const c = calc.offers.find((o) => o.name === `Coupon ${calc.coupon}`);
    if (c) ops.push({ op: 'inc', c: 'offers', i: c.id, f: 'used', n: 1 });
  }
  if (customer) {
    const fields = {};
    if (due > 0 && num(customer.balance) <= PAISA) fields.balanceSince = createdAt;
    let rates = customer.lastRates;
    for (const l of lines) if (l.pid && !l.free) rates = rememberRate(rates, l.pid, l.factor, l.rate, createdAt);
    if (rates !== customer.lastRates) fields.lastRates = rates;
    if (Object.keys(fields).length) ops.push({ op: 'patch', c: 'customers', i: customer.id, d: fields });
    if (due > 0) ops.push({ op: 'inc', c: 'customers', i: customer.id, f: 'balance', n: due });
    if (a.points.move) ops.push({ op: 'inc', c: 'customers', i: customer.id, f: 'points', n: a.points.move });
  }
  const from = bill.fromQuote || bill.fromOrder;
  if (from) ops.push({ op: 'patch', c: 'quotes', i: from, d: { status: 'billed', invoiceId: id, invoiceNo: no } });
  if (bill.onlineOrder) ops.push({ op: 'patch', c: 'orders', i: bill.onlineOrder, d: { invoiceId: id, invoiceNo: no } });
  return { doc: { ...doc, id }, id, ops };
}
