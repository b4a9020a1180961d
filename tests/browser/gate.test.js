// First setup, login with the keypad and the keyboard, wrong PINs, a 401
// that ends the session, and user text that must stay text.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, watchErrors, keypad } from './helpers.js';

const EVIL = '<img src=x onerror=alert(1)>';
let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.dispose();
});

/** A fresh browser context (its own localStorage), failing on any alert. */
async function newPage(width = 1366) {
  const ctx = await browser.newContext({ viewport: { width, height: 800 } });
  const page = await ctx.newPage();
  const errors = watchErrors(page);
  page.on('dialog', (d) => {
    errors.push('dialog: ' + d.message());
    d.dismiss();
  });
  return { page, errors, ctx };
}

const token = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('xj.token') ?? '""'));

test('fresh install: first setup, then login with the keypad and with the keyboard, then home', async () => {
  const { page, errors, ctx } = await newPage();
  await page.goto(server.base + '/');
  await page.waitForSelector('form.setup');
  assert.match(await page.textContent('h1'), /Welcome! Let's set up your shop/);

  // The checks come in their order.
  await page.click('form.setup button[type=submit]');
  assert.equal(await page.textContent('[data-err]'), 'Enter shop name and your name');
  await page.fill('[name=shop]', EVIL);
  await page.fill('[name=owner]', EVIL);
  await page.fill('[name=pin]', '12a4');
  await page.fill('[name=pin2]', '12a4');
  await page.click('form.setup button[type=submit]');
  assert.equal(await page.textContent('[data-err]'), 'PIN must be 4 to 8 digits');
  await page.fill('[name=pin]', '4321');
  await page.fill('[name=pin2]', '4320');
  await page.click('form.setup button[type=submit]');
  assert.equal(await page.textContent('[data-err]'), 'The two PINs are different');
  await page.selectOption('[name=type]', 'clothing');
  await page.fill('[name=pin2]', '4321');
  await page.click('form.setup button[type=submit]');

  await page.waitForSelector('.home');
  assert.equal(await page.evaluate(() => location.hash), '#home');
  const settings = await server.api('doc?c=meta&i=settings', undefined, await token(page));
  assert.equal(settings.doc.shopName, EVIL);
  assert.equal(settings.doc.industry, 'clothing');
  assert.deepEqual(settings.doc.off, ['scale', 'batch']);
  assert.equal(settings.doc.prefix, 'INV');

  // Log out ("Switch"), then log in with the keypad.
  await page.click('[data-switch]');
  await page.waitForSelector('.keypad');
  assert.equal(await token(page), '');
  await keypad(page, '4321');
  await page.waitForSelector('.home');
  assert.equal(await page.evaluate(() => location.hash), '#home');

  // And with the keyboard: digits, a Backspace, Enter.
  await page.click('[data-switch]');
  await page.waitForSelector('.keypad');
  await page.keyboard.type('43219');
  assert.equal(await page.getAttribute('[data-dots]', 'data-count'), '5');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.home');
  assert.notEqual(await token(page), '');
  assert.deepEqual(errors, []);
  await ctx.close();
});

test('a wrong PIN shows the server message and clears the PIN; at most 8 digits are kept', async () => {
  const { page, errors, ctx } = await newPage(360);
  await page.goto(server.base + '/');
  await page.waitForSelector('.keypad');
  await page.keyboard.type('1234567890');
  assert.equal(await page.getAttribute('[data-dots]', 'data-count'), '8');
  await page.click('.keypad [data-key=clear]');
  await keypad(page, '9999');
  await page.waitForFunction(() => document.querySelector('[data-err]')?.textContent === 'Wrong PIN');
  assert.equal(await page.getAttribute('[data-dots]', 'data-count'), '0');
  assert.equal(await token(page), '');
  assert.ok(await page.$('.keypad'));
  assert.deepEqual(errors, []);
  await ctx.close();
});

test('a 401 on any other call clears the token and returns to login', async () => {
  const { page, errors, ctx } = await newPage();
  await page.goto(server.base + '/');
  await page.waitForSelector('.keypad');
  await keypad(page, '4321');
  await page.waitForSelector('.home');
  const t = await token(page);
  await server.api('logout', {}, t); // the session ends elsewhere
  const failed = await page.evaluate(() => window.vantorel.S.store.query('products', {}).then(() => '', (e) => `${e.status} ${e.code}`));
  assert.equal(failed, '401 login');
  assert.equal(await token(page), '');
  await page.waitForSelector('.keypad', { timeout: 5000 });
  assert.deepEqual(errors.filter((e) => !/401/.test(e)), []);
  await ctx.close();
});

test('a shop name or user name of an HTML tag shows as text everywhere', async () => {
  const owner = await server.api('login', { id: (await server.api('state')).users[0].id, pin: '4321' });
  await server.api('put', { c: 'users', i: 'u-evil', d: { name: EVIL, role: 'cashier', active: true, createdAt: 1 } }, owner.token);
  await server.api('pin', { userId: 'u-evil', pin: '5555' }, owner.token);

  const { page, errors, ctx } = await newPage();
  await page.goto(server.base + '/');
  await page.waitForSelector('.keypad');
  const noImg = () => page.evaluate(() => document.querySelectorAll('img[src="x"], img[onerror]').length);
  assert.equal(await noImg(), 0);
  assert.equal(await page.textContent('.welcome .shop'), EVIL);
  const names = await page.$$eval('.user-btn b', (b) => b.map((x) => x.textContent));
  assert.deepEqual(names.sort(), [EVIL, EVIL]);

  // Log in as the owner and look at home, the navigation, staff and the edit dialog.
  await page.click('.user-btn:has(small:text("Owner"))');
  await keypad(page, '4321');
  await page.waitForSelector('.home');
  await page.waitForFunction(() => window.vantorel.S.synced);
  assert.equal(await page.textContent('.home h1'), 'Welcome back, <img');
  assert.equal(await page.textContent('.nav .brand [data-shopname]'), EVIL);
  assert.equal(await page.title(), `${EVIL} · Vantorel`);
  assert.equal(await page.textContent('.me b'), EVIL);
  await page.click('[data-screen=staff]');
  await page.waitForSelector('[data-edit="u-evil"]');
  const cells = await page.$$eval('.table td[translate=no]', (td) => td.map((x) => x.textContent));
  assert.deepEqual(cells, [EVIL, EVIL]);
  await page.click('[data-edit="u-evil"]');
  assert.equal(await page.textContent('.modal h2'), `Edit ${EVIL}`);
  assert.equal(await page.inputValue('.modal [name=name]'), EVIL);
  assert.equal(await noImg(), 0);
  await page.keyboard.press('Escape');
  assert.equal(await page.$('.modal'), null);
  assert.deepEqual(errors, []);
  await ctx.close();
});

test('staff: the owner adds a cashier with a PIN, who then logs in; a blocked user cannot', async () => {
  const { page, errors, ctx } = await newPage();
  await page.goto(server.base + '/#staff');
  await page.click('.user-btn:has(small:text("Owner"))');
  await keypad(page, '4321');
  await page.waitForSelector('.home');
  await page.click('[data-screen=staff]');
  await page.click('[data-add]');
  await page.click('.modal [data-ok]');
  assert.equal(await page.textContent('.modal [data-err]'), 'Enter a name');
  await page.fill('.modal [name=name]', 'Ravi Kumar');
  await page.click('.modal [data-ok]');
  assert.equal(await page.textContent('.modal [data-err]'), 'Choose a PIN for the new staff member');
  await page.fill('.modal [name=pin]', '2468');
  await page.selectOption('.modal [name=role]', 'cashier');
  await page.click('.modal [data-ok]');
  await page.waitForSelector('.table td:text("Ravi Kumar")');
  const users = await server.api('state');
  const ravi = users.users.find((u) => u.name === 'Ravi Kumar');
  assert.equal(ravi.role, 'cashier');
  const login = await server.api('login', { id: ravi.id, pin: '2468' });
  assert.equal(login.me.role, 'cashier');

  // Block him.
  await page.click(`[data-edit="${ravi.id}"]`);
  await page.selectOption('.modal [name=active]', 'no');
  await page.click('.modal [data-ok]');
  await page.waitForSelector(`tr[data-id="${ravi.id}"] .tag.bad`);
  await assert.rejects(server.api('login', { id: ravi.id, pin: '2468' }), /User not found/);
  assert.deepEqual(errors, []);
  await ctx.close();
});
