// Printed pages in the browser, served by the real program: the fonts come
// from the program, Hindi and Gujarati show real glyphs, long bills break
// between rows, two copies only when they fit, the preview and the print window.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer, launch, watchErrors, setupOwner } from './helpers.js';
import { invoiceDoc } from '../../web/lib/layouts/invoice.js';
import { FONT_FILES } from '../../web/lib/layouts/fonts.js';
import { sampleBill, sampleDocs, SAMPLE_SETTINGS } from '../js/sample-docs.js';

// Screenshots and PDFs are kept here for a person to look at.
const OUT = process.env.VANTOREL_PAGES_DIR || join(tmpdir(), 'vantorel-pages');
mkdirSync(OUT, { recursive: true });

let server;
let browser;
let page;

before(async () => {
  server = await startServer();
  browser = await launch();
  page = await browser.newPage({ viewport: { width: 820, height: 1100 } });
  // Pages are shown from the program's own origin, as the print frame and the preview do.
  await page.goto(server.base + '/api/ping');
});
after(async () => {
  await browser?.close();
  await server?.dispose();
});

async function show(markup) {
  await page.setContent(markup);
  await page.evaluate(() => document.fonts.ready);
}

const loadedFamilies = () => page.evaluate(() => [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family));

test('the program serves every font file and the camera reader', async () => {
  for (const f of FONT_FILES) {
    const r = await fetch(`${server.base}/${f}`);
    assert.equal(r.status, 200, f);
    assert.match(r.headers.get('content-type'), /^font\/(woff2|ttf)$/, f);
    assert.ok((await r.arrayBuffer()).byteLength > 5000, f);
  }
  const z = await fetch(`${server.base}/vendor/zxing.js`);
  assert.equal(z.status, 200);
  assert.match(await z.text(), /BrowserMultiFormatReader|MultiFormatReader/);
});

test('a bill downloaded and opened from disk loads its fonts from the program', async () => {
  const font = await fetch(`${server.base}/${FONT_FILES[0]}`);
  assert.equal(font.headers.get('access-control-allow-origin'), '*');
  const index = await fetch(`${server.base}/`);
  assert.equal(index.headers.get('access-control-allow-origin'), null, 'only fonts are open to other pages');
  const file = join(OUT, 'downloaded-bill.html');
  writeFileSync(file, invoiceDoc(sampleBill(3), 'a4', true, { ...SAMPLE_SETTINGS, billLang: 'en-hi' }, { fontBase: `${server.base}/` }));
  const disk = await browser.newPage();
  await disk.goto(`file://${file}`);
  await disk.evaluate(() => document.fonts.ready);
  const families = await disk.evaluate(() => [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family));
  for (const f of ['Montserrat', 'Cinzel', 'Noto Sans Devanagari']) assert.ok(families.includes(f), `${f} loaded (${families})`);
  await disk.close();
});

test('bills in Hindi and Gujarati show real glyphs from the served fonts', async () => {
  for (const [lang, family, word] of [['hi', 'Noto Sans Devanagari', 'कुल'], ['gu', 'Noto Sans Gujarati', 'કુલ'],
    ['en-gu', 'Noto Sans Gujarati', 'કુલ']]) {
    for (const paper of ['80mm', 'a4']) {
      await show(invoiceDoc(sampleBill(3, { paid: 100 }), paper, true, { ...SAMPLE_SETTINGS, billLang: lang }));
      assert.ok((await page.content()).includes(word), `${lang} ${paper}`);
      const families = await loadedFamilies();
      assert.ok(families.includes(family), `${lang} ${paper}: ${family} loaded from the program (${families})`);
      for (const f of ['Montserrat', 'IBM Plex Mono', 'Cinzel']) assert.ok(families.includes(f), `${f} loaded`);
      // Every letter of the word has a glyph in a loaded font (no boxes).
      assert.ok(await page.evaluate(([fam, w]) => document.fonts.check(`16px "${fam}"`, w), [family, word]));
      // A missing glyph draws as a fixed-width box; real shaping gives different widths.
      const widths = await page.evaluate(([fam]) => {
        const c = document.createElement('canvas').getContext('2d');
        c.font = `40px "${fam}"`;
        return [...(fam.includes('Guj') ? 'કખગઘ' : 'कखगघ')].map((ch) => Math.round(c.measureText(ch).width));
      }, [family]);
      assert.ok(new Set(widths).size > 1, `${family} widths ${widths}`);
      await page.screenshot({ path: join(OUT, `bill-${lang}-${paper}.png`), fullPage: true });
    }
  }
});

/** Text of each page of a PDF. */
function pdfPages(file) {
  return execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' }).split('\f').filter((p) => p.trim());
}

test('3 and 60 lines in every layout; a long A4 bill breaks between rows', async () => {
  const looks = [['80mm', 'classic'], ['a4', 'classic'], ['a4', 'modern'], ['a4', 'two']];
  for (const n of [3, 60]) {
    for (const [paper, look] of looks) {
      const name = `bill-${n}-${paper}-${look}`;
      await show(invoiceDoc(sampleBill(n, { paid: 0 }), paper, true, { ...SAMPLE_SETTINGS, a4Layout: look }));
      await page.screenshot({ path: join(OUT, `${name}.png`), fullPage: true });
      if (paper !== 'a4') continue;
      const file = join(OUT, `${name}.pdf`);
      await page.pdf({ path: file, preferCSSPageSize: true });
      const pages = pdfPages(file);
      if (n === 3) {
        assert.equal(pages.length, 1, name);
        assert.equal(/DUPLICATE/.test(pages[0]), look === 'two', name);
        assert.equal(/ORIGINAL FOR RECIPIENT/.test(pages[0]), look === 'classic', name);
        continue;
      }
      assert.ok(pages.length >= 2, `${name}: ${pages.length} pages`);
      // Every row keeps its number, name, quantity and amount on one page.
      const bill = sampleBill(n, { paid: 0 });
      bill.lines.forEach((l, i) => {
        const amount = l.total.toLocaleString('en-IN', { minimumFractionDigits: 2 });
        const re = new RegExp(`^\\s*${i + 1}\\s+${l.name.slice(0, 12).replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}.*${amount.replace(/\./g, '\\.')}\\s*$`, 'm');
        const on = pages.filter((p) => re.test(p)).length;
        assert.equal(on, 1, `${name}: row ${i + 1} whole on one page`);
      });
      // The table head repeats on every page that holds rows.
      for (const p of pages.slice(0, -1)) assert.match(p, /Item\s+HSN\s+Qty/);
    }
  }
});

test('the two-copies sheet is used only when the bill fits, measured in the page', async () => {
  await page.goto(server.base + '/api/ping');
  await page.setContent('<!doctype html><html><body></body></html>');
  const result = await page.evaluate(async (docs) => {
    const { fitsTwoCopies } = await import('/lib/layouts/invoice.js');
    const { measureCopy } = await import('/print/measure.js');
    const settings = { a4Layout: 'two' };
    // Until its fonts have loaded the frame cannot measure; then it can.
    const first = measureCopy('');
    for (let i = 0; i < 50 && measureCopy('<div class="copy">x</div>') === null; i++) await new Promise((r) => setTimeout(r, 100));
    return [first, ...docs.map((d) => fitsTwoCopies(d, settings, measureCopy))];
  }, [sampleBill(3), sampleBill(8), sampleBill(14, { names: ['A very long item name that takes two lines in the compact copy of the bill, with more words'] }), sampleBill(15)]);
  assert.deepEqual(result, [null, true, true, false, false]);
});

test('every document kind prints on A4 and on the receipt without errors', async () => {
  const docs = sampleDocs(5);
  for (const [type, doc] of Object.entries(docs)) {
    for (const paper of ['80mm', 'a4']) {
      await show(invoiceDoc(doc, paper, true, SAMPLE_SETTINGS));
      await page.screenshot({ path: join(OUT, `doc-${type}-${paper}.png`), fullPage: true });
    }
  }
});

test('preview opens, switches paper, prints through the print window and shows the server\'s error for a chosen printer', async () => {
  const { token } = await setupOwner(server);
  const ctx = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const p = await ctx.newPage();
  const errors = watchErrors(p);
  await p.addInitScript((t) => localStorage.setItem('xj.token', JSON.stringify(t)), token);
  await p.goto(server.base + '/');
  await p.waitForFunction(() => document.querySelector('.home, nav'));
  const bill = sampleBill(3, { paid: 0 });
  await p.evaluate(async (doc) => {
    // Count print windows instead of opening them.
    window.__prints = [];
    new MutationObserver((list) => {
      for (const m of list) {
        for (const n of m.addedNodes) {
          if (n.classList?.contains('print-frame')) {
            n.contentWindow.print = () => window.__prints.push(n.contentDocument.body.className);
          }
        }
      }
    }).observe(document.body, { childList: true });
    const { showInvoice } = await import('/print/preview.js');
    showInvoice(doc, true, { onNextBill: () => (window.__next = true) });
  }, bill);
  await p.waitForSelector('.modal .preview-page');
  assert.equal(await p.textContent('.modal-head h2'), 'Bill saved · INV/25-26/0007');
  const frame = p.frameLocator('.modal .preview-page');
  await frame.locator('.iv.a4').waitFor();
  await p.click('.modal [data-paper="80mm"]');
  await frame.locator('.iv.th').waitFor();
  await p.screenshot({ path: join(OUT, 'preview.png') });

  await p.click('.modal [data-act="print"]');
  await p.waitForFunction(() => window.__prints.length === 1);
  assert.deepEqual(await p.evaluate(() => window.__prints), ['paper-rc']);

  // A printer chosen for A4: the page goes to the server; its error shows with "Print again".
  await p.evaluate(() => localStorage.setItem('xj.printers', JSON.stringify({ a4: 'No Such Printer', direct: true })));
  await p.click('.modal [data-paper="a4"]');
  await p.click('.modal [data-act="print"]');
  const t = await p.waitForSelector('.toast.action');
  assert.match(await t.textContent(), /^Printer offline · .+Print again$/s);

  await p.click('.modal [data-act="next"]');
  assert.equal(await p.evaluate(() => window.__next), true);
  assert.equal(await p.$('.modal .preview-page'), null);
  assert.deepEqual(errors.filter((e) => !/\/api\/print/.test(e)), []);
  await ctx.close();
});
