// Sending a bill: WhatsApp (with a sealed bill link when it can be made),
// and e-mail through the server.
import { html } from '../lib/html.js';
import { num } from '../lib/money.js';
import { seal } from '../lib/seal.js';
import { docTypeOf, docTitle, A4_LOOKS } from '../lib/layouts/invoice.js';
import { invoiceText, waLink, billLinkMessage, pdfFileName, fillEmailTemplate } from '../lib/layouts/invoice-text.js';
import { payLabel } from '../lib/gst.js';
import { S, APP, SESSION, role } from '../shell/state.js';
import { modal, toast } from '../shell/ui.js';
import { pageFor, paperFor } from './print.js';

/** The vendor's public bill page (a setting of the build); the sealed id and key follow "#". */
export const BILL_PAGE = 'https://bills.vantorel.in/b';

/** The collection a document lives in. */
export function collectionOf(doc) {
  const type = docTypeOf(doc);
  if (type === 'credit') return 'returns';
  if (type === 'quote' || type === 'order') return 'quotes';
  return 'invoices';
}

const linkState = (doc) => `${doc.status ?? ''}|${num(doc.due)}`;

/**
 * A sealed link to the full bill; reused while the bill's status and due are unchanged.
 * @param {object} doc
 * @returns {Promise<string>}
 */
export async function billLink(doc) {
  if (doc.link && doc.linkFor === linkState(doc)) return doc.link;
  const shop = doc.shop ?? {};
  const paper = paperFor(doc) === 'a4' ? 'a4' : '80mm';
  const content = {
    v: 1, kind: 'bill',
    shop: { name: shop.name ?? '', address: shop.address ?? '', phone: shop.phone ?? '', gstin: shop.gstin ?? '', upiId: shop.upiId ?? '', logo: '' },
    no: doc.no, title: docTitle(doc), date: doc.createdAt, customer: doc.customer?.name ?? '',
    total: doc.total, paid: doc.paid ?? 0, due: doc.due ?? 0, status: doc.status ?? '', payMode: payLabel(doc), paper,
    html: pageFor(doc, paper, true),
  };
  const { blob, key } = await seal(content);
  const { id } = await APP.api('billlink', { Kind: 'bill', Blob: blob });
  const link = `${BILL_PAGE}#${id}.${key}`;
  const linkFor = linkState(doc);
  if (doc.id && S.store) await S.store.patch(collectionOf(doc), doc.id, { link, linkFor });
  Object.assign(doc, { link, linkFor });
  return link;
}

/** Opens WhatsApp; when pop-ups are blocked, the button becomes a link "Open WhatsApp". */
function openWa(url, button) {
  const w = window.open(url, '_blank', 'noopener');
  if (w || !button) return;
  const a = document.createElement('a');
  a.href = url;
  a.target = '_blank';
  a.rel = 'noopener';
  a.className = button.className;
  a.textContent = 'Open WhatsApp';
  button.replaceWith(a);
}

/** Sends a bill to the customer's WhatsApp: a bill link when on, else (or when it fails) the plain text. */
export async function sendWhatsApp(doc, button) {
  const phone = doc.customer?.phone;
  let text = '';
  if (APP.mode === 'server' && S.settings.billLinks !== false) {
    try {
      text = billLinkMessage(doc, await billLink(doc));
    } catch (e) {
      toast(`Sending the bill as text — ${e?.message || 'no internet'}`, true);
    }
  }
  if (!text) text = invoiceText(doc);
  const url = waLink(phone, text);
  if (url) openWa(url, button);
}

/** The e-mail dialog of a bill ("Email <no>"). */
export function emailDialog(doc) {
  if (!SESSION.state?.emailOn) {
    toast(role() === 'owner' ? 'Connect your email first: Settings → Email' : 'Email is not set up yet — ask the owner (Settings → Email)', true);
    return null;
  }
  const customer = S.customers.find((c) => c.id === doc.customerId);
  const to = customer?.email ?? '';
  const balance = customer ? customer.balance : undefined;
  const look = A4_LOOKS[S.settings.a4Layout] ?? A4_LOOKS.classic;
  const st = doc.email;
  const status = st ? html`<p class="muted"><span class="tag">${{ sent: 'Sent', queued: 'Waiting', failed: 'Failed' }[st.st] ?? st.st}</span> ${st.to ?? ''}${st.err ? html` · ${st.err}` : ''}</p>` : '';
  return modal({
    title: `Email ${doc.no}`,
    wide: true,
    body: html`${status}<form class="email-form">
<label>To <input name="to" value="${to}" placeholder="customer@example.com"></label>
<label>Subject <input name="subject" value="${fillEmailTemplate(S.settings.emailSubject, doc, { balance })}"></label>
<label>Message <textarea name="body" rows="8">${fillEmailTemplate(S.settings.emailBody, doc, { balance })}</textarea></label>
<p class="muted">PDF: ${pdfFileName(doc)}</p>
<label><input type="radio" name="paper" value="a4" checked> A4 (${look})</label>
<label><input type="radio" name="paper" value="80mm"> 80 mm receipt</label>
${customer && !to ? html`<label><input type="checkbox" name="keep" checked> Save this email on ${customer.name}</label>` : ''}
<p class="err" data-err></p></form>`,
    foot: html`<button type="button" class="btn primary" data-act="send">Send email</button>`,
    onMount(box, close) {
      const form = box.querySelector('form');
      const send = async () => {
        const f = new FormData(form);
        const addresses = String(f.get('to') ?? '').split(/[,;\s]+/).filter(Boolean);
        const err = box.querySelector('[data-err]');
        if (!addresses.length) {
          err.textContent = "Enter the customer's email";
          return;
        }
        try {
          await APP.api('email-bill', {
            coll: collectionOf(doc), inv: doc.id, to: addresses.join(','), subject: f.get('subject'), body: f.get('body'),
            html: pageFor(doc, String(f.get('paper')), true), name: pdfFileName(doc),
          });
          if (f.get('keep') && customer && S.store) await S.store.patch('customers', customer.id, { email: addresses[0] });
          toast(`Email is on its way to ${addresses.join(', ')}`);
          close();
        } catch (e) {
          err.textContent = e?.message ?? String(e);
        }
      };
      box.querySelector('[data-act=send]').addEventListener('click', send);
      form.addEventListener('keydown', (e) => {
        if (e.key === 'Enter' && e.ctrlKey) send();
      });
    },
  });
}
