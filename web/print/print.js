// How a page leaves the browser: the server's printers, the print window,
// a downloaded file, a PDF made by the server, the cash drawer.
import { invoiceDoc, paperOf } from '../lib/layouts/invoice.js';
import { htmlFileName, pdfFileName } from '../lib/layouts/invoice-text.js';
import { saveFile } from '../lib/save-file.js';
import { S, APP, SESSION } from '../shell/state.js';
import { toast, toastAction } from '../shell/ui.js';
import { printerChoices, receiptPaper, DRAWER_PULSE } from './printers.js';
import { measureCopy } from './measure.js';

const isReceipt = (paper) => paper === '80mm' || paper === '58mm';

/** The paper a document prints on: the one given, else the document's, else A4; receipts at this computer's width. */
export function paperFor(doc, paper) {
  const p = paperOf(doc, paper);
  return isReceipt(p) ? receiptPaper() : 'a4';
}

/**
 * The printable page of a document with this shop's settings.
 * @param {object} doc
 * @param {string} paper
 * @param {boolean} [noAutoPrint] for the server and for previews
 * @param {object} [opts] look (overrides the A4 look)
 */
export function pageFor(doc, paper, noAutoPrint = false, opts = {}) {
  return invoiceDoc(doc, paper, noAutoPrint, S.settings, { measure: measureCopy, fontBase: `${location.origin}/`, ...opts });
}

/** Writes a page into a hidden frame and opens its print window; false when printing is impossible here. */
export function printWindow(page) {
  try {
    const frame = document.createElement('iframe');
    frame.className = 'print-frame';
    frame.setAttribute('aria-hidden', 'true');
    frame.style.cssText = 'position:fixed;right:0;bottom:0;width:0;height:0;border:0';
    document.body.append(frame);
    const d = frame.contentDocument;
    const w = frame.contentWindow;
    if (!d || !w || typeof w.print !== 'function') {
      frame.remove();
      return false;
    }
    // The page's own print bar script is not wanted here: the frame prints once, below.
    d.open();
    d.write(page.replace(/ onload="setTimeout\(function\(\)\{window\.print\(\)\},400\)"/, ''));
    d.close();
    setTimeout(() => {
      try {
        w.focus();
        w.print();
      } catch {
        /* the frame was removed */
      }
    }, 350);
    setTimeout(() => frame.remove(), 60_000);
    return true;
  } catch {
    return false;
  }
}

const short = (s, n) => (String(s).length > n ? String(s).slice(0, n) : String(s));

/**
 * Sends a document's page to one printer through the server: receipts as
 * role `bill`, anything else as `a4`. Throws the server's error.
 * @param {object} doc
 * @param {string} paper 80mm, 58mm or a4
 * @param {string} printer
 */
export async function sendToPrinter(doc, paper, printer) {
  const choices = printerChoices();
  await APP.api('print', {
    role: isReceipt(paper) ? 'bill' : 'a4',
    html: pageFor(doc, paper, true),
    printer,
    width: choices.width || 80,
    cut: choices.cut,
    copies: choices.copies || 1,
  });
}

/**
 * Prints a document: through the server to the printer chosen for that
 * paper (server mode, direct printing on), else the print window.
 * @param {object} doc
 * @param {string} [paper]
 * @returns {Promise<boolean>} true when sent
 */
export async function printInvoice(doc, paper) {
  const p = paperFor(doc, paper);
  const choices = printerChoices();
  const printer = isReceipt(p) ? choices.receipt : choices.a4;
  if (APP.mode === 'server' && choices.direct && printer && APP.api) {
    try {
      await sendToPrinter(doc, p, printer);
      return true;
    } catch (e) {
      toastAction(`Printer offline · ${short(e?.message ?? e, 90)}`, 'Print again', () => printInvoice(doc, paper), 12_000);
      return false;
    }
  }
  if (printWindow(pageFor(doc, p, false))) return true;
  toast('Printing is not available here — use Download', true);
  return false;
}

/**
 * Bytes sent to a printer unchanged (text as UTF-8): label commands, the
 * drawer pulse. Throws the server's error.
 * @param {string} printer
 * @param {string|ArrayLike<number>} data
 */
export function sendRaw(printer, data) {
  const bytes = typeof data === 'string' ? new TextEncoder().encode(data) : Array.from(data);
  return APP.api('rawprint', { printer, data: btoa(String.fromCharCode(...bytes)) });
}

/** Opens the cash drawer on the receipt printer (ESC p 0 25 250), when this computer opens it on cash bills. */
export async function openDrawer() {
  const choices = printerChoices();
  if (APP.mode !== 'server' || !choices.drawer || !choices.receipt || !APP.api) return false;
  try {
    await sendRaw(choices.receipt, DRAWER_PULSE);
    return true;
  } catch (e) {
    toast(`Cash drawer: ${e?.message ?? e}`, true);
    return false;
  }
}

/** Offers a file and shows what became of it when the browser did not take it itself. */
export async function saveAndTell(name, data) {
  const msg = await saveFile(name, data);
  if (msg) toast(msg, !msg.startsWith('Saved'));
}

/** Saves the page as an HTML file named by the document number. */
export function downloadPage(doc, paper) {
  return saveAndTell(htmlFileName(doc), pageFor(doc, paperFor(doc, paper), true));
}

/**
 * A PDF of the page made by the server, saved under the document number.
 * @returns {Promise<boolean>}
 */
export async function pdfOf(doc, paper) {
  const name = pdfFileName(doc);
  try {
    const res = await fetch('/api/pdf', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Token': SESSION.token || '', 'X-Device': APP.device || '' },
      body: JSON.stringify({ html: pageFor(doc, paperFor(doc, paper), true), name }),
      cache: 'no-store',
    });
    if (!res.ok) {
      const data = await res.json().catch(() => null);
      throw new Error(data?.message || 'Could not make the PDF');
    }
    await saveAndTell(name, await res.blob());
    return true;
  } catch (e) {
    toast(e?.message && e.message !== 'Failed to fetch' ? e.message : 'Could not make the PDF', true);
    return false;
  }
}
