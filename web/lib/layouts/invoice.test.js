import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readQr } from '../../../tests/js/read-codes.js';
import { sampleBill, sampleDocs, SAMPLE_SETTINGS } from '../../../tests/js/sample-docs.js';
import { esc } from '../html.js';
import { qr } from '../codes/qr.js';
import { INVOICE_CSS } from './invoice-css.js';
import { fontFaces, FONT_FILES } from './fonts.js';
import { BILL_LABEL_KEYS, billText } from './bill-lang.js';
import {
  invoiceHTML, invoiceDoc, a4Body, fitsTwoCopies, upiPayment, docTitle, gstSummary, DOC_TITLES, paperOf,
} from './invoice.js';
import { invoiceText, waLink, htmlFileName, pdfFileName, billLinkMessage, fillEmailTemplate } from './invoice-text.js';

const S = SAMPLE_SETTINGS;
const page = (doc, paper = 'a4', settings = S, opts) => String(invoiceHTML(doc, paper, settings, opts));
const LAYOUTS = [['80mm'], ['58mm'], ['a4', 'classic'], ['a4', 'modern'], ['a4', 'two']];

/** The rows of the dark modules of the first QR drawn on a page. */
function qrOnPage(markup) {
  const svg = /<svg[^>]*class="code-qr"[^>]*viewBox="0 0 (\d+) \d+"[^>]*>|<svg[^>]*viewBox="0 0 (\d+) \d+"[^>]*class="code-qr"[^>]*>/.exec(markup);
  if (!svg) return null;
  const side = Number(svg[1] ?? svg[2]);
  const rest = markup.slice(svg.index);
  const d = /<path d="([^"]+)"/.exec(rest)[1];
  const quiet = 2;
  const size = side - 2 * quiet;
  const rows = Array.from({ length: size }, () => new Array(size).fill(false));
  for (const [, x, y, n] of d.matchAll(/M(\d+) (\d+)h(\d+)v1h-\d+z/g)) {
    for (let i = 0; i < Number(n); i++) rows[Number(y) - quiet][Number(x) - quiet + i] = true;
  }
  return rows;
}

describe('titles', () => {
  it('names sale bills by GST and other documents by type', () => {
    assert.equal(docTitle({ gstOn: true }), 'Tax Invoice');
    assert.equal(docTitle({ gstOn: false }), 'Invoice');
    for (const [type, title] of Object.entries(DOC_TITLES)) assert.equal(docTitle({ docType: type }), title);
  });
});

describe('UPI payment QR', () => {
  it('asks for the amount due, as a readable QR', () => {
    const bill = sampleBill(3, { paid: 0 });
    bill.total = 250.5;
    bill.due = 250.5;
    const pay = upiPayment(bill, S);
    assert.match(pay.link, /&am=250\.50&cu=INR&tn=INV%2F25-26%2F0007$/);
    for (const paper of ['80mm', 'a4']) assert.equal(readQr(qrOnPage(page(bill, paper)), { quiet: 2 }), pay.link);
  });

  it('is missing on a paid, a cancelled bill, without UPI id and on other documents', () => {
    assert.equal(upiPayment(sampleBill(3), S), null);
    assert.equal(upiPayment(sampleBill(3, { paid: 0, status: 'cancelled' }), S), null);
    const noUpi = sampleBill(3, { paid: 0 });
    noUpi.shop = { ...noUpi.shop, upiId: '' };
    assert.equal(upiPayment(noUpi, S), null);
    const docs = sampleDocs(3);
    for (const type of ['credit', 'quote', 'order', 'challan', 'debit', 'purchase']) assert.equal(upiPayment(docs[type], S), null, type);
    for (const [paper, look] of LAYOUTS) assert.doesNotMatch(page(sampleBill(3), paper, S, { look }), /code-qr/);
  });

  it('prints a cancelled bill with the CANCELLED stamp and no QR', () => {
    const bill = sampleBill(3, { paid: 0, status: 'cancelled' });
    for (const [paper, look] of LAYOUTS) {
      const p = page(bill, paper, S, { look });
      assert.match(p, /class="stamp">CANCELLED</);
      assert.doesNotMatch(p, /code-qr/);
    }
  });

  it('leaves the bank QR out when the bank option is off', () => {
    const bill = sampleBill(3, { paid: 0 });
    assert.match(page(bill), /code-qr/);
    assert.doesNotMatch(page(bill, 'a4', { ...S, ivOpt: { bank: false } }), /code-qr/);
  });
});

describe('escaping', () => {
  const NASTY = ['<script>alert(1)</script>', '"><img src=x onerror=alert(1)>', "'><svg onload=alert(1)>"];

  it('no record text reaches any page unescaped', () => {
    for (const bad of NASTY) {
      const docs = sampleDocs(4);
      for (const [type, doc] of Object.entries(docs)) {
        doc.lines = doc.lines.map((l) => ({ ...l, name: `${bad} item`, hsn: bad, unit: bad, batches: [{ b: bad, exp: bad }], batch: bad }));
        doc.customer = { name: bad, phone: bad, gstin: bad, state: bad, address: bad };
        doc.supplier = bad;
        doc.supplierGstin = bad;
        doc.shop = { ...S, name: bad, address: bad, phone: bad, email: bad, gstin: bad, upiId: bad, bankDetails: bad, terms: bad, thankYou: bad };
        Object.assign(doc, { no: bad, note: bad, reason: bad, invoiceNo: bad, purchaseBill: bad, billNo: bad, refundMode: bad, payMode: bad,
          by: { name: bad }, offers: [{ name: bad }], irn: bad, ackNo: bad, ackDt: bad, ewbNo: bad, signedQr: bad, status: type === 'order' ? 'billed' : doc.status, due: 10 });
        const settings = { ...S, logo: `data:image/png;base64,AAAA" onerror="alert(1)`, billLang: 'en-hi' };
        for (const [paper, look] of LAYOUTS) {
          const out = invoiceDoc(doc, paper, false, settings, { look });
          const where = `${type} ${paper} ${look ?? ''}`;
          assert.ok(!out.includes(bad), `${where}: raw text found`);
          assert.doesNotMatch(out, /<script|<img src=x|<svg onload|<[^>]*\sonerror=/i, where);
          assert.ok(out.includes(esc(bad)), `${where}: text missing`);
        }
      }
    }
  });

  it('the style sheet and font rules need no escaping', () => {
    assert.equal(esc(INVOICE_CSS), INVOICE_CSS);
    assert.equal(esc(fontFaces('/')), fontFaces('/'));
    assert.equal(esc(fontFaces('http://127.0.0.1:8770/')), fontFaces('http://127.0.0.1:8770/'));
    assert.doesNotMatch(fontFaces("/'</style><script>"), /['<>]/);
  });
});

describe('fonts', () => {
  it('come from the program, never a font service', () => {
    const out = invoiceDoc(sampleBill(3), 'a4', false, S);
    const urls = [...out.matchAll(/url\(([^)]+)\)/g)].map((m) => m[1]);
    assert.ok(urls.length >= 10);
    for (const u of urls) assert.match(u, /^\/fonts\/[\w.-]+\.(woff2|ttf)$/);
    assert.doesNotMatch(out, /https?:/);
    for (const f of FONT_FILES) assert.ok(out.includes(`/${f}`), f);
    assert.match(out, /font-family:Cinzel/);
    assert.match(out, /IBM Plex Mono/);
    assert.match(out, /Noto Sans Gujarati/);
  });
});

describe('pages', () => {
  it('receipt: head, lines, totals, paid and balance', () => {
    const bill = sampleBill(3, { paid: 100, mode: 'wholesale' });
    const p = page(bill, '80mm');
    assert.match(p, /class="iv th"/);
    assert.match(p, /TAX INVOICE · WHOLESALE/);
    assert.match(p, /No: INV\/25-26\/0007/);
    assert.match(p, /Date: 05-09-2025 14:32/);
    assert.match(p, /To: Ramesh Patel · 9000000001/);
    assert.match(p, /1 kg × 28\.00/);
    assert.match(p, /CGST/);
    assert.match(p, /TOTAL<\/td><td class="r">₹1,182\.00/);
    assert.match(p, /Paid \(Credit\)/);
    assert.match(p, /Balance due<\/td><td class="r">1,082\.00/);
    assert.match(p, /Scan to pay ₹1,082\.00 · ganeshkirana@okaxis/);
    assert.match(p, /Billed by Meena/);
    assert.match(page(bill, '58mm'), /class="iv th w58"/);
  });

  it('A4: band, head, parties, table, summary, words, foot', () => {
    const bill = sampleBill(3, { paid: 0 });
    const p = page(bill);
    assert.match(p, /class="iv a4 classic"/);
    assert.match(p, /class="band"><span>TAX INVOICE<\/span><span>ORIGINAL FOR RECIPIENT/);
    assert.match(p, /State: Gujarat \(24\)/);
    assert.match(p, /Place of supply<\/span> Gujarat \(24\)/);
    assert.match(p, /Bill to/);
    assert.match(p, /<th>HSN<\/th>/);
    assert.match(p, /Rupees One Thousand One Hundred Eighty Two Only/);
    assert.match(p, /Rates are inclusive of GST\./);
    assert.match(p, /For Shree Ganesh Kirana &amp; General Stores/);
    assert.match(p, /Authorised signatory/);
    assert.match(p, /This is a computer-generated invoice · Vantorel/);
    assert.match(p, /Batch B-2207 exp 03\/26/);
    const modern = page(bill, 'a4', S, { look: 'modern' });
    assert.match(modern, /class="iv a4 modern"/);
    assert.doesNotMatch(modern, /class="band"/);
  });

  it('options leave out the HSN column, tax summary, words and signature', () => {
    const p = page(sampleBill(3), 'a4', { ...S, ivOpt: { hsn: false, taxsum: false, words: false, sign: false } });
    assert.doesNotMatch(p, /<th>HSN<\/th>/);
    assert.doesNotMatch(p, /class="gsum"/);
    assert.doesNotMatch(p, /Rupees/);
    assert.doesNotMatch(p, /Authorised signatory/);
  });

  it('IGST for an interstate bill, in the summary and the totals', () => {
    const bill = sampleBill(4, { interstate: true });
    const p = page(bill);
    assert.match(p, /<th>IGST<\/th>/);
    assert.doesNotMatch(p, /<th>CGST<\/th>/);
    assert.match(p, /Place of supply<\/span> Maharashtra \(27\)/);
    assert.match(page(bill, '80mm'), /IGST/);
  });

  it('GST summary: one row per rate, ascending, summed from the lines', () => {
    const bill = sampleBill(12);
    const rows = gstSummary(bill);
    assert.deepEqual(rows.map((r) => r.rate), [0, 5, 12, 18]);
    const taxable = rows.reduce((a, r) => a + r.taxable, 0);
    assert.ok(Math.abs(taxable - bill.taxable) < 0.005);
  });

  it('each document has its title, party label and reference line', () => {
    const docs = sampleDocs(3);
    const want = {
      credit: [/Credit Note/, /Customer/, /Against bill INV\/25-26\/0007 dated 05-09-2025/, /Refunded \(Cash\)/, /Reason<\/span> Damaged packet/],
      quote: [/Quotation/, /Prepared for/, /Valid till 12-09-2025/],
      order: [/Sales Order/, /Prepared for/, /BILLED INV\/25-26\/0009/],
      challan: [/Delivery Challan/, /Deliver to/],
      debit: [/Debit Note/, /Supplier/, /Against bill SUP-889/, /Adjusted in balance/, /Anand Wholesale Traders/],
      purchase: [/Purchase/, /Supplier/, /Bill No: SUP-889/],
    };
    for (const [type, patterns] of Object.entries(want)) {
      const p = page(docs[type]);
      for (const re of patterns) assert.match(p, re, `${type}: ${re}`);
      assert.doesNotMatch(p, /ORIGINAL FOR RECIPIENT/, type);
      if (['quote', 'order', 'challan', 'purchase'].includes(type)) assert.doesNotMatch(p, /Payment</, type);
    }
    assert.doesNotMatch(page(docs.credit), />Terms</);
    assert.match(page(docs.credit, '80mm'), /Refund \(Cash\)/);
    assert.doesNotMatch(page(docs.quote, '80mm'), /Paid/);
  });

  it('e-invoice box with the signed QR, or the e-way bill line alone', () => {
    const bill = sampleBill(3, { irn: 'a'.repeat(64), ackNo: '112510', ackDt: '2025-09-05', ewbNo: '331009', signedQr: 'eyJhbGciOi.signed.' + 'x'.repeat(600) });
    const p = page(bill);
    assert.match(p, /e-Invoice/);
    assert.match(p, /Ack No: 112510 · Ack Date: 2025-09-05/);
    assert.match(p, /e-Way bill: 331009/);
    assert.equal(readQr(qrOnPage(p), { quiet: 2 }), bill.signedQr);
    assert.match(page(sampleBill(3, { ewbNo: '42' })), /class="ewb">e-Way bill: 42/);
  });

  it('paper: the one given, else the document\'s, else A4', () => {
    assert.equal(paperOf(sampleBill(1), '80mm'), '80mm');
    assert.equal(paperOf({ shop: { paper: '80mm' } }), '80mm');
    assert.equal(paperOf({}), 'a4');
  });

  it('the printable page: number as title, page size, print bar only for people', () => {
    const bill = sampleBill(3);
    const rc = invoiceDoc(bill, '80mm', false, S);
    assert.match(rc, /<title>INV\/25-26\/0007<\/title>/);
    assert.match(rc, /@page\{size:80mm auto;margin:0\}/);
    assert.match(rc, /class="printbar"/);
    assert.match(rc, /setTimeout\(function\(\)\{window\.print\(\)\},400\)/);
    const a4 = invoiceDoc(bill, 'a4', true, S);
    assert.match(a4, /@page\{size:A4;margin:10mm\}/);
    assert.doesNotMatch(a4, /class="printbar"|window\.print/);
  });
});

describe('two copies on one sheet', () => {
  const two = { ...S, a4Layout: 'two' };

  it('prints two compact copies when the bill fits', () => {
    const p = String(a4Body(sampleBill(3), two));
    assert.match(p, /class="sheet2"/);
    assert.match(p, /copylbl">ORIGINAL</);
    assert.match(p, /copylbl">DUPLICATE</);
    assert.match(p, /✂ cut here/);
    assert.equal(p.match(/class="iv a4 compact"/g).length, 2);
    assert.doesNotMatch(p, /class="gsum"|ORIGINAL FOR RECIPIENT|>Terms</);
  });

  it('a bill of 15 lines prints as one classic page', () => {
    const p = String(a4Body(sampleBill(15), two, { measure: () => true }));
    assert.doesNotMatch(p, /sheet2/);
    assert.match(p, /class="iv a4 classic"/);
  });

  it('measures when it can, else allows at most 5 lines; never with an IRN or for a purchase', () => {
    assert.ok(fitsTwoCopies(sampleBill(5), two));
    assert.ok(!fitsTwoCopies(sampleBill(6), two));
    assert.ok(fitsTwoCopies(sampleBill(12), two, () => true));
    assert.ok(!fitsTwoCopies(sampleBill(3), two, () => false));
    assert.ok(fitsTwoCopies(sampleBill(5), two, () => null));
    assert.ok(!fitsTwoCopies(sampleBill(3, { irn: 'x' }), two, () => true));
    assert.ok(!fitsTwoCopies(sampleDocs(3).purchase, two, () => true));
    let measured = '';
    fitsTwoCopies(sampleBill(3), two, (box) => { measured = String(box); return true; });
    assert.match(measured, /class="copy"/);
  });
});

describe('printed-bill languages', () => {
  it('has all 55 label keys with Hindi and Gujarati texts', () => {
    assert.equal(BILL_LABEL_KEYS.length, 55);
    for (const key of BILL_LABEL_KEYS) {
      assert.match(String(billText('hi')(key)), /[\u0900-\u097F]/, key);
      assert.match(String(billText('gu')(key)), /[\u0A80-\u0AFF]/, key);
    }
  });

  it('English + Gujarati keeps Total with the Gujarati word under it, on A4 and on the receipt', () => {
    const settings = { ...S, billLang: 'en-gu' };
    const bill = sampleBill(3);
    assert.match(page(bill, 'a4', settings), /<td>Total<small class="tr">કુલ<\/small><\/td>/);
    assert.match(page(bill, '80mm', settings), /<td>TOTAL<small class="tr">કુલ સરવાળો<\/small><\/td>/);
    assert.match(page(bill, '80mm', settings), /No \/ નંબર: INV/);
  });

  it('Hindi replaces labels, line starts, modes and the default thank-you line', () => {
    const bill = sampleBill(3, { paid: 100 });
    const p = page(bill, '80mm', { ...S, billLang: 'hi' });
    assert.match(p, /कुल योग/);
    assert.match(p, /क्रमांक: INV/);
    assert.match(p, /भुगतान \(उधार\)/);
    assert.match(p, /आपके व्यापार के लिए धन्यवाद!/);
    assert.match(p, /कर बीजक/);
    assert.doesNotMatch(p, />TOTAL</);
  });

  it('item and party names stay as typed, even when they are label words', () => {
    const bill = sampleBill(2, { names: ['Total', 'Cash'], customer: { name: 'Customer', phone: '', state: '24' } });
    for (const paper of ['80mm', 'a4']) {
      const p = page(bill, paper, { ...S, billLang: 'gu' });
      assert.match(p, />Total</);
      assert.match(p, />Cash</);
      assert.match(p, /ગ્રાહક|Customer/);
      assert.match(p, /Customer/);
    }
  });
});

describe('invoiceText', () => {
  it('writes the bill as plain text', () => {
    const bill = sampleBill(2, { paid: 100 });
    const t = invoiceText(bill);
    const lines = t.split('\n');
    assert.equal(lines[0], 'Shree Ganesh Kirana & General Stores');
    assert.equal(lines[1], 'Tax Invoice INV/25-26/0007 · 05-09-2025');
    assert.equal(lines[2], 'Ramesh Patel');
    assert.equal(lines[3], '');
    assert.equal(lines[4], 'Tata Salt 1 kg  1 kg x 28.00 = 28.00');
    assert.ok(t.includes('Total: ₹358.00\nPaid: ₹100.00 (Credit)\nBalance due: ₹258.00\nPay by UPI: ganeshkirana@okaxis\n\nThank you for your business!'));
  });

  it('credit notes give the refund, quotations the validity', () => {
    const docs = sampleDocs(1);
    assert.match(invoiceText(docs.credit), /Refund: Cash/);
    assert.doesNotMatch(invoiceText(docs.credit), /Paid:/);
    assert.match(invoiceText(docs.quote), /Valid till 12-09-2025/);
    assert.match(invoiceText(sampleBill(1, { lines: [{ name: 'Soap', qty: 1, unit: 'pcs', rate: 0, total: 0, free: true }] })), /Soap \(FREE\)/);
  });
});

describe('waLink', () => {
  it('adds 91 to ten digits and keeps twelve', () => {
    assert.equal(waLink('90000 00001', 'Hi & bye'), 'https://wa.me/919000000001?text=Hi%20%26%20bye');
    assert.equal(waLink('+91 90000-00001', 'x'), 'https://wa.me/919000000001?text=x');
    assert.equal(waLink('919000000001', 'x'), 'https://wa.me/919000000001?text=x');
    assert.equal(waLink('', 'x'), '');
    assert.equal(waLink('abc', 'x'), '');
  });

  it('the bill link message names the due and the UPI payment', () => {
    const m = billLinkMessage(sampleBill(2, { paid: 0 }), 'https://bills.example/b#id.key');
    assert.equal(m, 'Shree Ganesh Kirana & General Stores\nTax Invoice INV/25-26/0007 · ₹358.00\nBalance due: ₹358.00\n\n'
      + 'View / download your bill and pay by UPI:\nhttps://bills.example/b#id.key\n\nThank you for your business!');
    assert.doesNotMatch(billLinkMessage(sampleBill(2), 'L'), /Balance due|pay by UPI/);
  });
});

describe('file names', () => {
  it('INV/25-26/0007 downloads as INV-25-26-0007.html and saves as INV-25-26-0007.pdf', () => {
    assert.equal(htmlFileName({ no: 'INV/25-26/0007' }), 'INV-25-26-0007.html');
    assert.equal(pdfFileName({ no: 'INV/25-26/0007' }), 'INV-25-26-0007.pdf');
    assert.equal(pdfFileName({ no: 'A\\B  C' }), 'A-B-C.pdf');
    assert.equal(htmlFileName({ no: 'A\\B C' }), 'A-B C.html');
  });
});

describe('e-mail templates', () => {
  it('fills the placeholders and keeps unknown ones', () => {
    const bill = sampleBill(2, { paid: 0 });
    assert.equal(fillEmailTemplate(S.emailSubject, bill), 'Invoice INV/25-26/0007 from Shree Ganesh Kirana & General Stores · ₹358.00');
    const body = fillEmailTemplate(S.emailBody, bill);
    assert.match(body, /^Namaste Ramesh Patel,/);
    assert.match(body, /dated 05-09-2025 for ₹358\.00\.\nBalance due: ₹358\.00\. Pay by UPI: ganeshkirana@okaxis\n\nThank you,/);
    assert.equal(fillEmailTemplate('{upi}|{nope}|{balance}', bill, { balance: 1000 }), 'Pay by UPI: ganeshkirana@okaxis|{nope}|1,000.00');
    assert.doesNotMatch(fillEmailTemplate('{balanceline}', sampleBill(2)), /Balance/);
  });
});

describe('qr on bills', () => {
  it('a long signed e-invoice text still fits a QR', () => {
    assert.ok(qr('x'.repeat(1500), 'M').version <= 40);
  });
});
