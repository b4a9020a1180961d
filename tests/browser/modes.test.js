// The page away from its own server: inside a hosting page that offers a
// document store (mode `db`, against the small stand-in host), and as a
// preview that keeps its data in the browser (mode `local`).

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, launch, watchErrors } from './helpers.js';

const HERE = dirname(fileURLToPath(import.meta.url));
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

/** A page at http://hosted.test/ serving the client's files, with or without the stand-in host. */
async function hostedPage(withHost) {
  const ctx = await browser.newContext({ viewport: { width: 1366, height: 800 } });
  await ctx.route('http://hosted.test/**', async (route) => {
    const path = new URL(route.request().url()).pathname;
    if (path.startsWith('/api/')) return route.fulfill({ status: 404, body: 'not here' });
    if (path === '/t/b/standin-host.js') {
      return route.fulfill({ contentType: 'text/javascript', body: readFileSync(join(HERE, 'standin-host.js'), 'utf8') });
    }
    const file = path === '/' ? '/index.html' : path.replace(/^\/web\//, '/');
    const res = await fetch(server.base + file);
    let body = await res.text();
    if (file === '/index.html' && withHost) {
      body = body.replace('<script type="module" src="app.js">',
        '<script type="module">import { makeStandinHost } from "/t/b/standin-host.js"; window.vantorelHost = makeStandinHost();</script>\n<script type="module" src="app.js">');
    }
    return route.fulfill({ status: res.status, contentType: res.headers.get('content-type') ?? 'text/plain', body });
  });
  const page = await ctx.newPage();
  const errors = watchErrors(page);
  // Without a login the page opens on the bill screen; these checks are about home.
  await page.goto('http://hosted.test/#home');
  return { page, errors, ctx };
}

test('inside a hosting page: mode db, no login, saved & synced, numbers through the lease', async () => {
  const { page, errors, ctx } = await hostedPage(true);
  await page.waitForSelector('.home');
  await page.waitForFunction(() => document.querySelector('[data-sync]')?.textContent === 'Saved & synced');
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('mode-db')), true);
  assert.equal(await page.textContent('.home h1'), 'Welcome to Your Shop');
  const nums = await page.evaluate(() => Promise.all([1, 2, 3, 4].map(() => window.vantorel.S.store.nextCounter('fy2526'))));
  assert.deepEqual([...nums].sort(), [1, 2, 3, 4]);
  // Settings written through the host reach the page live.
  await page.evaluate(() => window.vantorel.S.store.put('meta', 'settings', { shopName: 'Hosted Kirana' }));
  await page.waitForFunction(() => document.title === 'Hosted Kirana · Vantorel');
  assert.deepEqual(await page.$$eval('[data-navlist] [data-screen]', (b) => b.map((x) => x.getAttribute('data-screen'))).then((l) => l.includes('staff')), false);
  assert.deepEqual(errors, []);
  await ctx.close();
});

test('a page with neither server nor host: a preview saved in this browser', async () => {
  const { page, errors, ctx } = await hostedPage(false);
  await page.waitForSelector('.home', { timeout: 10_000 });
  await page.waitForFunction(() => document.querySelector('[data-sync]')?.textContent === 'Preview — saved in this browser only');
  await page.evaluate(() => window.vantorel.S.store.put('customers', 'c1', { name: 'Ravi', balance: 250 }));
  await page.evaluate(() => window.vantorel.go('home'));
  await page.waitForFunction(() => document.querySelector('[data-card=collect] .big')?.textContent === '₹250.00');
  assert.ok(await page.evaluate(() => localStorage.getItem('billing.v1.customers')));
  assert.deepEqual(errors, []);
  await ctx.close();
});
