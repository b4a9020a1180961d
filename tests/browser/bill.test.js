// The counter on the real program: scanning, customers, split payments and
// saving with F9; a second counter seeing the bill live; two counters
// saving at once; reloads, held bills, the owner's PIN for a cashier's rate,
// bad input, unknown codes, and saves whose connection was cut.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, setupOwner, sleep, loginOnKeypad, openBillScreen } from './helpers.js';

let server;
let browser;
let owner;
const PRODUCTS = [
  ['p-rice', 'Basmati rice 1kg', '8901000000011', 120],
  ['p-dal', 'Toor dal 1kg', '8901000000028', 150],
  ['p-oil', 'Sunflower oil 1L', '8901000000035', 180],
];

before(async () => {
  server = await startServer();
  browser = await launch();
  owner = await setupOwner(server);
  const api = (p, b) => server.api(p, b, owner.token);
  for (const [id, name, role] of [['u-c1', 'Chetan', 'cashier'], ['u-c2', 'Kiran', 'cashier']]) {
    await api('put', { c: 'users', i: id, d: { name, role, active: true, createdAt: 1 } });
    await api('pin', { userId: id, pin: '1111' });
  }
  for (const [id, name, barcode, retail] of PRODUCTS) {
    await api('put', { c: 'products', i: id, d: { name, barcode, sku: '', retail, gst: 5, unit: 'pcs', stock: 50, trackStock: true, active: true } });
  }
  await api('put', { c: 'customers', i: 'c-ram', d: { name: 'Ramesh Shah', phone: '9800000001', type: 'retail', balance: 0, points: 0 } });
});
after(async () => {
  await browser?.close();
  await server?.dispose();
});

const doc = async (c, i) => (await server.api(`doc?c=${c}&i=${i}`, undefined, owner.token)).doc;

async function counter(userId, pin = '1111') {
  const { page, ctx, errors } = await loginOnKeypad(browser, server, userId, pin);
  await openBillScreen(page, 3);
  return { page, ctx, errors };
}

/** A scanner: the code typed a few milliseconds a key, then Enter. */
async function scan(page, code) {
  await page.keyboard.type(code, { delay: 4 });
  await page.keyboard.press('Enter');
}

const lines = (page) => page.evaluate(() => globalThis.vantorel.S.bill.lines.map((l) => [l.pid, l.qty, l.rate]));
const stockOf = async (id) => (await doc('products', id)).stock;

test('the whole road: scan, customer, split payment, F9; the numbers, stock and balance move and another counter sees it', async () => {
  const a = await counter('u-c1');
  const b = await counter('u-c2');
  const before = await Promise.all(PRODUCTS.map(([id]) => stockOf(id)));
  await a.page.focus('#billSearch');
  await scan(a.page, PRODUCTS[0][2]);
  await scan(a.page, PRODUCTS[1][2]);
  await a.page.fill('#billSearch', '3*');
  await a.page.focus('#billSearch');
  await a.page.keyboard.press('End');
  await scan(a.page, PRODUCTS[2][2]);
  await scan(a.page, PRODUCTS[0][2]); // the same product again: one line of 2
  assert.deepEqual(await lines(a.page), [['p-rice', 2, 120], ['p-dal', 1, 150], ['p-oil', 3, 180]]);
  await a.page.selectOption('[data-f=customer]', 'c-ram');
  await a.page.click('[data-pay=Split]');
  await a.page.fill('[data-f="split-Cash"]', '500');
  await a.page.fill('[data-f="split-UPI"]', '300');
  await a.page.keyboard.press('F9');
  await a.page.waitForSelector('.modal h2:has-text("Bill saved")');
  const title = await a.page.textContent('.modal h2');
  const m = /Bill saved · (INV\/\d\d-\d\d\/0001)/.exec(title);
  assert.ok(m, title);
  const total = 2 * 120 + 150 + 3 * 180; // rates include GST
  const id = await a.page.evaluate(() => JSON.parse(localStorage.getItem('xj.lastBill')));
  const bill = await doc('invoices', id);
  assert.equal(bill.total, total);
  assert.equal(bill.payMode, 'Split');
  assert.deepEqual(bill.splits, [{ mode: 'Cash', amt: 500 }, { mode: 'UPI', amt: 300 }]);
  assert.equal(bill.due, total - 800);
  assert.equal(bill.by.name, 'Chetan');
  const after1 = await Promise.all(PRODUCTS.map(([pid]) => stockOf(pid)));
  assert.deepEqual(after1, [before[0] - 2, before[1] - 1, before[2] - 3]);
  const ram = await doc('customers', 'c-ram');
  assert.equal(ram.balance, total - 800);
  assert.equal(ram.balanceSince, bill.createdAt);
  await b.page.waitForFunction((no) => globalThis.vantorel.S.recent.some((r) => r.no === no), m[1], { timeout: 5000 });
  assert.deepEqual(await a.page.evaluate(() => globalThis.vantorel.S.bill.lines), []);
  assert.deepEqual([...a.errors, ...b.errors], []);
  await a.ctx.close();
  await b.ctx.close();
});

test('two counters saving at the same moment get different numbers and both stock changes count', async () => {
  const a = await counter('u-c1');
  const b = await counter('u-c2');
  const before = await stockOf('p-dal');
  for (const c of [a, b]) {
    await c.page.focus('#billSearch');
    await scan(c.page, PRODUCTS[1][2]);
    await scan(c.page, PRODUCTS[1][2]);
  }
  await Promise.all([a.page.keyboard.press('F9'), b.page.keyboard.press('F9')]);
  const nos = await Promise.all([a, b].map(async (c) => {
    await c.page.waitForSelector('.modal h2:has-text("Bill saved")');
    return (await c.page.textContent('.modal h2')).split('· ')[1];
  }));
  assert.notEqual(nos[0], nos[1]);
  assert.equal(await stockOf('p-dal'), before - 4);
  await a.ctx.close();
  await b.ctx.close();
});

test('a reload brings the bill back, and a held bill comes back whole', async () => {
  const a = await counter('u-c1');
  await a.page.focus('#billSearch');
  await scan(a.page, PRODUCTS[0][2]);
  await a.page.selectOption('[data-f=customer]', 'c-ram');
  await a.page.reload();
  await a.page.waitForSelector('#billSearch');
  await a.page.waitForFunction(() => document.querySelectorAll('[data-cart] tr').length === 1);
  assert.equal(await a.page.inputValue('[data-f=customer]'), 'c-ram');
  await a.page.click('[data-act=hold]');
  assert.deepEqual(await lines(a.page), []);
  await a.page.focus('#billSearch');
  await scan(a.page, PRODUCTS[2][2]);
  await a.page.click('[data-held-i="0"]');
  assert.deepEqual(await lines(a.page), [['p-rice', 1, 120]]);
  assert.equal(await a.page.inputValue('[data-f=customer]'), 'c-ram');
  // The bill that was on screen went on hold in its place.
  assert.match(await a.page.textContent('[data-held-i="0"]'), /Walk-in · ₹180/);
  await a.page.click('[data-act=clear]');
  await a.page.click('.modal [data-act=ok]');
  assert.deepEqual(await lines(a.page), []);
  assert.deepEqual(a.errors, []);
  await a.ctx.close();
});

test('a cashier changes a rate only with the PIN of the owner or a manager, whose name the bill keeps', async () => {
  const a = await counter('u-c1');
  await a.page.focus('#billSearch');
  await scan(a.page, PRODUCTS[2][2]);
  assert.equal(await a.page.getAttribute('[data-cart] [data-f=rate]', 'readonly'), '');
  await a.page.click('[data-cart] [data-f=rate]');
  await a.page.waitForSelector('.modal h2:has-text("Permission needed")');
  await a.page.click(`.modal [data-user="${owner.id}"]`);
  await a.page.fill('.modal input[name=pin]', '0000');
  await a.page.click('.modal [data-ok]');
  await a.page.waitForSelector('.modal [data-err]:not(:empty)');
  await a.page.fill('.modal input[name=pin]', '4321');
  await a.page.click('.modal [data-ok]');
  await a.page.waitForFunction(() => !document.querySelector('[data-cart] [data-f=rate]').hasAttribute('readonly'));
  await a.page.fill('[data-cart] [data-f=rate]', '₹ 170');
  await a.page.fill('[data-cart] [data-f=disc]', '5');
  await a.page.keyboard.press('F9');
  await a.page.waitForSelector('.modal h2:has-text("Bill saved")');
  const id = await a.page.evaluate(() => JSON.parse(localStorage.getItem('xj.lastBill')));
  const bill = await doc('invoices', id);
  assert.equal(bill.lines[0].rate, 170);
  assert.equal(bill.lines[0].disc, 5);
  assert.equal(bill.discApprovedBy, 'Asha Patel');
  await a.ctx.close();
});

test('bad input never breaks the bill, and an unknown code says so in words', async () => {
  const a = await counter(owner.id, '4321');
  await a.page.focus('#billSearch');
  await scan(a.page, PRODUCTS[0][2]);
  const qty = '[data-cart] [data-f=qty]';
  for (const [typed, want] of [['2,5', 2.5], ['-1', 1], ['abc', 1], ['4', 4], ['1e9', 4], ['0', 1]]) {
    await a.page.fill(qty, typed);
    await a.page.press(qty, 'Enter');
    assert.equal((await lines(a.page))[0][1], want, `qty "${typed}"`);
    assert.equal(await a.page.inputValue(qty), String(want));
  }
  await a.page.fill('[data-cart] [data-f=rate]', '₹ 50');
  await a.page.press('[data-cart] [data-f=rate]', 'Enter');
  assert.deepEqual((await lines(a.page))[0], ['p-rice', 1, 50]);
  assert.match(await a.page.textContent('[data-totals] .grand'), /₹50\.00/);
  await a.page.focus('#billSearch');
  await scan(a.page, 'ZX-404-77');
  await a.page.waitForSelector('.modal h2:has-text("Code not found")');
  assert.match(await a.page.textContent('.modal-body'), /No product has the code ZX-404-77\./);
  assert.deepEqual(a.errors, []);
  await a.ctx.close();
});

test('a save whose connection was cut is kept, shown as waiting, survives a reload and lands exactly once', async () => {
  const a = await counter('u-c1');
  const before = await stockOf('p-oil');
  const ramBefore = (await doc('customers', 'c-ram')).balance;
  // The answer is lost after the server wrote the save: the retry must not count it twice.
  let cut = 0;
  await a.page.route('**/api/batch', async (route) => {
    if (cut++ === 0) {
      await route.fetch();
      return route.abort('connectionreset');
    }
    return route.abort('internetdisconnected');
  });
  await a.page.focus('#billSearch');
  await scan(a.page, PRODUCTS[2][2]);
  await a.page.selectOption('[data-f=customer]', 'c-ram');
  await a.page.click('[data-pay=Credit]');
  await a.page.keyboard.press('F9');
  await a.page.waitForSelector('.toast:has-text("is kept on this counter")');
  assert.match(await a.page.textContent('.pending-bar'), /Not saved yet: Bill INV\/\d\d-\d\d\/\d{4}/);
  assert.deepEqual(await lines(a.page), []);
  await a.page.reload();
  await a.page.waitForSelector('.pending-bar:not([hidden])');
  await a.page.unroute('**/api/batch');
  await a.page.waitForSelector('.pending-bar', { state: 'hidden', timeout: 10_000 });
  await sleep(300);
  assert.equal(await stockOf('p-oil'), before - 1);
  assert.equal((await doc('customers', 'c-ram')).balance, ramBefore + 180);
  const id = await a.page.evaluate(() => JSON.parse(localStorage.getItem('xj.lastBill')));
  assert.equal((await doc('invoices', id)).due, 180);
  assert.deepEqual(a.errors.filter((e) => !/ERR_|net::/.test(e)), []);
  await a.ctx.close();
});
