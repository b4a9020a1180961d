// Saving the bill on screen: the checks in order, the owner's consent for a
// big discount, the credit limit, the UPI dialog, then the number from the
// counter and one save of the bill with every movement it makes. After it:
// the preview, the customer display, the cash drawer, alerts, printing and
// e-mail. Reprinting the last bill of this counter is here too.

import { html } from '../lib/html.js';
import { num, money, qfmt } from '../lib/money.js';
import { SPLIT } from '../lib/gst.js';
import { pointsOnSave } from '../lib/prices.js';
import { checkBillAlerts } from '../lib/alerts.js';
import { qr, qrSVG, upiLink } from '../lib/codes/index.js';
import { billTime, billOps, settlePayment, typedDiscPct } from '../lib/bill.js';
import { createStock } from '../lib/stock.js';
import { S, APP, SESSION, role } from '../shell/state.js';
import { prefs, KEYS } from '../shell/prefs.js';
import { can, need, feat } from '../shell/access.js';
import { modal, toast, confirmBox } from '../shell/ui.js';
import { askApproval } from '../shell/pin-approval.js';
import { saveAll } from '../shell/saves.js';
import { STORAGE_FULL } from '../shell/local-store.js';
import { showInvoice } from '../print/preview.js';
import { printInvoice, openDrawer, pageFor } from '../print/print.js';
import { pdfFileName } from '../lib/layouts/invoice-text.js';
import { bill, customerOf, figures, places, here, replaceBill, focusSearch, broadcastDone, productOf } from './bill.js';

const PAISA = 0.004;

/**
 * "Scan to pay by UPI". Resolves "paid", "credit" (give udhaar) or "back".
 * @param {number} amount
 * @param {boolean} offerCredit
 * @returns {Promise<'paid'|'credit'|'back'>}
 */
function upiDialog(amount, offerCredit, paidLabel = 'Payment received — save bill') {
  const s = S.settings;
  const link = upiLink({ pa: s.upiId, pn: s.shopName, am: amount, tn: `Bill ${s.shopName}` });
  return new Promise((resolve) => {
    let answer = /** @type {'paid'|'credit'|'back'} */ ('back');
    modal({
      title: 'Scan to pay by UPI',
      body: html`<div class="upi-pay"><div class="upi-amt">${money(amount)}</div>
        <div class="upi-qr">${qrSVG(qr(link, 'M'), { quiet: 2 })}</div><div translate="no">${s.upiId}</div>
        <p class="muted">Customer scans with any UPI app (GPay, PhonePe, Paytm, BHIM). Press Payment received only after you see the money in your UPI app or hear the sound box.</p></div>`,
      foot: html`<button type="button" class="btn ghost" data-a="back">Back to bill</button>
        ${offerCredit ? html`<button type="button" class="btn" data-a="credit">Not paid — give udhaar</button>` : ''}
        <button type="button" class="btn primary" data-a="paid">${paidLabel}</button>`,
      onMount(box, close) {
        box.addEventListener('click', (e) => {
          const a = /** @type {HTMLElement} */ (e.target).closest('[data-a]')?.getAttribute('data-a');
          if (!a) return;
          answer = /** @type {any} */ (a);
          close();
        });
      },
      onClose: () => resolve(answer),
    });
  });
}

function refuse(text) {
  toast(text, true);
  return false;
}

/** The save (F9, the button, Enter in the received field). Resolves true when the bill was saved. */
export async function saveBill() {
  if (S.saving) return false;
  if (!need('bill')) return false;
  let b = bill();
  const calc = figures(b);
  const s = S.settings;
  const customer = customerOf(b.customerId);
  if (!b.lines.length) return refuse('Add at least one item');
  const bad = b.lines.find((l) => (!l.free && !(num(l.qty) > 0)) || num(l.rate) < 0);
  if (bad) return refuse(`Check quantity / rate of “${bad.name}”`);
  if (calc.couponErr) return refuse(`${calc.couponErr} — remove the coupon or fix it`);
  const pay = settlePayment(b, calc);
  if ('err' in pay) return refuse(pay.err);
  if (pay.due > PAISA && !customer) {
    toast('Select a customer to give credit, or take full payment', true);
    /** @type {HTMLElement|null} */ (document.querySelector('[data-f=customer]'))?.focus();
    return false;
  }
  if (pay.due > PAISA && !need('credit.give')) return false;
  if (!(calc.total > 0)) return refuse('Bill total must be more than zero');

  const limit = num(s.discPinPct);
  if (APP.mode === 'server' && limit > 0 && !['owner', 'manager'].includes(role()) && !b.discApprovedBy) {
    const pct = typedDiscPct(b);
    if (pct > limit + 0.001) {
      const name = await askApproval(`Discount on this bill is ${qfmt(pct)}% — above ${qfmt(limit)}%. The owner or a manager must allow it.`);
      if (!name) return false;
      b = S.bill = { ...bill(), discApprovedBy: name };
      prefs.set(KEYS.draft, S.bill);
    }
  }
  if (customer && num(customer.creditLimit) > 0 && pay.due > 0) {
    const owes = num(customer.balance) + pay.due;
    if (owes > num(customer.creditLimit) + PAISA &&
      !(await confirmBox('Credit limit crossed', `${customer.name} will owe ${money(owes)}, above their limit of ${money(customer.creditLimit)}. Save anyway?`, 'Save anyway'))) {
      return false;
    }
  }
  if (s.upiId && s.upiAsk !== false) {
    const upiPart = pay.payMode === SPLIT ? pay.splits?.find((p) => p.mode === 'UPI') : null;
    if (upiPart) {
      if ((await upiDialog(upiPart.amt, false, 'Payment received')) !== 'paid') return false;
    } else if (pay.payMode === 'UPI' && pay.paid > 0) {
      const answer = await upiDialog(pay.paid, !!customer && can('credit.give'));
      if (answer === 'credit') {
        S.bill = { ...bill(), payMode: 'Credit', paid: '', paidTouched: false };
        prefs.set(KEYS.draft, S.bill);
        return saveBill();
      }
      if (answer !== 'paid') return false;
    }
  }
  return write(b, calc, pay, customer);
}

function setSaving(on) {
  S.saving = on;
  const btn = /** @type {HTMLButtonElement|null} */ (document.querySelector('[data-act=save]'));
  if (btn) btn.disabled = on || !bill().lines.length;
}

async function write(b, calc, pay, customer) {
  const s = S.settings;
  setSaving(true);
  let doc;
  let stored;
  try {
    const { createdAt, counter } = billTime(b.date);
    const ps = places();
    const stock = createStock({ store: S.store, places: ps, here: here() });
    // Products still without per-place stock get it first; that moves nothing.
    if (ps.length >= 2) for (const pid of new Set(b.lines.map((l) => l.pid).filter(Boolean))) await stock.ensureLocs(pid);
    const n = await S.store.nextCounter(counter);
    const batches = await planBatches(calc, productOf);
    const points = pointsOnSave(calc, b, customer, s);
    const salesmanUser = b.salesman && feat('team') ? S.users.find((u) => u.id === b.salesman) : null;
    const made = billOps({
      bill: b, calc, pay, n, createdAt, settings: s, customer, user: SESSION.me, loc: here(), places: ps, productOf, points, batches,
      salesman: salesmanUser ? { id: salesmanUser.id, name: salesmanUser.name } : null,
    });
    doc = made.doc;
    ({ stored } = await saveAll(`Bill ${doc.no}`, made.ops));
  } catch (e) {
    setSaving(false);
    toast(e?.code === 'quota_exceeded' ? STORAGE_FULL : `Could not save the bill: ${e?.message ?? e}`, true);
    return false;
  }
  prefs.set(KEYS.lastBill, doc.id);
  replaceBill(b.autoMode ? 'retail' : b.mode);
  setSaving(false);
  broadcastDone(doc.total, pay.change);
  if (stored) showInvoice(doc, true, { onNextBill: focusSearch });
  else toast(`Bill ${doc.no} is kept on this counter and sent as soon as the main computer answers`, true);
  if (pay.cashIn) openDrawer();
  checkBillAlerts(S.store, doc, s).catch(() => {});
  if (s.autoPrint && APP.mode !== 'db') printInvoice(doc);
  if (APP.mode === 'server' && s.emailAuto && (!s.emailGstOnly || doc.tax > 0)) emailBill(doc, customer);
  return true;
}

/**
 * Which batches each line takes from, earliest expiry first, read from the
 * store just before the save (products kept by batch, `batch` switch on,
 * lines not from a challan). The takes go into the same save as the bill.
 * @returns {Promise<Map<number, import('../lib/types.js').BatchTake[]>>}
 */
async function planBatches(calc, productOf) {
  const out = new Map();
  if (!feat('batch')) return out;
  const left = new Map();
  for (const [i, l] of calc.lines.entries()) {
    const p = l.pid ? productOf(l.pid) : null;
    if (!p?.trackBatch || l.fromChallan) continue;
    if (!left.has(l.pid)) {
      const list = await S.store.query('batches', { where: [['pid', '==', l.pid], ['qty', '>', 0]], limit: 500 });
      list.sort((a, b) => String(a.expiry || '9999').localeCompare(String(b.expiry || '9999')) || String(a.id).localeCompare(String(b.id)));
      left.set(l.pid, list.map((x) => ({ id: x.id, b: String(x.batch ?? ''), exp: String(x.expiry ?? ''), q: num(x.qty) })));
    }
    let need = num(l.qty) * (num(l.factor) || 1);
    const takes = [];
    for (const x of left.get(l.pid)) {
      if (need <= 0) break;
      const q = Math.min(need, x.q);
      if (q <= 0) continue;
      x.q -= q;
      need -= q;
      takes.push({ id: x.id, b: x.b, exp: x.exp, q: Math.round(q * 100) / 100 });
    }
    if (takes.length) out.set(i, takes);
  }
  return out;
}

function emailBill(doc, customer) {
  const to = customer?.email;
  if (!to || !APP.api) return;
  APP.api('email-bill', { coll: 'invoices', inv: doc.id, to, html: pageFor(doc, 'a4', true), name: pdfFileName(doc) }).catch((e) =>
    toast(`Email: ${e?.message ?? e}`, true));
}

/** Reprints the last bill saved on this counter (button or F10). */
export async function reprintLast() {
  const id = prefs.get(KEYS.lastBill, '');
  if (!id) return void toast('No bill saved on this counter yet', true);
  try {
    const doc = await S.store.get('invoices', id);
    if (!doc) return void toast('The last bill was not found', true);
    if (APP.mode === 'db') return void showInvoice(doc);
    toast(`Printing ${doc.no}`);
    await printInvoice(doc);
  } catch (e) {
    toast(`Could not open the last bill: ${e?.message ?? e}`, true);
  }
}
