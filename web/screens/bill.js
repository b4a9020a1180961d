// The counter: the bill on screen, the search box and scanner, the cart,
// the customer, the totals and payment panel, held bills, touch tiles and
// the customer display's feed. Saving is in bill-save.js; the rules are in
// lib/bill.js and lib/prices.js.

import { html } from '../lib/html.js';
import { num, r2, money, qfmt } from '../lib/money.js';
import { ymd, parseYmd } from '../lib/dates.js';
import { SPLIT, SPLIT_MODES, stateLabel, GST_RATES, DEFAULT_GST } from '../lib/gst.js';
import { billCalc, priceLines, unitsOf, priceFor, parseScale, scaleToast, loyaltyOn, canRedeem, pointsToUse } from '../lib/prices.js';
import { placesOf, counterPlace, stockAt } from '../lib/stock.js';
import { newId, DAY_MS } from '../lib/records.js';
import { upiLink } from '../lib/codes/index.js';
import {
  newBill, restoreBill, makeIndex, splitQty, addToBill, cleanQty, cleanRate, cleanDisc, readNumber, holdBill, looseLine,
  cashNotes, toCollect, receivedOf, PAY_MODES,
} from '../lib/bill.js';
import { S, APP, role } from '../shell/state.js';
import { prefs, KEYS } from '../shell/prefs.js';
import { can, need, feat } from '../shell/access.js';
import { setHtml, elFrom, modal, toast, toastAction, confirmBox } from '../shell/ui.js';
import { screenDef } from '../shell/nav.js';
import { askApproval } from '../shell/pin-approval.js';
import { scanPhoto } from '../shell/camera.js';
import { FAVS_MAX, SETTINGS_COLLECTION, SETTINGS_ID } from '../lib/settings.js';
import { saveBill, reprintLast } from './bill-save.js';

/** @typedef {import('../lib/types.js').Product} Product */

const PAY_LABELS = { Cash: 'Cash', UPI: 'UPI', Card: 'Card', Credit: 'Credit', Split: 'Split' };
const TOUCH_MAX = 60;
const SUGGEST_MAX = 12;

/**
 * Where other screens plug in (quotations, orders, challans, exchanges):
 * `saveAs(kind)` saves the bill on screen as a quotation or order, `challan()`
 * as a delivery challan. `loadBill(draft)` below takes a bill to finish.
 * @type {{saveAs: null | ((kind: 'quote'|'order') => void), challan: null | (() => void), newProduct: null | ((init: object) => Promise<Product|null>)}}
 */
export const billHooks = { saveAs: null, challan: null, newProduct: null };

// ---------------------------------------------------------------------------
// State kept by the screen

let index = makeIndex([]);
let indexOf = /** @type {unknown} */ (null);
/** The product index, built again only when the product list is a new one. */
function idx() {
  if (indexOf !== S.products) {
    index = makeIndex(S.products);
    indexOf = S.products;
  }
  return index;
}
/**
 * Products found by a store query because the live list stops at the
 * store's query limit (5,000): a shop with more still scans them all.
 */
const fetched = new Map();
export const productOf = (id) => idx().byId.get(id) ?? fetched.get(id) ?? null;

/** A code the live list does not hold, asked of the store by barcode and then by item code. */
async function findInStore(code) {
  if (S.products.length < 5000) return null;
  for (const field of ['barcode', 'sku']) {
    const [p] = await S.store.query('products', { where: [[field, '==', String(code).trim()]], limit: 1 });
    if (p) {
      fetched.set(p.id, p);
      return p;
    }
  }
  return null;
}

export function bill() {
  if (!S.bill || !Array.isArray(S.bill.lines) || !S.bill.mode) S.bill = restoreBill(S.bill);
  return S.bill;
}
export const customerOf = (id = bill().customerId) => (id ? S.customers.find((c) => c.id === id) ?? null : null);
export const places = () => placesOf(S.settings);
export const here = () => counterPlace(places(), prefs.get(KEYS.loc, ''));

/** The bill worked out with this shop's settings, products, offers and the customer. */
export function figures(b = bill()) {
  return billCalc(b, { settings: S.settings, products: productOf, offers: S.offers, customer: customerOf(b.customerId) });
}

function keepDraft() {
  prefs.set(KEYS.draft, S.bill);
}

/** Stock of a product at this counter's place. */
function stockHere(p) {
  const ps = places();
  return ps.length >= 2 ? stockAt(p, here(), ps) : num(p?.stock);
}

// ---------------------------------------------------------------------------
// Drawing

/** @type {HTMLElement|null} */
let root = null;
const q = (sel) => /** @type {HTMLElement|null} */ (root?.querySelector(sel) ?? null);
let rateOk = false;

function mayEditRates() {
  return can('bill.rate') || !!bill().discApprovedBy;
}

function titleOf(b) {
  if (b.onlineNo) return `Bill for online order #${b.onlineNo}`;
  if (b.fromQuote) return 'Bill from quotation';
  return 'New bill';
}

/** Draws the screen and binds its listeners once; the shell calls the clean-up before the next screen. */
function draw(el) {
  render(el);
  const ac = new AbortController();
  bindEvents(el, ac.signal);
  return () => ac.abort();
}

function render(el) {
  root = el;
  const b = bill();
  const touch = !!prefs.get(KEYS.touch, false);
  const ps = places();
  setHtml(el, html`<div class="bill-screen ${touch ? 'touch' : ''}">
  <div class="bill-head">
    <h1 data-title>${titleOf(b)}</h1>
    <div class="seg" data-modes>
      <button type="button" data-mode="retail">Retail</button><button type="button" data-mode="wholesale">Wholesale</button></div>
    <span class="muted" data-incl></span>
    <span class="held" data-held></span>
    <span class="row-actions">
      ${ps.length >= 2 ? html`<select data-loc aria-label="Place">${ps.map((p) => html`<option value="${p}">${p}</option>`)}</select>` : ''}
      ${APP.mode !== 'db' ? html`<button type="button" class="btn small" data-act="display">Customer screen</button>` : ''}
      <button type="button" class="btn small" data-act="reprint" ${prefs.get(KEYS.lastBill, '') ? '' : 'hidden'}>Reprint last bill</button>
      <button type="button" class="btn small" data-act="touch">Touch</button>
      <button type="button" class="btn small" data-act="hold">Hold</button>
      <button type="button" class="btn small ghost" data-act="clear">Clear</button>
    </span>
  </div>
  <div class="bill-grid">
    <section class="bill-main">
      <div class="search-row">
        <input id="billSearch" data-scan-self autocomplete="off" spellcheck="false" placeholder="Scan or type item name / code (3* for three)">
        <button type="button" class="btn" data-act="camera" aria-label="Camera">📷</button>
        <div class="suggest" data-suggest hidden></div>
      </div>
      <div class="quick" data-quick></div>
      <div class="tiles" data-tiles></div>
      <table class="table cart"><thead><tr><th>#</th><th>Item</th><th>Qty</th><th>Rate ₹</th><th>Disc %</th>
        <th data-gstcol>GST</th><th class="num">Amount</th><th></th></tr></thead><tbody data-cart></tbody></table>
      <p class="muted" data-empty>Scan a barcode or type an item name to start the bill.</p>
      ${can('bill.rate') ? html`<button type="button" class="btn small" data-act="loose">+ Item not in list</button>` : ''}
    </section>
    <aside class="bill-side" data-side></aside>
  </div></div>`);
  if (ps.length >= 2) /** @type {HTMLSelectElement} */ (q('[data-loc]')).value = here();
  drawHead();
  drawQuick();
  drawSide();
  drawAll();
}

/** Everything that follows the bill's data: cart, totals, tiles. */
function drawAll() {
  drawCart();
  drawTotals();
  drawTiles();
}

function drawHead() {
  const b = bill();
  root.querySelectorAll('[data-mode]').forEach((x) => x.classList.toggle('on', x.getAttribute('data-mode') === b.mode));
  const s = S.settings;
  const incl = b.mode === 'wholesale' ? s.inclWholesale : s.inclRetail;
  q('[data-incl]').textContent = (incl ? 'Prices include GST' : 'GST added on top of prices') + (s.gstOn ? '' : ' · GST off');
  q('[data-title]').textContent = titleOf(b);
  const held = prefs.get(KEYS.held, []);
  setHtml(q('[data-held]'), html`${(Array.isArray(held) ? held : []).map((h, i) =>
    html`<button type="button" class="btn small held-btn" data-held-i="${i}" translate="no">${h.label}</button>`)}`);
  q('[data-act=touch]').classList.toggle('on', !!prefs.get(KEYS.touch, false));
  const gstOn = !!s.gstOn;
  q('[data-gstcol]').hidden = !gstOn;
}

const priceText = (v) => {
  const t = money(v);
  return t.endsWith('.00') ? t.slice(0, -3) : t;
};

function drawQuick() {
  const favs = favProducts();
  const editable = APP.mode !== 'server' || ['owner', 'manager'].includes(role());
  setHtml(q('[data-quick]'), html`${favs.length ? html`<span class="muted">★ Quick add</span>` : ''}
    ${favs.map((p) => html`<button type="button" class="btn small" data-add="${p.id}">${p.name} · ${priceText(priceFor(p, bill().mode))}</button>`)}
    ${editable ? html`<button type="button" class="link" data-act="favs">Quick-add items</button>` : ''}`);
}

function favProducts() {
  const favs = Array.isArray(S.settings.favs) ? S.settings.favs : [];
  return favs.map((id) => productOf(id)).filter((p) => p && p.active !== false);
}

let touchCat = '';
function drawTiles() {
  const box = q('[data-tiles]');
  if (!box) return;
  if (!prefs.get(KEYS.touch, false)) {
    box.replaceChildren();
    return;
  }
  const favs = favProducts();
  const active = S.products.filter((p) => p.active !== false);
  const cats = [...new Set(active.map((p) => String(p.category || '') || 'Other'))].sort();
  const chips = [...(favs.length ? ['★ Quick add'] : []), ...cats];
  if (!chips.includes(touchCat)) touchCat = chips[0] ?? '';
  const list = touchCat === '★ Quick add' ? favs
    : active.filter((p) => (String(p.category || '') || 'Other') === touchCat).sort((a, b) => String(a.name).localeCompare(String(b.name)));
  setHtml(box, html`<div class="chips">${chips.map((c) => html`<button type="button" class="chip ${c === touchCat ? 'on' : ''}" data-cat="${c}">${c}</button>`)}</div>
    <div class="tile-grid">${list.slice(0, TOUCH_MAX).map((p) => {
      const out = p.trackStock !== false && stockHere(p) <= 0;
      return html`<button type="button" class="tile ${out ? 'out' : ''}" data-add="${p.id}"><b>${p.name}</b>
        <span>${priceText(priceFor(p, bill().mode))}</span><small>${out ? 'No stock' : `stk ${qfmt(stockHere(p))}`}</small></button>`;
    })}</div>`);
}

// The cart: one row per line, each drawn again only when its own figures change.

function lineHints(l, i, onBill, customer) {
  const out = [];
  const p = l.pid ? productOf(l.pid) : null;
  if (p && !l.free && p.trackStock !== false && i === onBill.last.get(l.pid)) {
    const stk = stockHere(p);
    const want = onBill.qty.get(l.pid) ?? 0;
    const unit = p.unit || 'pcs';
    if (stk < want) out.push(`only ${qfmt(stk)} ${unit} in stock${places().length >= 2 ? ' here' : ''}`);
    else if (num(p.minStock) > 0 && want + num(p.minStock) >= stk) out.push(`only ${qfmt(stk - want)} left`);
  }
  const last = customer?.lastRates?.[`${l.pid}|${l.factor || 1}`];
  if (p && !l.free && last && Math.abs(num(last.r) - num(l.rate)) > 0.004) {
    out.push(`Last sold to ${String(customer.name).split(' ')[0]} at ₹${qfmt(last.r)} on ${new Date(num(last.t)).toLocaleDateString('en-IN')}`);
  }
  return out.join(' · ');
}

function rowShape(l, gstOn) {
  const p = l.pid ? productOf(l.pid) : null;
  const units = p && !l.free ? unitsOf(p) : [];
  return [l.pid, !!l.free, !!l.fromChallan, rateOk, gstOn, units.map((u) => `${u.name}:${u.factor}`).join(',')].join('|');
}

function rowHtml(l, i, gstOn) {
  const p = l.pid ? productOf(l.pid) : null;
  const units = p && !l.free ? unitsOf(p) : [];
  const roQty = l.free || !!l.fromChallan;
  const roRate = l.free || !rateOk;
  return html`<tr data-i="${i}" class="${l.free ? 'free' : ''}">
    <td data-no>${i + 1}</td>
    <td><div class="item-name" translate="no">${l.name}${l.free ? ' (FREE)' : ''}</div>
      <div class="sub muted">${l.hsn ? html`HSN ${l.hsn} · ` : ''}${units.length > 1
        ? html`<select data-f="unit" aria-label="Unit">${units.map((u) => html`<option value="${u.factor}">${u.factor > 1 ? `${u.name} (${u.factor})` : u.name}</option>`)}</select>`
        : html`<span>${l.unit}</span>`} <span class="hint" data-hint></span></div></td>
    <td><input class="cell" data-f="qty" inputmode="decimal" aria-label="Qty" ${roQty ? 'readonly' : ''}></td>
    <td><input class="cell" data-f="rate" inputmode="decimal" aria-label="Rate" ${roRate ? 'readonly' : ''}></td>
    <td><input class="cell" data-f="disc" inputmode="decimal" aria-label="Disc %" ${roRate ? 'readonly' : ''}></td>
    ${gstOn ? html`<td data-gst></td>` : ''}
    <td class="num" data-amt></td>
    <td>${l.free ? '' : html`<button type="button" class="icon-btn" data-act="remove" aria-label="Remove">✕</button>`}</td>
  </tr>`;
}

function setCell(row, f, value) {
  const input = /** @type {HTMLInputElement|null} */ (row.querySelector(`[data-f="${f}"]`));
  if (input && document.activeElement !== input && input.value !== value) input.value = value;
}

let calcNow = null;
function drawCart() {
  const b = bill();
  const body = q('[data-cart]');
  if (!body) return;
  rateOk = mayEditRates();
  const gstOn = !!S.settings.gstOn;
  const calc = (calcNow = figures(b));
  const customer = customerOf();
  const onBill = { qty: new Map(), last: new Map() };
  b.lines.forEach((l, i) => {
    if (!l.pid) return;
    onBill.qty.set(l.pid, r2((onBill.qty.get(l.pid) ?? 0) + num(l.qty) * (num(l.factor) || 1)));
    if (!l.free) onBill.last.set(l.pid, i);
  });
  const rows = /** @type {HTMLTableRowElement[]} */ ([...body.children]);
  b.lines.forEach((l, i) => {
    const shape = rowShape(l, gstOn);
    let row = rows[i];
    if (!row || row.dataset.shape !== shape) {
      const fresh = /** @type {HTMLTableRowElement} */ (elFrom(html`<table><tbody>${rowHtml(l, i, gstOn)}</tbody></table>`).querySelector('tr'));
      fresh.dataset.shape = shape;
      if (row) row.replaceWith(fresh);
      else body.append(fresh);
      row = fresh;
      rows[i] = fresh;
    }
    const cl = calc.lines[i];
    const sig = JSON.stringify([l.name, l.qty, l.rate, l.disc, l.factor, cl.total, calc.lineDisc[i], l.pid && productOf(l.pid)?.stock, customer?.id]);
    if (row.dataset.sig === sig) return;
    row.dataset.sig = sig;
    setCell(row, 'qty', String(l.qty));
    setCell(row, 'rate', String(l.rate));
    setCell(row, 'disc', num(l.disc) > 0 ? String(l.disc) : '');
    const disc = /** @type {HTMLInputElement} */ (row.querySelector('[data-f=disc]'));
    disc.placeholder = calc.lineDisc[i] > 0 ? `${qfmt(calc.lineDisc[i])} auto` : '';
    const unit = /** @type {HTMLSelectElement|null} */ (row.querySelector('[data-f=unit]'));
    if (unit) unit.value = String(l.factor || 1);
    const gst = row.querySelector('[data-gst]');
    if (gst) gst.textContent = `${qfmt(cl.gst)}%`;
    row.querySelector('[data-amt]').textContent = money(cl.total);
    row.querySelector('[data-hint]').textContent = lineHints(l, i, onBill, customer);
  });
  for (let i = rows.length - 1; i >= b.lines.length; i--) rows[i].remove();
  q('[data-empty]').hidden = b.lines.length > 0;
}

function drawSide() {
  const box = q('[data-side]');
  if (!box) return;
  const b = bill();
  const cust = customerOf();
  const ordered = [...S.customers].sort((x, y) => Number((y.type === b.mode) - Number(x.type === b.mode)) ||
    String(x.name).localeCompare(String(y.name)));
  const since = cust && num(cust.balanceSince) > 0 ? Math.max(0, Math.floor((Date.now() - num(cust.balanceSince)) / DAY_MS)) : 0;
  const team = APP.mode === 'server' && feat('team');
  const salesmen = team ? S.users.filter((u) => u.active !== false) : [];
  const collect = screenDef('customers')?.hooks?.collect;
  keepFocus(box, () => setHtml(box, html`
    <label class="field"><span>Customer</span><select data-f="customer">
      <option value="">Walk-in customer</option>
      ${ordered.map((c) => html`<option value="${c.id}">${c.name}${c.phone ? ` · ${c.phone}` : ''}${c.type === 'wholesale' ? ' (W)' : ''}</option>`)}
    </select></label>
    ${cust ? html`<div class="cust-info muted">
      ${cust.gstin ? html`<div>GSTIN ${cust.gstin}</div>` : ''}${cust.state ? html`<div>${stateLabel(cust.state)}</div>` : ''}
      ${loyaltyOn(S.settings) ? html`<div>Points: ${qfmt(cust.points)}${canRedeem(cust.points, S.settings)
        ? html` · <label>Use <input class="cell" data-f="points" inputmode="numeric" value="${b.points}"></label>` : ''}</div>` : ''}
      ${num(cust.balance) > 0.004 ? html`<div class="warn">Old balance ${money(cust.balance)} · ${since} days
        ${collect && can('payments') ? html`<button type="button" class="btn small" data-act="collect">Collect</button>` : ''}</div>` : ''}
    </div>` : ''}
    <div class="two">
      <label class="field"><span>Bill date</span><input type="date" data-f="date" value="${b.date}" ${can('bill.backdate') ? '' : 'disabled'}></label>
      <label class="field"><span>Bill discount ₹</span><input data-f="billDisc" inputmode="decimal" value="${b.billDisc}" ${mayEditRates() ? '' : 'readonly'}></label>
    </div>
    <label class="field"><span>Coupon</span><input data-f="coupon" value="${b.coupon}" autocomplete="off"></label>
    ${salesmen.length ? html`<label class="field"><span>Salesman</span><select data-f="salesman"><option value="">—</option>
      ${salesmen.map((u) => html`<option value="${u.id}">${u.name}</option>`)}</select></label>` : ''}
    <div class="totals" data-totals></div>
    <div class="pay" data-pay></div>`));
  /** @type {HTMLSelectElement} */ (box.querySelector('[data-f=customer]')).value = cust ? cust.id : '';
  const sm = /** @type {HTMLSelectElement|null} */ (box.querySelector('[data-f=salesman]'));
  if (sm) sm.value = b.salesman || '';
}

/** Draws again keeping the focused field (by its data-f) and its cursor. */
function keepFocus(box, fn) {
  const a = /** @type {HTMLInputElement|null} */ (document.activeElement);
  const key = a && box.contains(a) ? a.getAttribute('data-f') : null;
  const pos = key && 'selectionStart' in a ? [a.selectionStart, a.selectionEnd] : null;
  fn();
  if (!key) return;
  const again = /** @type {HTMLInputElement|null} */ (box.querySelector(`[data-f="${key}"]`));
  if (!again) return;
  again.focus();
  try {
    if (pos) again.setSelectionRange(pos[0], pos[1]);
  } catch {
    /* not a text field */
  }
}

function drawTotals() {
  const b = bill();
  const box = q('[data-totals]');
  const pay = q('[data-pay]');
  if (!box || !pay) return;
  const calc = calcNow ?? figures(b);
  const s = S.settings;
  const qty = r2(b.lines.reduce((t, l) => t + num(l.qty), 0));
  const row = (label, v, cls = '') => html`<div class="trow ${cls}"><span>${label}</span><b>${v}</b></div>`;
  setHtml(box, html`${row(`${b.lines.length} items · qty ${qfmt(qty)}`, money(calc.gross))}
    ${num(b.billDisc) > 0 ? row('Bill discount', `− ${money(Math.min(num(b.billDisc), calc.gross))}`) : ''}
    ${calc.pointsValue > 0 ? row(`Points used (${Math.floor(num(b.points))})`, `− ${money(calc.pointsValue)}`) : ''}
    ${calc.offers.map((o) => row(o.name, o.amount ? `− ${money(o.amount)}` : ''))}
    ${calc.couponErr ? html`<div class="err">${calc.couponErr}</div>` : ''}
    ${s.gstOn ? html`${row('Taxable value', money(calc.taxable))}${calc.interstate || calc.igst > 0 ? row('IGST', money(calc.igst))
      : html`${row('CGST', money(calc.cgst))}${row('SGST', money(calc.sgst))}`}` : ''}
    ${calc.roundOff ? row('Round off', `${calc.roundOff > 0 ? '+' : '−'} ${money(Math.abs(calc.roundOff))}`) : ''}
    ${row('Total', money(calc.total), 'grand')}`);

  const modes = PAY_MODES.filter((m) => m !== 'Credit' || can('credit.give'));
  if (!modes.includes(b.payMode)) b.payMode = 'Cash';
  const collect = toCollect(b, calc);
  const received = receivedOf(b, calc);
  const cust = customerOf();
  const due = r2(calc.total - Math.min(received, calc.total) - (b.exchange ? Math.min(num(b.exchange.amt), calc.total) : 0));
  const change = b.payMode === 'Cash' ? r2(received - collect) : 0;
  keepFocus(pay, () => setHtml(pay, html`
    <div class="seg pay-modes">${modes.map((m) => html`<button type="button" data-pay="${m}" class="${m === b.payMode ? 'on' : ''}">${PAY_LABELS[m]}</button>`)}</div>
    ${b.payMode === SPLIT ? html`<p class="muted">Part cash, part UPI / card</p><div class="three">${SPLIT_MODES.map((m) =>
      html`<label class="field"><span>${m}</span><input data-f="split-${m}" inputmode="decimal" value="${b.splits?.[m] ?? ''}"></label>`)}</div>`
      : html`<label class="field"><span>Received ₹</span><input data-f="paid" inputmode="decimal"
        value="${b.paidTouched ? b.paid : String(collect)}"></label>`}
    ${b.payMode === 'Cash' && calc.total > 0 ? html`<div class="notes">${cashNotes(calc.total).map((v) =>
      html`<button type="button" class="btn small" data-note="${v}">${priceText(v)}</button>`)}</div>` : ''}
    ${change > 0.004 ? html`<div class="trow change"><span>Return change</span><b>${money(change)}</b></div>`
      : due > 0.004 && calc.total > 0 ? html`<div class="trow due"><span>Balance due</span><b>${money(due)}</b></div>` : ''}
    ${due > 0.004 && !cust && calc.total > 0 ? html`<p class="warn">Pick a customer to keep an unpaid balance (udhaar).</p>` : ''}
    <button type="button" class="btn primary big" data-act="save" ${S.saving || !b.lines.length ? 'disabled' : ''}>Save bill  (F9)</button>
    ${billHooks.saveAs ? html`<button type="button" class="btn" data-act="quote">${can('bill') ? 'Save as quotation / order instead' : 'Save order'}</button>` : ''}
    ${billHooks.challan ? html`<button type="button" class="btn" data-act="challan">Delivery challan</button>` : ''}`));
  broadcastCart(calc);
}

// ---------------------------------------------------------------------------
// The customer display's feed

let channel = null;
function displayChannel() {
  if (channel === null) channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('xj-display') : false;
  return channel || null;
}

function broadcastCart(calc) {
  const ch = displayChannel();
  if (!ch) return;
  const b = bill();
  const s = S.settings;
  ch.postMessage({
    type: 'cart', shop: s.shopName,
    lines: calc.lines.map((l) => ({ name: l.free ? `${l.name} (FREE)` : String(l.name), qty: `${qfmt(l.qty)} ${l.unit || ''}`.trim(), total: l.total })),
    total: calc.total, payMode: b.payMode,
    upi: b.payMode === 'UPI' && s.upiId && calc.total > 0 ? upiLink({ pa: s.upiId, pn: s.shopName, am: calc.total, tn: `Bill ${s.shopName}` }) : '',
  });
}

/** After a save: the display thanks the customer and shows the change. */
export function broadcastDone(total, change) {
  displayChannel()?.postMessage({ type: 'done', total, change, shop: S.settings.shopName });
}

// ---------------------------------------------------------------------------
// Changing the bill

/** Replaces the bill's lines with `lines`, keeps the draft and redraws what follows. */
function changed() {
  keepDraft();
  if (!root?.isConnected) return;
  drawAll();
}

/** Adds a product to the bill (`addToCart`). */
export function addToCart(product, qty = 1, factor = 1) {
  S.bill = addToBill(bill(), product, qty, factor, productOf);
  changed();
}

/**
 * A code from the search box or a scanner: a scale label, else a product's
 * code. False when no product has it.
 */
export function addCodeToCart(code, qty = 1) {
  const sc = parseScale(code, S.settings, S.products, bill().mode);
  if (sc) {
    addToCart(sc.product, sc.qty, 1);
    toast(`Added ${scaleToast(sc)}`);
    return true;
  }
  const hit = idx().findByCode(code);
  if (!hit) return false;
  addToCart(hit.product, qty, hit.factor);
  const unit = unitsOf(hit.product).find((u) => u.factor === hit.factor);
  toast(hit.factor > 1 ? `Added ${hit.product.name} (${unit?.name})` : `Added ${hit.product.name}`);
  return true;
}

function setMode(mode, auto = false) {
  const b = bill();
  if (b.mode === mode) return;
  S.bill = { ...b, mode, autoMode: auto, lines: priceLines(b.lines, mode, productOf) };
  drawHead();
  drawQuick();
  changed();
}

function setCustomer(id) {
  const b = bill();
  const c = customerOf(id);
  S.bill = { ...b, customerId: c ? c.id : '', points: '' };
  if (c?.type === 'wholesale' && b.mode === 'retail') {
    setMode('wholesale', true);
    toast(`Switched to wholesale prices for ${c.name}`);
  } else if (c && c.type !== 'wholesale' && b.mode === 'wholesale') {
    setMode('retail');
  }
  drawSide();
  changed();
}

/** A new bill in place of the one on screen (after a save, Clear, Hold). */
export function replaceBill(mode = bill().mode) {
  S.bill = newBill(mode);
  keepDraft();
  if (root?.isConnected) render(root);
}

/** Takes a bill to finish from another screen (quotation, challan, online order, exchange). */
export function loadBill(draft) {
  S.bill = restoreBill(draft);
  keepDraft();
}

function hold() {
  const b = bill();
  if (!b.lines.length) return void toast('Nothing to hold');
  prefs.set(KEYS.held, holdBill(prefs.get(KEYS.held, []), b, customerOf()?.name ?? '', figures(b).total));
  replaceBill(b.mode);
  toast('Bill held. Tap it at the top to resume.');
}

function resume(i) {
  const held = prefs.get(KEYS.held, []);
  const h = Array.isArray(held) ? held[i] : null;
  if (!h) return;
  let rest = held.filter((_, j) => j !== i);
  const b = bill();
  if (b.lines.length) rest = holdBill(rest, b, customerOf()?.name ?? '', figures(b).total);
  prefs.set(KEYS.held, rest);
  S.bill = restoreBill(h.bill);
  keepDraft();
  render(root);
}

async function clearBill() {
  if (bill().lines.length && !(await confirmBox('Clear this bill?', 'All items on the current bill will be removed.', 'Clear', true))) return;
  replaceBill(bill().mode);
}

function removeLine(i) {
  const b = bill();
  const line = b.lines[i];
  if (!line) return;
  const before = b.lines;
  S.bill = { ...b, lines: priceLines(b.lines.filter((_, j) => j !== i), b.mode, productOf) };
  changed();
  toastAction(`Removed ${line.name}`, 'Undo', () => {
    S.bill = { ...bill(), lines: before };
    changed();
  });
}

/** A cashier without `bill.rate` asks the owner or a manager once for this bill. */
async function unlockRates() {
  if (mayEditRates() || APP.mode !== 'server') return;
  const name = await askApproval('Changing a rate or giving a discount on this bill needs the owner or a manager.');
  if (!name) return;
  S.bill = { ...bill(), discApprovedBy: name };
  keepDraft();
  drawSide();
  drawAll();
  toast(`Allowed by ${name}`);
}

// ---------------------------------------------------------------------------
// The search box

let hits = [];
let sel = 0;

function showSuggest(text) {
  const box = q('[data-suggest]');
  const { text: t } = splitQty(text);
  if (!t) {
    box.hidden = true;
    hits = [];
    return;
  }
  hits = idx().search(t, SUGGEST_MAX);
  sel = 0;
  drawSuggest(t);
}

function drawSuggest(t) {
  const box = q('[data-suggest]');
  box.hidden = false;
  const mode = bill().mode;
  setHtml(box, hits.length ? html`${hits.map((p, i) => {
    const stk = stockHere(p);
    return html`<button type="button" class="sug ${i === sel ? 'sel' : ''}" data-sug="${i}">
      <b translate="no">${p.name}</b> <small class="muted">${p.sku || p.barcode || ''}</small>
      <small class="${p.trackStock !== false && stk <= 0 ? 'warn' : 'muted'}">stk ${qfmt(stk)}</small>
      <span>${money(priceFor(p, mode))}</span></button>`;
  })}` : html`<div class="muted sug-none">No matching item.</div>
    ${can('products.edit') ? html`<button type="button" class="sug" data-act="newprod">+ Add “${t.slice(0, 30)}” as new product</button>` : ''}`);
}

function searchEnter(input) {
  const raw = input.value;
  const { qty, text } = splitQty(raw);
  const b = bill();
  if (!raw.trim()) {
    if (b.lines.length) /** @type {HTMLElement|null} */ (q('[data-f=paid]') ?? q('[data-f="split-Cash"]'))?.focus();
    return;
  }
  if (!text) return;
  if (addCodeToCart(text, qty)) {
    input.value = '';
    q('[data-suggest]').hidden = true;
    return;
  }
  const list = idx().search(text, SUGGEST_MAX);
  if (list.length) {
    addToCart(list[Math.min(sel, list.length - 1)], qty, 1);
    input.value = '';
    q('[data-suggest]').hidden = true;
    return;
  }
  if (!text.includes(' ') && text.length >= 4) {
    input.value = '';
    q('[data-suggest]').hidden = true;
    codeFromStore(text, qty);
    return;
  }
  hits = [];
  drawSuggest(text);
}

export function focusSearch() {
  /** @type {HTMLInputElement|null} */ (document.querySelector('#billSearch'))?.focus();
}

// ---------------------------------------------------------------------------
// Unknown codes and new products

/** "Code not found": link the code to a product, or make a new product with it. */
export function unknownCode(code, qty = 1) {
  const edit = can('products.edit');
  modal({
    title: 'Code not found',
    body: html`<p>No product has the code <b translate="no">${code}</b>.</p>
      ${edit ? html`<label class="field"><span>Link it to a product</span><input data-f="find" autocomplete="off" placeholder="Search products"></label>
      <div class="link-list" data-list></div>` : ''}`,
    foot: html`${edit ? html`<button type="button" class="btn primary" data-act="new">+ Add as new product</button>` : ''}
      <button type="button" class="btn ghost" data-act="close">Close</button>`,
    onMount(box, close) {
      const list = box.querySelector('[data-list]');
      const find = /** @type {HTMLInputElement|null} */ (box.querySelector('[data-f=find]'));
      find?.addEventListener('input', () => setHtml(list, html`${idx().search(find.value, 8).map((p) =>
        html`<button type="button" class="sug" data-link="${p.id}"><b translate="no">${p.name}</b> <small class="muted">${p.barcode || ''}</small></button>`)}`));
      box.addEventListener('click', async (e) => {
        const t = /** @type {HTMLElement} */ (e.target).closest('[data-link],[data-act]');
        if (!t) return;
        if (t.getAttribute('data-act') === 'close') return close();
        if (t.getAttribute('data-act') === 'new') {
          close();
          const printable = /^[\x20-\x7e]{1,40}$/.test(code);
          const p = await newProduct(printable ? { barcode: code } : { name: code.slice(0, 80) });
          if (p) addToCart(p, qty, 1);
          return;
        }
        const p = productOf(t.getAttribute('data-link'));
        if (!p) return;
        try {
          const fields = p.barcode ? { altCodes: [...new Set([...(p.altCodes ?? []), code])] } : { barcode: code };
          await S.store.patch('products', p.id, fields);
          toast(`Code linked to ${p.name}`);
          close();
          addToCart({ ...p, ...fields }, qty, 1);
        } catch (err) {
          toast(err?.message ?? String(err), true);
        }
      });
    },
  });
}

/**
 * A new product for the bill: the product form of the products screen when
 * it offers one, else a short form (name, price, GST).
 * @returns {Promise<Product|null>}
 */
function newProduct(init) {
  if (billHooks.newProduct) return billHooks.newProduct(init);
  return new Promise((resolve) => {
    let made = null;
    modal({
      title: 'New product',
      body: html`<form novalidate data-form>
        <label class="field"><span>Item name</span><input name="name" value="${init.name ?? ''}"></label>
        <label class="field"><span>Barcode</span><input name="barcode" value="${init.barcode ?? ''}" data-scan-code></label>
        <div class="two"><label class="field"><span>Price ₹</span><input name="retail" inputmode="decimal"></label>
        <label class="field"><span>GST %</span><select name="gst">${GST_RATES.map((g) => html`<option value="${g}" ${g === DEFAULT_GST ? 'selected' : ''}>${g}</option>`)}</select></label></div>
        <p class="err" data-err></p><button type="submit" hidden></button></form>`,
      foot: html`<button type="button" class="btn primary" data-act="ok">Save product</button>`,
      onMount(box, close) {
        const form = /** @type {HTMLFormElement} */ (box.querySelector('form'));
        const ok = async (e) => {
          e?.preventDefault();
          const f = new FormData(form);
          const name = String(f.get('name') ?? '').trim();
          if (!name) return void (box.querySelector('[data-err]').textContent = 'Enter the item name');
          const id = newId('products');
          const now = Date.now();
          const doc = { name, sku: '', barcode: String(f.get('barcode') ?? '').trim(), altCodes: [], category: '', brand: '', unit: 'pcs',
            retail: Math.max(0, r2(readNumber(f.get('retail')) || 0)), wholesale: '', cost: '', hsn: '', gst: num(f.get('gst')),
            trackStock: true, stock: 0, minStock: 0, active: true, createdAt: now, updatedAt: now };
          try {
            await S.store.put('products', id, doc);
            made = { ...doc, id };
            S.products = [...S.products, made];
            close();
          } catch (err) {
            box.querySelector('[data-err]').textContent = err?.message ?? String(err);
          }
        };
        form.addEventListener('submit', ok);
        box.querySelector('[data-act=ok]').addEventListener('click', ok);
      },
      onClose: () => resolve(made),
    });
  });
}

function looseItem() {
  if (!need('bill.rate')) return;
  modal({
    title: 'Add an item to this bill only',
    body: html`<form novalidate data-form>
      <label class="field"><span>Item name</span><input name="name"></label>
      <div class="three"><label class="field"><span>Qty</span><input name="qty" value="1" inputmode="decimal"></label>
      <label class="field"><span>Rate ₹</span><input name="rate" inputmode="decimal"></label>
      <label class="field"><span>GST %</span><select name="gst">${GST_RATES.map((g) => html`<option value="${g}" ${g === DEFAULT_GST ? 'selected' : ''}>${g}</option>`)}</select></label></div>
      <p class="muted">This item is not saved to your product list and doesn't affect stock.</p>
      <p class="err" data-err></p><button type="submit" hidden></button></form>`,
    foot: html`<button type="button" class="btn primary" data-act="ok">Add to bill</button>`,
    onMount(box, close) {
      const form = /** @type {HTMLFormElement} */ (box.querySelector('form'));
      const ok = (e) => {
        e?.preventDefault();
        const f = new FormData(form);
        const name = String(f.get('name') ?? '').trim();
        const rate = cleanRate(f.get('rate'));
        if (!name) return void (box.querySelector('[data-err]').textContent = 'Enter the item name');
        if (rate === null || rate < 0) return void (box.querySelector('[data-err]').textContent = 'Check the rate');
        const b = bill();
        S.bill = { ...b, lines: [...b.lines, looseLine(name, cleanQty(f.get('qty')) ?? 1, rate, f.get('gst'))] };
        changed();
        close();
      };
      form.addEventListener('submit', ok);
      box.querySelector('[data-act=ok]').addEventListener('click', ok);
    },
  });
}

function editFavs() {
  let picked = favProducts().map((p) => p.id);
  modal({
    title: 'Quick-add items',
    wide: true,
    body: html`<input data-f="find" autocomplete="off" placeholder="Search products"><p class="muted" data-count></p><div class="fav-list" data-list></div>`,
    foot: html`<button type="button" class="btn primary" data-act="ok">Save</button>`,
    onMount(box, close) {
      const find = /** @type {HTMLInputElement} */ (box.querySelector('[data-f=find]'));
      const drawList = () => {
        const list = find.value.trim() ? idx().search(find.value, 40) : [...picked.map(productOf).filter(Boolean), ...S.products.slice(0, 40)];
        const seen = new Set();
        setHtml(box.querySelector('[data-list]'), html`${list.filter((p) => !seen.has(p.id) && seen.add(p.id)).map((p) =>
          html`<label class="fav"><input type="checkbox" data-pick="${p.id}" ${picked.includes(p.id) ? 'checked' : ''}> ${p.name}</label>`)}`);
        box.querySelector('[data-count]').textContent = `${picked.length} of ${FAVS_MAX} picked`;
      };
      find.addEventListener('input', drawList);
      box.addEventListener('change', (e) => {
        const t = /** @type {HTMLInputElement} */ (e.target);
        const id = t.getAttribute('data-pick');
        if (!id) return;
        if (t.checked && picked.length >= FAVS_MAX) {
          t.checked = false;
          return void toast(`Up to ${FAVS_MAX} quick-add items`, true);
        }
        picked = t.checked ? [...picked, id] : picked.filter((x) => x !== id);
        box.querySelector('[data-count]').textContent = `${picked.length} of ${FAVS_MAX} picked`;
      });
      box.querySelector('[data-act=ok]').addEventListener('click', async () => {
        try {
          await S.store.patch(SETTINGS_COLLECTION, SETTINGS_ID, { favs: picked });
          close();
        } catch (err) {
          toast(err?.message ?? String(err), true);
        }
      });
      drawList();
    },
  });
}

function openDisplay() {
  const w = window.open(`${location.pathname}#display`, 'xj-display', 'width=1000,height=700');
  if (!w) return void toast('Allow pop-ups to open the customer screen', true);
  setTimeout(() => drawTotals(), 800);
}

// ---------------------------------------------------------------------------
// Events: one listener per kind on the screen

function bindEvents(el, signal) {
  const search = () => /** @type {HTMLInputElement} */ (q('#billSearch'));
  let blurTimer = 0;
  el.addEventListener('input', (e) => {
    if (/** @type {HTMLElement} */ (e.target).id === 'billSearch') showSuggest(search().value);
  }, { signal });
  el.addEventListener('keydown', (e) => {
    if (/** @type {HTMLElement} */ (e.target).id !== 'billSearch') return;
    const box = q('[data-suggest]');
    if (e.key === 'Enter') {
      e.preventDefault();
      searchEnter(search());
    } else if ((e.key === 'ArrowDown' || e.key === 'ArrowUp') && hits.length && !box.hidden) {
      e.preventDefault();
      sel = (sel + (e.key === 'ArrowDown' ? 1 : -1) + hits.length) % hits.length;
      drawSuggest(search().value);
    } else if (e.key === 'Escape' && !box.hidden) {
      e.stopPropagation();
      box.hidden = true;
    }
  }, { signal });
  el.addEventListener('focusout', (e) => {
    if (/** @type {HTMLElement} */ (e.target).id !== 'billSearch') return;
    clearTimeout(blurTimer);
    blurTimer = setTimeout(() => {
      const box = q('[data-suggest]');
      if (box) box.hidden = true;
    }, 150);
  }, { signal });

  el.addEventListener('click', (e) => {
    const t = /** @type {HTMLElement} */ (e.target);
    const sug = /** @type {HTMLElement|null} */ (t.closest('[data-sug]'));
    if (sug) {
      const p = hits[Number(sug.dataset.sug)];
      const { qty } = splitQty(search().value);
      if (p) addToCart(p, qty, 1);
      search().value = '';
      q('[data-suggest]').hidden = true;
      return focusSearch();
    }
    const add = /** @type {HTMLElement|null} */ (t.closest('[data-add]'));
    if (add) {
      const p = productOf(add.dataset.add);
      if (p) addToCart(p, 1, 1);
      return;
    }
    const m = t.closest('[data-mode]');
    if (m) return setMode(m.getAttribute('data-mode') === 'wholesale' ? 'wholesale' : 'retail');
    const held = t.closest('[data-held-i]');
    if (held) return resume(Number(held.getAttribute('data-held-i')));
    const pm = t.closest('[data-pay]');
    if (pm && pm.tagName === 'BUTTON') {
      S.bill = { ...bill(), payMode: /** @type {any} */ (pm.getAttribute('data-pay')), paidTouched: false, paid: '' };
      keepDraft();
      return drawTotals();
    }
    const note = t.closest('[data-note]');
    if (note) {
      S.bill = { ...bill(), paid: note.getAttribute('data-note'), paidTouched: true };
      keepDraft();
      return drawTotals();
    }
    const cat = t.closest('[data-cat]');
    if (cat) {
      touchCat = cat.getAttribute('data-cat');
      return drawTiles();
    }
    const cell = /** @type {HTMLInputElement|null} */ (t.closest('input.cell[readonly], [data-f=billDisc][readonly]'));
    if (cell && ['rate', 'disc', 'billDisc'].includes(cell.getAttribute('data-f')) && !cell.closest('tr.free')) return void unlockRates();
    const act = t.closest('[data-act]')?.getAttribute('data-act');
    switch (act) {
      case 'remove':
        return removeLine(Number(t.closest('tr').dataset.i));
      case 'hold':
        return hold();
      case 'clear':
        return void clearBill();
      case 'touch':
        prefs.set(KEYS.touch, !prefs.get(KEYS.touch, false));
        root.querySelector('.bill-screen').classList.toggle('touch', !!prefs.get(KEYS.touch, false));
        drawHead();
        return drawTiles();
      case 'camera':
        return scanPhoto((code) => scan(code));
      case 'loose':
        return looseItem();
      case 'favs':
        return editFavs();
      case 'display':
        return openDisplay();
      case 'reprint':
        return void reprintLast();
      case 'save':
        return void saveBill();
      case 'quote':
        return billHooks.saveAs?.(can('bill') ? 'quote' : 'order');
      case 'challan':
        return billHooks.challan?.();
      case 'collect':
        return screenDef('customers')?.hooks?.collect?.(bill().customerId);
      case 'newprod': {
        const { text } = splitQty(search().value);
        search().value = '';
        q('[data-suggest]').hidden = true;
        return void newProduct(/^\d{6,}$/.test(text) ? { barcode: text } : { name: text }).then((p) => p && addToCart(p, 1, 1));
      }
      default:
    }
  }, { signal });

  el.addEventListener('input', (e) => {
    const t = /** @type {HTMLInputElement} */ (e.target);
    const f = t.getAttribute('data-f');
    if (!f) return;
    const row = t.closest('tr');
    const b = bill();
    if (row && (f === 'qty' || f === 'rate' || f === 'disc')) {
      const i = Number(row.dataset.i);
      const l = b.lines[i];
      if (!l) return;
      let line = l;
      if (f === 'qty') {
        const n = readNumber(t.value);
        if (!(n > 0) || cleanQty(t.value) === null) return;
        line = { ...l, qty: cleanQty(t.value) };
      } else if (f === 'rate') {
        const n = cleanRate(t.value);
        if (n === null) return;
        line = { ...l, rate: n, rateEdited: true };
      } else {
        line = { ...l, disc: cleanDisc(t.value) || '' };
      }
      const lines = b.lines.map((x, j) => (j === i ? line : x));
      S.bill = { ...b, lines: f === 'qty' ? priceLines(lines, b.mode, productOf) : lines };
      keepDraft();
      drawCart();
      drawTotals();
      return;
    }
    if (f === 'paid') S.bill = { ...b, paid: t.value, paidTouched: true };
    else if (f.startsWith('split-')) S.bill = { ...b, splits: { ...b.splits, [f.slice(6)]: t.value } };
    else if (f === 'billDisc') S.bill = { ...b, billDisc: t.value };
    else if (f === 'coupon') S.bill = { ...b, coupon: t.value.toUpperCase() };
    else if (f === 'points') {
      const c = customerOf();
      const without = figures({ ...b, points: '' });
      S.bill = { ...b, points: String(pointsToUse(t.value, c?.points, without.total, 0, S.settings) || '') };
    } else return;
    keepDraft();
    calcNow = figures();
    drawTotals();
  }, { signal });

  el.addEventListener('change', (e) => {
    const t = /** @type {HTMLInputElement} */ (e.target);
    const f = t.getAttribute('data-f');
    const row = t.closest('tr');
    const b = bill();
    if (row && f) {
      const i = Number(row.dataset.i);
      const l = b.lines[i];
      if (!l) return;
      if (f === 'qty') {
        const n = cleanQty(t.value);
        if (n === null) {
          toast(`Quantity too large — check “${l.name}”`, true);
          t.value = String(l.qty);
          return;
        }
        const lines = b.lines.map((x, j) => (j === i ? { ...x, qty: n } : x));
        S.bill = { ...b, lines: priceLines(lines, b.mode, productOf) };
        t.value = String(n);
      } else if (f === 'rate') {
        const n = cleanRate(t.value);
        if (n === null) toast(`Rate too large — check “${l.name}”`, true);
        t.value = String(n === null ? l.rate : n);
        if (n !== null) S.bill = { ...b, lines: b.lines.map((x, j) => (j === i ? { ...x, rate: n, rateEdited: true } : x)) };
      } else if (f === 'disc') {
        t.value = cleanDisc(t.value) ? String(cleanDisc(t.value)) : '';
      } else if (f === 'unit') {
        const factor = num(t.value) || 1;
        const p = productOf(l.pid);
        const u = p ? unitsOf(p).find((x) => x.factor === factor) : null;
        const lines = b.lines.map((x, j) => (j === i ? { ...x, factor, unit: u?.name ?? x.unit, rateEdited: false } : x));
        S.bill = { ...b, lines: priceLines(lines, b.mode, productOf) };
      }
      return changed();
    }
    if (f === 'customer') return setCustomer(t.value);
    if (f === 'date') {
      S.bill = { ...b, date: parseYmd(t.value) !== null ? t.value : ymd(Date.now()) };
      t.value = S.bill.date;
      return keepDraft();
    }
    if (f === 'salesman') {
      S.bill = { ...b, salesman: t.value };
      return keepDraft();
    }
    if (t.matches('[data-loc]')) {
      prefs.set(KEYS.loc, t.value);
      toast(`This counter now sells from ${t.value}`);
      return drawAll();
    }
  }, { signal });

  el.addEventListener('keydown', (e) => {
    const t = /** @type {HTMLElement} */ (e.target);
    if (e.key !== 'Enter') return;
    if (t.matches('input.cell')) {
      e.preventDefault();
      t.dispatchEvent(new Event('change', { bubbles: true }));
      focusSearch();
    } else if (t.matches('[data-f=paid]')) {
      e.preventDefault();
      saveBill();
    }
  }, { signal });
}

/** A scan on the bill screen: added, or the unknown-code dialog. */
/** A code the live list does not hold: from the store, else the unknown-code dialog. */
async function codeFromStore(code, qty) {
  let p = null;
  try {
    p = await findInStore(code);
  } catch {
    /* offline: the code is unknown here */
  }
  if (!p) return unknownCode(code, qty);
  addToCart(p, qty, 1);
  toast(`Added ${p.name}`);
}

export function scan(code) {
  const { qty, text } = splitQty(/** @type {HTMLInputElement|null} */ (q('#billSearch'))?.value ?? '');
  const search = /** @type {HTMLInputElement|null} */ (q('#billSearch'));
  const n = search && !text && /\*\s*$/.test(search.value) ? qty : 1;
  if (search && n !== 1) search.value = '';
  if (!addCodeToCart(code, n)) codeFromStore(code, n);
}

/** A scan on a screen without its own use for it: the product's name, price and stock, or the unknown-code dialog. */
export function scanElsewhere(code) {
  const hit = idx().findByCode(code);
  if (!hit) return unknownCode(code);
  const p = hit.product;
  toast(`${p.name} · ${money(p.retail)} · stock ${qfmt(stockHere(p))}`);
}

/** On a data change: the cart, totals, customer list and touch tiles, nothing else. */
function onData() {
  if (!root?.isConnected) return;
  const b = bill();
  if (b.customerId && S.synced && !customerOf()) S.bill = { ...b, customerId: '' };
  calcNow = null;
  drawHead();
  drawQuick();
  drawSide();
  drawAll();
}

export const billScreen = {
  id: 'bill',
  label: 'New bill',
  icon: '🧾',
  draw,
  onData,
  afterShow: focusSearch,
  hooks: {
    // F1 opens the bill on screen: a bill with items is never thrown away by a key.
    newBill: focusSearch,
    focusSearch,
    save: () => saveBill(),
    scan,
    addProduct: (p) => addToCart(p, 1, 1),
    loadBill,
  },
};
