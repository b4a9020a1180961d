// Screens by role: the permission table decides what the navigation offers
// and where an address the user may not open lands. The screens of later
// Parts are stood in for by plain screens registered through the real
// registry, so the rules are those the real screens will meet.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, setupOwner, loginOnKeypad } from './helpers.js';

const ALL = ['home', 'bill', 'invoices', 'online', 'quotes', 'products', 'offers', 'inventory', 'customers',
  'suppliers', 'cash', 'reports', 'accounts', 'settings', 'help'];
let server;
let browser;
let owner;

before(async () => {
  server = await startServer();
  browser = await launch();
  owner = await setupOwner(server);
  for (const [id, name, role] of [['u-cash', 'Chetan', 'cashier'], ['u-man', 'Meena', 'manager'], ['u-sales', 'Sonu', 'salesman']]) {
    await server.api('put', { c: 'users', i: id, d: { name, role, active: true, createdAt: 1 } }, owner.token);
    await server.api('pin', { userId: id, pin: '1111' }, owner.token);
  }
});
after(async () => {
  await browser?.close();
  await server?.dispose();
});

async function loginAs(userId, pin) {
  const { ctx, page, errors } = await loginOnKeypad(browser, server, userId, pin, { viewport: { width: 1366, height: 800 } });
  // Stand-ins for the screens of later Parts, through the real registry.
  await page.evaluate(async (ids) => {
    const nav = await import('/shell/nav.js');
    for (const id of ids) {
      if (nav.screenDef(id)) continue;
      nav.registerScreen({ id, label: 'Stand-in ' + id, draw: (el) => (el.textContent = 'stand-in ' + id) });
    }
  }, ALL);
  return { page, errors, ctx };
}

const navIds = (page) => page.$$eval('[data-navlist] [data-screen]', (b) => b.map((x) => x.getAttribute('data-screen')));
const shown = (page) => page.evaluate(() => [location.hash, document.querySelector('#view').dataset.screen]);

test('a cashier opening #reports lands on the bill screen, and sees only the screens the table allows', async () => {
  const { page, errors, ctx } = await loginAs('u-cash', '1111');
  assert.deepEqual(await navIds(page),
    ['home', 'bill', 'invoices', 'online', 'quotes', 'products', 'inventory', 'customers', 'cash', 'settings', 'help']);
  await page.evaluate(() => (location.hash = '#reports'));
  await page.waitForFunction(() => location.hash === '#bill');
  assert.deepEqual(await shown(page), ['#bill', 'bill']);
  await page.evaluate(() => (location.hash = '#accounts'));
  await page.waitForFunction(() => location.hash === '#bill');
  await page.evaluate(() => (location.hash = '#staff'));
  await page.waitForFunction(() => location.hash === '#bill');
  await page.evaluate(() => (location.hash = '#nonsense'));
  await page.waitForFunction(() => location.hash === '#bill');
  await page.evaluate(() => (location.hash = '#customers'));
  await page.waitForFunction(() => document.querySelector('#view').dataset.screen === 'customers');
  assert.deepEqual(errors, []);
  await ctx.close();
});

test('a salesman sees only home, bill (quotations), quotes, products, customers, settings and help', async () => {
  const { page, errors, ctx } = await loginAs('u-sales', '1111');
  assert.deepEqual(await navIds(page), ['home', 'bill', 'quotes', 'products', 'customers', 'settings', 'help']);
  assert.deepEqual(errors, []);
  await ctx.close();
});

test('a manager sees only what the permission table allows, and the shop choice changes it at once', async () => {
  const { page, errors, ctx } = await loginAs('u-man', '1111');
  assert.deepEqual(await navIds(page), ALL); // every default is yes; staff is the owner's
  await page.evaluate(() => (location.hash = '#staff'));
  await page.waitForFunction(() => location.hash === '#bill');

  await page.evaluate(() => (location.hash = '#reports'));
  await page.waitForFunction(() => document.querySelector('#view').dataset.screen === 'reports');
  // The owner takes reports and accounts away from managers.
  await server.api('patch', { c: 'meta', i: 'settings', d: { perms: { manager: { reports: false, accounts: false, 'products.edit': false } } } }, owner.token);
  await page.waitForFunction(() => !document.querySelector('[data-navlist] [data-screen=reports]'));
  assert.deepEqual(await navIds(page), ALL.filter((s) => !['reports', 'accounts', 'offers'].includes(s)));
  // The screen on show was reports: it is left for the bill screen.
  await page.waitForFunction(() => location.hash === '#bill');
  assert.deepEqual(await shown(page), ['#bill', 'bill']);
  assert.deepEqual(errors, []);
  await ctx.close();
});

test('the owner sees every screen and staff', async () => {
  const { page, errors, ctx } = await loginAs(owner.id, '4321');
  assert.deepEqual(await navIds(page), [...ALL, 'staff']);
  assert.deepEqual(errors, []);
  await ctx.close();
});
