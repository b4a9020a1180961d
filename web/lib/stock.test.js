import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createStock, stockAt, stkHere, placesOf, sellingPlaces, counterPlace } from './stock.js';
import { bump } from './bump.js';
import { stockProblems } from './records.js';
import { seededRandom } from './seeded-random.js';

/**
 * A store in memory with the storage interface. Every call yields to the
 * event loop first, so calls of several "counters" interleave as they do
 * against the server. `withInc` false makes an adapter without atomic add.
 */
function memoryStore({ withInc = true } = {}) {
  const data = new Map();
  const writes = [];
  const col = (c) => data.get(c) ?? data.set(c, new Map()).get(c);
  const tick = () => new Promise((resolve) => setImmediate(resolve));
  const copy = (v) => structuredClone(v);
  const store = {
    data, writes,
    async get(c, id) { await tick(); const d = col(c).get(id); return d ? { ...copy(d), id } : null; },
    async put(c, id, d) { await tick(); writes.push(['put', c, id]); col(c).set(id, copy(d)); },
    async patch(c, id, d) {
      await tick();
      const doc = col(c).get(id);
      if (!doc) throw Object.assign(new Error('Record not found'), { status: 404 });
      writes.push(['patch', c, id]);
      for (const [k, v] of Object.entries(copy(d))) {
        doc[k] = v && typeof v === 'object' && !Array.isArray(v) && doc[k] && typeof doc[k] === 'object' ? { ...doc[k], ...v } : v;
      }
    },
    async query(c, q) {
      await tick();
      const ops = { '==': (a, b) => a === b, '>': (a, b) => a > b };
      let list = [...col(c)].map(([id, d]) => ({ ...copy(d), id }));
      for (const [f, op, v] of q.where ?? []) list = list.filter((d) => ops[op](d[f], v));
      return list.slice(0, q.limit ?? Infinity);
    },
    async nextCounter(k) {
      await tick();
      const c = col('counters');
      const n = (c.get(k)?.n ?? 0) + 1;
      c.set(k, { n });
      return n;
    },
    async inc(c, id, path, n) {
      await tick();
      const doc = col(c).get(id);
      if (!doc) throw Object.assign(new Error('Record not found'), { status: 404 });
      writes.push(['inc', c, id, path, n]);
      const parts = path.split('.');
      let at = doc;
      for (const p of parts.slice(0, -1)) at = at[p] && typeof at[p] === 'object' ? at[p] : (at[p] = {});
      const last = parts.at(-1);
      at[last] = Math.round(((typeof at[last] === 'number' ? at[last] : 0) + n) * 100) / 100;
      return at[last];
    },
  };
  if (!withInc) delete store.inc;
  return store;
}

const doc = (store, c, id) => store.data.get(c)?.get(id);

describe('places', () => {
  const places = ['Shop', 'Godown', 'Branch 2'];

  it('reads stock per place; without stockAt all of it is at the first place', () => {
    const cases = [
      [{ stock: 10 }, 'Shop', 10], [{ stock: 10 }, 'Godown', 0],
      [{ stock: 10, stockAt: { Shop: 4, Godown: 6 } }, 'Godown', 6], [{ stock: 10, stockAt: { Shop: 10 } }, 'Branch 2', 0],
    ];
    for (const [p, place, want] of cases) assert.equal(stockAt(p, place, places), want, `${JSON.stringify(p)} ${place}`);
  });

  it('sells from its own places with branches, from all stock without', () => {
    const p = { stock: 15, stockAt: { Shop: 4, Godown: 6, 'Branch 2': 5 } };
    assert.equal(stkHere(p, places), 15);
    assert.equal(stkHere(p, places, ['Shop', 'Godown']), 10);
    assert.deepEqual(sellingPlaces(places, ['Godown', 'Elsewhere']), ['Godown']);
    assert.deepEqual(placesOf({ locations: [' Shop ', '', 'Godown', 'Shop'] }), ['Shop', 'Godown']);
    assert.equal(counterPlace(places, 'Godown'), 'Godown');
    assert.equal(counterPlace(places, 'Gone'), 'Shop');
    assert.equal(counterPlace([], 'Gone'), '');
  });
});

describe('moveStock', () => {
  const setup = (places, product, opts) => {
    const store = memoryStore(opts);
    store.data.set('products', new Map([['p1', { name: 'Soap', trackStock: true, stock: 10, ...product }]]));
    return { store, stock: createStock({ store, places, here: () => places[1] ?? places[0] ?? '' }) };
  };

  it('with one place changes only stock', async () => {
    const { store, stock } = setup(['Shop'], {});
    assert.equal(await stock.moveStock('p1', -3), true);
    assert.deepEqual(doc(store, 'products', 'p1'), { name: 'Soap', trackStock: true, stock: 7 });
  });

  it('with two places first gives the product its places, then moves both at this counter\'s place', async () => {
    const { store, stock } = setup(['Shop', 'Godown'], {});
    await stock.moveStock('p1', -3);
    await stock.moveStock('p1', 2.5, 'Shop');
    const p = doc(store, 'products', 'p1');
    assert.deepEqual([p.stock, p.stockAt], [9.5, { Shop: 12.5, Godown: -3 }]);
    assert.deepEqual(stockProblems(p, ['Shop', 'Godown']), []);
  });

  it('writes nothing for 0, untracked or missing products', async () => {
    const { store, stock } = setup(['Shop', 'Godown'], { trackStock: false });
    for (const [pid, d] of [['p1', 5], ['p1', 0], ['gone', 5], ['p1', 'abc']]) assert.equal(await stock.moveStock(pid, d), false);
    assert.deepEqual(store.writes, []);
  });

  it('refuses a place name that is not one key before writing', async () => {
    const { store, stock } = setup(['Shop', 'Godown'], {});
    await assert.rejects(stock.moveStock('p1', 1, 'Main.Road'), /cannot be a place name/);
    assert.deepEqual(store.writes, []);
  });

  it('keeps stock equal to the sum over places with counters moving at once, also while places are made', async () => {
    const places = ['Shop', 'Godown', 'Back room'];
    const store = memoryStore();
    store.data.set('products', new Map([['p1', { name: 'Soap', stock: 100 }]]));
    const counters = places.map((here) => createStock({ store, places, here, waitMs: 2000 }));
    const rnd = seededRandom(7);
    let expected = 100;
    const moves = [];
    for (let i = 0; i < 60; i++) {
      const d = Math.round((rnd() * 10 - 6) * 100) / 100;
      expected += d;
      moves.push(counters[i % 3].moveStock('p1', d, rnd() < 0.3 ? places[Math.floor(rnd() * 3)] : undefined));
    }
    await Promise.all(moves);
    const p = doc(store, 'products', 'p1');
    assert.equal(p.stock, Math.round(expected * 100) / 100);
    assert.deepEqual(stockProblems(p, places), []);
    assert.equal(store.writes.filter(([op, , , path]) => op === 'inc' && path === 'stockAt.Shop').length >= 1, true);
  });
});

describe('batches', () => {
  const setup = (batches) => {
    const store = memoryStore();
    store.data.set('batches', new Map(batches.map(([id, qty, expiry]) => [id, { pid: 'p1', batch: id.toUpperCase(), expiry, qty }])));
    store.data.get('batches').set('other', { pid: 'p2', batch: 'X', expiry: '2020-01', qty: 50 });
    return { store, stock: createStock({ store, places: [], here: '' }) };
  };
  const qtys = (store) => Object.fromEntries([...store.data.get('batches')].map(([id, b]) => [id, b.qty]));

  it('takes earliest expiry first, undated last, and never more than the batches hold', async () => {
    const cases = [
      // batches [id, qty, expiry], take, takes [id, q], left
      [[['b', 4, '2026-01'], ['a', 3, '2025-12']], 5, [['a', 3], ['b', 2]], { a: 0, b: 2 }],
      [[['n', 10, ''], ['a', 3, '2025-12']], 4, [['a', 3], ['n', 1]], { a: 0, n: 9 }],
      [[['a', 3, '2025-12'], ['b', 4, '2026-01']], 10, [['a', 3], ['b', 4]], { a: 0, b: 0 }],
      [[['a', 0, '2025-01'], ['b', 2.5, '2026-01']], 1.25, [['b', 1.25]], { a: 0, b: 1.25 }],
      [[['a', 3, '2025-12']], 0, [], { a: 3 }],
    ];
    for (const [batches, take, want, left] of cases) {
      const { store, stock } = setup(batches);
      const takes = await stock.allocateBatches('p1', take);
      assert.deepEqual(takes.map((t) => [t.id, t.q]), want, JSON.stringify(batches));
      assert.deepEqual(qtys(store), { ...left, other: 50 });
    }
    const { stock } = setup([['a', 3, '2025-12']]);
    assert.deepEqual(await stock.allocateBatches('p1', 1), [{ id: 'a', b: 'A', exp: '2025-12', q: 1 }]);
  });

  it('gives back last take first, up to what each took', async () => {
    const { store, stock } = setup([['a', 3, '2025-12'], ['b', 4, '2026-01']]);
    const takes = await stock.allocateBatches('p1', 5);
    const back = await stock.returnBatches(takes, 3);
    assert.deepEqual(back.map((t) => [t.id, t.q]), [['b', 2], ['a', 1]]);
    assert.deepEqual(qtys(store), { a: 1, b: 4, other: 50 });
    assert.deepEqual(await stock.returnBatches(takes, 50), takes.slice().reverse());
  });

  it('lets counters take from one batch at once without any take counted twice', async () => {
    const { store, stock } = setup([['a', 5, '2025-12'], ['b', 5, '2026-01']]);
    const all = await Promise.all(Array.from({ length: 8 }, () => stock.allocateBatches('p1', 2)));
    const taken = all.flat().reduce((s, t) => s + t.q, 0);
    assert.equal(taken, 10);
    assert.deepEqual(qtys(store), { a: 0, b: 0, other: 50 });
  });
});

describe('bump', () => {
  it('adds through inc, or reads and patches without it; ignores 0 and deleted documents', async () => {
    for (const withInc of [true, false]) {
      const store = memoryStore({ withInc });
      store.data.set('customers', new Map([['c1', { name: 'Asha', balance: 10, stockAt: { Shop: 1 } }]]));
      assert.equal(await bump(store, 'customers', 'c1', 'balance', 0.1), 10.1);
      assert.equal(await bump(store, 'customers', 'c1', 'stockAt.Godown', -2.25), -2.25);
      assert.equal(await bump(store, 'customers', 'c1', 'balance', 0), null);
      assert.equal(await bump(store, 'customers', 'gone', 'balance', 5), null);
      assert.deepEqual(doc(store, 'customers', 'c1'), { name: 'Asha', balance: 10.1, stockAt: { Shop: 1, Godown: -2.25 } }, `inc ${withInc}`);
    }
  });
});
