import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeLocalStore, STORAGE_FULL } from './local-store.js';

function memStorage() {
  const m = new Map();
  return {
    m,
    getItem: (k) => (m.has(k) ? m.get(k) : null),
    setItem: (k, v) => m.set(k, String(v)),
    removeItem: (k) => m.delete(k),
  };
}
const tick = () => new Promise((r) => setTimeout(r, 0));

test('each collection is one key holding id → document', async () => {
  const s = memStorage();
  const st = makeLocalStore({ storage: s });
  await st.put('products', 'p1', { name: 'Soap', id: 'ignored' });
  assert.deepEqual(JSON.parse(s.m.get('billing.v1.products')), { p1: { name: 'Soap' } });
  assert.deepEqual(await st.get('products', 'p1'), { name: 'Soap', id: 'p1' });
  assert.equal(await st.get('products', 'p9'), null);
  await st.remove('products', 'p1');
  assert.deepEqual(JSON.parse(s.m.get('billing.v1.products')), {});
});

test('patch merges nested objects key by key; a missing document is an error', async () => {
  const st = makeLocalStore({ storage: memStorage() });
  await st.put('products', 'p1', { name: 'Soap', stockAt: { Shop: 2, Godown: 5 }, tags: [1, 2] });
  await st.patch('products', 'p1', { stockAt: { Godown: 4 }, tags: [3] });
  assert.deepEqual(await st.get('products', 'p1'), { name: 'Soap', stockAt: { Shop: 2, Godown: 4 }, tags: [3], id: 'p1' });
  await assert.rejects(st.patch('products', 'nope', { a: 1 }), (e) => e.code === 'missing');
});

test('queries: strict == and !=, comparisons, orderBy, id order, limit', async () => {
  const st = makeLocalStore({ storage: memStorage() });
  await st.put('c', 'b', { n: 2, s: 'x' });
  await st.put('c', 'a', { n: 1, s: 'y' });
  await st.put('c', 'c', { n: '2', s: 'x' });
  assert.deepEqual((await st.query('c', {})).map((d) => d.id), ['a', 'b', 'c']);
  assert.deepEqual((await st.query('c', { where: [['n', '==', 2]] })).map((d) => d.id), ['b']);
  assert.deepEqual((await st.query('c', { where: [['n', '!=', 2]] })).map((d) => d.id), ['a', 'c']);
  assert.deepEqual((await st.query('c', { where: [['n', '>=', 2]] })).map((d) => d.id), ['b', 'c']);
  assert.deepEqual((await st.query('c', { orderBy: ['s', 'desc'], limit: 1 })).map((d) => d.id), ['a']);
});

test('a new watch fires once right after it is set up; every write fires the watches of that collection', async () => {
  const st = makeLocalStore({ storage: memStorage() });
  const seen = [];
  const stop = st.watch('products', { orderBy: ['name'] }, (l) => seen.push(l.map((d) => d.name)));
  const docs = [];
  st.watchDoc('products', 'p1', (d) => docs.push(d && d.name));
  let other = 0;
  st.watch('customers', {}, () => other++);
  await tick();
  assert.deepEqual(seen, [[]]);
  await st.put('products', 'p1', { name: 'Soap' });
  await st.put('products', 'p2', { name: 'Oil' });
  assert.deepEqual(seen, [[], ['Soap'], ['Oil', 'Soap']]);
  assert.deepEqual(docs, [null, 'Soap', 'Soap']);
  assert.equal(other, 1);
  stop();
  await st.remove('products', 'p2');
  assert.equal(seen.length, 3);
});

test('nextCounter keeps {n} per key in counters', async () => {
  const s = memStorage();
  const st = makeLocalStore({ storage: s });
  assert.equal(await st.nextCounter('fy2526'), 1);
  assert.equal(await st.nextCounter('fy2526'), 2);
  assert.equal(await st.nextCounter('po'), 1);
  assert.deepEqual(JSON.parse(s.m.get('billing.v1.counters')), { fy2526: { n: 2 }, po: { n: 1 } });
});

test('unreadable storage falls back to the copy in memory; a full one reports quota_exceeded', async () => {
  const s = memStorage();
  const st = makeLocalStore({ storage: s });
  await st.put('products', 'p1', { name: 'Soap' });
  s.m.set('billing.v1.products', '{broken');
  assert.deepEqual(await st.get('products', 'p1'), { name: 'Soap', id: 'p1' });
  s.setItem = () => {
    throw Object.assign(new Error('full'), { name: 'QuotaExceededError' });
  };
  await assert.rejects(st.put('invoices', 'x', {}), (e) => e.code === 'quota_exceeded' && e.message === STORAGE_FULL);
});

test('no storage at all still works in memory', async () => {
  const st = makeLocalStore({ storage: null });
  await st.put('a', '1', { v: 1 });
  assert.deepEqual(await st.query('a'), [{ v: 1, id: '1' }]);
});

test('a change by another tab fires that collection', async () => {
  const st = makeLocalStore({ storage: memStorage() });
  let n = 0;
  st.watch('products', {}, () => n++);
  await tick();
  st.storageChanged('billing.v1.products');
  st.storageChanged('xj.lang');
  assert.equal(n, 2);
});
