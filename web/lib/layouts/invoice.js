// Printed pages of the shop's documents: sale bills on a receipt roll or A4
// (classic, modern, two copies on a sheet), credit and debit notes,
// quotations, sales orders, delivery challans and the purchase view.
// Pure: a document and the shop settings in, HTML (through `html`) out.
import { html } from '../html.js';
import { money, inr, qfmt, amountInWords, r2, num } from '../money.js';
import { dmy, hm } from '../dates.js';
import { STATES, payLabel } from '../gst.js';
import { shopSnapshot } from '../records.js';
import { readSettings } from '../settings.js';
import { qr } from '../codes/qr.js';
import { qrSVG } from '../codes/svg.js';
import { upiLink } from '../codes/upi.js';
import { billText } from './bill-lang.js';
import { INVOICE_CSS } from './invoice-css.js';
import { fontFaces } from './fonts.js';

/** Titles of documents other than sale bills, by `docType`. */
export const DOC_TITLES = Object.freeze({
  credit: 'Credit Note',
  quote: 'Quotation',
  order: 'Sales Order',
  challan: 'Delivery Challan',
  debit: 'Debit Note',
  purchase: 'Purchase',
});

/** The A4 looks; anything else prints classic. */
export const A4_LOOKS = Object.freeze({ classic: 'Classic GST', modern: 'Modern', two: 'Two copies' });

/** Print options (setting `ivOpt`). */
export const PRINT_OPTIONS = Object.freeze({
  logo: 'Logo', hsn: 'HSN column', taxsum: 'Tax summary', bank: 'Bank & UPI QR', words: 'Amount in words', sign: 'Signature box',
});

/** Most lines a bill may have to print two copies on one sheet. */
export const TWO_COPIES_MAX_LINES = 14;
/** Lines that fit two copies when the page cannot be measured. */
export const TWO_COPIES_UNMEASURED_LINES = 5;

/** @param {object} doc */
export const docTypeOf = (doc) => (doc?.docType && doc.docType !== 'invoice' ? String(doc.docType) : 'invoice');

/** "Tax Invoice" for a sale bill with GST, "Invoice" without; the title of other documents. */
export function docTitle(doc) {
  const type = docTypeOf(doc);
  if (type === 'invoice') return doc?.gstOn ? 'Tax Invoice' : 'Invoice';
  return DOC_TITLES[type] ?? 'Invoice';
}

const isNote = (type) => type === 'credit' || type === 'debit';
const hasValidity = (type) => ['quote', 'order', 'challan', 'purchase'].includes(type);
const isReceipt = (paper) => paper === '80mm' || paper === '58mm';
const text = (v) => (v == null ? '' : String(v));
const amt = (n) => inr.format(n);

/** The shop as printed: the document's own snapshot, else from the settings. */
function shopOf(doc, settings) {
  return doc.shop && typeof doc.shop === 'object' ? { ...shopSnapshot(settings), ...doc.shop } : shopSnapshot(settings);
}

/** The other party: the supplier on debit notes and purchases, else the customer. */
function partyOf(doc) {
  const type = docTypeOf(doc);
  if (type === 'debit' || type === 'purchase') {
    return { name: text(doc.supplier), gstin: text(doc.supplierGstin), phone: text(doc.supplierPhone), address: text(doc.supplierAddress), state: text(doc.supplierState) };
  }
  const c = doc.customer ?? {};
  return { name: text(c.name), gstin: text(c.gstin), phone: text(c.phone), address: text(c.address), state: text(c.state) };
}

/** "MM/YY" of a YYYY-MM expiry month. */
function expText(exp) {
  const m = /^(\d{4})-(\d{2})/.exec(text(exp));
  return m ? `${m[2]}/${m[1].slice(2)}` : text(exp);
}

/** Lines in one shape for printing (purchases keep their cost and amount). */
function printLines(doc) {
  const purchase = docTypeOf(doc) === 'purchase';
  return (Array.isArray(doc.lines) ? doc.lines : []).map((l) => {
    let batches = Array.isArray(l.batches) ? l.batches.map((b) => ({ b: text(b.b), exp: text(b.exp) })) : [];
    if (!batches.length && l.batch) batches = [{ b: text(l.batch), exp: text(l.expiry) }];
    return {
      name: text(l.name), hsn: text(l.hsn), unit: text(l.unit), free: !!l.free,
      qty: num(l.qty), rate: num(purchase ? l.cost : l.rate), disc: num(l.disc), gst: num(l.gst),
      taxable: num(l.taxable), tax: num(l.tax), cgst: num(l.cgst), sgst: num(l.sgst), igst: num(l.igst),
      total: num(purchase ? (l.amount ?? l.total) : l.total), batches,
    };
  });
}

const interstateOf = (doc) => !!doc.interstate || num(doc.igst) > 0;

/** GST per rate, ascending, summed from the lines. */
export function gstSummary(doc) {
  const by = new Map();
  for (const l of printLines(doc)) {
    const row = by.get(l.gst) ?? { rate: l.gst, taxable: 0, cgst: 0, sgst: 0, igst: 0 };
    row.taxable += l.taxable;
    row.cgst += l.cgst;
    row.sgst += l.sgst;
    row.igst += l.igst;
    by.set(l.gst, row);
  }
  return [...by.values()].sort((a, b) => a.rate - b.rate)
    .map((r) => ({ rate: r.rate, taxable: r2(r.taxable), cgst: r2(r.cgst), sgst: r2(r.sgst), igst: r2(r.igst) }));
}

/**
 * The UPI payment asked on a sale bill: only for a bill that is not
 * cancelled, with a shop UPI id and something due. Null otherwise.
 * @returns {{link: string, due: number, upiId: string}|null}
 */
export function upiPayment(doc, settings) {
  if (!doc || docTypeOf(doc) !== 'invoice' || doc.status === 'cancelled') return null;
  const shop = shopOf(doc, readSettings(settings));
  const due = r2(num(doc.due));
  if (!shop.upiId || due <= 0) return null;
  return { link: upiLink({ pa: shop.upiId, pn: shop.name, am: due, tn: text(doc.no) }), due, upiId: shop.upiId };
}

function upiQr(pay) {
  return qrSVG(qr(pay.link, 'M'), { quiet: 2 });
}

const LOGO_RE = /^data:image\/(png|jpeg|webp);base64,[A-Za-z0-9+/=\s]+$/;

function logoOf(settings) {
  return settings.ivOpt?.logo && LOGO_RE.test(text(settings.logo)) ? settings.logo : '';
}

function stampOf(doc) {
  const type = docTypeOf(doc);
  if (doc.status === 'cancelled') return 'CANCELLED';
  if (['quote', 'order', 'challan'].includes(type) && doc.status === 'billed') return `BILLED ${text(doc.invoiceNo)}`;
  return '';
}

function stampHtml(doc, t) {
  const s = stampOf(doc);
  if (!s) return '';
  return html`<div class="stamp">${s === 'CANCELLED' ? t('CANCELLED') : s}</div>`;
}

/** "Against bill …" on notes, "Valid till …" on documents with a validity, the supplier's bill number on purchases. */
function referenceLine(doc, t) {
  const type = docTypeOf(doc);
  if (type === 'credit' && doc.invoiceNo) return `Against bill ${doc.invoiceNo}${doc.invoiceDate ? ` dated ${dmy(doc.invoiceDate)}` : ''}`;
  if (type === 'debit' && doc.purchaseBill) return `Against bill ${doc.purchaseBill}`;
  if (hasValidity(type) && doc.validTill) return `${t.lead('Valid till')} ${dmy(doc.validTill)}`;
  if (type === 'purchase' && doc.billNo) return html`${t('Bill No')}: ${doc.billNo}`;
  return '';
}

const offerNames = (doc) => (Array.isArray(doc.offers) ? doc.offers.map((o) => text(o?.name)).filter(Boolean).join(', ') : '');

function pointsLine(doc, t) {
  const used = num(doc.pointsUsed);
  const earned = num(doc.pointsEarned);
  if (!used && !earned) return '';
  const parts = [];
  if (used) parts.push(`used ${qfmt(used)}`);
  parts.push(`earned ${qfmt(earned)}`);
  if (doc.pointsBalance != null) parts.push(`balance ${qfmt(doc.pointsBalance)}`);
  return html`<div class="pts">${t('Loyalty points')}: ${parts.join(' · ')}</div>`;
}

/** Refund text of a note: the credit note's refund mode, or how a debit note was settled. */
function refundText(doc) {
  if (docTypeOf(doc) === 'debit') return doc.refundKind === 'Adjust' ? 'Adjusted in balance' : text(doc.refundKind);
  return text(doc.refundMode);
}

function stateText(code) {
  const c = text(code);
  return Object.hasOwn(STATES, c) ? `${STATES[c]} (${c})` : c;
}

// ---------------------------------------------------------------------------
// Receipt roll

function receiptHTML(doc, settings, paper) {
  const t = billText(settings.billLang);
  const type = docTypeOf(doc);
  const shop = shopOf(doc, settings);
  const party = partyOf(doc);
  const lines = printLines(doc);
  const gstOn = !!doc.gstOn;
  const logo = logoOf(settings);
  const pay = upiPayment(doc, settings);
  const ref = referenceLine(doc, t);
  const row = (label, value, cls = '') => html`<tr class="${cls}"><td>${label}</td><td class="r">${value}</td></tr>`;
  const totals = [];
  if (num(doc.billDisc) > 0) totals.push(row(t('Discount'), `−${amt(doc.billDisc)}`));
  if (offerNames(doc)) totals.push(html`<tr><td colspan="2">Offers: ${offerNames(doc)}</td></tr>`);
  if (gstOn) {
    totals.push(row(t('Taxable'), amt(doc.taxable)));
    if (interstateOf(doc)) totals.push(row('IGST', amt(doc.igst)));
    else totals.push(row('CGST', amt(doc.cgst)), row('SGST', amt(doc.sgst)));
  }
  if (num(doc.roundOff)) totals.push(row(t('Round off'), amt(doc.roundOff)));
  totals.push(row(t('TOTAL'), money(doc.total), 'grand'));
  if (type === 'credit') totals.push(row(html`${t('Refund')} (${t.mode(refundText(doc))})`, amt(doc.total)));
  if (type === 'invoice') {
    totals.push(row(`${t.lead('Paid')} (${t.mode(payLabel(doc))})`, amt(doc.paid)));
    if (num(doc.due) > 0) totals.push(row(t('Balance due'), amt(doc.due), 'due'));
  }
  const byName = doc.by?.name;
  return html`<div class="iv th${paper === '58mm' ? ' w58' : ''}">
<div class="c head">
${logo ? html`<img class="logo" src="${logo}" alt="">` : ''}
<div class="shop">${shop.name}</div>
${shop.address ? html`<div class="addr">${shop.address}</div>` : ''}
${shop.phone ? html`<div>Ph: ${shop.phone}</div>` : ''}
${shop.gstin ? html`<div>GSTIN: ${shop.gstin}</div>` : ''}
<div class="ttl">${t(docTitle(doc), { caps: true })}${doc.mode === 'wholesale' ? html` · ${t('Wholesale', { caps: true })}` : ''}</div>
${stampHtml(doc, t)}
</div>
<div class="rule"></div>
<div class="meta">
<div>${t.lead('No')}: ${doc.no}</div>
<div>${t.lead('Date')}: ${dmy(doc.createdAt)} ${hm(doc.createdAt)}</div>
${party.name ? html`<div>${t.lead('To')}: ${party.name}${party.phone ? ` · ${party.phone}` : ''}</div>` : ''}
${party.gstin ? html`<div>GSTIN: ${party.gstin}</div>` : ''}
${ref ? html`<div>${ref}</div>` : ''}
</div>
<div class="rule"></div>
<table class="items">${lines.map((l) => html`<tbody class="line"><tr><td colspan="3" class="nm">${l.name}${l.free ? ' (FREE)' : ''}</td></tr>
<tr><td>${qfmt(l.qty)} ${l.unit} × ${amt(l.rate)}${l.disc ? ` −${qfmt(l.disc)}%` : ''}</td><td class="r">${gstOn ? `${qfmt(l.gst)}%` : ''}</td><td class="r">${amt(l.total)}</td></tr></tbody>`)}</table>
<div class="rule"></div>
<table class="tot">${totals}</table>
${pointsLine(doc, t)}
${pay ? html`<div class="rule"></div><div class="c upi">${upiQr(pay)}<div>Scan to pay ${money(pay.due)} · ${pay.upiId}</div></div>` : ''}
<div class="rule"></div>
<div class="c foot">
${shop.thankYou ? html`<div class="thanks">${t.thanks(shop.thankYou)}</div>` : ''}
${byName ? html`<div class="small">${t.lead('Billed by')} ${byName}</div>` : ''}
</div>
</div>`;
}

// ---------------------------------------------------------------------------
// A4

function partyLabel(type) {
  if (type === 'debit' || type === 'purchase') return 'Supplier';
  if (type === 'challan') return 'Deliver to';
  if (type === 'quote' || type === 'order') return 'Prepared for';
  if (type === 'credit') return 'Customer';
  return 'Bill to';
}

function a4HTML(doc, settings, look) {
  const t = billText(settings.billLang);
  const opt = settings.ivOpt ?? {};
  const compact = look === 'compact';
  const type = docTypeOf(doc);
  const shop = shopOf(doc, settings);
  const party = partyOf(doc);
  const lines = printLines(doc);
  const gstOn = !!doc.gstOn;
  const hsn = gstOn && opt.hsn;
  const inter = interstateOf(doc);
  const logo = logoOf(settings);
  const pay = opt.bank ? upiPayment(doc, settings) : null;
  const ref = referenceLine(doc, t);
  const title = docTitle(doc);

  const band = look === 'classic'
    ? html`<div class="band"><span>${t(title, { caps: true })}</span>${type === 'invoice' ? html`<span>${t('ORIGINAL FOR RECIPIENT')}</span>` : ''}</div>`
    : '';

  const contact = [shop.phone && `Ph: ${shop.phone}`, shop.email].filter(Boolean).join(' · ');
  const head = html`<div class="head">
<div class="from">
${logo ? html`<img class="logo" src="${logo}" alt="">` : ''}
<div class="shop">${shop.name}</div>
${shop.address ? html`<div class="addr">${shop.address}</div>` : ''}
${contact ? html`<div>${contact}</div>` : ''}
${shop.gstin ? html`<div>GSTIN: ${shop.gstin}</div>` : ''}
${shop.state ? html`<div>State: ${stateText(shop.state)}</div>` : ''}
</div>
<div class="doc">
<div class="ttl">${t(title)}</div>
${type !== 'purchase' && type !== 'debit' ? html`<div>${t(doc.mode === 'wholesale' ? 'Wholesale' : 'Retail')}</div>` : ''}
<div>No. ${doc.no ?? doc.billNo ?? ''}</div>
<div>${t('Date')}: ${dmy(doc.createdAt)}</div>
${ref ? html`<div>${ref}</div>` : ''}
${stampHtml(doc, t)}
</div>
</div>`;

  let einv = '';
  if (doc.irn) {
    let code = '';
    try {
      if (doc.signedQr) code = qrSVG(qr(text(doc.signedQr), 'M'), { quiet: 2 });
    } catch {
      code = '';
    }
    einv = html`<div class="einv">${code ? html`<div class="eqr">${code}</div>` : ''}<div>
<div class="b">e-Invoice</div>
<div>IRN: ${doc.irn}</div>
<div>Ack No: ${text(doc.ackNo)} · Ack Date: ${text(doc.ackDt)}</div>
${doc.ewbNo ? html`<div>e-Way bill: ${doc.ewbNo}</div>` : ''}
</div></div>`;
  } else if (doc.ewbNo) {
    einv = html`<div class="ewb">e-Way bill: ${doc.ewbNo}</div>`;
  }

  const right = [];
  if (gstOn) right.push(html`<div><span class="lbl">${t('Place of supply')}</span> ${stateText(party.state || shop.state)}</div>`);
  if (!['quote', 'order', 'challan', 'purchase'].includes(type)) {
    if (isNote(type)) right.push(html`<div><span class="lbl">${t('Refund')}</span> ${t.mode(refundText(doc))}</div>`);
    else right.push(html`<div><span class="lbl">${t('Payment')}</span> ${t.mode(payLabel(doc))}</div>`);
    if (isNote(type) && doc.reason) right.push(html`<div><span class="lbl">${t('Reason')}</span> ${doc.reason}</div>`);
  }
  const parties = html`<div class="parties">
<div>
<div class="lbl">${t(partyLabel(type))}</div>
<div class="pname">${party.name}</div>
${party.address ? html`<div class="addr">${party.address}</div>` : ''}
${party.phone ? html`<div>Ph: ${party.phone}</div>` : ''}
${party.gstin ? html`<div>GSTIN: ${party.gstin}</div>` : ''}
</div>
<div class="r">${right}</div>
</div>`;

  const th = html`<tr><th>#</th><th class="l">${t('Item')}</th>${hsn ? html`<th>HSN</th>` : ''}<th>${t('Qty')}</th><th>${t('Rate')}</th><th>${t('Disc%')}</th>${gstOn ? html`<th>${t('Taxable')}</th><th>GST%</th><th>GST ₹</th>` : ''}<th>${t('Amount')}</th></tr>`;
  const rows = lines.map((l, i) => html`<tr>
<td class="n">${i + 1}</td>
<td class="l">${l.name}${l.free ? ' (FREE)' : ''}${l.batches.length ? html`<div class="batch">${l.batches.map((b) => `Batch ${b.b}${b.exp ? ` exp ${expText(b.exp)}` : ''}`).join(', ')}</div>` : ''}</td>
${hsn ? html`<td>${l.hsn}</td>` : ''}
<td>${qfmt(l.qty)} ${l.unit}</td>
<td class="m">${amt(l.rate)}</td>
<td class="m">${l.disc ? qfmt(l.disc) : ''}</td>
${gstOn ? html`<td class="m">${amt(l.taxable)}</td><td>${qfmt(l.gst)}</td><td class="m">${amt(l.tax)}</td>` : ''}
<td class="m">${amt(l.total)}</td>
</tr>`);

  const left = [];
  if (gstOn && opt.taxsum && !compact) {
    const sum = gstSummary(doc);
    left.push(html`<table class="gsum"><thead><tr><th>GST %</th><th>${t('Taxable')}</th>${inter ? html`<th>IGST</th>` : html`<th>CGST</th><th>SGST</th>`}</tr></thead>
<tbody>${sum.map((r) => html`<tr><td>${qfmt(r.rate)}%</td><td class="m">${amt(r.taxable)}</td>${inter ? html`<td class="m">${amt(r.igst)}</td>` : html`<td class="m">${amt(r.cgst)}</td><td class="m">${amt(r.sgst)}</td>`}</tr>`)}</tbody></table>`);
  }
  if (opt.words) left.push(html`<div class="words">${amountInWords(doc.total)}</div>`);
  if (gstOn && doc.inclusive) left.push(html`<div class="small">${t('Rates are inclusive of GST.')}</div>`);
  left.push(pointsLine(doc, t));

  const tr = (label, value, cls = '') => html`<tr class="${cls}"><td>${label}</td><td class="m">${value}</td></tr>`;
  const sums = [];
  if (doc.gross != null && type !== 'purchase' && type !== 'debit') sums.push(tr(t('Sub total'), amt(doc.gross)));
  if (num(doc.billDisc) > 0) {
    sums.push(tr(html`${t('Discount')}${num(doc.pointsValue) > 0 ? ` (incl. points ${amt(doc.pointsValue)})` : ''}`, `−${amt(doc.billDisc)}`));
  }
  if (offerNames(doc)) sums.push(html`<tr><td colspan="2">Offers: ${offerNames(doc)}</td></tr>`);
  if (gstOn) {
    sums.push(tr(t('Taxable value'), amt(doc.taxable)));
    if (inter) sums.push(tr('IGST', amt(doc.igst)));
    else sums.push(tr('CGST', amt(doc.cgst)), tr('SGST', amt(doc.sgst)));
  }
  if (num(doc.roundOff)) sums.push(tr(t('Round off'), amt(doc.roundOff)));
  sums.push(tr(t('Total'), money(doc.total), 'grand'));
  if (isNote(type)) sums.push(tr(html`Refunded (${t.mode(refundText(doc))})`, amt(doc.total)));
  if (type === 'invoice') {
    sums.push(tr(t('Paid'), amt(doc.paid)));
    if (num(doc.due) > 0) sums.push(tr(t('Balance due'), amt(doc.due), 'due'));
  }

  const footLeft = [];
  if (opt.bank && shop.bankDetails) footLeft.push(html`<div><div class="lbl">${t('Bank details')}</div><div class="addr">${shop.bankDetails}</div></div>`);
  if (!isNote(type) && !compact && shop.terms) footLeft.push(html`<div><div class="lbl">${t('Terms')}</div><div class="addr">${shop.terms}</div></div>`);
  if (shop.thankYou) footLeft.push(html`<div class="thanks">${t.thanks(shop.thankYou)}</div>`);
  if (doc.by?.name) footLeft.push(html`<div class="small">${t.lead('Prepared by')} ${doc.by.name}</div>`);
  const footRight = [];
  if (pay) footRight.push(html`<div class="upi">${upiQr(pay)}<div>Scan to pay ${money(pay.due)}</div></div>`);
  if (opt.sign) footRight.push(html`<div class="sign"><div>For ${shop.name}</div><div class="line">${t('Authorised signatory')}</div></div>`);

  return html`<div class="iv a4 ${look}">
${band}
${head}
${einv}
${parties}
<table class="items"><thead>${th}</thead><tbody>${rows}</tbody></table>
<div class="totals"><div class="left">${left}</div><table class="sums">${sums}</table></div>
<div class="foot"><div class="left">${footLeft}</div><div class="right">${footRight}</div></div>
${look !== 'compact' ? html`<div class="gen">This is a computer-generated invoice · Vantorel</div>` : ''}
</div>`;
}

/** One compact copy in its 136 mm box, labelled ORIGINAL or DUPLICATE. */
function copyBox(doc, settings, which) {
  const t = billText(settings.billLang);
  return html`<div class="copy"><div class="copylbl">${t(which)}</div>${a4HTML(doc, settings, 'compact')}</div>`;
}

/**
 * Whether a document prints as two copies on one A4 sheet: at most 14 lines,
 * no IRN, not a purchase view, and its compact form fits a 136 mm box.
 * @param {object} doc
 * @param {object} settings
 * @param {(box: object) => boolean|null} [measure] lays the box out (740 px wide) and tells whether it overflows; null when it cannot tell
 */
export function fitsTwoCopies(doc, settings, measure) {
  const lines = Array.isArray(doc?.lines) ? doc.lines.length : 0;
  if (lines > TWO_COPIES_MAX_LINES || doc.irn || docTypeOf(doc) === 'purchase') return false;
  const fits = measure ? measure(copyBox(doc, readSettings(settings), 'ORIGINAL')) : null;
  return typeof fits === 'boolean' ? fits : lines <= TWO_COPIES_UNMEASURED_LINES;
}

/**
 * The A4 page of a document in the shop's look; the two-copies sheet when
 * that look is chosen and the document fits, else classic.
 * @param {object} doc
 * @param {object} settings shop settings (read with `readSettings`)
 * @param {{look?: string, measure?: (box: object) => boolean|null}} [opts] look: overrides `a4Layout`
 */
export function a4Body(doc, settings, opts = {}) {
  const s = readSettings(settings);
  const look = opts.look ?? s.a4Layout;
  if (look === 'two' && fitsTwoCopies(doc, s, opts.measure)) {
    return html`<div class="sheet2">${copyBox(doc, s, 'ORIGINAL')}<div class="cut"><span>✂ cut here</span></div>${copyBox(doc, s, 'DUPLICATE')}</div>`;
  }
  return a4HTML(doc, s, look === 'modern' ? 'modern' : 'classic');
}

/**
 * A document's HTML: the receipt for paper 80mm (or 58mm), else A4.
 * @param {object} doc
 * @param {string} paper "80mm", "58mm" or "a4"
 * @param {object} settings
 * @param {{look?: string, measure?: Function}} [opts]
 */
export function invoiceHTML(doc, paper, settings, opts = {}) {
  const s = readSettings(settings);
  return isReceipt(paper) ? receiptHTML(doc, s, paper) : a4Body(doc, s, opts);
}

/** The paper a document prints on when none is chosen: its own, else A4. */
export function paperOf(doc, paper) {
  return paper || doc?.shop?.paper || doc?.paper || 'a4';
}

const LANG_ATTR = { hi: 'hi', gu: 'gu', 'en-hi': 'en', 'en-gu': 'en', en: 'en' };

/**
 * A complete printable page.
 * @param {object} doc
 * @param {string} paper
 * @param {boolean} noAutoPrint for the server's renderer: no print bar and no print window
 * @param {object} settings
 * @param {{look?: string, measure?: Function, fontBase?: string}} [opts] fontBase: where fonts/ is served ("/")
 */
export function invoiceDoc(doc, paper, noAutoPrint, settings, opts = {}) {
  const s = readSettings(settings);
  const receipt = isReceipt(paper);
  const page = receipt ? '@page{size:80mm auto;margin:0}' : '@page{size:A4;margin:10mm}';
  const body = invoiceHTML(doc, paper, s, opts);
  // Style rules are written without quotes or angle brackets, so escaping leaves them as they are.
  const css = `${fontFaces(opts.fontBase ?? '/')}\n${INVOICE_CSS}\n${page}`;
  return String(html`<!doctype html>
<html lang="${LANG_ATTR[s.billLang] ?? 'en'}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${text(doc.no ?? doc.billNo)}</title>
<style>${css}</style>
</head>
<body class="${receipt ? 'paper-rc' : 'paper-a4'}"${noAutoPrint ? '' : html` onload="setTimeout(function(){window.print()},400)"`}>
${noAutoPrint ? '' : html`<div class="printbar"><button type="button" onclick="window.print()">Print</button></div>`}
${body}
</body>
</html>`);
}
