import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeHostedStore, askHost, NO_NUMBER, MAX_DOCS } from './hosted-store.js';
import { makeStandinDb, makeStandinHost } from '../../tests/browser/standin-host.js';

test('the capability is found on the host, or null without one', async () => {
  const g = {};
  setTimeout(() => (g.vantorelHost = makeStandinHost()), 60);
  const db = await askHost('db', { global: g, hostWait: 1500 });
  assert.equal(typeof db.lease, 'function');
  assert.equal(await askHost('db', { global: {}, hostWait: 100 }), null);
  assert.equal(await askHost('other', { global: g }), null);
  const slow = { vantorelHost: { capability: () => new Promise(() => {}) } };
  assert.equal(await askHost('db', { global: slow, capWait: 50 }), null);
});

test('reads and writes go to the host; queries are limited to 1,000 documents', async () => {
  const db = makeStandinDb();
  const st = makeHostedStore(db);
  await st.put('products', 'p1', { name: 'Soap', id: 'p1', stockAt: { A: 1 } });
  await st.patch('products', 'p1', { stockAt: { B: 2 } });
  assert.deepEqual(await st.get('products', 'p1'), { name: 'Soap', stockAt: { A: 1, B: 2 }, id: 'p1' });
  await assert.rejects(st.patch('products', 'x', {}), (e) => e.code === 'missing');
  let asked;
  const orig = db.query.bind(db);
  db.query = async (c, q) => {
    asked = q;
    return orig(c, q);
  };
  await st.query('products', { limit: 5000 });
  assert.equal(asked.limit, MAX_DOCS);
  await st.query('products', {});
  assert.equal(asked.limit, MAX_DOCS);
  await st.remove('products', 'p1');
  assert.equal(await st.get('products', 'p1'), null);
});

test('a call failing with unavailable is tried once more', async () => {
  const db = makeStandinDb();
  const st = makeHostedStore(db, { random: () => 0, setTimeout: (fn) => setTimeout(fn, 0) });
  db.failNext = 1;
  await st.put('a', '1', { v: 1 });
  assert.deepEqual(await st.get('a', '1'), { v: 1, id: '1' });
  db.failNext = 2;
  await assert.rejects(st.get('a', '1'), (e) => e.code === 'unavailable');
});

test('two tabs asking for numbers at once never receive the same number', async () => {
  const db = makeStandinDb({ maxDelay: 4 });
  const fast = { setTimeout: (fn, ms) => setTimeout(fn, ms / 50) };
  const tabA = makeHostedStore(db, fast);
  const tabB = makeHostedStore(db, fast);
  const asks = [];
  for (let i = 0; i < 8; i++) asks.push(tabA.nextCounter('fy2526'), tabB.nextCounter('fy2526'));
  const got = await Promise.all(asks);
  assert.deepEqual([...got].sort((a, b) => a - b), Array.from({ length: 16 }, (_, i) => i + 1));
});

test('no lease after 40 tries fails with the message', async () => {
  const db = makeStandinDb({ maxDelay: 1 });
  await db.lease('counters', 'fy2526', 'someone-else', 60_000);
  const st = makeHostedStore(db, { setTimeout: (fn) => setTimeout(fn, 0) });
  await assert.rejects(st.nextCounter('fy2526'), (e) => e.message === NO_NUMBER);
  assert.equal(db.calls.filter((c) => c === 'lease').length, 41);
});

test('live snapshots: watch and watchDoc', async () => {
  const db = makeStandinDb();
  const st = makeHostedStore(db);
  const lists = [];
  const docs = [];
  st.watch('products', { orderBy: ['name'] }, (l) => lists.push(l.map((d) => d.name)));
  st.watchDoc('products', 'p1', (d) => docs.push(d));
  await new Promise((r) => setTimeout(r, 5));
  await st.put('products', 'p1', { name: 'Soap' });
  assert.deepEqual(lists, [[], ['Soap']]);
  assert.deepEqual(docs, [null, { name: 'Soap', id: 'p1' }]);
});
