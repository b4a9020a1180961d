// The screen language, and the page at phone and counter widths.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer, launch, watchErrors, keypad, setupOwner } from './helpers.js';

const SHOTS = process.env.VANTOREL_SHOTS || join(tmpdir(), 'vantorel-shots');
const DAY = 86_400_000;
let server;
let browser;
let owner;

const ymd = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  server = await startServer();
  browser = await launch();
  owner = await setupOwner(server);
  const put = (c, i, d) => server.api('put', { c, i, d }, owner.token);
  const now = Date.now();
  await put('products', 'p1', { name: 'Tata Salt 1kg', retail: 28, stock: 2, minStock: 10, active: true, trackStock: true });
  await put('products', 'p2', { name: 'Fortune Oil 1L', retail: 165, stock: 1, minStock: 5 });
  await put('products', 'p3', { name: 'Parle-G', retail: 10, stock: 0, minStock: 24 });
  await put('customers', 'c1', { name: 'Ramesh Bhai', balance: 1250, balanceSince: now - 45 * DAY });
  await put('customers', 'c2', { name: 'Kavita Ben', balance: 300, balanceSince: now - 2 * DAY });
  await put('invoices', 'i1', { no: 'INV/25-26/0001', day: ymd(new Date()), createdAt: now, total: 1180, status: 'active' });
  await put('invoices', 'i2', { no: 'INV/25-26/0002', day: ymd(new Date(now - DAY)), createdAt: now - DAY, total: 500, status: 'active' });
});
after(async () => {
  await browser?.close();
  await server?.dispose();
});

/** Visible texts of the page that the language applies to (not user data, not marked to stay). */
function visibleTexts(page, selector) {
  return page.evaluate((sel) => {
    const out = [];
    for (const root of document.querySelectorAll(sel)) {
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const el = n.parentElement;
        if (!n.data.trim() || el.closest('[translate="no"], script, style') || !el.checkVisibility()) continue;
        out.push(n.data.trim());
      }
      for (const el of root.querySelectorAll('[placeholder], [title]')) {
        if (!el.closest('[translate="no"]')) out.push(el.getAttribute('placeholder') ?? el.getAttribute('title'));
      }
    }
    return out;
  }, selector);
}

// Latin words that stay: key names, paper sizes, the program's name, and
// the user's own name inside "Welcome back, <name>".
const KEEP = /\b(F\d{1,2}|A4|Vantorel|Asha)\b/g;
const leftovers = (texts, script) => texts.filter((t) => /[A-Za-z]/.test(t.replace(KEEP, '')) || script.test(t));

async function ownerPage(width) {
  const ctx = await browser.newContext({ viewport: { width, height: width < 800 ? 760 : 800 } });
  const page = await ctx.newPage();
  const errors = watchErrors(page);
  await page.goto(server.base + '/');
  await page.waitForSelector('.keypad');
  await page.evaluate(() => localStorage.setItem('billing.v1.held', JSON.stringify([{ lines: [] }, { lines: [] }])));
  await keypad(page, '4321');
  await page.waitForSelector('.home');
  await page.waitForFunction(() => window.vantorel.S.synced && document.querySelector('[data-card=today] .big')?.textContent !== '₹0.00');
  return { page, errors, ctx };
}

test('switching Hindi → Gujarati leaves no English or Hindi on the home screen', async () => {
  const { page, errors, ctx } = await ownerPage(1366);
  const english = await visibleTexts(page, '[data-shell]');
  assert.ok(english.includes('Needs attention') && english.includes('Running low'), english.join(' | '));
  assert.ok(english.includes('and 1 more') && english.includes('2 bills on hold on this counter'), english.join(' | '));

  await page.click('[data-lang=hi]');
  await page.waitForFunction(() => document.querySelector('.attention h2')?.textContent === 'ध्यान दें');
  const hindi = await visibleTexts(page, '[data-shell]');
  assert.deepEqual(leftovers(hindi, /[\u0A80-\u0AFF]/), []);

  await page.click('[data-lang=gu]');
  await page.waitForFunction(() => document.querySelector('.attention h2')?.textContent === 'ધ્યાન આપો');
  const gujarati = await visibleTexts(page, '[data-shell]');
  assert.deepEqual(leftovers(gujarati, /[\u0900-\u097F]/), []);
  assert.ok(gujarati.includes('લેવાના બાકી'));
  assert.ok(gujarati.some((t) => /^ફરી પધારો, /.test(t)));

  // Texts drawn later are translated too: staff, a dialog, a message.
  await page.click('[data-screen=staff]');
  await page.click('[data-add]');
  await page.click('.modal [data-ok]');
  await page.waitForFunction(() => document.querySelector('.modal [data-err]')?.textContent === 'નામ લખો');
  const later = await visibleTexts(page, '[data-shell], .modal-back');
  assert.deepEqual(leftovers(later, /[\u0900-\u097F]/), []);
  await page.keyboard.press('Escape');
  await page.click('[data-screen=home]');
  await page.screenshot({ path: join(SHOTS, 'home-1366-gu.png'), fullPage: true });

  // The choice is kept; English reloads the page in English.
  assert.equal(await page.evaluate(() => localStorage.getItem('xj.lang')), '"gu"');
  await Promise.all([page.waitForEvent('load'), page.click('[data-lang=en]')]);
  await page.waitForSelector('.home');
  assert.equal(await page.textContent('.attention h2'), 'Needs attention');
  assert.deepEqual(errors, []);
  await ctx.close();
});

test('the login screen in Gujarati has no English left', async () => {
  const ctx = await browser.newContext({ viewport: { width: 360, height: 760 } });
  const page = await ctx.newPage();
  await page.goto(server.base + '/');
  await page.evaluate(() => localStorage.setItem('xj.lang', '"gu"'));
  await page.reload();
  await page.waitForSelector('.keypad');
  await keypad(page, '9999');
  await page.waitForFunction(() => document.querySelector('[data-err]')?.textContent === 'ખોટો પિન');
  const texts = await visibleTexts(page, '#root');
  assert.deepEqual(leftovers(texts, /[\u0900-\u097F]/), []);
  await page.screenshot({ path: join(SHOTS, 'login-360-gu.png'), fullPage: true });
  await ctx.close();
});

for (const width of [360, 1366]) {
  test(`home and login at ${width} px: nothing wider than the screen; screenshots in ${SHOTS}`, async () => {
    const { page, errors, ctx } = await ownerPage(width);
    const overflow = () => page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok((await overflow()) <= 0, `home is wider than ${width}px`);
    await page.screenshot({ path: join(SHOTS, `home-${width}.png`), fullPage: true });
    if (width < 800) {
      assert.equal(await page.isVisible('.topbar'), true);
      await page.click('[data-menu]');
      await page.waitForTimeout(300);
      await page.screenshot({ path: join(SHOTS, `home-${width}-menu.png`) });
      assert.equal(await page.isVisible('[data-screen=staff]'), true);
      await page.click('[data-screen=home]');
    } else {
      assert.equal(await page.isVisible('.topbar'), false);
      assert.equal(await page.isVisible('[data-screen=staff]'), true);
    }
    // Text size buttons (in the menu on a phone).
    if (width < 800) {
      await page.click('[data-menu]');
      await page.waitForTimeout(300);
    }
    await page.click('[data-zoom="1.25"]');
    assert.equal(await page.evaluate(() => document.documentElement.style.zoom), '1.25');
    assert.equal(await page.evaluate(() => localStorage.getItem('xj.zoom')), '1.25');
    await page.click('[data-zoom="1"]');

    await page.click('[data-switch]');
    await page.waitForSelector('.keypad');
    assert.ok((await overflow()) <= 0, `login is wider than ${width}px`);
    await page.screenshot({ path: join(SHOTS, `login-${width}.png`), fullPage: true });
    assert.deepEqual(errors, []);
    await ctx.close();
  });
}
