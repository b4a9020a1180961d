// The Offers screen in chromium against the real program: making,
// changing, switching off and deleting an offer of every type.

import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { startServer, setupOwner, chromiumPath, watchErrors } from './helpers.js';

const ARGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

describe('Offers screen', () => {
  let server;
  let owner;
  let browser;
  let page;
  let errors;

  const offers = async () => server.api('query', { c: 'offers' }, owner.token);
  const offerNamed = async (name) => (await offers()).find((o) => o.name === name);
  const row = (name) => page.locator('table.offers tbody tr').filter({ has: page.getByRole('cell', { name, exact: true }) });
  const dialog = () => page.locator('.modal');
  const field = (name) => dialog().locator(`[name="${name}"]`);

  /** Opens "New offer" (or a row's "Edit"), fills the fields given, and saves. */
  async function fillOffer(fields, { edit = null, save = true } = {}) {
    if (edit) await row(edit).getByRole('button', { name: 'Edit' }).click();
    else await page.getByRole('button', { name: 'New offer' }).click();
    if (fields.type) await field('type').selectOption(fields.type);
    for (const [k, v] of Object.entries(fields)) {
      if (k === 'type' || k === 'items') continue;
      if (k === 'active') await field('active').setChecked(v);
      else if (k === 'mode') await field('mode').selectOption(v);
      else await field(k).fill(String(v));
    }
    for (const [name, qty] of fields.items ?? []) {
      await field('itemName').fill(name);
      await field('itemQty').fill(String(qty));
      await dialog().getByRole('button', { name: 'Add item' }).click();
    }
    if (save) await dialog().getByRole('button', { name: 'Save offer' }).click();
  }

  const toast = (text) => page.locator('.toast', { hasText: text }).first();

  before(async () => {
    server = await startServer();
    owner = await setupOwner(server);
    for (const [id, name, category, brand, retail] of [['p1', 'Tea 250g', 'Beverages', 'Leafy', 60], ['p2', 'Rusk', 'Bakery', 'Leafy', 40]]) {
      await server.api('put', { c: 'products', i: id, d: { name, category, brand, retail, gst: 5, unit: 'pcs', active: true, trackStock: true, stock: 10 } }, owner.token);
    }
    browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: ARGS });
    const context = await browser.newContext();
    await context.addInitScript((token) => localStorage.setItem('xj.token', JSON.stringify(token)), owner.token);
    page = await context.newPage();
    errors = watchErrors(page);
    await page.goto(server.base + '/#offers');
    await page.getByRole('heading', { name: 'Offers' }).waitFor();
  });

  after(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it('makes an offer of every type and shows each in the table', async () => {
    await fillOffer({ type: 'category', name: 'Chai week', target: 'Beverages', pct: 20 });
    await row('Chai week').waitFor();
    await fillOffer({ type: 'brand', target: 'Leafy' });
    await fillOffer({ type: 'coupon', code: 'diwali 25', flat: 50, minBill: 500, maxUses: 100 });
    await fillOffer({ type: 'combo', name: 'Tea time', items: [['Tea 250g', 2], ['Rusk', 1]], price: 150 });

    const cases = [
      ['Chai week', 'Category discount', '20% off Beverages'],
      ['Brand offer', 'Brand discount', '10% off Leafy'],
      ['Coupon', 'Coupon code', 'DIWALI25 · ₹50.00 off on ₹500.00+ · used 0/100'],
      ['Tea time', 'Combo price', '2 × Tea 250g + 1 × Rusk for ₹150.00'],
    ];
    for (const [name, type, details] of cases) {
      const r = row(name);
      await r.waitFor();
      const cells = await r.locator('td').allInnerTexts();
      assert.deepEqual(cells.slice(0, 3).concat(cells[4]), [name, type, details, 'Running'], name);
    }
    const coupon = await offerNamed('Coupon');
    assert.deepEqual([coupon.code, coupon.flat, coupon.pct, coupon.used, coupon.mode, coupon.active], ['DIWALI25', 50, 0, 0, 'both', true]);
  });

  it('refuses what cannot be saved with the form\'s own words', async () => {
    const cases = [
      [{ type: 'coupon', code: 'DIWALI25', pct: 5 }, 'That code is already used'],
      [{ type: 'coupon', code: 'X', pct: '' }, 'Enter the code and % or ₹ off'],
      [{ type: 'category', target: '', pct: 10 }, 'Enter the category and a discount between 1 and 100%'],
      [{ type: 'combo', price: 99 }, 'Add items and a combo price'],
    ];
    for (const [fields, message] of cases) {
      await fillOffer(fields);
      await toast(message).waitFor();
      assert.equal(await dialog().count(), 1, 'the form stays open');
      await dialog().getByRole('button', { name: 'Cancel' }).click();
    }
    await fillOffer({ type: 'combo', items: [['Tea', 1]] }, { save: false });
    await toast('Pick an item from the list').waitFor();
    await dialog().getByRole('button', { name: 'Cancel' }).click();
    assert.equal((await offers()).length, 4);
  });

  it('edits an offer and keeps the coupon uses counted meanwhile', async () => {
    const coupon = await offerNamed('Coupon');
    await server.api('inc', { c: 'offers', i: coupon.id, f: 'used', n: 3 }, owner.token);
    await fillOffer({ name: 'Diwali coupon', minBill: 700 }, { edit: 'Coupon' });
    await row('Diwali coupon').filter({ hasText: 'used 3/100' }).waitFor();
    const saved = await offerNamed('Diwali coupon');
    assert.deepEqual([saved.used, saved.minBill, saved.code], [3, 700, 'DIWALI25']);

    await fillOffer({ pct: 25, mode: 'retail' }, { edit: 'Chai week' });
    await row('Chai week').filter({ hasText: '25% off Beverages' }).waitFor();
    assert.equal((await offerNamed('Chai week')).mode, 'retail');
  });

  it('switches each type off and on again', async () => {
    for (const name of ['Chai week', 'Brand offer', 'Diwali coupon']) {
      await row(name).getByRole('button', { name: 'Switch off' }).click();
      await row(name).filter({ hasText: 'Off' }).getByRole('button', { name: 'Switch on' }).waitFor();
      assert.equal((await offerNamed(name)).active, false, name);
    }
    await fillOffer({ active: false }, { edit: 'Tea time' });
    await row('Tea time').getByRole('button', { name: 'Switch on' }).waitFor();
    assert.equal((await offerNamed('Tea time')).active, false);

    await row('Brand offer').getByRole('button', { name: 'Switch on' }).click();
    await row('Brand offer').filter({ hasText: 'Running' }).waitFor();
    assert.equal((await offerNamed('Brand offer')).active, true);
  });

  it('deletes an offer after asking', async () => {
    await row('Tea time').getByRole('button', { name: 'Edit' }).click();
    await dialog().getByRole('button', { name: 'Delete' }).click();
    const ask = page.locator('.modal', { hasText: 'Delete offer?' });
    await ask.getByRole('button', { name: 'Delete' }).click();
    await row('Tea time').waitFor({ state: 'detached' });
    assert.equal(await offerNamed('Tea time'), undefined);
    assert.deepEqual(errors, []);
  });
});
