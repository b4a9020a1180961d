// Plain-text bills, WhatsApp messages, file names and e-mail texts.
import { money, inr, qfmt, num } from '../money.js';
import { dmy } from '../dates.js';
import { payLabel } from '../gst.js';
import { docTypeOf, docTitle } from './invoice.js';

/** The messaging service's click-to-chat address (a setting of the build). */
export const WA_BASE = 'https://wa.me/';

const text = (v) => (v == null ? '' : String(v));

/**
 * A plain-text version of a document, for copying and WhatsApp.
 * @param {object} doc
 * @returns {string}
 */
export function invoiceText(doc) {
  const type = docTypeOf(doc);
  const shop = doc.shop ?? {};
  const party = type === 'debit' || type === 'purchase' ? text(doc.supplier) : text(doc.customer?.name);
  const out = [];
  if (shop.name) out.push(shop.name);
  out.push(`${docTitle(doc) || 'Bill'} ${text(doc.no ?? doc.billNo)} · ${dmy(doc.createdAt)}`);
  if (party) out.push(party);
  out.push('');
  for (const l of doc.lines ?? []) {
    const rate = type === 'purchase' ? l.cost : l.rate;
    const total = type === 'purchase' ? (l.amount ?? l.total) : l.total;
    out.push(`${text(l.name)}${l.free ? ' (FREE)' : ''}  ${qfmt(l.qty)} ${text(l.unit)} x ${inr.format(rate)} = ${inr.format(total)}`);
  }
  out.push('');
  out.push(`Total: ${money(doc.total)}`);
  if (type === 'invoice') {
    out.push(`Paid: ${money(doc.paid)} (${payLabel(doc)})`);
    if (num(doc.due) > 0) {
      out.push(`Balance due: ${money(doc.due)}`);
      if (shop.upiId) out.push(`Pay by UPI: ${shop.upiId}`);
    }
  }
  if (type === 'credit') out.push(`Refund: ${text(doc.refundMode)}`);
  if (doc.validTill) out.push(`Valid till ${dmy(doc.validTill)}`);
  out.push('');
  out.push(shop.thankYou || 'Thank you!');
  return out.join('\n');
}

/**
 * The click-to-chat address for a phone number with a text; "" without digits.
 * A 10-digit number gets the country code 91 in front.
 * @param {string} phone
 * @param {string} message
 */
export function waLink(phone, message, base = WA_BASE) {
  let digits = text(phone).replace(/\D/g, '');
  if (!digits) return '';
  if (digits.length === 10) digits = '91' + digits;
  return `${base}${digits}?text=${encodeURIComponent(text(message))}`;
}

/**
 * The WhatsApp message that carries a bill link.
 * @param {object} doc
 * @param {string} link
 */
export function billLinkMessage(doc, link) {
  const shop = doc.shop ?? {};
  const due = num(doc.due) > 0 && docTypeOf(doc) === 'invoice' && doc.status !== 'cancelled';
  const lines = [text(shop.name), `${docTitle(doc)} ${text(doc.no)} · ${money(doc.total)}`];
  if (due) lines.push(`Balance due: ${money(doc.due)}`);
  lines.push('', `View / download your bill${due && shop.upiId ? ' and pay by UPI' : ''}:`, link, '', shop.thankYou || 'Thank you!');
  return lines.join('\n');
}

/** The downloaded page's name: the number with / and \ made -, then .html. */
export function htmlFileName(doc) {
  return `${text(doc.no ?? doc.billNo ?? 'bill').replace(/[/\\]/g, '-')}.html`;
}

/** The PDF's name: the number with slashes, backslashes and runs of white space made -, then .pdf. */
export function pdfFileName(doc) {
  return `${text(doc.no ?? doc.billNo ?? 'bill').replace(/[/\\]|\s+/g, '-')}.pdf`;
}

/**
 * An e-mail template with its placeholders filled; unknown placeholders stay.
 * @param {string} template
 * @param {object} doc the bill
 * @param {{balance?: number}} [extra] the customer's current balance
 */
export function fillEmailTemplate(template, doc, extra = {}) {
  const shop = doc.shop ?? {};
  const balance = extra.balance != null ? num(extra.balance) : num(doc.due);
  const upi = text(shop.upiId);
  let balanceLine = '';
  if (balance > 0.004) balanceLine = `${`Balance due: ₹${inr.format(balance)}.${upi ? ` Pay by UPI: ${upi}` : ''}`.trim()}\n`;
  const values = {
    customer: text(doc.customer?.name) || 'Customer',
    billno: text(doc.no),
    date: dmy(doc.createdAt),
    total: inr.format(doc.total),
    balance: inr.format(balance),
    balanceline: balanceLine,
    upi: upi ? `Pay by UPI: ${upi}` : '',
    shop: text(shop.name),
    phone: text(shop.phone),
  };
  return text(template).replace(/\{(\w+)\}/g, (m, k) => (Object.hasOwn(values, k) ? values[k] : m));
}
