import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeServerStore, RECONNECTING } from './server-store.js';

const tick = () => new Promise((r) => setTimeout(r, 0));

function fakeApi(docs = {}) {
  const calls = [];
  const api = async (path, body) => {
    calls.push({ path, body });
    if (path === 'query') return docs[body.c] ?? [];
    if (path.startsWith('doc?')) {
      const u = new URLSearchParams(path.slice(4));
      const d = docs[u.get('c')]?.find((x) => x.id === u.get('i'));
      return d ? { exists: true, doc: { ...d, id: undefined } } : { exists: false };
    }
    if (path === 'counter') return { n: 7 };
    if (path === 'inc') return { v: 12 };
    return { ok: true };
  };
  return { api, calls };
}

function fakeEvents() {
  const es = { onopen: null, onmessage: null, onerror: null, readyState: 1, closed: false, close() { this.closed = true; } };
  return es;
}

test('operations map to the routes of the data API', async () => {
  const f = fakeApi({ products: [{ id: 'p1', name: 'Soap' }] });
  const st = makeServerStore({ api: f.api });
  assert.deepEqual(await st.get('products', 'p1'), { name: 'Soap', id: 'p1' });
  assert.equal(await st.get('products', 'nope'), null);
  await st.put('products', 'p2', { name: 'Oil' });
  await st.patch('products', 'p2', { name: 'Oil 1L' });
  await st.remove('products', 'p2');
  assert.equal(await st.nextCounter('fy2526'), 7);
  assert.equal(await st.inc('products', 'p1', 'stock', 2), 12);
  await st.query('products', { where: [['active', '==', true]], orderBy: ['name'], limit: 5 });
  assert.deepEqual(f.calls.map((c) => [c.path, c.body]), [
    ['doc?c=products&i=p1', undefined],
    ['doc?c=products&i=nope', undefined],
    ['put', { c: 'products', i: 'p2', d: { name: 'Oil' } }],
    ['patch', { c: 'products', i: 'p2', d: { name: 'Oil 1L' } }],
    ['del', { c: 'products', i: 'p2' }],
    ['counter', { k: 'fy2526' }],
    ['inc', { c: 'products', i: 'p1', f: 'stock', n: 2 }],
    ['query', { c: 'products', where: [['active', '==', true]], orderBy: ['name'], limit: 5 }],
  ]);
});

test('a burst of change messages refreshes each watch of that collection once, after 120 ms', async () => {
  const f = fakeApi({ products: [{ id: 'p1' }] });
  const es = fakeEvents();
  const st = makeServerStore({ api: f.api, openEvents: () => es, gatherMs: 40 });
  let a = 0;
  let b = 0;
  let c = 0;
  st.watch('products', { orderBy: ['name'] }, () => a++);
  st.watch('products', {}, () => b++);
  st.watch('customers', {}, () => c++);
  st.connect();
  await tick();
  assert.deepEqual([a, b, c], [1, 1, 1]);
  for (let i = 0; i < 10; i++) es.onmessage({ data: JSON.stringify({ c: 'products', i: 'p' + i }) });
  es.onmessage({ data: 'not json' });
  await new Promise((r) => setTimeout(r, 80));
  assert.deepEqual([a, b, c], [2, 2, 1]);
  const queries = f.calls.filter((x) => x.path === 'query');
  assert.equal(queries.length, 5);
});

test('a broken stream shows the reconnecting text; reopening clears it and refreshes every watch', async () => {
  const f = fakeApi();
  const es = fakeEvents();
  const texts = [];
  const st = makeServerStore({ api: f.api, openEvents: () => es, onSyncText: (t) => texts.push(t) });
  let n = 0;
  st.watch('products', {}, () => n++);
  st.watchDoc('meta', 'settings', () => n++);
  st.connect();
  await tick();
  assert.equal(n, 2);
  es.onopen(); // first open: nothing to do
  assert.deepEqual(texts, []);
  es.onerror();
  es.onerror();
  assert.deepEqual(texts, [RECONNECTING]);
  es.onopen();
  await tick();
  assert.deepEqual(texts, [RECONNECTING, '']);
  assert.equal(n, 4);
});

test('a watch answer older than a newer one is dropped; a stopped watch gets nothing', async () => {
  let release = [];
  const api = (path) => new Promise((r) => release.push(() => r([{ id: String(release.length) }])));
  const st = makeServerStore({ api });
  const got = [];
  const stop = st.watch('products', {}, (l) => got.push(l[0].id));
  st.refreshAll();
  release[1]();
  release[0]();
  await tick();
  assert.deepEqual(got, ['2']);
  stop();
  st.refreshAll();
  assert.equal(release.length, 2);
});

test('a watch error goes to onError', async () => {
  const st = makeServerStore({ api: async () => { throw Object.assign(new Error('x'), { code: 'offline' }); } });
  const errs = [];
  st.watch('products', {}, () => {}, (e) => errs.push(e.code));
  await tick();
  assert.deepEqual(errs, ['offline']);
});
