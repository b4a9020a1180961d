// A bill saved on the counter comes out of the receipt printer: the shop
// prints every bill at once on 80 mm paper, this computer sends receipts
// straight to a network receipt printer (the stand-in on 127.0.0.1), and
// the bill saved with F9 reaches it as an ESC/POS raster image.
// The choices are stored the way the printers card stores them; the card
// itself is exercised in printers.test.js.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, setupOwner, loginOnKeypad, openBillScreen } from './helpers.js';
import { receiptPrinter, decodeEscpos } from './receipt-printer.js';
import { fyOf } from '../../web/lib/dates.js';

let server;
let browser;
let owner;
let printer;
const PRODUCTS = [
  ['p-tea', 'Assam tea 500g', '8901000000042', 240],
  ['p-sugar', 'Sugar 1kg', '8901000000059', 48],
  ['p-soap', 'Neem soap 100g', '8901000000066', 35],
];

before(async () => {
  server = await startServer();
  printer = await receiptPrinter();
  browser = await launch();
  owner = await setupOwner(server);
  const api = (p, b) => server.api(p, b, owner.token);
  await api('put', { c: 'meta', i: 'settings', d: {
    shopName: 'Shree Ganesh Stores', address: '12 Station Road, Anand', phone: '9824000000', gstin: '24AAAPP1234C1Z5',
    paper: '80mm', autoPrint: true,
  } });
  for (const [id, name, barcode, retail] of PRODUCTS) {
    await api('put', { c: 'products', i: id, d: { name, barcode, sku: '', retail, gst: 5, unit: 'pcs', stock: 20, trackStock: true, active: true } });
  }
  // What the printers card tells the main computer when 80 mm and cutting are chosen.
  await api('config', { billWidth: 80, noCut: false });
});
after(async () => {
  await browser?.close();
  await server?.dispose();
  printer?.close();
});

test('a bill saved with F9 prints on the receipt printer as an 80 mm ESC/POS raster, then the cut', async () => {
  const { ctx: context, page, errors } = await loginOnKeypad(browser, server, owner.id, '4321', {
    init: (name) => {
      localStorage.setItem('xj.printers', JSON.stringify({ receipt: name, width: 80, direct: true, cut: true, known: [name] }));
    },
    arg: printer.name,
  });
  await openBillScreen(page, PRODUCTS.length);

  await page.focus('#billSearch');
  // A scanner types each code a few milliseconds a key, then Enter.
  for (const [, , code] of PRODUCTS) {
    await page.keyboard.type(code, { delay: 4 });
    await page.keyboard.press('Enter');
  }
  await page.waitForFunction((n) => document.querySelectorAll('[data-cart] tr').length === n, PRODUCTS.length);
  await page.keyboard.press('F9');

  const no = `INV/${fyOf().label}/0001`;
  await page.waitForSelector(`.modal h2:has-text("Bill saved · ${no}")`);
  const id = await page.evaluate(() => JSON.parse(localStorage.getItem('xj.lastBill')));
  const bill = (await server.api(`doc?c=invoices&i=${id}`, undefined, owner.token)).doc;
  assert.equal(bill.no, no);
  assert.equal(bill.total, 240 + 48 + 35);

  const receipt = decodeEscpos(await printer.job(0));
  assert.deepEqual(receipt.commands, ['init', 'raster', 'feed', 'cut']);
  assert.equal(receipt.width, 576);
  assert.ok(receipt.height > receipt.width, `a receipt is a long strip: ${receipt.width} × ${receipt.height}`);
  const ink = receipt.dark / (receipt.width * receipt.height);
  assert.ok(ink > 0.01 && ink < 0.4, `printed text, not a blank or black strip: ${(ink * 100).toFixed(1)}% black`);
  assert.deepEqual(errors, []);
  await context.close();
});
