// The preview dialog of a document: the page as it prints, and the ways it
// leaves the browser.
import { html } from '../lib/html.js';
import { money, num } from '../lib/money.js';
import { docTypeOf, docTitle } from '../lib/layouts/invoice.js';
import { invoiceText } from '../lib/layouts/invoice-text.js';
import { APP } from '../shell/state.js';
import { modal, toast } from '../shell/ui.js';
import { pageFor, paperFor, printInvoice, downloadPage, pdfOf } from './print.js';
import { sendWhatsApp, emailDialog } from './send.js';

const EMAIL_TAGS = { sent: 'Sent', queued: 'Waiting', failed: 'Failed' };

/**
 * Opens the preview of a document.
 * @param {object} doc
 * @param {boolean} [justSaved] right after saving: "Bill saved · <no>" and "Next bill"
 * @param {object} [opts]
 * @param {() => void} [opts.onNextBill]
 * @param {object} [opts.actions] `html` markup of further buttons (cancel, return, convert …)
 * @param {(box: HTMLElement, close: () => void) => void} [opts.onMount] binds those buttons
 * @param {boolean} [opts.sample] the settings sample: no e-mail or PDF
 */
export function showInvoice(doc, justSaved = false, opts = {}) {
  const type = docTypeOf(doc);
  let paper = paperFor(doc);
  const title = justSaved ? `${type === 'invoice' ? 'Bill saved' : 'Saved'} · ${doc.no}` : String(doc.no ?? docTitle(doc));
  const tags = [doc.mode, docTitle(doc)];
  if (doc.status === 'cancelled') tags.push('Cancelled');
  if (num(doc.due) > 0) tags.push(`Due ${money(doc.due)}`);
  if (num(doc.returnedTotal) > 0) tags.push(`Items returned · ${money(doc.returnedTotal)}`);
  if (doc.invoiceNo && doc.status === 'billed') tags.push(`Billed as ${doc.invoiceNo}`);
  const server = APP.mode === 'server' && !opts.sample;
  const emailTag = server && doc.email?.st ? html` <span class="tag">${EMAIL_TAGS[doc.email.st] ?? doc.email.st}</span>` : '';
  return modal({
    title,
    wide: true,
    body: html`<div class="preview">
<div class="preview-tags">${tags.filter(Boolean).map((t) => html`<span class="tag">${t}</span>`)}</div>
<div class="seg" role="group" aria-label="Paper">
<button type="button" class="btn small" data-paper="a4">A4</button><button type="button" class="btn small" data-paper="80mm">80 mm</button>
</div>
<iframe class="preview-page" title="Preview" style="width:100%;height:70vh;border:1px solid #d5d9e3;background:#fff"></iframe>
</div>`,
    foot: html`${opts.actions ?? ''}
<button type="button" class="btn" data-act="copy">Copy text</button>
${doc.customer?.phone ? html`<button type="button" class="btn" data-act="wa">WhatsApp</button>` : ''}
${server ? html`<button type="button" class="btn" data-act="email">✉ Email${emailTag}</button><button type="button" class="btn" data-act="pdf">Save PDF</button>` : ''}
<button type="button" class="btn" data-act="download">Download</button>
${APP.mode !== 'db' ? html`<button type="button" class="btn primary" data-act="print">Print</button>` : ''}
${justSaved && opts.onNextBill ? html`<button type="button" class="btn primary" data-act="next">Next bill</button>` : ''}`,
    onMount(box, close) {
      const frame = /** @type {HTMLIFrameElement} */ (box.querySelector('.preview-page'));
      const draw = () => {
        frame.srcdoc = pageFor(doc, paper, true);
        for (const b of box.querySelectorAll('[data-paper]')) b.classList.toggle('primary', (b.dataset.paper === 'a4') === (paper === 'a4'));
      };
      draw();
      box.addEventListener('click', async (e) => {
        const el = /** @type {HTMLElement} */ (e.target).closest('[data-paper],[data-act]');
        if (!el) return;
        if (el.dataset.paper) {
          paper = el.dataset.paper === 'a4' ? 'a4' : paperFor(doc, '80mm');
          draw();
          return;
        }
        switch (el.dataset.act) {
          case 'copy':
            try {
              await navigator.clipboard.writeText(invoiceText(doc));
              toast('Copied');
            } catch {
              toast('Copy is not allowed here', true);
            }
            break;
          case 'wa':
            await sendWhatsApp(doc, el);
            break;
          case 'email':
            emailDialog(doc);
            break;
          case 'pdf':
            await pdfOf(doc, paper);
            break;
          case 'download':
            await downloadPage(doc, paper);
            break;
          case 'print':
            await printInvoice(doc, paper);
            break;
          case 'next':
            close();
            opts.onNextBill?.();
            break;
          default:
        }
      });
      opts.onMount?.(box, close);
    },
  });
}
