// Live data: bursts of changes from another client, and a server that
// stops and starts again.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, watchErrors, keypad, setupOwner, sleep } from './helpers.js';

let server;
let browser;
let owner;

before(async () => {
  server = await startServer();
  browser = await launch();
  owner = await setupOwner(server);
});
after(async () => {
  await browser?.close();
  await server?.dispose();
});

/** Which collection each data request of the page reads. */
function recordReads(page) {
  const reads = [];
  page.on('request', (r) => {
    const url = new URL(r.url());
    if (url.pathname === '/api/query') reads.push(JSON.parse(r.postData() ?? '{}').c);
    else if (url.pathname === '/api/doc') reads.push(url.searchParams.get('c') + '/' + url.searchParams.get('i'));
  });
  return reads;
}

const syncLine = (page) => page.textContent('[data-sync]');

test('a burst of ten product changes from another client refreshes each products watch once', async () => {
  const ctx = await browser.newContext();
  const page = await ctx.newPage();
  const errors = watchErrors(page);
  const reads = recordReads(page);
  await page.goto(server.base + '/');
  await keypad(page, '4321');
  await page.waitForFunction(() => document.querySelector('[data-sync]')?.textContent === 'Saved on main computer');
  await sleep(300);
  assert.equal(reads.filter((c) => c === 'products').length, 1);
  reads.length = 0;

  await Promise.all(Array.from({ length: 10 }, (_, i) =>
    server.api('put', { c: 'products', i: 'p' + i, d: { name: 'Item ' + i, retail: 10, stock: 1 } }, owner.token)));
  await page.waitForFunction(() => window.vantorel.S.products.length === 10);
  await sleep(600);
  assert.deepEqual(reads, ['products']);

  // A second burst later is a second refresh.
  await server.api('patch', { c: 'products', i: 'p1', d: { retail: 12 } }, owner.token);
  await page.waitForFunction(() => window.vantorel.S.products.find((p) => p.id === 'p1')?.retail === 12);
  assert.deepEqual(reads, ['products', 'products']);
  assert.deepEqual(errors, []);
  await ctx.close();
});

test('a stopped and restarted server shows "Reconnecting to the main computer…" and then refreshes every watch', async () => {
  const ctx = await browser.newContext();
  const page = await ctx.newPage();
  const reads = recordReads(page);
  await page.goto(server.base + '/');
  await keypad(page, '4321');
  await page.waitForFunction(() => document.querySelector('[data-sync]')?.textContent === 'Saved on main computer');
  await sleep(300);
  const watched = [...new Set(reads)].sort();
  assert.deepEqual(watched, ['alerts', 'customers', 'invoices', 'meta/settings', 'offers', 'orders', 'products', 'suppliers', 'users']);

  const { dataDir, port } = server;
  await server.stop();
  await page.waitForFunction(() => document.querySelector('[data-sync]')?.textContent === 'Reconnecting to the main computer…', null, { timeout: 10_000 });
  reads.length = 0;

  // Changed while the page could not hear about it.
  const again = await startServer({ dataDir, port });
  server = Object.assign(again, { dispose: async () => { await again.stop(); (await import('node:fs')).rmSync(dataDir, { recursive: true, force: true }); } });
  await server.api('put', { c: 'customers', i: 'c1', d: { name: 'Ravi', balance: 0 } }, owner.token).catch(() => {});
  await page.waitForFunction(() => document.querySelector('[data-sync]')?.textContent === 'Saved on main computer', null, { timeout: 20_000 });
  await page.waitForFunction(() => window.vantorel.S.customers.some((c) => c.name === 'Ravi'));
  await sleep(300);
  for (const c of watched) assert.ok(reads.includes(c), `${c} refreshed after the restart (${reads.join(', ')})`);
  assert.equal(await syncLine(page), 'Saved on main computer');
  await ctx.close();
});
